// The main window: start with and without files, shutdown and its cancel, the messages
// that create and discard blank images, the Window menu, the Undo/Redo buttons and the
// menu's shortcuts. Image windows are stand-ins that hold a document.
#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QToolTip>
#include <QInputDevice>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QMouseEvent>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <cmath>
#include <memory>

#include "comps/tbuffer.h"
#include "document/p_udbuf.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/messages.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/doc_window.h"
#include "support/qt_app.h"
#include "support/program_setup.h"
#include "undo/undofrm.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"
#include "window/windowmenu.h"

using rasterkit::GFXFile;
using rasterkit::Pair;

namespace {

// Qt's list of input devices must outlive the test's application object, which deletes
// the devices it owns when the process ends: create the list before the application.
const bool kInputDeviceListFirst = !QInputDevice::devices().isEmpty();

// The theme icons and windows the tests make need the application to end inside main().
::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// An image window without a view: it carries a real document, notes what the program asks of it,
// and lets a test decide how a close request ends. The flags start false, so an untouched window
// closes at once.
class StandInWindow : public DocWindow {
 public:
  StandInWindow(ImageWorkspace& windows, QWidget* workspace, int width, int height,
                const QString& name)
      : DocWindow(windows, workspace) {
    doc.Alloc(Pair<int>(width, height));
    doc.fileName = name;
  }
  void FitWindowToImage() override { fitted = true; }
  bool IsMinimized() const override { return minimized; }
  void Restore() override { minimized = false; }

  bool fitted = false;
  bool minimized = false;
  bool cancelClose = false;  // answers Cancel to the save question
  bool refuseClose = false;  // stays open without asking

