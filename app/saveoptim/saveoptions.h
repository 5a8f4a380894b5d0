// TSaveOptions: the save options the save dialog and the save optimizer both show, the
// colour limit, dither, transparency, interlace and the quality with its value. Each
// dialog names, labels and places the controls as its own form does; the group builds
// them and enables what a file type offers.
#pragma once

#include <QRect>
#include <QWidget>

class QCheckBox;
class QLabel;
class QScrollBar;
class QSpinBox;
namespace rasterkit {
class GFXFile;
}

class TSaveOptions : public QWidget {
 public:
  // One control: its name, its caption and its place in the dialog.
  struct Control {
    const char* name;
    const char* caption;
    QRect place;
  };
  struct Layout {
    Control limit, limitValue, dither, transparent, interlaced, qualityLabel, quality, qualityValue;
  };

  // On parent, which keeps the places of layout: the group covers just its controls.
  TSaveOptions(QWidget& parent, const Layout& layout);

  // Interlace as the format offers it, the quality and its value as well; a dialog
  // without a format offers neither.
  void OfferFormat(const rasterkit::GFXFile* format);
  void ShowQuality(int position);

  QCheckBox* Limit = nullptr;
  QSpinBox* LimitValue = nullptr;  // 2..256
  QCheckBox *Dither = nullptr, *Transparent = nullptr, *Interlaced = nullptr;
  QLabel* QualityLabel = nullptr;
  QScrollBar* Quality = nullptr;  // 1..100
  QLabel* QualityValue = nullptr;
};
