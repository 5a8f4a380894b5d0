// TColorSel: the colour dialog that lives for the whole run. It edits one colour at a
// time with red, green and blue bars, a hue bar and a saturation/value square, sends
// every change at once to the colour's owner and the current tool, and on Cancel gives
// back the colour it started with.
#pragma once

#include <QDialog>
#include <cstdint>

#include "colours/colourops.h"
#include "rasterkit/buffer.h"

class Program;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class TBuffer;
class TMarsCaption;

// The square's pixels for a hue: column m has saturation 2m, row k value 2k, computed per
// row by fixed-point steps; the result equals HsvToRgb within 1.
void DrawSaturationValueSquare(rasterkit::Buffer& square, int32_t hue);

// An edit's text as a colour component: one decimal (hex: hexadecimal) number in
// 0..255 with nothing around it; -1 for anything else.
int32_t ParseComponent(const QString& text, bool hex);

class TColorSel : public QDialog {
  Q_OBJECT

 public:
  explicit TColorSel(Program& program, QWidget* owner = nullptr);
  ~TColorSel() override;

  // Edits shape's colour modally; returns once the dialog is closed.
  void EditShapeColor(const ShapeColor& shape);
  // What EditShapeColor does before the dialog runs: takes the colour into the bars.
  void BeginEdit(const ShapeColor& shape);

  // Handlers, named after their controls.
  void ValChange(int bar);  // 0 red, 1 green, 2 blue
  void HValChange();
  void StoreSVVal(QPoint at);  // square pixels
  void SVChange();
  void ColEditExit(int bar);
  void OkBtnClick();

  uint32_t Colour() const;  // the bars' colour, 0x00RRGGBB
  const rasterkit::Buffer& Square() const { return square_; }

  TMarsCaption* Cap = nullptr;
  TBuffer* HSVBuf = nullptr;
  QScrollBar *HVal = nullptr, *Red = nullptr, *Green = nullptr, *Blue = nullptr;
  QLineEdit *RedEdit = nullptr, *GreenEdit = nullptr, *BlueEdit = nullptr;
  QLabel *RedLab = nullptr, *GreenLab = nullptr, *BlueLab = nullptr;
  QPushButton *OkBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;

  int32_t CurSat = 0, CurVal = 0;
  bool SquareDrag = false;
  int32_t SquareMouseX = 0, SquareMouseY = 0;
  // Which control drives the update under way: 0 none, 1 hue bar, 2 square, 3 colour bars.
  int ColourSyncGuard = 0;

 protected:
  void done(int result) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QScrollBar* ColourBar(int bar) const;
  QLineEdit* ColourEdit(int bar) const;
  void ShowComponent(int bar);
  void SetBarsFromHsv();
  void DrawSquare();
  // The shape's colour becomes rgb with tag, and the current tool shows it.
  void Apply(uint32_t rgb, uint32_t tag);

  Program& program_;
  ShapeColor EditedShape;
  int32_t SavedRed = 255, SavedGreen = 255, SavedBlue = 255;
  uint32_t savedTag_ = 0;
  rasterkit::Buffer square_;
};
