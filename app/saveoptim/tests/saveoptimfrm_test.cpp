// The save optimizer's window (offscreen): the four JPEG panes it opens with, their files
// as the writer makes them and ImageMagick reads them, the private folder gone after
// closing, a preview bound to its pane while the user switches panes or tries to close,
// stopping a preview, presets recalled from the settings file, two panes, the zoom keys
// and panning, and Accept through the unit key.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "comps/tbuffer.h"
#include "document/p_udbuf.h"
#include "files/formatfilter.h"
#include "files/saveimage.h"
#include "rasterkit/gfxfiles.h"
#include "saveoptim/optimpane.h"
#include "saveoptim/saveoptimfrm.h"
#include "saveoptim/saveoptiminstall.h"
#include "shell/program.h"
#include "saveoptim/saveoptimops.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/program_setup.h"
#include "support/qt_app.h"
#include "window/imagewindow.h"

using rasterkit::GFXSaveParams;
using rasterkit::Pair;

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Waits up to 30 seconds for ImageMagick's identify. If the tool cannot run, the result is an
// empty text, which toInt turns into 0, so the comparisons made with it fail.
QString Identify(const QString& format, const QString& file) {
  QProcess identify;
  identify.start("identify", {"-format", format, file});
  identify.waitForFinished(30000);
  return QString::fromUtf8(identify.readAllStandardOutput()).trimmed();
}

// Filter indexes count from 1, the entries of the Type list from 0.
int TypeIndex(const char* extension) {
  return FindFormatForFile(QString("x.") + extension).filterIndex - 1;
}

// Gives each test its own settings folder, program state, image and pane memory, with a form
// already open on them. The memory belongs to the fixture and not to the form, so a test can close
// the form, change the memory and call Open again to see what a later opening finds. form_ is
// declared last because it is built on the members above it.
class SaveOptimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.isValid() && dir_.isValid());
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    // A smooth colour image, so that each quality gives a different file.
    image_.Alloc(Pair<int>(120, 90));
    // Red reaches 2 * 119 = 238 and green 2 * 89 = 178, so neither spills into the neighbouring
    // byte; blue is reduced modulo 256 for the same reason.
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x)
        image_.At(x, y) = static_cast<uint32_t>(x * 2 << 16 | y * 2 << 8 | (x * y) % 256);
    Open();
  }
  void TearDown() override { form_.reset(); }
  // On a second call the new form is constructed before the assignment destroys the old one, so
  // for a moment both exist. A test that reallocates image_ resets form_ first.
  void Open() {
    form_ = std::make_unique<TSaveOptimForm>(program_, nullptr, image_, memory_);
    form_->show();
  }
  // The one button previews, cancels or accepts depending on the pane's state, so the pane must be
  // idle for the click to start a preview. The click returns once the preview has ended, but
  // events are handled meanwhile, which lets a queued timer act in the middle of it.
  void Preview(int pane) {
    form_->TabControl->setCurrentIndex(pane);
    ASSERT_EQ(form_->CurrentPane(), pane);
    ASSERT_EQ(form_->State(pane), TSaveOptimForm::kIdle);
    form_->PrevBtn->click();
  }
  // Files are named by the 0-based pane number with the extension in upper case, for example
  // 0.JPG.
  QString PaneFile(int pane, const char* extension) const {
    return QDir(form_->TempFolder()).filePath(QString::number(pane) + extension);
  }

  // Members are destroyed in reverse order, so the temporary folders outlast the program and the
  // form that use them.
  QTemporaryDir config_, dir_;
  Program program_;
  UDBuffer image_;
  SaveOptimMemory memory_;
  std::unique_ptr<TSaveOptimForm> form_;
};

