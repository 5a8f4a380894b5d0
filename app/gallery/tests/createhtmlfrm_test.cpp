// The gallery dialog: its defaults and the settings it keeps (only when not cancelled),
// the controls a novice does not see, thumbnails made again after any change, the
// navigation images, Preview, and the unit key the image browser calls.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include "comps/dsprogrs.h"
#include "comps/tbuffer.h"
#include "gallery/createhtmlfrm.h"
#include "gallery/galleryinstall.h"
#include "gallery/tests/gallery_fixture.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/program_setup.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Google Test builds a new fixture for each test, so every test starts with an empty settings
// folder and an empty image folder. The dialogs one test opens in turn share program_, which is
// how a later form can see what an earlier one kept.
class CreateHtmlForm : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without its
    // folders or program state.
    ASSERT_TRUE(config_.isValid() && folder_.isValid());
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
  }
  QString Folder() const { return folder_.path(); }
  QString InFolder(const QString& name) const { return folder_.filePath(name); }

  Program program_;

 private:
  QTemporaryDir config_, folder_;
};

TEST_F(CreateHtmlForm, KeepsItsSettingsUnlessCancelled) {
  MessageBoxResponder responder;  // the empty folder is reported
  {
    // This scope ends the first form before the settings are read back through new ones.
    TCreateHTMLForm form(program_, Folder());
    const GallerySettings s = form.Settings();
    EXPECT_EQ(s.pageWidth, 610);
    EXPECT_EQ(s.thumbnailWidth, 120);
    EXPECT_EQ(s.thumbnailHeight, 90);
    EXPECT_TRUE(s.showImageName && s.linkToOriginal);
    EXPECT_FALSE(s.fullFit || s.limitRows || s.previous || s.next);
    EXPECT_EQ(s.alignment, 2);
    EXPECT_EQ(s.horizontalGap, 20);
    EXPECT_EQ(s.verticalGap, 10);
    EXPECT_EQ(s.rowLimit, 3);
    EXPECT_EQ(s.extension, ".htm");
    EXPECT_EQ(s.previousImage, BuiltProgramDir() + "previmage.gif");
    EXPECT_EQ(s.nextImage, BuiltProgramDir() + "nextimage.gif");
    EXPECT_FALSE(form.LimitRowsToUD->isEnabled());
    // The shipped navigation images (56 x 32) are shown scaled into 64 x 64.
    EXPECT_EQ(form.PrevImage->size(), QSize(64, 37));
    // The width is the limiting side: 32 * 64 / 56 is 36.57, rounded to 37.
    EXPECT_EQ(form.NextImage->size(), QSize(64, 37));
    // Equal distances mean that each picture keeps the same offset from its own Replace button.
    EXPECT_EQ(form.NextImage->x() - form.PrevImage->x(),
              form.NextReplaceBtn->x() - form.PrevReplaceBtn->x());

    form.PageWidthUD->setValue(700);
    // The limit starts off, so one click turns it on, and that has to enable the row count checked
    // below.
    form.LimitRowsToCB->click();
    form.LimitRowsToUD->setValue(2);
    form.AlignmentCombo->setCurrentIndex(0);
    form.ExtCombo->setCurrentIndex(1);
    form.NextCB->setChecked(true);
    form.BaseNameEdit->setText("gal");
    form.ImageSubfolderEdit->setText("img");
    EXPECT_TRUE(form.LimitRowsToUD->isEnabled());
    form.OkBtn->click();
  }
  EXPECT_EQ(responder.shown().size(), 1u);
  // Each call makes another form, so the values come from what the program kept and not from the
  // controls changed above.
  const auto reopened = [this] { return TCreateHTMLForm(program_, Folder()).Settings(); };
  GallerySettings s = reopened();
  EXPECT_EQ(s.pageWidth, 700);
  EXPECT_TRUE(s.limitRows);
  EXPECT_EQ(s.rowLimit, 2);
  EXPECT_EQ(s.alignment, 0);
  EXPECT_EQ(s.extension, ".html");
  EXPECT_TRUE(s.next);
  EXPECT_EQ(s.baseName, "gal");
  // The settings are kept although the build found no images and made no gallery.
  EXPECT_EQ(s.destination, Folder() + "/") << "the build's completed folder is kept";
  // The subfolder was typed as "img" and comes back with its closing slash.
  EXPECT_EQ(s.subfolder, "img/");

  // Both ways out must drop the 900 and leave the 700 kept by OK. The cancelled form still exists
  // when the settings are read, so the check covers the cancelling itself and not the form's
  // destruction.
  for (const bool escape : {false, true}) {
    TCreateHTMLForm form(program_, Folder());
    form.PageWidthUD->setValue(900);
    if (escape) {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&form, &key);
    } else {
      form.CancelBtn->click();
    }
    EXPECT_EQ(reopened().pageWidth, 700) << (escape ? "Escape" : "Cancel");
  }
}

TEST_F(CreateHtmlForm, NoviceSeesNoExpertControls) {
  for (const int level : {0, 1}) {
    program_.settings.Level = level;
    TCreateHTMLForm form(program_, Folder());
    // Qt reports a child as visible only while its window is shown, so without this call the
    // checks for level 1 would fail.
    form.show();
    for (QWidget* expert : std::initializer_list<QWidget*>{
             form.FullFitCB, form.AlignmentCombo, form.HorizontalGapUD, form.VerticalGapUD})
      EXPECT_EQ(expert->isVisible(), level == 1) << expert->objectName().toStdString();
    EXPECT_TRUE(form.PageWidthUD->isVisible());
    EXPECT_LE(form.Client->height(), form.ProgressBar->y()) << "the progress bar is out of view";
  }
}

