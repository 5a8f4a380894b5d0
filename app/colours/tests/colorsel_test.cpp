// The colour dialog: strict edits in decimal and hexadecimal, the square against
// HsvToRgb and its corner, the hue bar driving the colour bars, every change reaching the
// colour's owner and the current tool, and Cancel giving the first colour back.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <cstdlib>
#include <vector>

#include "colours/colorsel.h"
#include "colours/hsv.h"
#include "comps/marscap.h"
#include "comps/tbuffer.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/units.h"
#include "support/qt_app.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Text that is not exactly one number in range must give -1, a value no component can have.
// Leading zeros pass, while signs, blanks, a 0x prefix and empty text do not, and letters count
// only when hex is set.
TEST(ParseComponentTest, OnlyOneNumberInRange) {
  struct Case {
    const char16_t* text;
    bool hex;
    int32_t value;
  };
  for (const Case& c : {Case{u"0", false, 0}, Case{u"255", false, 255}, Case{u"007", false, 7},
                        Case{u"256", false, -1}, Case{u"12a", false, -1}, Case{u"", false, -1},
                        Case{u" 12", false, -1}, Case{u"12 ", false, -1}, Case{u"-1", false, -1},
                        Case{u"+1", false, -1}, Case{u"1234", false, -1}, Case{u"FF", false, -1},
                        Case{u"\u0663", false, -1},  // a digit, but not one of ours
                        Case{u"FF", true, 255}, Case{u"ff", true, 255}, Case{u"0a", true, 10},
                        Case{u"100", true, -1}, Case{u"FG", true, -1}, Case{u"0x1", true, -1}}) {
    EXPECT_EQ(ParseComponent(QString::fromUtf16(c.text), c.hex), c.value)
        << QString::fromUtf16(c.text).toStdString() << (c.hex ? " hex" : "");
  }
}

// Column m stands for saturation 2m and row k for value 2k, so 128 pixels cover the range in steps
// of two and end at 254. Hue runs to 360 inclusive, so both ends of the circle are drawn.
TEST(SquareTest, PixelsAreHsvToRgbWithinOne) {
  rasterkit::Buffer square;
  square.Alloc(rasterkit::Pair<int>(128, 128));
  for (int hue = 0; hue <= 360; ++hue) {
    DrawSaturationValueSquare(square, hue);
    for (int k = 0; k < 128; ++k)
      for (int m = 0; m < 128; ++m) {
        const uint32_t pixel = square.At(m, k);
        const Rgb want = HsvToRgb(hue, 2 * m, 2 * k);
        ASSERT_LE(std::abs(static_cast<int>(pixel >> 16 & 0xFF) - want.r), 1)
            << hue << ": " << m << "," << k;
        ASSERT_LE(std::abs(static_cast<int>(pixel >> 8 & 0xFF) - want.g), 1)
            << hue << ": " << m << "," << k;
        ASSERT_LE(std::abs(static_cast<int>(pixel & 0xFF) - want.b), 1)
            << hue << ": " << m << "," << k;
        // The top byte has to stay 0 for a pixel to be a plain 0x00RRGGBB value.
        ASSERT_EQ(pixel >> 24, 0u);
      }
  }
}

// Opens the dialog on 0x336699 and records what it hands out: apply appends to colours_ and tags_,
// and the tool operation counts in toolUpdates_. dialog_ is built from program_, so it must be
// declared after it and is destroyed before it.
class ColorSelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.settings.ColorInHex = false;
    program_.units.Provide<op::ApplyColorToTool>([this] { ++toolUpdates_; });
    shape_.caption = QStringLiteral("Drawing colour");
    shape_.rgb = 0x336699;
    shape_.tag = HsvTag(RgbToHsv(0x336699u));
    shape_.apply = [this](uint32_t rgb, uint32_t tag) {
      colours_.push_back(rgb);
      tags_.push_back(tag);
    };
    dialog_.BeginEdit(shape_);
    dialog_.show();
  }

  // Types text into an edit key by key, as a user would.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    for (const QChar c : text) {
      // The key code is 0 because the edit inserts the event's text. Each event is handled before
      // the next is sent, so every prefix of the text is seen as a value of its own.
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(edit, &press);
    }
  }
  void Mouse(QEvent::Type type, QPoint at) {
    // Qt reports the buttons still held after the event, hence none for a release and the left one
    // for a press or a drag.
    QMouseEvent event(type, at, dialog_.HSVBuf->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(dialog_.HSVBuf, &event);
  }

  ShapeColor shape_;
  std::vector<uint32_t> colours_, tags_;
  int toolUpdates_ = 0;
  Program program_;
  TColorSel dialog_{program_};
};

// A bar's position is 255 minus its component: red 0x33 is 51, so the bar stands at 204 while the
// edit shows 51.
TEST_F(ColorSelTest, StartsFromTheColourWithBarsUpsideDown) {
  EXPECT_EQ(dialog_.Colour(), 0x336699u);
  EXPECT_EQ(dialog_.Red->value(), 255 - 0x33);
  EXPECT_EQ(dialog_.RedEdit->text(), "51");
  EXPECT_EQ(dialog_.BlueEdit->text(), "153");
  EXPECT_EQ(dialog_.HVal->value(), RgbToHsv(0x336699u).h);
  EXPECT_EQ(dialog_.Cap->ApplicationName(), "Drawing colour");
}

