// The first-run level question and the about panel: the level chosen at the first start
// and written at shutdown, the splash during the start, the link area of the about
// panel and the ways the panel closes.
#include <gtest/gtest.h>

#include <QAction>
#include <QDesktopServices>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "comps/marscap.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/qt_app.h"
#include "support/program_setup.h"
#include "window/aboutfrm.h"
#include "window/levelfrm.h"
#include "window/mainfrm.h"
#include "window/startwindows.h"

// Records the web addresses the program asks the desktop to open.
class UrlRecorder : public QObject {
  Q_OBJECT

 public:
  // Keeps the addresses in the order of the calls; a test clears the list before the action it
  // wants to count.
  QList<QUrl> opened;

 public slots:
  // Qt looks this slot up by its name as text, so renaming it or changing its parameter would fail
  // only at run time.
  void Open(const QUrl& url) { opened.append(url); }
};

namespace {

// Qt's list of input devices must outlive the test's application object.
const bool kInputDeviceListFirst = !QInputDevice::devices().isEmpty();

// Answers the level question the way a test says, once it is shown modally.
class LevelResponder {
 public:
  // StartUp does not return while the question is open, so the answer has to come from a timer
  // that fires inside the dialog's own event loop.
  explicit LevelResponder(std::function<void(TAskLevelForm&)> answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* form = qobject_cast<TAskLevelForm*>(QApplication::activeModalWidget());
      // No dialog yet, or a different one: the timer repeats, so the next tick looks again.
      if (!form) return;
      // Counted before the answer, so the count includes a question that is closed without a
      // button.
      ++asked;
      answer_(*form);
    });
    timer_.start(5);
  }
  int asked = 0;

 private:
  std::function<void(TAskLevelForm&)> answer_;
  // Declared after answer_ and so destroyed first, which ends the connection before the function
  // it calls is gone.
  QTimer timer_;
};

class StartWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    program_.programDir = BuiltProgramDir();
    program_.units.Clear();
    FirstStart();
    // Sends https addresses to the recorder, so that a test run does not open a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &urls_, "Open");
  }
  void TearDown() override {
    // A message box that was answered automatically would otherwise go unnoticed.
    EXPECT_TRUE(messages_.shown().empty());
    // Must happen before urls_ is destroyed, because Qt would keep calling it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // Panels are top-level windows, and one left open by a failed test would be found by the next.
    // The list is a copy, so deleting while going through it does no harm.
    for (TAboutPanel* panel : Panels()) delete panel;
    form_.reset();
    Settle();
    program_.units.Clear();
  }
  // A main window with the start windows installed and an empty settings store.
  void FirstStart() {
    // The old window goes before its settings folder does, since replacing config_ deletes that
    // folder.
    form_.reset();
    config_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(config_->isValid());
    // This setting is global and applies to QSettings objects created afterwards, so it has to
    // come before the store is opened.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_->path());
    NextStart();
  }
  // A main window as at the next start, with the settings stored so far.
  void NextStart() {
    // program_ stays the same, so the settings in memory carry over. A test that wants to see them
    // loaded must change them first.
    form_ = std::make_unique<TMainForm>(program_);
    InstallStartWindows(program_, *form_);
  }
  // Deferred deletions are sent explicitly because processEvents alone does not carry them out
  // when no event loop is running. Several rounds are made as one event can post another.
  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }
  static QList<TAboutPanel*> Panels() {
    QList<TAboutPanel*> panels;
    // Includes hidden windows too, so a panel counts until it is deleted and not just until it is
    // closed.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* panel = qobject_cast<TAboutPanel*>(widget)) panels.append(panel);
    return panels;
  }
  // The panel of Help > About, or the splash, shown and active.
  TAboutPanel* OpenPanel(bool splash) {
    TAboutPanel* panel = nullptr;
    if (splash) {
      // The splash is only created by this call, so it is shown and activated here, while the menu
      // command does both itself.
      panel = static_cast<TAboutPanel*>(program_.units.Call<op::CreateSplash>());
      panel->show();
      panel->activateWindow();
    } else {
      form_->Command(Cmd::About1)->trigger();
      // Null when the command opened no panel, which the callers check. It takes the first panel
      // found, so none may be left from before.
      panel = Panels().value(0);
    }
    Settle();
    return panel;
  }
  static void SendMouse(QWidget* target, QEvent::Type type, QPoint at) {
    // Qt reports the buttons held after the event: the left one on a press, none on a release or a
    // move.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, at, target->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
  }
  static int StoredLevel() {
    const auto store = OpenUserSettings();
    // -1 stands for a missing key, which keeps "not stored" apart from the level 0.
    return store->value(QStringLiteral("Preferences/Level"), -1).toInt();
  }

  std::unique_ptr<QTemporaryDir> config_;
  MessageBoxResponder messages_;  // none expected; answered so that a failure cannot hang
  Program program_;
  // Declared after program_, to which the window holds a reference, so that it is destroyed first.
  std::unique_ptr<TMainForm> form_;
  UrlRecorder urls_;
};