 protected:
  // Cancel counts only when the document has changes: with changeCount 0 and cancelClose set, the
  // window still closes. A cancel is reported through CancelClose before the event is ignored. A
  // refusal just ignores the event, so the program can learn of it only from the window still
  // being open.
  void closeEvent(QCloseEvent* event) override {
    const bool cancelled = doc.changeCount != 0 && cancelClose;
    if (cancelled) CancelClose();
    if (cancelled || refuseClose) event->ignore();
  }
};

// Runs the real main window against a Program whose units are supplied by the test. SetUp provides
// just what a start needs, and each test adds further operations before the step that uses them.
class MainFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(config_.isValid());
    // QSettings::setPath affects only QSettings objects made afterwards, so the redirection to the
    // temporary folder comes before the main window is built. With the order reversed, a test
    // could read and write the user's own settings.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_.path());
    program_.programDir = BuiltProgramDir();
    // The providers are put in place before the form is built, starting from an empty set so that
    // nothing is left over from an earlier test.
    program_.units.Clear();
    program_.units.Provide<op::CreateImageWindow>(
        [this](QWidget* workspace, int width, int height, const QString& name) {
          return new StandInWindow(program_.workspace, workspace, width, height, name);
        });
    program_.units.Provide<op::SelectDefaultTool>([this] { ++defaultToolSelections_; });
    program_.units.Provide<op::AskLevel>([] {});
    form_ = std::make_unique<TMainForm>(program_);
  }
  // The form goes first, then the objects it left for deferred deletion, then the image windows
  // that are still listed. The units are cleared last, because their lambdas capture this fixture
  // and the locals of the finished test.
  void TearDown() override {
    form_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deleting a window takes it out of ImgForms, so the loop must walk a copy of the list and not
    // the list itself.
    qDeleteAll(QList<ImageWindow*>(program_.workspace.ImgForms));
    program_.units.Clear();
  }
  // Runs what the event loop would run next: posted messages and deferred deletes.
  static void Settle() {
    // One round is not enough, because handling one event can queue the next: a closed window is
    // deleted later, its deletion posts a message, and that message opens a new window. Deferred
    // deletes are sent explicitly since processEvents leaves them waiting when no event loop is
    // running.
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  // QSettings puts an INI file for the user scope at organisation/application.ini below the path
  // given in SetUp. Tests check whether this file exists to see if a shutdown got as far as
  // saving.
  QString SettingsFile() const { return config_.filePath(QStringLiteral("Vintoma/QOB.ini")); }
  // A file loader as the file commands behave: a new window per file; on failure the
  // error is reported and the window released again.
  void InstallLoader() {
    program_.units.Provide<op::OpenImageFile>([this](const QString& file) {
      // The name is noted before the load is tried, so loaded_ lists the attempts and not the
      // successes.
      loaded_.append(file);
      ImageWindow* window = NewImageWindow(program_.workspace, program_.units, 1, 1, file);
      try {
        // A load that returns false and one that throws end the same way: both fall through to the
        // message, the release of the window and the result 1. Only a successful load shows the
        // window and returns 0.
        if (GFXFile::Load(window->Document(), file.toStdString(), nullptr, 0, nullptr)) {
          window->show();
          return 0;
        }
      } catch (...) {
      }
      ShowMessageByKey(QStringLiteral("ErrOpenImg"), QStringLiteral("Err"), MessageKind::Error);
      delete window;
      return 1;
    });
  }
  QString WriteFile(const char* name, const QByteArray& bytes) {
    const QString path = files_.filePath(QLatin1String(name));
    QFile file(path);
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns a path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  StandInWindow* At(int index) {
    // The cast is unchecked. It holds because the CreateImageWindow provider of SetUp makes
    // nothing but StandInWindow objects; index must be within the list.
    return static_cast<StandInWindow*>(program_.workspace.ImgForms.at(index));
  }
  // Checks the state that both a fresh start and the loss of the last image must reach: one
  // visible, unnamed blank document that is also the current one. A failed ASSERT leaves only this
  // helper, so the calling test goes on after it.
  void ExpectOneBlankImage() {
    ASSERT_EQ(program_.workspace.ImgForms.size(), 1);
    StandInWindow* window = At(0);
    EXPECT_EQ(window->doc.Width(), 384);
    EXPECT_EQ(window->doc.Height(), 288);
    EXPECT_TRUE(window->doc.blankStart);
    EXPECT_TRUE(window->doc.fileName.isEmpty());
    EXPECT_TRUE(window->fitted);
    // The number of caption updates is left open; what matters is that the caption was set at
    // least once.
    EXPECT_GE(window->captionUpdates, 1);
    EXPECT_TRUE(window->isVisible());
    // The current window and the active document are kept in two separate fields, and they must
    // point to the same image.
    EXPECT_EQ(program_.workspace.ImageForm, window);
    EXPECT_EQ(program_.workspace.ActiveBuffer, &window->doc);
  }

  QTemporaryDir config_, files_;
  // Members are destroyed in reverse order, so program_ outlives the form that was built on it,
  // and the temporary folders outlive both.
  Program program_;
  std::unique_ptr<TMainForm> form_;
  int defaultToolSelections_ = 0;
  QStringList loaded_;
};

TEST_F(MainFormTest, StartWithoutFilesShowsSplashAndOneBlankImage) {
  // A QPointer turns null by itself when its widget is deleted, so the test can tell a splash that
  // was closed and deleted from one that was merely hidden.
  QPointer<QWidget> splash;
  bool splashShownBeforeScan = false;
  program_.units.Provide<op::CreateSplash>([&splash] { return splash = new QWidget; });
  program_.units.Provide<op::ScanEffectPlugins>(
      [&] { splashShownBeforeScan = splash && splash->isVisible(); });
  program_.units.Provide<op::CreateSplash>([&splash] {
    splash = new QWidget;
    // Without this attribute close() would only hide the widget and the isNull check below would
    // fail.
    splash->setAttribute(Qt::WA_DeleteOnClose);
    return splash.data();
  });
  form_->StartUp({});
  Settle();
  ExpectOneBlankImage();
  EXPECT_TRUE(splashShownBeforeScan);
  EXPECT_TRUE(splash.isNull());
  EXPECT_EQ(defaultToolSelections_, 1);
  EXPECT_EQ(form_->NewImageWidth, 384);
  EXPECT_EQ(form_->NewImageHeight, 288);
  EXPECT_TRUE(form_->isVisible());
  EXPECT_TRUE(program_.language.names.contains(QStringLiteral("English")));
  EXPECT_EQ(Translate(QStringLiteral("Untitled")), QStringLiteral("Untitled"));
}

// Loading stops at the first file that fails: the image opened before it stays, and the files
// after it are not tried. A start with files shows no splash.
TEST_F(MainFormTest, ThreeFilesOfWhichTheSecondIsBadOpenOnlyTheFirst) {
  InstallLoader();
  bool splashCreated = false;
  program_.units.Provide<op::CreateSplash>([&splashCreated] {
    splashCreated = true;
    return new QWidget;
  });
  const QString good = files_.filePath(QStringLiteral("good.png"));
  // The valid picture comes from ImageMagick's convert command. QProcess::execute returns a
  // negative value when the program cannot be started, so the test stops here on a machine without
  // it.
  ASSERT_EQ(
      QProcess::execute(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("2x1"),
                                                    QStringLiteral("xc:red"), good}),
      0);
  // The data begins with the real PNG signature but no valid chunk follows, so the file looks like
  // a PNG and fails only when it is decoded.
  const QString bad = WriteFile("bad.png", "\x89PNG\r\n\x1a\n truncated");
  const QString third = files_.filePath(QStringLiteral("third.png"));
  // The third file is a copy of the good one. Its absence from loaded_ can therefore come only
  // from the stop after the bad file, not from a fault of its own.
  QFile::copy(good, third);
  // The responder must exist before StartUp, because the error message is shown during the start.
  MessageBoxResponder responder;
  form_->StartUp({good, bad, third});
  Settle();
  EXPECT_EQ(loaded_, QStringList({good, bad}));
  ASSERT_EQ(program_.workspace.ImgForms.size(), 1);
  EXPECT_EQ(At(0)->doc.fileName, good);
  ASSERT_EQ(responder.shown().size(), 1u);
  EXPECT_EQ(responder.shown()[0].text, Translate(QStringLiteral("ErrOpenImg")));
  EXPECT_FALSE(splashCreated);
}

