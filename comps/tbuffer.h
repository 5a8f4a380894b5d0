// TBuffer: the control that shows a Buffer it does not own at a zoom ratio, repainting
// only what needs it, with optional gamma correction.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "comps/displaygamma.h"
#include "comps/zoomband.h"
#include "rasterkit/buffer.h"

class QPainter;
class QRegion;

class TBuffer : public QWidget {
  Q_OBJECT

 public:
  // Shared by every TBuffer; the program sets them from its settings (ApplySettings).
  static inline bool GlobalICM = false;
  static inline bool GlobalGammaCorr = false;
  static inline uint32_t GlobalGammaRed = kDisplayGamma;  // 16.16
  static inline uint32_t GlobalGammaGreen = kDisplayGamma;
  static inline uint32_t GlobalGammaBlue = kDisplayGamma;
  static inline bool StretchPatch = false;     // pre-scale zoomed views through Buffer::Scale
  static inline int32_t StretchPatchMin = 32;  // ... for ratios of at least 1/StretchPatchMin
  static inline int32_t StretchPatchMax = 32;  // ... and at most StretchPatchMax

  struct DisplaySettings {
    bool stretchPatch, icm, gammaCorr;
    uint32_t gammaRed, gammaGreen, gammaBlue;  // 16.16
  };
  // Sets the shared statics; the caller repaints the views that show images.
  static void ApplySettings(const DisplaySettings& settings);

  // Whether a zoomed (n != d) view is pre-scaled through Buffer::Scale.
  static bool UsesPrescaling(ZoomRatio zoom);
  // The stored form of a zoom value: numerator in the low 16 bits, denominator in the high
  // 16 bits, both divided by their greatest common divisor, a denominator of 1 stored as 0.
  static int ReducedZoom(int z);
  // The ratio a stored zoom value paints at (a part of 0 counts as 1).
  static ZoomRatio RatioOf(int zoom);
  // The rectangles an update region is painted as: its own, or its bounding rectangle
  // when it has more than ten.
  static std::vector<QRect> RectanglesToPaint(const QRegion& region);

  explicit TBuffer(QWidget* parent = nullptr);

  // The pixels shown, not owned: the owner keeps them alive while they are shown. Setting
  // them repaints the whole view, also when they are the ones shown already: the owner may
  // have replaced the pixels behind the same Buffer.
  void SetBuffer(rasterkit::Buffer* b);
  rasterkit::Buffer* GetBuffer() const { return buffer_; }
  void SetZoom(int z);
  int GetZoom() const { return zoom_; }

  // Plain switches: whoever changes them calls update().
  bool Refresh = true;  // false: the control paints nothing and OnPaint does not fire
  bool ICM = false;
  bool UseGlobalICM = true;
  bool GammaCorr = false;
  bool UseGlobalGammaCorr = true;
  uint32_t GammaRed = GlobalGammaRed, GammaGreen = GlobalGammaGreen, GammaBlue = GlobalGammaBlue;

  std::function<void(TBuffer&sender)> OnMouseEnter, OnMouseLeave;
  // Fires after the pixels are painted; image windows draw their overlays here.
  std::function<void(TBuffer& sender, QPainter& canvas)> OnPaint;

 protected:
  // The placeholder when there are no pixels to show, then OnPaint.
  virtual void Paint(QPainter& canvas);

  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool HasPixels() const { return buffer_ != nullptr && !buffer_->Empty(); }
  const GammaTable* ActiveGamma();
  void PaintImage(QPainter& canvas, const QRegion& region);

  rasterkit::Buffer* buffer_ = nullptr;
  int zoom_ = 1;
  std::vector<uint32_t> band_;  // one band of screen pixels, kept between paints
  struct CachedGamma {
    uint32_t red, green, blue;
    GammaTable table;
  };
  std::optional<CachedGamma> gamma_;
};