TEST_F(StartWindowsTest, FirstStartAsksTheLevelAndShutdownStoresTheChoice) {
  const struct {
    const char* name;
    std::function<void(TAskLevelForm&)> answer;
    int level;
  } kCases[] = {
      {"Novice", [](TAskLevelForm& form) { form.NoviceBtn->click(); }, 0},
      {"Expert", [](TAskLevelForm& form) { form.ExpertBtn->click(); }, 1},
      {"closed without a button", [](TAskLevelForm& form) { form.reject(); }, 0},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    // Each row needs an empty store again, because the one before ends with a stored level.
    FirstStart();
    // Filled while the dialog is open and compared after StartUp has returned.
    QString title, appName, info;
    bool expertDefault = false;
    LevelResponder responder([&](TAskLevelForm& form) {
      title = form.windowTitle();
      appName = form.Cap->ApplicationName();
      info = form.Info->text();
      expertDefault = form.ExpertBtn->isDefault();
      test.answer(form);
    });
    form_->StartUp({});
    EXPECT_EQ(responder.asked, 1);
    EXPECT_EQ(program_.settings.Level, test.level);
    EXPECT_EQ(title, QStringLiteral("User level"));
    EXPECT_EQ(appName, title);
    EXPECT_TRUE(info.contains(QStringLiteral("Options > Preferences > Interface")))
        << info.toStdString();
    EXPECT_TRUE(expertDefault);
    // The level is written during this call, so there is nothing to compare if it is refused.
    ASSERT_TRUE(form_->ShutDownRequest());
    EXPECT_EQ(StoredLevel(), test.level);

    // A stored level is not asked for again.
    program_.settings.Level = 1 - test.level;
    NextStart();
    form_->StartUp({});
    // The responder is still running and would count a second question, so 1 means that none was
    // asked.
    EXPECT_EQ(responder.asked, 1);
    EXPECT_EQ(program_.settings.Level, test.level);
  }
}

TEST_F(StartWindowsTest, SplashShowsDuringTheStartWithoutTheLinkAndClosesAtItsEnd) {
  QPointer<TAboutPanel> splash;
  bool splashShown = false;
  // This operation runs in the middle of the start, which makes it a place to look at the splash
  // while it should be visible.
  program_.units.Provide<op::ScanEffectPlugins>([&] {
    splash = Panels().value(0);
    splashShown = splash && splash->IsSplash() && splash->isVisible();
  });
  LevelResponder responder([](TAskLevelForm& form) { form.ExpertBtn->click(); });
  form_->StartUp({});
  EXPECT_TRUE(splashShown);
  // The panel is deleted through the event loop, so the pointer becomes null only after this.
  Settle();
  EXPECT_TRUE(splash.isNull());
  EXPECT_TRUE(Panels().isEmpty());

  // The splash's picture has the link painted over with the top-left colour; the about
  // panel's picture shows it.
  TAboutPanel about(nullptr, false), start(nullptr, true);
  // Built from two corner points, so both are included: columns 314 to 436 and rows 4 to 16. The
  // panel is 436 wide and its last column is 435, hence the extra width check in the loop.
  const QRect fill(QPoint(314, 4), QPoint(436, 16));
  const QRgb background = start.Picture().pixel(0, 0);
  // One pixel of another colour is enough to show that the link is drawn, while each pixel has to
  // match for it to be hidden.
  bool linkDrawn = false, linkHidden = true;
  for (int y = fill.top(); y <= fill.bottom(); ++y)
    for (int x = fill.left(); x <= fill.right() && x < start.Picture().width(); ++x) {
      linkDrawn |= about.Picture().pixel(x, y) != background;
      linkHidden &= start.Picture().pixel(x, y) == background;
    }
  EXPECT_TRUE(linkDrawn);
  EXPECT_TRUE(linkHidden);
  EXPECT_EQ(about.size(), QSize(436, 337));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // Centred with whole-number division: on a 1920 by 1080 screen the panel is at 742, 371.
  EXPECT_EQ(about.pos(), QPoint((screen.width() - 436) / 2, (screen.height() - 337) / 2));
}