// The failed load releases its window and leaves the list empty. The start must then end as it
// does without files, after one error message.
TEST_F(MainFormTest, OneBadFileLeavesOneBlankImage) {
  InstallLoader();
  const QString bad = WriteFile("bad.png", "not an image");
  MessageBoxResponder responder;
  form_->StartUp({bad});
  Settle();
  EXPECT_EQ(responder.shown().size(), 1u);
  ExpectOneBlankImage();
}

// The first window would agree to close and only the second one cancels. Both must still be there
// afterwards, so no window may be closed until the answers of all are known.
TEST_F(MainFormTest, CancelOnTheLastChangedImageStopsShutdown) {
  form_->StartUp({});
  Settle();
  NewImageWindow(program_.workspace, program_.units, 10, 10, QStringLiteral("second"));
  At(0)->doc.changeCount = 1;
  At(1)->doc.changeCount = 1;
  At(1)->cancelClose = true;
  EXPECT_FALSE(form_->close());
  // Settling first gives a wrongly scheduled delete the chance to happen, so that the count below
  // would show it.
  Settle();
  EXPECT_EQ(program_.workspace.ImgForms.size(), 2);
  EXPECT_FALSE(QFile::exists(SettingsFile()));
  EXPECT_FALSE(program_.language.lines.isEmpty());
  // An abandoned shutdown must put Closing back to false, and must neither write the settings nor
  // drop the language text.
  EXPECT_FALSE(form_->Closing);
}

// This window never reports a cancel, so the shutdown has to notice by itself that a window is
// still open, and return false before it writes the settings.
TEST_F(MainFormTest, AWindowThatStaysOpenStopsShutdown) {
  form_->StartUp({});
  Settle();
  At(0)->refuseClose = true;
  EXPECT_FALSE(form_->ShutDownRequest());
  EXPECT_FALSE(QFile::exists(SettingsFile()));
  At(0)->refuseClose = false;
}

TEST_F(MainFormTest, ShutdownWritesSettingsAndCreatesNoBlankImage) {
  form_->StartUp({});
  Settle();
  EXPECT_TRUE(form_->ShutDownRequest());
  Settle();  // the windows go, the last posts WM_LASTIMAGECLOSED
  // The message about the last closed image has been handled by now. While the program runs it
  // would open a blank image; during a shutdown it must not.
  EXPECT_TRUE(program_.workspace.ImgForms.isEmpty());
  EXPECT_TRUE(program_.language.lines.isEmpty());  // the decoded text is let go
  // A new QSettings object on the same path shows what actually reached the file.
  QSettings stored(SettingsFile(), QSettings::IniFormat);
  EXPECT_TRUE(stored.contains(QStringLiteral("Preferences/Level")));
  EXPECT_TRUE(stored.contains(QStringLiteral("Toolbars/State")));
}

TEST_F(MainFormTest, ClosingTheLastImageWhileRunningCreatesABlankOne) {
  form_->StartUp({});
  Settle();
  int resumed = 0;
  // Provided after the start, so the counter sees only the resume that belongs to the close below.
  program_.units.Provide<op::ResumeTool>([&resumed] { ++resumed; });
  At(0)->close();
  Settle();
  // The window at index 0 is now another object than the one closed above; the old one has been
  // deleted in Settle.
  ExpectOneBlankImage();
  EXPECT_EQ(resumed, 1);
}

TEST_F(MainFormTest, PostedMessagesWaitForTheEventLoopAndEffectMessagesReachTheHost) {
  form_->StartUp({});
  Settle();
  delete program_.workspace.ImgForms.at(0);
  EXPECT_TRUE(program_.workspace.ImgForms.isEmpty());  // not handled inside the posting operation
  Settle();
  EXPECT_EQ(program_.workspace.ImgForms.size(), 1);

  std::vector<uint32_t> seen;
  program_.units.Provide<op::EffectMessage>([&seen](uint32_t msg, uintptr_t, intptr_t lParam) {
    seen.push_back(msg);
    // Adding one to lParam proves that the host's return value comes back through Dispatch: 41
    // gives 42.
    return lParam + 1;
  });
  // Both ends of the effect message range belong to it. The number just past the end is not passed
  // on and gives 0, so seen holds exactly two entries.
  EXPECT_EQ(form_->Dispatch(kFirstEffectMessage, 0, 41), 42);
  EXPECT_EQ(form_->Dispatch(kLastEffectMessage, 0, 1), 2);
  EXPECT_EQ(form_->Dispatch(kLastEffectMessage + 1, 0, 1), 0);
  EXPECT_EQ(seen, (std::vector<uint32_t>{kFirstEffectMessage, kLastEffectMessage}));
}