TEST_F(ColorSelTest, EditsTakeOnlyOneNumberInRange) {
  Type(dialog_.RedEdit, QStringLiteral("256"));
  EXPECT_EQ(dialog_.Colour() >> 16, 25u);  // "25" was taken on the way, "256" was not
  EXPECT_EQ(dialog_.RedEdit->text(), "256");
  Type(dialog_.GreenEdit, QStringLiteral("12a"));
  EXPECT_EQ(dialog_.Colour() >> 8 & 0xFF, 12u);
  EXPECT_EQ(dialog_.GreenEdit->text(), "12a");  // shown as typed, changes nothing
  // Emits the signal by hand, as leaving the field would; text that is no number must not alter
  // the colour then either.
  dialog_.GreenEdit->editingFinished();
  EXPECT_EQ(dialog_.Colour() >> 8 & 0xFF, 12u);

  // The setting changes while the dialog is open and has to apply to the very next text typed.
  program_.settings.ColorInHex = true;
  Type(dialog_.BlueEdit, QStringLiteral("FF"));
  EXPECT_EQ(dialog_.Colour() & 0xFF, 255u);
  EXPECT_EQ(dialog_.Blue->value(), 0);
  EXPECT_EQ(dialog_.BlueEdit->text(), "FF");
  EXPECT_EQ(colours_.back(), dialog_.Colour());
}

TEST_F(ColorSelTest, SquareCornerGivesFullSaturationAndValue) {
  dialog_.HVal->setValue(120);
  Mouse(QEvent::MouseButtonPress, QPoint(127, 127));
  Mouse(QEvent::MouseButtonRelease, QPoint(140, 300));  // released beyond the corner: clamped
  EXPECT_EQ(dialog_.SquareMouseX, 127);
  EXPECT_EQ(dialog_.SquareMouseY, 127);
  // Twice 127 is only 254, yet the corner has to give 255, or a pure colour could not be picked
  // with the mouse.
  EXPECT_EQ(dialog_.CurSat, 255);
  EXPECT_EQ(dialog_.CurVal, 255);
  EXPECT_EQ(dialog_.Colour(), 0x00FF00u);
  EXPECT_EQ(tags_.back(), 120u << 16 | 255u << 8 | 255u);
  EXPECT_FALSE(dialog_.SquareDrag);
  // The marker on the bright colour is black.
  EXPECT_EQ(dialog_.Square().At(127, 127), 0u);
}

TEST_F(ColorSelTest, DraggingOnTheSquareFollowsTheMouse) {
  dialog_.HVal->setValue(0);
  Mouse(QEvent::MouseButtonPress, QPoint(0, 0));
  Mouse(QEvent::MouseMove, QPoint(64, 100));
  // Column 64 and row 100 double to saturation 128 and value 200.
  EXPECT_EQ(dialog_.Colour(), PackRgb(HsvToRgb(0, 128, 200)));
  Mouse(QEvent::MouseButtonRelease, QPoint(64, 100));
  const Hsv hsv = RgbToHsv(dialog_.Colour());
  // Only the value is compared: the largest component carries it exactly, whereas the saturation
  // is derived from truncated components.
  EXPECT_EQ(hsv.v, 200);
}

TEST_F(ColorSelTest, HueBarDrivesTheColourBars) {
  // The tag given here is 0, which does not describe red. The hue change must still keep red's own
  // saturation and value of 255, as the last tag shows.
  dialog_.BeginEdit({QStringLiteral("x"), 0xFF0000, 0, shape_.apply});
  dialog_.HVal->setValue(240);
  EXPECT_EQ(dialog_.Colour(), 0x0000FFu);
  EXPECT_EQ(dialog_.HVal->value(), 240);
  EXPECT_EQ(tags_.back(), 240u << 16 | 255u << 8 | 255u);
}

TEST_F(ColorSelTest, EveryChangeReachesTheOwnerAndTheToolAndCancelGivesTheStartBack) {
  const int before = toolUpdates_;
  // Two different positions, because a scroll bar reports only a real change of value. Position 10
  // leaves red at 255 - 10 = 245, which is 0xF5.
  dialog_.Red->setValue(0);
  dialog_.Red->setValue(10);
  EXPECT_EQ(colours_.back(), 0xF56699u);
  EXPECT_GE(toolUpdates_, before + 2);
  dialog_.reject();
  EXPECT_EQ(colours_.back(), 0x336699u);
  EXPECT_EQ(tags_.back(), shape_.tag);

  // The second round starts from 0x336699 again. Position 0 puts green at 255, and OK must keep
  // that colour instead of giving the first one back.
  dialog_.BeginEdit(shape_);
  dialog_.show();
  dialog_.Green->setValue(0);
  dialog_.OkBtnClick();
  EXPECT_EQ(colours_.back(), 0x33FF99u);
  EXPECT_EQ(tags_.back(), HsvTag({dialog_.HVal->value(), dialog_.CurSat, dialog_.CurVal}));
}

}  // namespace