// Each control, changed after a build, has the next build make the thumbnails again.
TEST_F(CreateHtmlForm, AnyChangeMakesThumbnailsStale) {
  // One form takes all the changes in turn, so each must differ from the value already there: a
  // spin box set to its present value emits no change signal.
  TCreateHTMLForm form(program_, Folder());
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"page width", [&] { form.PageWidthUD->setValue(800); }},
      {"thumbnail width", [&] { form.ThumbnailWidthUD->setValue(100); }},
      {"thumbnail height", [&] { form.ThumbnailHeightUD->setValue(100); }},
      {"full fit", [&] { form.FullFitCB->click(); }},
      {"link", [&] { form.LinkToOriginalImageCB->click(); }},
      {"alignment", [&] { form.AlignmentCombo->setCurrentIndex(1); }},
      {"destination", [&] { form.DestinationFolderEdit->setText("/elsewhere"); }},
      {"subfolder", [&] { form.ImageSubfolderEdit->setText("img"); }},
      {"next image",
       [&] { form.ReplaceNavigationImage(true, BuiltProgramDir() + "previmage.gif"); }},
  };
  for (const auto& [what, change] : changes) {
    // Cleared before each change, so that no control passes on the strength of the one before it.
    form.ThumbnailsStale = false;
    change();
    EXPECT_TRUE(form.ThumbnailsStale) << what;
  }
}

TEST_F(CreateHtmlForm, ReplacesANavigationImageOnlyByAnImage) {
  WriteImage(InFolder("arrow.png"), 100, 50);
  // The name ends like an image, so only the content can give the file away.
  WriteBytes(InFolder("text.png"), "no image");
  TCreateHTMLForm form(program_, Folder());
  {
    MessageBoxResponder responder;
    EXPECT_FALSE(form.ReplaceNavigationImage(false, InFolder("text.png")));
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].text, Translate("ErrOpenImg"));
  }
  // The refused file leaves the earlier path in place.
  EXPECT_EQ(form.PrevImagePath(), BuiltProgramDir() + "previmage.gif");
  EXPECT_TRUE(form.ReplaceNavigationImage(false, InFolder("arrow.png")));
  EXPECT_EQ(form.PrevImagePath(), InFolder("arrow.png"));
  // 100 x 50 is limited by its width: 64 / 100 of 50 is 32.
  EXPECT_EQ(form.PrevImage->size(), QSize(64, 32)) << "scaled into 64 x 64";
}

TEST_F(CreateHtmlForm, PreviewOpensTheFirstPageOnlyWhenItWasWritten) {
  QList<QUrl> opened;
  bool browserAnswers = true;
  const auto make = [&] {
    auto form = std::make_unique<TCreateHTMLForm>(program_, Folder());
    // Stands in for the browser: it records the address and returns browserAnswers. That is
    // captured by reference, so changing it later also affects a form already made.
    form->OpenUrl = [&](const QUrl& url) {
      opened << url;
      return browserAnswers;
    };
    return form;
  };
  {
    MessageBoxResponder responder;
    make()->PreviewBtn->click();
    EXPECT_TRUE(opened.isEmpty()) << "no images, no page";
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].text, Translate("GalleryNoImages"));
  }
  WriteImage(InFolder("a b#.png"), 100, 80);
  {
    auto form = make();
    form->BaseNameEdit->setText("page ");
    form->PreviewBtn->click();
    ASSERT_EQ(opened.size(), 1);
    // The base name keeps its trailing space, so page number 1 becomes "page 1.htm".
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(InFolder("page 1.htm")));
    EXPECT_TRUE(QFileInfo::exists(opened[0].toLocalFile()));
    EXPECT_TRUE(form->isEnabled() && form->Client->isEnabled());
    // A form that has never built anything gives the height to compare with.
    EXPECT_EQ(form->height(), make()->height()) << "the progress bar is hidden again";
    MessageBoxResponder responder;
    // The page is written as before, but opening it now fails, which must be the only message.
    browserAnswers = false;
    form->PreviewBtn->click();
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].text, Translate("CantOpenBrowser"));
  }
}

TEST_F(CreateHtmlForm, TheBrowsersKeyShowsTheDialogModally) {
  InstallGallery(program_);
  ASSERT_TRUE(program_.units.Has<op::CreateHtmlGallery>());
  QWidget browser;
  QString shownFolder;
  bool modal = false;
  // Queued before the call below, which blocks while the dialog is open; the timer fires inside
  // the dialog's own event loop.
  QTimer::singleShot(0, [&] {
    QWidget* shown = QApplication::activeModalWidget();
    if (auto* form = qobject_cast<TCreateHTMLForm*>(shown)) {
      modal = form->parentWidget() == &browser;
      shownFolder = form->Settings().imageFolder;
    }
    // Closes whichever modal window is up, even an unexpected one, so that the call returns and
    // the checks can fail instead of the test hanging.
    if (shown) shown->close();
  });
  program_.units.Call<op::CreateHtmlGallery>(&browser, Folder(), 0);
  // Stays false when no gallery dialog appeared or when its parent was not the browser.
  EXPECT_TRUE(modal);
  EXPECT_EQ(shownFolder, Folder());
}

}  // namespace