// A blank image is discarded only if it is unchanged and is not the last window. The three windows
// below differ in just these points.
TEST_F(MainFormTest, DiscardBlankImagesKeepsALoneOneAndChangedOnes) {
  form_->StartUp({});
  Settle();
  form_->Dispatch(WM_DISCARDBLANKIMAGES, 0, 0);
  EXPECT_EQ(program_.workspace.ImgForms.size(), 1);  // the only window stays

  StandInWindow* changedBlank = static_cast<StandInWindow*>(
      NewImageWindow(program_.workspace, program_.units, 5, 5, QString()));
  // The mark is set by hand, since this window was not made by the start. With changeCount 3 it
  // stands for a blank image the user has already drawn on.
  changedBlank->doc.blankStart = true;
  changedBlank->doc.changeCount = 3;
  ImageWindow* loaded =
      NewImageWindow(program_.workspace, program_.units, 5, 5, QStringLiteral("/tmp/a.png"));
  form_->Dispatch(WM_DISCARDBLANKIMAGES, 0, 0);
  // Only the untouched blank image of the start is gone. There is no Settle before this check, so
  // the removal must happen within Dispatch, and the others must keep their order.
  EXPECT_EQ(program_.workspace.ImgForms, (QList<ImageWindow*>{changedBlank, loaded}));
}

// The number shown is the index plus one, padded to two places so that captions line up: index 8
// gives [ 9] and index 9 gives [10]. Each ampersand is doubled, since Qt would take a single one
// as the mark of a shortcut letter.
TEST(WindowMenu, ItemCaptions) {
  const struct {
    int index;
    const char* title;
    const char* caption;
  } kCases[] = {{0, "Untitled1", "[ 1] Untitled1"},
                {8, "nine.png", "[ 9] nine.png"},
                {9, "ten.png", "[10] ten.png"},
                {31, "/a&b/c&&d.gif", "[32] /a&&b/c&&&&d.gif"}};
  for (const auto& c : kCases)
    EXPECT_EQ(WindowItemCaption(c.index, QString::fromLatin1(c.title)),
              QString::fromLatin1(c.caption))
        << c.index;
}

// Stepping past either end goes to the other: with three windows, 2 leads on to 0 and 0 leads back
// to 2. A single window is its own neighbour in both directions.
TEST(WindowMenu, PrevAndNextWrap) {
  EXPECT_EQ(NextWindowIndex(2, 3), 0);
  EXPECT_EQ(NextWindowIndex(0, 3), 1);
  EXPECT_EQ(PrevWindowIndex(0, 3), 2);
  EXPECT_EQ(PrevWindowIndex(2, 3), 1);
  EXPECT_EQ(NextWindowIndex(0, 1), 0);
  EXPECT_EQ(PrevWindowIndex(0, 1), 0);
}

TEST(WindowMenu, CascadeReturnsToTheStartWhenLeavingTheWorkArea) {
  // The edges are meant as left plus width and top plus height. QRect's own right() and bottom()
  // would give 299 and 199, one less, and shift the limits checked below.
  const QRect work(0, 0, 300, 200);  // right edge 300, bottom edge 200
  const QPoint start(0, 0);
  EXPECT_EQ(NextCascadePosition({0, 0}, start, work, 30), QPoint(30, 30));
  EXPECT_EQ(NextCascadePosition({150, 140}, start, work, 30), QPoint(180, 170));  // y = 200 - 30
  // 141 + 30 = 171 is one more than the allowed 170, and then both coordinates return to the
  // start, not just y.
  EXPECT_EQ(NextCascadePosition({150, 141}, start, work, 30), start);
  EXPECT_EQ(NextCascadePosition({174, 0}, start, work, 30), QPoint(204, 30));  // x = 300 - 96
  // 175 + 30 = 205 passes the limit of 204 by one.
  EXPECT_EQ(NextCascadePosition({175, 0}, start, work, 30), start);
}

TEST_F(MainFormTest, WindowMenuListsEveryWindowAndTicksTheCurrent) {
  form_->StartUp({});
  Settle();
  // The start has already made window 0, so nine more give ten. Counting from 1 makes the number
  // in each name equal to the window's index.
  for (int i = 1; i < 10; ++i)
    NewImageWindow(program_.workspace, program_.units, 4, 4,
                   QStringLiteral("/img/f&%1.png").arg(i));
  form_->ActivateImageWindow(3);
  form_->WindowMenuClick();
  form_->WindowMenuClick();  // opening again replaces the items
  const QList<QAction*> items = form_->Window1->actions();
  ASSERT_GT(items.size(), 10);
  EXPECT_TRUE(items[8]->text().startsWith(QStringLiteral("[ 9] /img/f&&8.png")));
  EXPECT_EQ(items[9]->text(), QStringLiteral("[10] /img/f&&9.png"));
  // The separator right behind the tenth item shows that the second opening did not append another
  // ten.
  EXPECT_TRUE(items[10]->isSeparator());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(items[i]->isChecked(), i == 3) << i;
  items[7]->trigger();
  EXPECT_EQ(program_.workspace.ImageForm, program_.workspace.ImgForms[7]);
}