// Compares the previews with files written directly by WriteImageFile with the same settings. That
// ties the size shown to the user to the size a real save would give.
TEST_F(SaveOptimTest, FourJpegPanesGiveTheWritersFilesAndLeaveNothingBehind) {
  // The qualities a fresh SaveOptimMemory holds for its four panes.
  const int qualities[] = {75, 65, 55, 45};
  for (int pane = 0; pane < 4; ++pane) {
    form_->TabControl->setCurrentIndex(pane);
    EXPECT_EQ(form_->Type->currentIndex(), TypeIndex("jpg"));
    EXPECT_EQ(form_->QScbar->value(), qualities[pane]);
    EXPECT_EQ(form_->QValue->text(), QString::number(qualities[pane]));
    EXPECT_TRUE(form_->InterlCB->isChecked());
    EXPECT_EQ(form_->PrevBtn->text(), "&Preview");
  }
  const QString folder = form_->TempFolder();
  ASSERT_TRUE(QFileInfo(folder).isDir());
  // The form must have a folder of its own, since closing removes the whole folder.
  EXPECT_NE(folder, QDir::tempPath());
  for (int pane = 0; pane < 4; ++pane) {
    Preview(pane);
    ASSERT_EQ(form_->State(pane), TSaveOptimForm::kPreviewed) << pane;
    EXPECT_EQ(form_->PrevBtn->text(), "&Accept");
    const QString file = PaneFile(pane, ".JPG");
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    // The writer's own file for the same settings has the size shown.
    GFXSaveParams params;
    // These parameters repeat by hand what the pane's controls show: 24-bit colour, the pane's
    // quality and interlace on.
    params.bitsPerPixel = 24;
    params.quality = static_cast<uint8_t>(qualities[pane]);
    params.interlaced = true;
    const QString reference = dir_.filePath(QString("ref%1.jpg").arg(pane));
    ASSERT_EQ(WriteImageFile(program_, reference, image_, &params, false).result, kImageSaved);
    EXPECT_EQ(form_->FileSize(pane), QFileInfo(reference).size()) << pane;
    EXPECT_EQ(QFileInfo(file).size(), QFileInfo(reference).size()) << pane;
    EXPECT_EQ(form_->SizeValue->text(), QString("Size: %1").arg(QFileInfo(file).size()));
    // ImageMagick estimates the quality from the quantization tables, so a difference of 1 is
    // accepted.
    EXPECT_NEAR(Identify("%Q", file).toInt(), qualities[pane], 1) << pane;
    // This is ImageMagick's word for a progressive JPEG.
    EXPECT_EQ(Identify("%[interlace]", file), "JPEG") << pane;
  }
  // Quality 75 must give a larger file than quality 45; equal sizes would mean that the setting
  // never reached the writer.
  EXPECT_GT(form_->FileSize(0), form_->FileSize(3));
  // The folder has to go on closing and not only when the form is destroyed, for form_ still holds
  // the form during the next checks.
  form_->reject();
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_FALSE(form_->isVisible());
  // The panes' settings stay for the next opening; their previews do not.
  memory_.panes[2].quality = 12;
  // The rejected form is still alive while the new one is built, so the new form needs a different
  // folder.
  Open();
  EXPECT_NE(form_->TempFolder(), folder);
  form_->TabControl->setCurrentIndex(2);
  EXPECT_EQ(form_->QScbar->value(), 12);
  EXPECT_EQ(form_->State(2), TSaveOptimForm::kIdle);
}

