/*
 * Lets the user edit one colour through red, green and blue bars with number fields, a hue bar and
 * a saturation/value square, and passes changes to the edited shape as they happen. BeginEdit
 * loads a colour; after that each control ends up moving the three colour bars, whose ValChange
 * works out saturation and value and calls Apply. ColourSyncGuard and SquareDrag tell the handlers
 * which control started a change. Because the shape has already seen the edits, done applies the
 * saved colour once more on every way out, which is the new one after OK and the first one
 * otherwise.
 */
#include "colours/colorsel.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

#include "colours/hsv.h"
#include "comps/marscap.h"
#include "comps/tbuffer.h"
#include "help/helpinstall.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"

using rasterkit::Buffer;
using rasterkit::Pair;

namespace {

constexpr int kHelpContext = 1000;
// One pixel of the square stands for two units, so its 128 pixels cover 0 to 254.
constexpr int kSquareSide = 128;
constexpr int kFrame = 3;
constexpr int kClientWidth = 316, kClientHeight = 168;
// Measured from inside the frame; kFrame is added where they are used.
constexpr int kLabelCentres[3] = {149, 183, 217};

}  // namespace

// Fills the 128 by 128 square, which must be at least that large, with value growing downwards and
// saturation to the right. Any hue is accepted: -30 becomes 330, sextant 5.
void DrawSaturationValueSquare(Buffer& square, int32_t hue) {
  hue %= 360;
  if (hue < 0) hue += 360;
  const int32_t sextant = hue / 60;
  for (int32_t k = 0; k < kSquareSide; ++k) {
    const int32_t v = 2 * k;
    // Per column the saturation grows by 2: p falls by step, q by its hue share, the
    // third value by the rest (16.16 fixed point).
    const int32_t step = v * 0x20000 / 255;
    // The part of the drop that belongs to the position within the sextant: none at hue 60, half
    // at hue 90. It stays below a full step, so q and t fall no faster than p.
    const int32_t share = (hue % 60) * step / 60;
    int32_t p = v << 16, q = v << 16, t = v << 16;
    uint32_t* row = square.Row(k);
    for (int32_t m = 0; m < kSquareSide; ++m) {
      const uint32_t pv = static_cast<uint32_t>(p >> 16), qv = static_cast<uint32_t>(q >> 16);
      const uint32_t tv = static_cast<uint32_t>(t >> 16), vv = static_cast<uint32_t>(v);
      uint32_t r, g, b;
      switch (sextant) {
        case 0:
          r = vv, g = tv, b = pv;
          break;
        case 1:
          r = qv, g = vv, b = pv;
          break;
        case 2:
          r = pv, g = vv, b = tv;
          break;
        case 3:
          r = pv, g = qv, b = vv;
          break;
        case 4:
          r = tv, g = pv, b = vv;
          break;
        default:
          r = vv, g = pv, b = qv;
          break;
      }
      row[m] = r << 16 | g << 8 | b;
      p -= step;
      q -= share;
      t -= step - share;
    }
  }
}

// Returns -1 for anything that is not a number from 0 to 255: empty text, more than three
// characters, a foreign digit, or a value such as 256. Hex takes either case, and 0FF is 255.
// Three digits cannot overflow the sum.
int32_t ParseComponent(const QString& text, bool hex) {
  if (text.isEmpty() || text.size() > 3) return -1;
  int32_t value = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    int32_t digit;
    if (u >= u'0' && u <= u'9')
      digit = u - u'0';
    else if (hex && u >= u'a' && u <= u'f')
      digit = u - u'a' + 10;
    else if (hex && u >= u'A' && u <= u'F')
      digit = u - u'A' + 10;
    else
      return -1;
    value = value * (hex ? 16 : 10) + digit;
  }
  return value <= 255 ? value : -1;
}