// A new window becomes the current one, so the test begins at the last of three. Next wraps to the
// first and Prev wraps back, and the active document must move along with the window.
TEST_F(MainFormTest, NextAndPrevWrapAroundTheWindowList) {
  form_->StartUp({});
  Settle();
  NewImageWindow(program_.workspace, program_.units, 4, 4, QStringLiteral("b"));
  NewImageWindow(program_.workspace, program_.units, 4, 4, QStringLiteral("c"));
  EXPECT_EQ(program_.workspace.ImageForm, program_.workspace.ImgForms[2]);
  form_->Command(Cmd::NextImage1)->trigger();
  EXPECT_EQ(program_.workspace.ImageForm, program_.workspace.ImgForms[0]);
  EXPECT_EQ(program_.workspace.ActiveBuffer, &program_.workspace.ImgForms[0]->Document());
  form_->Command(Cmd::PrevImage1)->trigger();
  EXPECT_EQ(program_.workspace.ImageForm, program_.workspace.ImgForms[2]);
}

TEST_F(MainFormTest, CascadeSkipsMinimisedWindowsAndEndsWithTheCurrentOnTop) {
  form_->StartUp({});
  Settle();
  NewImageWindow(program_.workspace, program_.units, 4, 4, QStringLiteral("b"));
  NewImageWindow(program_.workspace, program_.units, 4, 4, QStringLiteral("c"));
  At(1)->minimized = true;
  // A place no cascade step would produce, so any move of the minimised window shows up.
  At(1)->move(500, 7);
  form_->ActivateImageWindow(0);
  form_->Command(Cmd::Cascade1)->trigger();
  const QPoint start = program_.workspace.WorkArea.topLeft();
  // The current window is placed last so that it lies on top: window 2 takes the first place,
  // window 0 the second. The minimised window 1 uses up no step.
  EXPECT_EQ(At(2)->pos(), start);
  EXPECT_EQ(At(1)->pos(), QPoint(500, 7));
  EXPECT_EQ(At(0)->pos(),
            start + QPoint(program_.workspace.CascadeStep, program_.workspace.CascadeStep));
  EXPECT_EQ(program_.workspace.ImageForm, At(0));
}

TEST_F(MainFormTest, UndoAndRedoButtonsFollowTheCurrentDocument) {
  form_->StartUp({});
  Settle();
  int phase = 0;
  program_.units.Provide<op::ToolPhase>([&phase] { return phase; });
  InstallUndoHistory(program_);
  UDBuffer& doc = At(0)->doc;
  UndoStore& undo = *program_.undo;
  UndoHistory& history = HistoryOf(undo, doc);
  // An empty entry is enough, because the buttons depend only on whether a list has an entry. The
  // lists own their entries, and DestroyUndoList frees them before the next case.
  const auto entry = [] { return new UndoEntry; };
  const struct {
    bool undo, redo;
    int phase;
    bool canUndo, canRedo;
  } kCases[] = {{false, false, 0, false, false},
                {true, false, 0, true, false},
                {false, true, 0, false, true},
                {true, true, 0, true, true},
                {true, true, 2, false, false}};
  for (const auto& c : kCases) {
    DestroyUndoList(history.undoList, history.undoMemKB, history.undoDiskKB, undo.UndoMemTotal,
                    undo.UndoDiskTotal);
    DestroyUndoList(history.redoList, history.redoMemKB, history.redoDiskKB, undo.RedoMemTotal,
                    undo.RedoDiskTotal);
    if (c.undo) history.undoList = entry();
    if (c.redo) history.redoList = entry();
    phase = c.phase;
    form_->ActivateIconFunc();
    EXPECT_EQ(form_->UndoBtn->isEnabled(), c.canUndo);
    EXPECT_EQ(form_->RedoBtn->isEnabled(), c.canRedo);
  }
  // While the current window's document is not the active one, nothing changes.
  phase = 0;
  DestroyUndoList(history.undoList, history.undoMemKB, history.undoDiskKB, undo.UndoMemTotal,
                  undo.UndoDiskTotal);
  UDBuffer other;
  program_.workspace.ActiveBuffer = &other;
  form_->ActivateIconFunc();
  EXPECT_FALSE(form_->UndoBtn->isEnabled());  // stays as the last case left it
  // other is a local that ends with this test, so the active document must not point to it during
  // TearDown.
  program_.workspace.ActiveBuffer = &doc;
}