TEST_F(SaveOptimTest, PreviewShowsTheReloadedFileOrTheImageItself) {
  // A 16-colour GIF comes back with 16 colours at most; 24-bit PNG is the image itself.
  form_->Type->setCurrentIndex(TypeIndex("gif"));
  // Setting the index from code does not count as a user's choice in a combo box, so the test
  // calls the handler itself. The depth list then belongs to GIF: 8, 4, 1, adaptive, which makes
  // index 1 the 4-bit entry.
  form_->TypeComboChange();
  form_->CDepth->setCurrentIndex(1);
  ASSERT_EQ(form_->CDepth->currentData().toInt(), 4);
  form_->PrevBtn->click();
  ASSERT_EQ(form_->State(0), TSaveOptimForm::kPreviewed);
  // The file is checked by an outside reader, where %k is the number of distinct colours; the loop
  // below checks the pixels the form shows.
  EXPECT_EQ(Identify("%k", PaneFile(0, ".GIF")).toInt(), 16);
  const rasterkit::Buffer& gif = *form_->PreviewBuf[0]->GetBuffer();
  // The top byte is masked off before counting, so only the red, green and blue values make a
  // colour distinct.
  QSet<uint32_t> colours;
  for (int y = 0; y < gif.Height(); ++y)
    for (int x = 0; x < gif.Width(); ++x) colours.insert(gif.At(x, y) & 0xFFFFFF);
  EXPECT_LE(colours.size(), 16);
  // A blank preview would also satisfy the upper limit, so more than one colour is required.
  EXPECT_GT(colours.size(), 1);

  form_->TabControl->setCurrentIndex(1);
  form_->Type->setCurrentIndex(TypeIndex("png"));
  form_->TypeComboChange();
  ASSERT_EQ(form_->CDepth->currentData().toInt(), 24);
  form_->PrevBtn->click();
  ASSERT_EQ(form_->State(1), TSaveOptimForm::kPreviewed);
  // 24-bit PNG loses nothing, so the preview must equal the source exactly. Every seventh pixel in
  // both directions is enough to reveal a shift or swapped channels.
  const rasterkit::Buffer& png = *form_->PreviewBuf[1]->GetBuffer();
  for (int y = 0; y < 90; y += 7)
    for (int x = 0; x < 120; x += 7) ASSERT_EQ(png.At(x, y), image_.At(x, y)) << x << "," << y;
  // Any change of a previewed pane's settings asks for a new preview.
  form_->InterlCB->toggle();
  // The old size and the Accept label must go with the preview, or the user could accept settings
  // that were never previewed.
  EXPECT_EQ(form_->State(1), TSaveOptimForm::kIdle);
  EXPECT_EQ(form_->PrevBtn->text(), "&Preview");
  EXPECT_EQ(form_->SizeValue->text(), "");
  // Switching panes keeps a preview.
  form_->TabControl->setCurrentIndex(0);
  EXPECT_EQ(form_->State(0), TSaveOptimForm::kPreviewed);
  EXPECT_EQ(form_->PrevBtn->text(), "&Accept");
}

// Acts as a user in the middle of a running preview. The zero timer is queued first and fires when
// the preview handles events, so its body runs inside the call to Preview(0) below.
TEST_F(SaveOptimTest, APreviewStaysWithItsPaneAndTheFormStaysOpenMeanwhile) {
  bool ran = false;
  QTimer::singleShot(0, form_.get(), [this, &ran] {
    ran = true;
    EXPECT_EQ(form_->State(0), TSaveOptimForm::kSaving);
    // While its pane is saving, the preview button serves as the stop button; the form's own
    // Cancel is disabled.
    EXPECT_EQ(form_->PrevBtn->text(), "&Cancel");
    EXPECT_FALSE(form_->Type->isEnabled());
    EXPECT_FALSE(form_->CancelBtn->isEnabled());
    form_->TabControl->setCurrentIndex(2);  // the user looks at another pane
    EXPECT_FALSE(form_->PrevBtn->isEnabled()) << "a second preview must wait";
    // Clicking a disabled button does nothing, so this must neither start pane 2 nor stop pane 0.
    form_->PrevBtn->click();
    form_->reject();  // and tries to close
    // Escape reaches a dialog by way of its key handling and not by a direct call to reject, so
    // both routes are tried.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(form_.get(), &escape);
    EXPECT_TRUE(form_->isVisible());
    EXPECT_TRUE(QFileInfo(form_->TempFolder()).isDir());
  });
  Preview(0);
  // Without this check the expectations in the timer could be skipped and the test would still
  // pass.
  ASSERT_TRUE(ran) << "the preview gave the user no chance to act";
  EXPECT_TRUE(form_->isVisible());
  // The result goes to the pane that started the preview, although pane 2 is the current one when
  // it ends. The controls show pane 2 and therefore return to Preview with no size.
  EXPECT_EQ(form_->State(0), TSaveOptimForm::kPreviewed);
  EXPECT_EQ(form_->State(2), TSaveOptimForm::kIdle);
  EXPECT_EQ(form_->CurrentPane(), 2);
  EXPECT_EQ(form_->PrevBtn->text(), "&Preview");
  EXPECT_EQ(form_->SizeValue->text(), "");
  EXPECT_TRUE(form_->PrevBtn->isEnabled());
  EXPECT_TRUE(form_->Type->isEnabled());
  EXPECT_FALSE(QFileInfo::exists(PaneFile(2, ".JPG")));
  form_->TabControl->setCurrentIndex(0);
  EXPECT_EQ(form_->PrevBtn->text(), "&Accept");

  // Stopping a preview leaves the pane idle and no file.
  QTimer::singleShot(0, form_.get(), [this] { form_->PrevBtn->click(); });
  // The first click, made by Preview, starts the saving; the timer's click on the same button
  // arrives while it runs and stops it.
  Preview(1);
  EXPECT_EQ(form_->State(1), TSaveOptimForm::kIdle);
  EXPECT_EQ(form_->PrevBtn->text(), "&Preview");
  EXPECT_FALSE(QFileInfo::exists(PaneFile(1, ".JPG")));
  const QString folder = form_->TempFolder();
  form_->CancelBtn->click();
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(QFileInfo::exists(folder));
}

