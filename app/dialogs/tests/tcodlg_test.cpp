// The file dialog with an embedded panel (offscreen): the panel inside the running
// dialog and back at its place afterwards, a file OK the owner refuses, the name box's
// completion list closed with the dialog, the file-name box on folder changes, type changes
// and the selection's path.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QElapsedTimer>
#include <QFileSystemModel>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <climits>
#include <functional>

#include "dialogs/tcodlg.h"
#include "support/qt_app.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Runs body inside the dialog's modal loop; a dialog the body leaves open is rejected.
int RunWith(TCustomDialog& dialog, const std::function<void()>& body) {
  QTimer::singleShot(0, &dialog, [&] {
    body();
    if (dialog.isVisible()) dialog.reject();
  });
  return dialog.Execute();
}

class CustomDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    ASSERT_TRUE(QDir(dir_.path()).mkdir("sub"));
    QFile file(dir_.filePath("x.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    panel_ = new QWidget(&form_);
    panel_->move(7, 9);
    hidden_ = new QLabel("hidden", panel_);
    hidden_->hide();
  }

  QTemporaryDir dir_;
  QWidget form_;
  QWidget* panel_ = nullptr;
  QLabel* hidden_ = nullptr;
};

TEST_F(CustomDialogTest, ThePanelIsEmbeddedWhileTheDialogRunsAndGivenBackAfterwards) {
  TCustomOpenDialog dialog(panel_);
  bool inside = false, visible = false, hiddenStaysHidden = false;
  RunWith(dialog, [&] {
    inside = panel_->window() == &dialog;
    visible = panel_->isVisible();
    hiddenStaysHidden = !hidden_->isVisible();
  });
  EXPECT_TRUE(inside);
  EXPECT_TRUE(visible);
  EXPECT_TRUE(hiddenStaysHidden);
  EXPECT_EQ(panel_->parentWidget(), &form_);
  EXPECT_EQ(panel_->pos(), QPoint(7, 9));
  // A second run embeds it again.
  RunWith(dialog, [&] { inside = panel_->window() == &dialog; });
  EXPECT_TRUE(inside);
  EXPECT_EQ(panel_->parentWidget(), &form_);
}

TEST_F(CustomDialogTest, ARefusedFileOkKeepsTheDialogOpen) {
  TCustomOpenDialog dialog(panel_);
  dialog.setDirectory(dir_.path());
  int asked = 0;
  bool allow = false;
  dialog.OnFileOk = [&](bool& accept) {
    ++asked;
    accept = allow;
  };
  bool openAfterRefusal = false, openAfterFolder = false, openAfterMissing = false;
  MessageBoxResponder responder;  // the dialog's own note about a missing file
  const int result = RunWith(dialog, [&] {
    dialog.SetSelFileName("x.txt");
    dialog.accept();
    openAfterRefusal = dialog.isVisible();
    dialog.SetSelFileName("sub");  // a folder is entered, not chosen
    dialog.accept();
    openAfterFolder = dialog.isVisible();
    dialog.SetSelFileName(dir_.filePath("missing.txt"));
    dialog.accept();
    openAfterMissing = dialog.isVisible();
    allow = true;
    dialog.SetSelFileName(dir_.filePath("x.txt"));
    dialog.accept();
  });
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_TRUE(openAfterFolder);
  EXPECT_TRUE(openAfterMissing);
  EXPECT_EQ(asked, 2);  // the refused and the allowed file only
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dialog.selectedFiles(), QStringList{dir_.filePath("x.txt")});
}

// Types text into the focused file-name box key by key, as the keyboard does.
void Type(QWidget& box, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&box, &press);
  }
}

TEST_F(CustomDialogTest, EnterInTheNameBoxClosesItsCompletionListWithTheDialog) {
  for (const char* name : {"photo-one.png", "photo-two.png"}) {
    QFile file(dir_.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  TCustomOpenDialog dialog(panel_);
  dialog.setDirectory(dir_.path());
  QPointer<QWidget> list;
  bool listed = false;
  const int result = RunWith(dialog, [&] {
    auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->completer(), nullptr);
    list = box->completer()->popup();
    box->setFocus();
    // The folder is read in the background: the list has matches once it is read.
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    QElapsedTimer waited;
    waited.start();
    while (model->rowCount(model->index(dir_.path())) < 3 && waited.elapsed() < 10000) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(5);
    }
    Type(*box, QStringLiteral("photo-"));
    QApplication::processEvents();
    listed = list->isVisible();
    Type(*box, QStringLiteral("one.png"));
    // Enter goes where the keyboard goes while the list is open: to the list.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QWidget* target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : box;
    QApplication::sendEvent(target, &enter);
  });
  EXPECT_TRUE(listed) << "the completion list never opened";
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_EQ(dialog.selectedFiles(), QStringList{dir_.filePath("photo-one.png")});
  ASSERT_FALSE(list.isNull());
  QApplication::processEvents();
  EXPECT_FALSE(list->isVisible()) << "the completion list outlived the dialog";
}

TEST_F(CustomDialogTest, AFolderChangeKeepsOrClearsTheTypedName) {
  for (const bool clear : {false, true}) {
    TSaveDialogEx dialog(panel_);
    dialog.ClearFileNameOnFolderChange = clear;
    dialog.setDirectory(dir_.path());
    QString typed, folder;
    RunWith(dialog, [&] {
      dialog.SetSelFileName("keep.png");
      dialog.SetSelFolder(dir_.filePath("sub"));
      typed = dialog.GetSelFileName();
      folder = dialog.directory().absolutePath();
    });
    EXPECT_EQ(typed, clear ? QString() : QString("keep.png")) << clear;
    EXPECT_EQ(folder, dir_.filePath("sub")) << clear;
  }
}

TEST_F(CustomDialogTest, TypeChangesReportTheOneBasedIndex) {
  TSaveDialogEx dialog(panel_);
  dialog.setNameFilters({"First (*.a)", "Second (*.b)", "Third (*.c)"});
  QList<int> reported;
  dialog.OnTypeChange = [&](int index) { reported << index; };
  RunWith(dialog, [&] {
    dialog.SetSelFilterIndex(3);
    dialog.SetSelFilterIndex(0);  // out of range: nothing
    dialog.SetSelFilterIndex(4);
    auto* box = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(1);  // the user's choice, with the signals it sends
    emit box->activated(1);
    emit box->textActivated(box->itemText(1));
  });
  EXPECT_EQ(reported, (QList<int>{3, 2}));
  EXPECT_EQ(dialog.GetSelFilterIndex(), 2);
}

TEST_F(CustomDialogTest, TheSelectionIsAFilesFullPathOfAnyLengthTheSystemAllows) {
  TCustomOpenDialog dialog(panel_);
  int changes = 0;
  dialog.OnSelChange = [&] { ++changes; };
  const QString longName =
      "/" + QString(250, 'd') + "/" + QString(250, 'f') + ".png";  // 504 characters
  const QString tooLong = QString("/x").repeated(PATH_MAX / 2);
  const struct {
    QString path, selection;
  } cases[] = {
      {dir_.filePath("x.txt"), dir_.filePath("x.txt")},
      {dir_.filePath("sub"), ""},
      {longName, longName},
      {tooLong, ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    emit dialog.currentChanged(c.path);
    EXPECT_EQ(dialog.Selection(), c.selection) << c.path.left(40).toStdString();
  }
  EXPECT_EQ(changes, 5);
}

}  // namespace
