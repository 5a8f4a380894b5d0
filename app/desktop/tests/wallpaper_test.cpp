// The wallpaper: which desktop the environment names, the exact command lines each desktop's
// setting is written and read with (a recording runner stands in for the tools), and the
// Desktop menu's import and export on the loading and saving roads.
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <deque>
#include <map>
#include <ostream>
#include <utility>
#include <vector>

#include "desktop/desktopkind.h"
#include "desktop/wallpaper.h"
#include "desktop/wallpapercmds.h"
#include "document/p_udbuf.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/qt_app.h"
#include "window/imagewindow.h"

// Failures show texts as text.
void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace {

using Call = std::pair<QString, QStringList>;

// Answers each program with a scripted output and records every call.
struct RecordingRunner {
  // In the order they were made; a test that expects no command checks that this is empty.
  std::vector<Call> calls;
  std::map<QString, QByteArray> outputs;  // by program
  std::deque<QByteArray> replies;         // while there are any: the next call's output
  int failingCall = -1;                   // that call (0-based) exits with 1

  // The returned function points back to this object, so the recorder must outlive it and stay
  // where it is.
  ProgramRunner Runner() {
    return [this](const QString& program, const QStringList& arguments) {
      calls.emplace_back(program, arguments);
      // The call has already been appended, so its 0-based number is the size less one.
      const bool fails = static_cast<int>(calls.size()) - 1 == failingCall;
      // A program without a scripted output gets an empty one, which the subscript adds to the
      // map.
      QByteArray output = outputs[program];
      if (!replies.empty()) {
        output = replies.front();
        replies.pop_front();
      }
      // A failing call still counts as run and still delivers its output. Code under test has to
      // look at the exit code to notice the failure.
      return ProgramResult{true, fails ? 1 : 0, output};
    };
  }
};

TEST(DesktopDetection, FromTheEnvironmentsValues) {
  // The first value may be a list parted by colons, in which a known name counts at any place, as
  // in Budgie:GNOME. The session name decides in the rows where the first value is empty.
  const struct {
    const char *current, *session;
    DesktopKind kind;
  } cases[] = {
      {"GNOME", "", DesktopKind::Gnome},        {"ubuntu:GNOME", "ubuntu", DesktopKind::Gnome},
      {"Budgie:GNOME", "", DesktopKind::Gnome}, {"X-Cinnamon", "cinnamon", DesktopKind::Cinnamon},
      {"MATE", "", DesktopKind::Mate},          {"KDE", "plasma", DesktopKind::Kde},
      {"XFCE", "", DesktopKind::Xfce},          {"", "xfce", DesktopKind::Xfce},
      {"", "plasmawayland", DesktopKind::Kde},  {"sway", "sway", DesktopKind::None},
      {"LXQt", "", DesktopKind::None},          {"", "", DesktopKind::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DetectDesktop(c.current, c.session), c.kind) << c.current << " / " << c.session;
}

TEST(WallpaperSetting, CommandLinesOfEachDesktop) {
  // The space and the apostrophe tell the three forms apart. The URI encodes the space as %20 and
  // keeps the apostrophe; the gsettings text then puts a backslash before the apostrophe.
  const QString file = "/home/u/it's here/Brimwall.bmp";
  const QString uri = "file:///home/u/it's%20here/Brimwall.bmp";
  const QString quoted = "'file:///home/u/it\\'s%20here/Brimwall.bmp'";
  const auto set = [&file](DesktopKind kind, RecordingRunner& runner) {
    return SetWallpaper(kind, file, runner.Runner());
  };
  {
    RecordingRunner gnome;
    EXPECT_TRUE(set(DesktopKind::Gnome, gnome));
    // GNOME is the one desktop here that gets a second write, for its dark style.
    const std::vector<Call> expected = {
        {"gsettings", {"set", "org.gnome.desktop.background", "picture-uri", quoted}},
        {"gsettings", {"set", "org.gnome.desktop.background", "picture-uri-dark", quoted}}};
    EXPECT_EQ(gnome.calls, expected);
  }
  {
    RecordingRunner cinnamon, mate;
    EXPECT_TRUE(set(DesktopKind::Cinnamon, cinnamon));
    EXPECT_TRUE(set(DesktopKind::Mate, mate));
    EXPECT_EQ(
        cinnamon.calls,
        (std::vector<Call>{
            {"gsettings", {"set", "org.cinnamon.desktop.background", "picture-uri", quoted}}}));
    // MATE's key holds a path, so the space stays a space and just the apostrophe is escaped.
    EXPECT_EQ(mate.calls, (std::vector<Call>{{"gsettings",
                                              {"set", "org.mate.background", "picture-filename",
                                               "'/home/u/it\\'s here/Brimwall.bmp'"}}}));
  }
  {
    RecordingRunner kde;
    EXPECT_TRUE(set(DesktopKind::Kde, kde));
    ASSERT_EQ(kde.calls.size(), 1u);
    EXPECT_EQ(kde.calls[0].first, QString("dbus-send"));
    const QStringList& arguments = kde.calls[0].second;
    EXPECT_EQ(arguments.mid(0, 6),
              QStringList({"--session", "--dest=org.kde.plasmashell", "--type=method_call",
                           "--print-reply", "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript"}));
    ASSERT_EQ(arguments.size(), 7);
    // The URI holds nothing that JSON escapes, so it appears in the script unchanged between
    // double quotes.
    EXPECT_TRUE(arguments[6].startsWith("string:var uri = \"" + uri + "\";"))
        << arguments[6].toStdString();
    EXPECT_TRUE(arguments[6].contains("d.writeConfig(\"Image\", uri)"));
  }
  {
    RecordingRunner xfce;
    // The same text answers the listing and both writes, and the writes look only at the exit
    // code. The image-style line must not lead to a write.
    xfce.outputs["xfconf-query"] =
        "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
        "/backdrop/screen0/monitorHDMI-1/workspace0/image-style\n"
        "/backdrop/screen0/monitoreDP-1/workspace0/last-image\n";
    EXPECT_TRUE(set(DesktopKind::Xfce, xfce));
    const std::vector<Call> expected = {
        {"xfconf-query", {"-c", "xfce4-desktop", "-l"}},
        {"xfconf-query",
         {"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI-1/workspace0/last-image",
          "-s", file}},
        {"xfconf-query",
         {"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitoreDP-1/workspace0/last-image", "-s",
          file}}};
    EXPECT_EQ(xfce.calls, expected);

    RecordingRunner fresh;  // no wallpaper property yet: the first monitor's is made
    EXPECT_TRUE(set(DesktopKind::Xfce, fresh));
    ASSERT_EQ(fresh.calls.size(), 2u);
    // The listing succeeds but is empty, so the property is created, which is why -n and the type
    // string come before the value.
    EXPECT_EQ(fresh.calls[1].second,
              QStringList({"-c", "xfce4-desktop", "-p",
                           "/backdrop/screen0/monitor0/workspace0/last-image", "-n", "-t", "string",
                           "-s", file}));
  }
  RecordingRunner refused;
  // The first write fails, so the dark key must not be tried and one call remains on record.
  refused.failingCall = 0;
  EXPECT_FALSE(set(DesktopKind::Gnome, refused));
  EXPECT_EQ(refused.calls.size(), 1u);
  RecordingRunner none;
  EXPECT_FALSE(set(DesktopKind::None, none));
  EXPECT_TRUE(none.calls.empty());
}

TEST(WallpaperSetting, ReadsTheFileEachDesktopNames) {
  // An empty file means that the setting names no local picture, as with a web address or an empty
  // string.
  const struct {
    DesktopKind kind;
    const char* output;
    const char* file;
  } cases[] = {
      {DesktopKind::Gnome, "'file:///home/u/My%20Pictures/it\\'s.png'\n",
       "/home/u/My Pictures/it's.png"},
      {DesktopKind::Cinnamon, "'file:///usr/share/backgrounds/a.jpg'\n",
       "/usr/share/backgrounds/a.jpg"},
      {DesktopKind::Mate, "'/usr/share/backgrounds/mate/b.jpg'\n",
       "/usr/share/backgrounds/mate/b.jpg"},
      {DesktopKind::Gnome, "'https://example.org/c.jpg'\n", ""},
      {DesktopKind::Gnome, "''\n", ""},
      {DesktopKind::Kde,
       "method return time=1.2 sender=:1.5 -> destination=:1.9 serial=7 reply_serial=2\n"
       "   string \"file:///home/u/d.png\"\n",
       "/home/u/d.png"},
      {DesktopKind::Xfce, "/home/u/e.jpg\n", "/home/u/e.jpg"},
  };
  for (const auto& c : cases) {
    RecordingRunner runner;
    runner.outputs = {{"gsettings", c.output}, {"dbus-send", c.output}};
    // Xfce needs two answers from the same program, first the property list and then the value.
    // They are therefore queued instead of being set by program.
    if (c.kind == DesktopKind::Xfce)
      runner.replies = {"/backdrop/screen0/monitor0/workspace0/last-image\n", c.output};
    EXPECT_EQ(CurrentWallpaper(c.kind, runner.Runner()), QString(c.file)) << c.output;
  }
  // Nothing is scripted here, so the result is ignored and just the command line is checked.
  RecordingRunner gnome;
  CurrentWallpaper(DesktopKind::Gnome, gnome.Runner());
  EXPECT_EQ(
      gnome.calls,
      (std::vector<Call>{{"gsettings", {"get", "org.gnome.desktop.background", "picture-uri"}}}));
}

// The real gsettings, on a settings file of the test's own: what is written reads back.
TEST(WallpaperSetting, GsettingsTakesAndGivesBackTheFile) {
  if (QStandardPaths::findExecutable("gsettings").isEmpty()) GTEST_SKIP() << "no gsettings";
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  // Both variables are replaced so that gsettings writes to a keyfile below the temporary folder
  // and leaves the user's own settings alone. The tools started by RunProgram inherit them.
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME"),
                   savedBackend = qgetenv("GSETTINGS_BACKEND");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  qputenv("GSETTINGS_BACKEND", "keyfile");
  // An apostrophe, a backslash, double quotes and spaces have to survive the URI encoding and the
  // gsettings text form in both directions. The file itself need not exist.
  const QString file = config.filePath("it's a \\ \"test\"/wall paper.bmp");
  const bool set = SetWallpaper(DesktopKind::Gnome, file, RunProgram);
  const QString read = CurrentWallpaper(DesktopKind::Gnome, RunProgram);
  qputenv("XDG_CONFIG_HOME", savedConfig);
  qputenv("GSETTINGS_BACKEND", savedBackend);
  // The results are checked after the environment is back in place.
  EXPECT_TRUE(set);
  EXPECT_EQ(read, file);
}

// Stands in for the image windows of the loading road.
class OneWindowMoreView : public LoadImageView {
 public:
  explicit OneWindowMoreView(ImageWorkspace& workspace) : workspace_(workspace) {}
  // Hands out the same document on each call and makes it the active one, as a new window would.
  // The made counter tells a test whether a window was asked for.
  UDBuffer* NewWindow(const QString&) override {
    ++made;
    doc.Alloc(rasterkit::Pair<int>(1, 1));
    workspace_.ActiveBuffer = &doc;
    return &doc;
  }
  int WindowCount() const override { return 2; }
  // Only counts. The document lives on, so a test can still look at it after the release.
  void ReleaseCurrentWindow() override { ++released; }
  UDBuffer doc;
  int made = 0, released = 0;

 private:
  ImageWorkspace& workspace_;
};

class WallpaperCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(home_.isValid());
    saved_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data")));
    // The commands reach windows and tools through these units, so the test supplies its own view
    // and counts how often the tool is suspended and resumed.
    program_.units.Provide<op::ImageLoadView>([this]() -> LoadImageView* { return &view_; });
    program_.units.Provide<op::SuspendTool>([this] { ++suspended_; });
    program_.units.Provide<op::ResumeTool>([this] { ++resumed_; });
  }
  void TearDown() override { qputenv("XDG_DATA_HOME", saved_); }
  // A desktop whose setting names file as its wallpaper.
  WallpaperDesktop GnomeNaming(const QString& file) {
    // The name goes into the URI without encoding, so it must not need any; the paths used here do
    // not.
    runner_.outputs["gsettings"] = ("'file://" + file + "'").toUtf8();
    return {DesktopKind::Gnome, runner_.Runner()};
  }

  QTemporaryDir home_;
  QByteArray saved_;
  Program program_;
  // Declared after program_, because it takes a reference to that object's workspace.
  OneWindowMoreView view_{program_.workspace};
  RecordingRunner runner_;
  int suspended_ = 0, resumed_ = 0;
};