// Stored settings a start must honour: an off-screen position and non-default colours
// (0x00RRGGBB in the file).
class StoredStartTest : public MainFormTest {
 protected:
  void SetUp() override {
    // The swatches are made before the settings are read: start from the built-in colours.
    program_.settings.DrawCol = 0xFFFFFF;
    program_.settings.BgndCol = 0;
    MainFormTest::SetUp();
    // The values are stored after the form is built but before StartUp reads them. The QSettings
    // object writes its file when it goes out of scope at the end of SetUp.
    QSettings stored(SettingsFile(), QSettings::IniFormat);
    stored.setValue("MainForm/Left", -20);
    stored.setValue("MainForm/Top", -20);
    stored.setValue("MainForm/Maximized", 0);
    stored.setValue("Preferences/DrawCol", 0x123456);
    stored.setValue("Preferences/BgndCol", 0x6A5ACD);
  }
  // grab() paints the widget into a picture without needing it on top of the screen. The middle
  // pixel stays clear of any border.
  static QColor MiddleOf(QWidget* widget) {
    const QImage shot = widget->grab().toImage();
    return QColor(shot.pixel(shot.width() / 2, shot.height() / 2));
  }
};

TEST_F(StoredStartTest, TheCaptionComesBackOnAScreen) {
  form_->StartUp({});
  Settle();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_GE(form_->y(), area.top());
  // The window may hang over the left edge as long as one column of it remains visible: with a
  // frame 800 wide, x may go down to left - 799.
  EXPECT_GE(form_->x(), area.left() - form_->frameGeometry().width() + 1);
}

TEST_F(StoredStartTest, TheSwatchesShowTheStoredColours) {
  form_->StartUp({});
  Settle();
  EXPECT_EQ(MiddleOf(form_->DrawColSwatch), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(MiddleOf(form_->BackColSwatch), QColor(0x6A, 0x5A, 0xCD));
}

TEST_F(StoredStartTest, ASwatchTooltipKeepsTheTooltipColours) {
  form_->StartUp({});
  Settle();
  for (QWidget* swatch : {form_->DrawColSwatch, form_->BackColSwatch}) {
    const QColor colour = MiddleOf(swatch);
    // Qt lets a tooltip take over the style sheet of the widget passed here, so a colour set on
    // the swatch could spread to its tooltip.
    QToolTip::showText(swatch->mapToGlobal(QPoint(2, 2)), swatch->toolTip(), swatch);
    QWidget* tip = nullptr;
    // QTipLabel is Qt's private tooltip class, so it can be found only by its class name among the
    // top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
    ASSERT_NE(tip, nullptr);
    const QImage shot = tip->grab().toImage();
    int painted = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) painted += QColor(shot.pixel(x, y)) == colour;
    // A few matching pixels are allowed, as text or frame may happen to have the colour. A tip of
    // 100 x 20 pixels must have fewer than 200 of them.
    EXPECT_LT(painted, shot.width() * shot.height() / 10) << swatch->objectName().toStdString();
    QToolTip::hideText();
    Settle();
  }
}

// The display settings reach the views at start: the stretch patch follows FixRefresh
// (on unless stored off), and with colour management and the program's own gamma a view
// shows each channel v as 255 * (v / 255)^(gamma / 2.2).
TEST_F(MainFormTest, StartAppliesTheDisplaySettingsToTheViews) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> stored;
    bool stretch, gamma;
    double red, green, blue;  // the gammas a view applies
  };
  const Case cases[] = {
      {"defaults", {}, true, false, 2.2, 2.2, 2.2},
      {"own gamma",
       {{"FixRefresh", 0},
        {"UseGamma", 1},
        {"UseDefGamma", 1},
        {"GreyGamma", 100},
        {"RedGamma", 20},
        {"BlueGamma", -10}},
       false,
       true,
       1.2,
       1.0,
       0.9},
      {"system gamma",
       {{"UseGamma", 1}, {"UseDefGamma", 0}, {"GreyGamma", 100}},
       true,
       false,
       2.2,
       2.2,
       2.2},
  };
  rasterkit::Buffer pixels;
  pixels.Alloc(Pair<int>(4, 4));
  pixels.Box(pixels.Bounds(), 0x406080);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(SettingsFile());
    {
      // The inner block ends the QSettings object and so writes the file before the new form
      // starts and reads it.
      QSettings stored(SettingsFile(), QSettings::IniFormat);
      for (const auto& [key, value] : c.stored)
        stored.setValue(QStringLiteral("Preferences/") + key, value);
    }
    form_.reset();
    form_ = std::make_unique<TMainForm>(program_);
    form_->StartUp({});
    Settle();
    EXPECT_EQ(TBuffer::StretchPatch, c.stretch);
    TBuffer view;
    view.SetBuffer(&pixels);
    view.resize(4, 4);
    const QRgb shown = view.grab().toImage().pixel(1, 1);
    // The settings keep gammas as 16.16 fixed-point numbers.
    auto through = [](int v, double gamma) {
      const auto fixed = [](double g) { return std::trunc(g * 65536 + 0.5) / 65536; };
      return static_cast<int>(std::lround(255 * std::pow(v / 255.0, fixed(gamma) / fixed(2.2))));
    };
    EXPECT_EQ(qRed(shown), through(0x40, c.red));
    EXPECT_EQ(qGreen(shown), through(0x60, c.green));
    EXPECT_EQ(qBlue(shown), through(0x80, c.blue));
    EXPECT_EQ(c.gamma, qRed(shown) != 0x40);
    // The windows and the form go after each case, so the next start finds an empty list again.
    // TearDown copes with the form already being null.
    qDeleteAll(QList<ImageWindow*>(program_.workspace.ImgForms));
    form_.reset();
    Settle();
  }
  // These settings are shared by all TBuffer views and outlive the fixture, so they are put back
  // for later tests. 0x23333 is 144179, which is 2.2 * 65536 rounded.
  TBuffer::ApplySettings({false, false, false, 0x23333, 0x23333, 0x23333});
}

