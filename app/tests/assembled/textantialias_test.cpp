// Ctrl+T in the assembled program while the Write Text dialog is open: the anti-alias
// switch flips, and the dialog measures its face and draws its preview again at the size
// the switch asks for; a second Ctrl+T brings the first preview back pixel for pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <vector>

#include "document/p_udbuf.h"
#include "shell/commands.h"
#include "shell/settings.h"
#include "support/assembled_program.h"
#include "support/fontconfig_leak.h"
#include "text/textface.h"
#include "text/textfrm.h"

// The function bar's theme icons need the application to end inside main(), before the
// static destructors.
::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

namespace {

std::vector<uint32_t> Pixels(const UDBuffer& doc) {
  std::vector<uint32_t> out;
  for (int y = 0; y < doc.Height(); ++y)
    for (int x = 0; x < doc.Width(); ++x) out.push_back(doc.At(x, y));
  return out;
}

class TextAntiAliasTest : public AssembledProgram {
 protected:
  // The key as the user presses it over the image, with no control holding the focus.
  void PressCtrlT() {
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_T, Qt::ControlModifier);
    QApplication::sendEvent(&Form(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_T, Qt::ControlModifier);
    QApplication::sendEvent(&Form(), &release);
  }

  TTextForm* OpenTextDialog() {
    if (!Form().Command(Cmd::QOBTextBtn)) return nullptr;
    Form().Command(Cmd::QOBTextBtn)->trigger();
    return dynamic_cast<TTextForm*>(Form().findChild<QDialog*>(QStringLiteral("TextForm")));
  }

  static int FaceHeight(TTextForm& text) {
    const auto* face = dynamic_cast<const SystemTextFace*>(&text.Face());
    return face ? face->Font().height : 0;
  }
};

TEST_F(TextAntiAliasTest, CtrlTDrawsTheOpenDialogsPreviewAgainAtTheOtherSize) {
  program_.settings.AntiAlias = false;
  TTextForm* text = OpenTextDialog();
  ASSERT_NE(text, nullptr);
  text->TextBox->setPlainText(QStringLiteral("Ag"));
  const UDBuffer& doc = CurrentImageForm(program_.workspace)->Document();
  const std::vector<uint32_t> plain = Pixels(doc);
  const int plainHeight = FaceHeight(*text);
  ASSERT_GT(plainHeight, 0);

  PressCtrlT();
  ASSERT_TRUE(program_.settings.AntiAlias);
  EXPECT_GT(FaceHeight(*text), plainHeight * 3 / 2) << "drawn at twice the size";
  EXPECT_TRUE(Pixels(doc) != plain) << "the preview is drawn again";

  PressCtrlT();
  ASSERT_FALSE(program_.settings.AntiAlias);
  EXPECT_EQ(FaceHeight(*text), plainHeight);
  EXPECT_TRUE(Pixels(doc) == plain) << "the first preview is back";
  text->CancelBtn->click();
}

}  // namespace