TEST_F(StartWindowsTest, AboutPanelClosesOnDeactivationKeyOrClick) {
  enum class Way { Deactivate, Key, Click };
  // The splash must survive the activation of another window, which may well happen during the
  // start, but a click closes either kind.
  const struct {
    const char* name;
    Way way;
    bool splash, closes;
  } kCases[] = {
      {"about, other window activated", Way::Deactivate, false, true},
      {"splash, other window activated", Way::Deactivate, true, false},
      {"about, key", Way::Key, false, true},
      {"about, click", Way::Click, false, true},
      {"splash, click", Way::Click, true, true},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    QPointer<TAboutPanel> panel = OpenPanel(test.splash);
    ASSERT_TRUE(panel);
    // Without this the deactivation rows would prove nothing, as a panel that is not active cannot
    // lose activation.
    ASSERT_TRUE(panel->isActiveWindow());
    // Declared outside the switch so that it is still there when the events are handled below.
    QWidget other;
    switch (test.way) {
      case Way::Deactivate:
        other.show();
        other.activateWindow();
        break;
      case Way::Key: {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(panel, &key);
        break;
      }
      case Way::Click:
        SendMouse(panel->Image1, QEvent::MouseButtonPress, QPoint(100, 100));
        SendMouse(panel->Image1, QEvent::MouseButtonRelease, QPoint(100, 100));
        break;
    }
    Settle();
    EXPECT_EQ(panel.isNull(), test.closes);
    // Does nothing when the panel has closed itself. The splash that stays open has to go here, or
    // the next row would find it instead of its own panel.
    delete panel;
  }
}

TEST_F(StartWindowsTest, LinkAreaShowsTheHandAndAPressOpensTheHomePage) {
  // The points lie on both sides of the area's borders: x = 314 is inside and 313 outside, rows 4
  // and 17 are inside and 3 and 18 outside. The splash has no link, even at the same points.
  const struct {
    bool splash;
    QPoint at;
    bool link;
  } kCases[] = {
      {false, {314, 4}, true},  {false, {435, 17}, true},  {false, {313, 10}, false},
      {false, {320, 3}, false}, {false, {320, 18}, false}, {false, {100, 200}, false},
      {true, {314, 4}, false},  {true, {400, 10}, false},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(testing::Message()
                 << (test.splash ? "splash " : "about ") << test.at.x() << "," << test.at.y());
    QPointer<TAboutPanel> panel = OpenPanel(test.splash);
    ASSERT_TRUE(panel);
    SendMouse(panel->Image1, QEvent::MouseMove, test.at);
    EXPECT_EQ(panel->Image1->cursor().shape(),
              test.link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Moves to a point away from the link, so the hand must turn back into the arrow.
    SendMouse(panel->Image1, QEvent::MouseMove, QPoint(10, 300));
    EXPECT_EQ(panel->Image1->cursor().shape(), Qt::ArrowCursor);

    urls_.opened.clear();
    SendMouse(panel->Image1, QEvent::MouseButtonPress, test.at);
    // Checked before the release, so the address has to be opened by the press, and exactly once.
    EXPECT_EQ(urls_.opened.size(), test.link ? 1 : 0);
    ASSERT_TRUE(panel);  // the press alone leaves the panel open
    SendMouse(panel->Image1, QEvent::MouseButtonRelease, test.at);
    Settle();
    // A release closes the panel whether or not it was on the link.
    EXPECT_TRUE(panel.isNull());
    delete panel;
  }
}

}  // namespace

#include "startwindows_test.moc"

// The function bar's theme icons need the application to end inside main(), before the
// static destructors.
::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);