TEST_F(MainFormTest, TheZoomControlLeavesTheKeyboardToTheImageWindow) {
  form_->StartUp({});
  Settle();
  QSpinBox* zoom = form_->Zoom;
  EXPECT_NE(form_->focusWidget(), zoom);
  // A click on the control's arrows takes no focus.
  const QPoint up(zoom->width() / 2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, up, zoom->mapToGlobal(up), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, up, zoom->mapToGlobal(up), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(zoom, &press);
  QApplication::sendEvent(zoom, &release);
  EXPECT_NE(form_->focusWidget(), zoom);
  EXPECT_EQ(zoom->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainFormTest, ToolBarButtonsFollowTheirCommands) {
  form_->StartUp({});
  Settle();
  const struct {
    const char* button;
    Cmd command;
  } kShared[] = {{"CloseAllBtn", Cmd::CloseAll1}, {"PrefsBtn", Cmd::PrefsMenu},
                 {"OpenBtn", Cmd::OpenImage1},    {"CascadeBtn", Cmd::Cascade1},
                 {"InfoBtn", Cmd::Info1},         {"HomePageBtn", Cmd::Homepage1}};
  for (const auto& c : kShared) {
    SCOPED_TRACE(c.button);
    QToolButton* button = form_->Button(QLatin1String(c.button));
    QAction* command = form_->Command(c.command);
    ASSERT_TRUE(button && command);
    EXPECT_EQ(button->isEnabled(), command->isEnabled());
    const bool was = command->isEnabled();
    // The command is switched to the opposite state and back, so the button has to follow a change
    // in both directions, and the command ends as it began.
    for (const bool enabled : {!was, was}) {
      command->setEnabled(enabled);
      EXPECT_EQ(button->isEnabled(), enabled);
    }
    // Hiding and showing the bar keeps the state.
    form_->Funcbar->hide();
    form_->Funcbar->show();
    EXPECT_EQ(button->isEnabled(), was);
  }
}

// A button that cannot be pressed must look so: its disabled glyph keeps well under
// half the contrast to the bar that its enabled glyph has, for every function bar button
// (single-colour dark glyphs like those of Close All and Preferences too).
TEST_F(MainFormTest, DisabledToolBarButtonsLookFaded) {
  form_->StartUp({});
  Settle();
  // Measures how strongly a glyph stands out: the sum of the grey differences between each pixel
  // and the bar, whose grey is read near the left edge, outside the glyph.
  const auto contrast = [](QToolButton* button) {
    const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int background = qGray(shot.pixel(1, shot.height() / 2));
    int64_t sum = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) sum += std::abs(qGray(shot.pixel(x, y)) - background);
    return sum;
  };
  const QList<QToolButton*> buttons =
      form_->Funcbar->findChildren<QToolButton*>(QRegularExpression("Btn$"));
  ASSERT_GE(buttons.size(), 20);
  for (QToolButton* button : buttons) {
    SCOPED_TRACE(button->objectName().toStdString());
    const bool was = button->isEnabled();
    button->setEnabled(true);
    const int64_t enabled = contrast(button);
    button->setEnabled(false);
    const int64_t disabled = contrast(button);
    button->setEnabled(was);
    EXPECT_GT(enabled, 0);
    // Integer form of disabled < 40 % of enabled: if the enabled glyph sums to 10000, the disabled
    // one must stay below 4000.
    EXPECT_LT(disabled * 10, enabled * 4);
  }
}

// Every function bar button says what it does, and shows the desktop theme's icon of its
// freedesktop name where the theme has one, else the program's own glyph.
TEST_F(MainFormTest, ToolBarButtonsHaveHintsAndTheThemesIcons) {
  // Builds a tiny icon theme whose one icon is a plain magenta square, a colour that is easy to
  // tell from a glyph of the program.
  QTemporaryDir themes;
  ASSERT_TRUE(QDir(themes.path()).mkpath("probe/16x16/devices"));
  QFile index(themes.filePath("probe/index.theme"));
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  index.write(
      "[Icon Theme]\nName=probe\nDirectories=16x16/devices\n\n"
      "[16x16/devices]\nSize=16\nType=Fixed\n");
  // Closing the file flushes it, so the index is complete on disk before Qt looks for the theme.
  index.close();
  QImage scanner(16, 16, QImage::Format_ARGB32);
  scanner.fill(QColor(255, 0, 255));
  ASSERT_TRUE(scanner.save(themes.filePath("probe/16x16/devices/scanner.png")));
  const QStringList paths = QIcon::themeSearchPaths();
  const QString theme = QIcon::themeName();
  QIcon::setThemeSearchPaths({themes.path()});
  QIcon::setThemeName("probe");
  form_.reset();
  // The form from SetUp was built before the probe theme was active, so a new one is needed. The
  // old theme and search paths return right afterwards, as they are global to the process.
  form_ = std::make_unique<TMainForm>(program_);
  QIcon::setThemeName(theme);
  QIcon::setThemeSearchPaths(paths);

  const QList<QToolButton*> buttons =
      form_->Funcbar->findChildren<QToolButton*>(QRegularExpression("Btn$"));
  ASSERT_GE(buttons.size(), 20);
  for (QToolButton* button : buttons) {
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_FALSE(button->toolTip().isEmpty());
    EXPECT_FALSE(button->icon().isNull());
  }
  const auto middle = [this](const char* name) {
    return form_->Button(QLatin1String(name))->icon().pixmap(16, 16).toImage().pixel(8, 8);
  };
  // The probe theme has the scanner icon, so Acquire must show its magenta. It has nothing for
  // Print, which must fall back to another picture.
  EXPECT_EQ(middle("AcquireBtn"), qRgb(255, 0, 255));
  EXPECT_NE(middle("PrintBtn"), qRgb(255, 0, 255));
  EXPECT_EQ(form_->Button(QStringLiteral("OpenPrevBtn"))->toolTip(),
            "Open Previous Image in Folder");
}

TEST_F(MainFormTest, MenuShortcutsHelpContextsAndWaitingCommands) {
  const struct {
    Cmd item;
    const char* shortcut;
  } kShortcuts[] = {{Cmd::New1, "Ctrl+N"},
                    {Cmd::OpenImage1, "Ctrl+O"},
                    {Cmd::Save1, "Ctrl+S"},
                    {Cmd::Close1, "Ctrl+F4"},
                    {Cmd::Exit1, "Alt+X"},
                    {Cmd::Undo1, "Alt+Backspace"},
                    {Cmd::Redo1, "Shift+Alt+Backspace"},
                    {Cmd::Info1, "Ctrl+I"},
                    {Cmd::PrevImage1, "Shift+Ctrl+Tab"},
                    {Cmd::NextImage1, "Ctrl+Tab"},
                    {Cmd::Preview1, "F9"}};
  for (const auto& s : kShortcuts) {
    QAction* action = form_->Command(s.item);
    ASSERT_NE(action, nullptr) << CommandName(s.item);
    EXPECT_EQ(action->shortcut(), QKeySequence(QLatin1String(s.shortcut))) << CommandName(s.item);
    // An application-wide shortcut works whichever window of the program has the focus, which
    // matters because image windows are windows of their own.
    EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut) << CommandName(s.item);
  }
  const struct {
    QMenu* menu;
    int help;
  } kHelp[] = {{form_->File1, 1100},   {form_->Edit1, 1170},    {form_->Image1, 1300},
               {form_->Color1, 1400},  {form_->Desktop1, 1450}, {form_->Options1, 1500},
               {form_->Window1, 1600}, {form_->Help1, 1700}};
  for (const auto& h : kHelp) EXPECT_EQ(h.menu->property("HelpContext").toInt(), h.help) << h.help;
  // Commands of units that are not installed are disabled, with their buttons.
  EXPECT_FALSE(form_->Command(Cmd::New1)->isEnabled());
  EXPECT_FALSE(form_->Button(QStringLiteral("NewBtn"))->isEnabled());
  int created = 0;
  // Installing a handler is what enables the command, and its button with it. The click and the
  // trigger below both reach this one handler, hence the count of 2.
  form_->InstallCommand(Cmd::New1, [&created] { ++created; });
  EXPECT_TRUE(form_->Button(QStringLiteral("NewBtn"))->isEnabled());
  form_->Button(QStringLiteral("NewBtn"))->click();
  form_->Command(Cmd::New1)->trigger();
  EXPECT_EQ(created, 2);
  EXPECT_TRUE(form_->Command(Cmd::Exit1)->isEnabled());
}

}  // namespace