// Stores four differing panes as one preset, wipes the memory, reopens the form and recalls them.
// A damaged preset and the deletion of a preset follow on the same form.
TEST_F(SaveOptimTest, PresetsRestoreAllPanesAndSkipWhatTheyCannotUse) {
  // Four different panes.
  const char* types[] = {"gif", "png", "jpg", "tga"};
  for (int pane = 0; pane < 4; ++pane) {
    form_->TabControl->setCurrentIndex(pane);
    form_->Type->setCurrentIndex(TypeIndex(types[pane]));
    form_->TypeComboChange();
    // The last depth is a different index by type, such as 3 for GIF, 4 for PNG and 1 for JPEG, so
    // an index carried over from another type would show.
    form_->CDepth->setCurrentIndex(form_->CDepth->count() - 1);
    form_->LimitCB->setChecked(pane % 2 == 0);
    // Limits 20 to 23 and qualities 30 to 33 differ by pane, so values restored to the wrong pane
    // are noticed.
    form_->LimitED->setValue(20 + pane);
    form_->DitherCB->setChecked(pane == 0);
    form_->TranspCB->setChecked(pane == 1);
    form_->InterlCB->setChecked(pane == 1);
    form_->QScbar->setValue(30 + pane);
  }
  form_->TabControl->setCurrentIndex(1);
  // The typed name is tidied; '/' and '\' stay part of it.
  for (QChar c : QString("web/print\\set")) {
    // The characters are sent as key events because the tidying happens while typing. The key code
    // is 0, as only the event's text matters. The w is capitalised, but the letters after the
    // slashes are not, since only a space starts a new word.
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(form_->Config4Combo->lineEdit(), &key);
  }
  EXPECT_EQ(form_->Config4Combo->currentText(), "Web/print\\set");
  form_->Add4BtnClick();
  // A copy, because the memory itself is overwritten before the comparison.
  const std::array<OptimPane, 4> saved = memory_.panes;
  EXPECT_EQ(saved[0].typeIndex, TypeIndex("gif"));
  EXPECT_EQ(saved[3].typeIndex, TypeIndex("tga"));

  // Everything changed back, then recalled in a new opening.
  form_->reject();
  // With the memory back at its defaults, matching values can only have come from the settings
  // file. This has to happen before Open, which reads the memory.
  for (OptimPane& pane : memory_.panes) pane = OptimPane{};
  Open();
  ASSERT_EQ(form_->Config4Combo->count(), 1);
  EXPECT_EQ(form_->Config4Combo->itemText(0), "Web/print\\set");
  form_->Config4Combo->setCurrentIndex(0);
  form_->Ret4BtnClick();
  EXPECT_EQ(form_->CurrentPane(), 0);
  for (int pane = 0; pane < 4; ++pane) {
    // The memory could be checked without switching, but the quality bar shows the current pane
    // only.
    form_->TabControl->setCurrentIndex(pane);
    const OptimPane& now = memory_.panes[pane];
    EXPECT_EQ(now.typeIndex, saved[pane].typeIndex) << pane;
    EXPECT_EQ(now.depthIndex, saved[pane].depthIndex) << pane;
    EXPECT_EQ(now.limitOn, saved[pane].limitOn) << pane;
    EXPECT_EQ(now.limit, saved[pane].limit) << pane;
    EXPECT_EQ(now.dither, saved[pane].dither) << pane;
    EXPECT_EQ(now.transparency, saved[pane].transparency) << pane;
    EXPECT_EQ(now.interlaced, saved[pane].interlaced) << pane;
    EXPECT_EQ(now.quality, saved[pane].quality) << pane;
    EXPECT_EQ(form_->QScbar->value(), saved[pane].quality) << pane;
  }

  // A damaged preset: an unknown type, malformed text and a missing value leave their
  // panes as they were; the good value is taken.
  {
    // The block ends the life of this store, so its values are written before the form reads the
    // preset.
    const auto store = OpenUserSettings();
    const QString group = "SaveOptim Items/Mixed/";
    // The type name is taken from the list so that it matches the format. Keys count from 1: key 1
    // belongs to pane 0, and key 4 is left out on purpose.
    store->setValue(group + "1", form_->Type->itemText(TypeIndex("png")) + "@4@0@234@0@0@0@60");
    store->setValue(group + "2", "Nonexistent Format@24@0@234@0@0@1@75");
    store->setValue(group + "3", "JPEG@24@0@234");
  }
  // Taken just before the recall, so panes 1 to 3 are compared with what they held at that moment.
  const std::array<OptimPane, 4> before = memory_.panes;
  form_->Config4Combo->setEditText("Mixed");
  form_->Ret4BtnClick();
  EXPECT_EQ(memory_.panes[0].typeIndex, TypeIndex("png"));
  EXPECT_EQ(memory_.panes[0].quality, 60);
  form_->TabControl->setCurrentIndex(0);
  // Pane 0 has to be selected for the depth list to show its entries; the stored depth code 4 must
  // have been turned into the matching PNG entry.
  EXPECT_EQ(form_->CDepth->currentData().toInt(), 4);
  for (int pane = 1; pane < 4; ++pane) {
    EXPECT_EQ(memory_.panes[pane].typeIndex, before[pane].typeIndex) << pane;
    EXPECT_EQ(memory_.panes[pane].quality, before[pane].quality) << pane;
  }

  // Deleting removes the stored preset and its name.
  form_->Config4Combo->setEditText("Web/print\\set");
  form_->Del4BtnClick();
  // A separate store looks at the settings directly, so the check does not depend on the form's
  // own list of names.
  const auto store = OpenUserSettings();
  store->beginGroup("SaveOptim Items");
  EXPECT_EQ(store->childGroups(), QStringList{"Mixed"});
}