TColorSel::TColorSel(Program& program, QWidget* owner) : QDialog(owner), program_(program) {
  setObjectName(QStringLiteral("ColorSel"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setModal(true);
  setProperty("HelpContext", kHelpContext);

  // The window has no frame of its own, so this widget draws the title bar, and the layout below
  // starts from its height.
  Cap = new TMarsCaption(this);
  Cap->setObjectName(QStringLiteral("Cap"));
  Cap->SetBorderStyle(bsToolWindow);
  Cap->SetNumColors(128);
  const ImageWorkspace& workspace = program_.workspace;
  if (workspace.ActiveCaptionColor.isValid()) Cap->SetActiveEndColor(workspace.ActiveCaptionColor);
  if (workspace.InactiveCaptionColor.isValid())
    Cap->SetInactiveEndColor(workspace.InactiveCaptionColor);
  const int top = Cap->Layout().caption.bottom() + 1 + 8;
  const int left = kFrame + 8;

  square_.Alloc(Pair<int>(kSquareSide, kSquareSide));
  square_.Box(square_.Bounds(), 0);
  HSVBuf = new TBuffer(this);
  HSVBuf->setObjectName(QStringLiteral("HSVBuf"));
  // The widget shows square_ directly, so DrawSquare only has to write the pixels and ask for a
  // repaint.
  HSVBuf->SetBuffer(&square_);
  HSVBuf->setGeometry(left, top, kSquareSide, kSquareSide);
  HSVBuf->setMouseTracking(true);
  HSVBuf->installEventFilter(this);

  HVal = new QScrollBar(Qt::Horizontal, this);
  HVal->setObjectName(QStringLiteral("HVal"));
  HVal->setRange(0, 359);
  HVal->setPageStep(32);
  HVal->setToolTip(QStringLiteral("H Value"));
  HVal->setGeometry(left, top + kSquareSide + 6, kSquareSide, 16);
  connect(HVal, &QScrollBar::valueChanged, this, [this] { HValChange(); });

  const char* const names[3][3] = {{"Red", "RedEdit", "RedLab"},
                                   {"Green", "GreenEdit", "GreenLab"},
                                   {"Blue", "BlueEdit", "BlueLab"}};
  const char* const letters[3] = {"R", "G", "B"};
  QScrollBar** const bars[3] = {&Red, &Green, &Blue};
  QLineEdit** const edits[3] = {&RedEdit, &GreenEdit, &BlueEdit};
  QLabel** const labels[3] = {&RedLab, &GreenLab, &BlueLab};
  for (int i = 0; i < 3; ++i) {
    const int centre = kFrame + kLabelCentres[i];
    auto* label = new QLabel(QLatin1String(letters[i]), this);
    label->setObjectName(QLatin1String(names[i][2]));
    label->move(centre, top - 2);
    auto* bar = new QScrollBar(Qt::Vertical, this);
    bar->setObjectName(QLatin1String(names[i][0]));
    // A vertical bar has its minimum at the top, so the bars hold 255 minus the component: full
    // colour is at the top. Code that reads or sets them has to convert.
    bar->setRange(0, 255);
    bar->setPageStep(32);
    bar->setGeometry(centre - 8, top + 16, 16, kSquareSide - 16);
    connect(bar, &QScrollBar::valueChanged, this, [this, i] { ValChange(i); });
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(names[i][1]));
    edit->setMaxLength(3);
    edit->setAlignment(Qt::AlignCenter);
    edit->setGeometry(centre - 15, top + kSquareSide + 4, 30, 20);
    // textEdited reports only the user's typing, so the text that ShowComponent writes does not
    // come back here.
    connect(edit, &QLineEdit::textEdited, this, [this, i] { ColEditExit(i); });
    connect(edit, &QLineEdit::editingFinished, this, [this, i] { ColEditExit(i); });
    *bars[i] = bar;
    *edits[i] = edit;
    *labels[i] = label;
  }

  const auto button = [this, left](const char* name, const char* text, int row) {
    auto* b = new QPushButton(QLatin1String(text), this);
    b->setObjectName(QLatin1String(name));
    // Otherwise a focused button would take over Enter from OK.
    b->setAutoDefault(false);
    b->setGeometry(left + 228, Cap->Layout().caption.bottom() + 1 + 8 + row * 30, 72, 24);
    return b;
  };
  OkBtn = button("OkBtn", "OK", 0);
  OkBtn->setDefault(true);
  CancelBtn = button("CancelBtn", "Cancel", 1);
  HelpBtn = button("HelpBtn", "&Help", 2);
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  connect(HelpBtn, &QPushButton::clicked, this,
          [this] { program_.units.Call<op::ShowHelp>(kHelpContext); });

  setFixedSize(kClientWidth + 2 * kFrame,
               Cap->Layout().caption.bottom() + 1 + kClientHeight + kFrame);
  // Comes last because it reads the hue bar and all three colour bars.
  DrawSquare();
}

// The child widget is destroyed by the base class, after the member square_, so it must let go of
// the buffer first.
TColorSel::~TColorSel() { HSVBuf->SetBuffer(nullptr); }

QScrollBar* TColorSel::ColourBar(int bar) const { return bar == 0 ? Red : bar == 1 ? Green : Blue; }
QLineEdit* TColorSel::ColourEdit(int bar) const {
  return bar == 0 ? RedEdit : bar == 1 ? GreenEdit : BlueEdit;
}

uint32_t TColorSel::Colour() const {
  return static_cast<uint32_t>(255 - Red->value()) << 16 |
         static_cast<uint32_t>(255 - Green->value()) << 8 |
         static_cast<uint32_t>(255 - Blue->value());
}

// The shape's callback may be empty, as it is after done; the current tool is told in either case.
void TColorSel::Apply(uint32_t rgb, uint32_t tag) {
  if (EditedShape.apply) EditedShape.apply(rgb, tag);
  program_.units.Call<op::ApplyColorToTool>();
}

void TColorSel::ShowComponent(int bar) {
  const int value = 255 - ColourBar(bar)->value();
  ColourEdit(bar)->setText(program_.settings.ColorInHex
                               ? QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper()
                               : QString::number(value));
}

void TColorSel::BeginEdit(const ShapeColor& shape) {
  EditedShape = shape;
  // Kept as it came, because the edits pass newly computed tags to the shape and a cancel has to
  // give this one back.
  savedTag_ = shape.tag;
  Cap->SetApplicationName(shape.caption);
  setWindowTitle(shape.caption);
  for (int i = 0; i < 3; ++i) {
    QLabel* label = i == 0 ? RedLab : i == 1 ? GreenLab : BlueLab;
    label->adjustSize();
    label->move(kFrame + kLabelCentres[i] - label->width() / 2, label->y());
  }
  // Red and green quietly; blue's change brings the rest up to date.
  const int32_t r = static_cast<int32_t>(shape.rgb >> 16 & 0xFF),
                g = static_cast<int32_t>(shape.rgb >> 8 & 0xFF);
  // With signals on, each bar would apply a mixture of the new colour and the previous one to the
  // shape.
  for (QScrollBar* bar : {Red, Green}) bar->blockSignals(true);
  Red->setValue(255 - r);
  Green->setValue(255 - g);
  for (QScrollBar* bar : {Red, Green}) bar->blockSignals(false);
  SavedRed = Red->value();
  SavedGreen = Green->value();
  ShowComponent(0);
  ShowComponent(1);
  Blue->setValue(255 - static_cast<int32_t>(shape.rgb & 0xFF));
  SavedBlue = Blue->value();
  ShowComponent(2);
  // setValue is silent when blue already has this value, so the hue, the square and the shape are
  // brought up to date here in any case.
  ValChange(2);
}

void TColorSel::EditShapeColor(const ShapeColor& shape) {
  BeginEdit(shape);
  exec();
}

void TColorSel::ValChange(int bar) {
  const uint32_t rgb = Colour();
  ShowComponent(bar);
  const Hsv hsv = RgbToHsv(rgb);
  CurSat = hsv.s;
  CurVal = hsv.v;
  // During a drag in the square the hue bar is left alone, so crossing greys, which have no hue,
  // does not lose it.
  if (ColourSyncGuard == 0 && !SquareDrag) {
    // Moving the hue bar calls HValChange at once; a guard other than 0 makes it redraw only,
    // instead of writing the colour bars back.
    ColourSyncGuard = 3;
    HVal->setValue(hsv.h);
  }
  const uint32_t tag = HsvTag({HVal->value(), CurSat, CurVal});
  Apply(rgb, tag);
  DrawSquare();
  ColourSyncGuard = 0;
}

void TColorSel::SetBarsFromHsv() {
  // Converted before any bar moves, since each bar's ValChange overwrites CurSat and CurVal.
  const Rgb rgb = HsvToRgb(HVal->value(), CurSat, CurVal);
  Red->setValue(255 - rgb.r);
  Green->setValue(255 - rgb.g);
  Blue->setValue(255 - rgb.b);
}

void TColorSel::HValChange() {
  if (ColourSyncGuard == 0) {
    ColourSyncGuard = 1;
    SetBarsFromHsv();
  }
  DrawSquare();
  ColourSyncGuard = 0;
}

void TColorSel::StoreSVVal(QPoint at) {
  // While a button is held, moves outside the square arrive too; clamping keeps the point in
  // 0..127.
  SquareMouseX = std::clamp(at.x(), 0, kSquareSide - 1);
  SquareMouseY = std::clamp(at.y(), 0, kSquareSide - 1);
  if (SquareDrag) SVChange();
}

void TColorSel::SVChange() {
  CurSat = 2 * SquareMouseX;
  CurVal = 2 * SquareMouseY;
  // Two units per pixel end at 254, so the last corner stands for 255, 255; without this, full
  // colours could not be picked in the square. Point (127, 100) still gives 254 and 200.
  if (CurSat == 254 && CurVal == 254) CurSat = CurVal = 255;
  ColourSyncGuard = 2;
  SetBarsFromHsv();
  DrawSquare();
  ColourSyncGuard = 0;
}

void TColorSel::ColEditExit(int bar) {
  const int32_t value = ParseComponent(ColourEdit(bar)->text(), program_.settings.ColorInHex);
  // Unusable text leaves the bar, and so the colour, as it was.
  if (value >= 0) ColourBar(bar)->setValue(255 - value);
}

void TColorSel::DrawSquare() {
  // Repaints everything, which also wipes the previous marker.
  DrawSaturationValueSquare(square_, HVal->value());
  const uint32_t rgb = Colour();
  // The weights add up to 100, so the range is 0 to 25500 and the switch lies at the middle: grey
  // 128 gives 12800 and a black marker, grey 127 gives 12700 and a white one.
  const uint32_t brightness = 30 * (rgb >> 16 & 0xFF) + 59 * (rgb >> 8 & 0xFF) + 11 * (rgb & 0xFF);
  square_.At(std::min(CurSat / 2, kSquareSide - 1), std::min(CurVal / 2, kSquareSide - 1)) =
      brightness > 12799 ? 0x000000 : 0xFFFFFF;
  HSVBuf->update();
}

void TColorSel::OkBtnClick() {
  SavedRed = Red->value();
  SavedGreen = Green->value();
  SavedBlue = Blue->value();
  // Taken from the controls again, because a new hue on a grey moves no colour bar and so has not
  // passed through Apply.
  savedTag_ = HsvTag({HVal->value(), CurSat, CurVal});
  accept();
}

// Reached from OK, Cancel and Escape alike, so the final colour is settled in this one place.
// OkBtnClick must store the saved values before it calls accept.
void TColorSel::done(int result) {
  QDialog::done(result);
  // OK has made the edited colour the saved one; anything else goes back to the start.
  const uint32_t rgb = static_cast<uint32_t>(255 - SavedRed) << 16 |
                       static_cast<uint32_t>(255 - SavedGreen) << 8 |
                       static_cast<uint32_t>(255 - SavedBlue);
  Apply(rgb, savedTag_);
  // Drops the callback, so nothing can reach the shape once the dialog is closed.
  EditedShape = ShapeColor();
}

void TColorSel::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    program_.units.Call<op::ShowHelp>(kHelpContext);
    return;
  }
  QDialog::keyPressEvent(event);
}

// Handles the mouse for the square; returning true keeps these events from the widget itself.
bool TColorSel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != HSVBuf) return QDialog::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // Stored before SquareDrag is set, so a press only notes the point; the colour changes with
      // the first move or on release.
      StoreSVVal(static_cast<QMouseEvent*>(event)->position().toPoint());
      SquareDrag = true;
      return true;
    case QEvent::MouseMove:
      // Mouse tracking is on, so this also runs with no button down, when only the position is
      // recorded.
      StoreSVVal(static_cast<QMouseEvent*>(event)->position().toPoint());
      return true;
    case QEvent::MouseButtonRelease:
      // Cleared first, so StoreSVVal does not call SVChange itself and the end point is applied
      // once, below.
      SquareDrag = false;
      StoreSVVal(static_cast<QMouseEvent*>(event)->position().toPoint());
      SVChange();
      return true;
    default:
      return QDialog::eventFilter(watched, event);
  }
}