TEST_F(WallpaperCommandsTest, ImportGoesNoFurtherThanAFailedLoad) {
  const QString damaged = home_.filePath("damaged.bmp");
  QFile file(damaged);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The first two bytes are those of a BMP file, but no valid header follows, so the failure comes
  // from loading and not from a missing file.
  file.write("BM this is no bitmap");
  file.close();
  {
    MessageBoxResponder responder;
    EXPECT_NE(ImportWallpaper(program_, GnomeNaming(damaged)), kImageLoaded);
    EXPECT_EQ(responder.shown().size(), 1u);
  }
  EXPECT_EQ(view_.made, 1);
  EXPECT_EQ(view_.released, 1);  // the window made for it closes again
  EXPECT_TRUE(view_.doc.fileName.isEmpty());
  // The tool must be resumed after a failed load too, exactly once for the one suspension.
  EXPECT_EQ(std::pair(suspended_, resumed_), std::pair(1, 1));

  // Nothing named: no window at all.
  runner_.failingCall = static_cast<int>(runner_.calls.size());
  EXPECT_EQ(ImportWallpaper(program_, {DesktopKind::Gnome, runner_.Runner()}), kImageNotOpened);
  EXPECT_EQ(view_.made, 1);
}

TEST_F(WallpaperCommandsTest, ExportWritesTheUsersFolderAndLeavesTheDocumentAlone) {
  UDBuffer doc;
  doc.Alloc(rasterkit::Pair<int>(6, 4));
  doc.Box(doc.Bounds(), 0x123456);
  // A name and a change count that an ordinary save could alter; the checks below show that the
  // export leaves both as they are.
  doc.fileName = "/pictures/holiday.png";
  doc.changeCount = 3;
  program_.workspace.ActiveBuffer = &doc;
  const WallpaperDesktop desktop{DesktopKind::Gnome, runner_.Runner()};
  ASSERT_TRUE(ExportWallpaper(program_, desktop));

  const QString written = home_.filePath("data/qob/Brimwall.bmp");
  EXPECT_EQ(WallpaperExportPath(), written);
  rasterkit::GFXFileDesc desc;
  ASSERT_TRUE(rasterkit::GFXFile::Test(QFile::encodeName(written).toStdString(), &desc));
  EXPECT_EQ(std::pair(desc.width, desc.height), std::pair(6, 4));
  ASSERT_FALSE(runner_.calls.empty());
  // The first command is the write of picture-uri, and its last argument is the quoted URI of the
  // exported file.
  EXPECT_EQ(runner_.calls[0].second.last(), "'file://" + written + "'");
  EXPECT_EQ(doc.fileName, QString("/pictures/holiday.png"));
  EXPECT_EQ(doc.changeCount, 3);
  EXPECT_EQ(std::pair(suspended_, resumed_), std::pair(1, 1));

  // A desktop that refuses the setting is reported, not taken for success.
  runner_.failingCall = static_cast<int>(runner_.calls.size());
  MessageBoxResponder responder;
  EXPECT_FALSE(ExportWallpaper(program_, desktop));
  ASSERT_EQ(responder.shown().size(), 1u);
  EXPECT_EQ(responder.shown()[0].text, QString("CantSetWallpaper"));
  // The document is local to this test while program_ belongs to the fixture and outlives it, so
  // the pointer must not stay behind.
  program_.workspace.ActiveBuffer = nullptr;
}

}  // namespace