TEST_F(SaveOptimTest, ZoomKeysTwoPanesAndPanningMoveEveryPaneTogether) {
  // 120 x 90 opens at 100 %, centred in 178 x 189.
  EXPECT_EQ(form_->Zoom(), 100);
  // (178 - 120) / 2 = 29 and (189 - 90) / 2 = 49, rounded down.
  EXPECT_EQ(form_->PanePosition(0), QPoint(29, 49));
  auto press = [this](int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(form_.get(), &event);
  };
  press(Qt::Key_Plus, Qt::KeypadModifier);
  // Zooming keeps the image point in the middle of the pane: across, 89 - (89 - 29) * 2 = -31. The
  // height of 180 still fits into 189, so it is centred at 4.
  EXPECT_EQ(form_->Zoom(), 200);
  EXPECT_EQ(form_->ZoomLab->text(), "Mag: 200 %");
  // 240 x 180 at 200 %: the middle stays, the width covers the pane.
  EXPECT_EQ(form_->PanePosition(0), QPoint(-31, 4));
  press(Qt::Key_Plus, Qt::NoModifier);  // only the keypad's keys zoom
  EXPECT_EQ(form_->Zoom(), 200);
  // One arrow press moves the image by 16 pixels, from -31 to -47. The next would reach -63 but
  // stops at 178 - 240 = -62, and the third changes nothing.
  press(Qt::Key_Right, Qt::NoModifier);
  EXPECT_EQ(form_->PanePosition(0), QPoint(-47, 4));
  press(Qt::Key_Right, Qt::NoModifier);
  press(Qt::Key_Right, Qt::NoModifier);
  EXPECT_EQ(form_->PanePosition(0), QPoint(-62, 4)) << "the image keeps covering the pane";
  for (int pane = 1; pane < 4; ++pane) EXPECT_EQ(form_->PanePosition(pane), QPoint(-62, 4));
  // Three steps out lead from 200 over 100 and 90 to 80.
  for (int i = 0; i < 3; ++i) press(Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(form_->Zoom(), 80);

  // Two panes, each 358 wide; a current pane 3 moves to pane 2.
  form_->TabControl->setCurrentIndex(3);
  // Only two tabs remain, so the current index 3 would no longer exist and has to become 1.
  form_->ExpandBtn->click();
  EXPECT_EQ(form_->ExpandBtn->text(), ">>");
  EXPECT_EQ(form_->TabControl->count(), 2);
  EXPECT_EQ(form_->CurrentPane(), 1);
  EXPECT_FALSE(form_->SBox[2]->isVisible());
  EXPECT_EQ(form_->SBox[1]->width(), 358 + 2);
  // At 80 % the 120 pixels are shown as 96, centred in the wider pane at 131.
  EXPECT_EQ(form_->PanePosition(1).x(), (358 - 96) / 2);
  form_->ExpandBtn->click();
  EXPECT_EQ(form_->TabControl->count(), 4);
  EXPECT_TRUE(form_->SBox[3]->isVisible());
}

TEST_F(SaveOptimTest, TinyImagesOpenAtFullSize) {
  // The form was built on image_, so it is destroyed before the image is reallocated.
  form_.reset();
  image_.Alloc(Pair<int>(2, 2));
  image_.Box(image_.Bounds(), 0x123456);
  Open();
  EXPECT_EQ(form_->Zoom(), 3200);
  form_.reset();
  // Fitting 2000 rows would call for the lowest zoom, but a width of 3 is under 4 pixels, so the
  // image opens at 100 %.
  image_.Alloc(Pair<int>(3, 2000));
  image_.Box(image_.Bounds(), 0x123456);
  Open();
  EXPECT_EQ(form_->Zoom(), 100);
}

// Runs the optimizer as the save dialog does, through the unit hub, and checks the three answers:
// accepted, cancelled and no image.
TEST_F(SaveOptimTest, AcceptingAPaneAnswersTheUnitKey) {
  form_.reset();
  QObject owner;
  // The new owner starts with fresh pane settings, which is why the quality of the second pane is
  // expected to be 65 below.
  InstallSaveOptimizer(program_, owner);
  program_.workspace.ActiveBuffer = &image_;
  // The dialog runs modally: preview pane 2 with the GIF type and 16 colours, accept it.
  QTimer::singleShot(0, [] {
    // The call further down blocks in the dialog's own event loop, and that loop runs this timer.
    // The form is out of the test's hands, so it is looked up as the active modal widget.
    auto* form = qobject_cast<TSaveOptimForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    form->TabControl->setCurrentIndex(1);
    form->Type->setCurrentIndex(TypeIndex("gif"));
    form->TypeComboChange();
    form->CDepth->setCurrentIndex(1);
    form->LimitCB->setChecked(true);
    form->LimitED->setValue(12);
    form->DitherCB->setChecked(true);
    form->PrevBtn->click();
    EXPECT_EQ(form->State(1), TSaveOptimForm::kPreviewed);
    // The second click finds the pane previewed and accepts it, which closes the dialog and lets
    // the call return.
    form->PrevBtn->click();
  });
  op::SaveOptimChoice choice;
  ASSERT_TRUE(program_.units.Call<op::RunSaveOptimizer>(nullptr, choice));
  // The expected values differ from the defaults of SaveOptimChoice, so they must have been filled
  // in from the accepted pane.
  EXPECT_EQ(choice.typeIndex, TypeIndex("gif"));
  EXPECT_EQ(choice.depthCode, 4);
  EXPECT_TRUE(choice.limitColours);
  EXPECT_EQ(choice.colourLimit, 12);
  EXPECT_TRUE(choice.dither);
  EXPECT_EQ(choice.quality, 65);
  // Cancel answers false; without an image there is no dialog.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(program_.units.Call<op::RunSaveOptimizer>(nullptr, choice));
  program_.workspace.ActiveBuffer = nullptr;
  // No timer is queued here to close a dialog, so the call has to return by itself.
  EXPECT_FALSE(program_.units.Call<op::RunSaveOptimizer>(nullptr, choice));
}

}  // namespace
