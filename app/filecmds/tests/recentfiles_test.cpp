// The recent-files list: order, length, the store that outlives the program, dead entries,
// the Reopen submenu, and reopening entries through the File menu (names with ": " too).
#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>

#include "document/p_udbuf.h"
#include "filecmds/filecmdsinstall.h"
#include "filecmds/recentfiles.h"
#include "files/loadimage.h"
#include "files/loadview.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "support/program_setup.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

// The function bar's theme icons need the application to end inside main(), before the
// static destructors.
::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

using rasterkit::Pair;

namespace {

// Gives each test its own config folder, a folder for scratch files and a started program. gtest
// builds a new fixture object per test, so members do not carry over.
class RecentFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs with an unusable
    // folder.
    ASSERT_TRUE(config_.isValid() && files_.isValid());
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
  }
  // Creates a file in files_ and returns its full path. The check is an EXPECT because ASSERT
  // needs a function that returns void; the QFile closes the file when it goes out of scope.
  QString Touch(const QString& name) {
    QFile file(files_.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    return file.fileName();
  }

  // Declared before program_ and therefore destroyed after it, so the folders outlast the program.
  QTemporaryDir config_, files_;
  Program program_;
};

TEST_F(RecentFilesTest, NewestFirstOnceEachWithinTheMaximum) {
  RecentFiles recent;
  recent.SetMaximum(4);
  // Five adds with room for four: the oldest, "/a", falls off the end.
  for (const char* entry : {"/a", "/b", "/c: 2", "/d", "/e"}) recent.Add(entry);
  EXPECT_EQ(recent.Entries(), QStringList({"/e", "/d", "/c: 2", "/b"}));
  // An entry already in the list moves to the front; the list does not grow, so nothing drops.
  recent.Add("/c: 2");
  EXPECT_EQ(recent.Entries(), QStringList({"/c: 2", "/e", "/d", "/b"}));
  recent.Add("/c");  // another image of the same file is another entry
  EXPECT_EQ(recent.Entries(), QStringList({"/c", "/c: 2", "/e", "/d"}));
  // A lower maximum cuts the oldest entries at once, without waiting for the next Add; at 0 the
  // list empties and a later Add leaves nothing.
  recent.SetMaximum(2);
  EXPECT_EQ(recent.Entries(), QStringList({"/c", "/c: 2"}));
  recent.SetMaximum(0);
  EXPECT_TRUE(recent.Entries().isEmpty());
  recent.Add("/f");
  EXPECT_TRUE(recent.Entries().isEmpty());
}

TEST_F(RecentFilesTest, EntriesSurviveARestart) {
  {
    // The inner scope destroys this list before the next one is built, so restarted can only get
    // its entries from the store.
    RecentFiles recent;
    recent.SetMaximum(6);
    for (const char* entry : {"/x/one.png", "/x/two: 3.gif: 1", "/x/three & four.bmp"})
      recent.Add(entry);
  }
  RecentFiles restarted;
  EXPECT_EQ(restarted.Entries(),
            QStringList({"/x/three & four.bmp", "/x/two: 3.gif: 1", "/x/one.png"}));
  restarted.Clear();
  // A further new list shows that Clear emptied the store too, not just the object in memory.
  EXPECT_TRUE(RecentFiles().Entries().isEmpty());
}

TEST_F(RecentFilesTest, DeadEntriesAreDroppedAndTheRestKept) {
  const QString kept = Touch("kept.txt");  // no image, but there: the test does not raise
  const QString gone = Touch("gone.png");
  const QString goneFrame = Touch("gone.gif");
  RecentFiles recent;
  recent.SetMaximum(8);
  for (const QString& entry : {kept, gone, goneFrame + ": 2", kept + ": 1"}) recent.Add(entry);
  QFile::remove(gone);
  QFile::remove(goneFrame);
  recent.RemoveDeadEntries();
  EXPECT_EQ(recent.Entries(), QStringList({kept + ": 1", kept}));
  // A new list reads the store, so this checks that the removal was saved as well.
  EXPECT_EQ(RecentFiles().Entries(), recent.Entries());
}

TEST_F(RecentFilesTest, TheSubmenuShowsNumberedEntriesAndReportsClicks) {
  RecentFiles recent;
  QMenu menu;
  recent.AttachMenu(&menu);
  EXPECT_FALSE(menu.menuAction()->isEnabled());
  recent.SetMaximum(5);
  recent.Add("/p/Tom & Jerry.png");
  recent.Add("/p/b.gif: 4");
  ASSERT_EQ(menu.actions().size(), 2);
  EXPECT_TRUE(menu.menuAction()->isEnabled());
  // The number is the menu mnemonic. An "&" in a name is doubled for display, while the click must
  // report the entry with its single "&".
  EXPECT_EQ(menu.actions()[0]->text(), "&1 /p/b.gif: 4");
  EXPECT_EQ(menu.actions()[1]->text(), "&2 /p/Tom && Jerry.png");
  QStringList clicked;
  QObject::connect(&recent, &RecentFiles::ItemClicked,
                   [&clicked](const QString& entry) { clicked << entry; });
  menu.actions()[1]->trigger();
  EXPECT_EQ(clicked, QStringList({"/p/Tom & Jerry.png"}));
}

// The loading road into plain documents; its recent-files entries go where the windows'
// view sends them.
class DocumentView : public LoadImageView {
 public:
  explicit DocumentView(Program& program) : program_(program) {}
  // Stands in for a new window: a 1 x 1 document becomes the active buffer for the loader to fill.
  UDBuffer* NewWindow(const QString&) override {
    docs.push_back(std::make_unique<UDBuffer>());
    docs.back()->Alloc(Pair<int>(1, 1));
    program_.workspace.ActiveBuffer = docs.back().get();
    return program_.workspace.ActiveBuffer;
  }
  int WindowCount() const override { return static_cast<int>(docs.size()); }
  void AddRecent(const QString& entry) override { program_.units.Call<op::AddRecentFile>(entry); }
  // Owns the documents. The pointers keep each address fixed while the vector grows, which matters
  // because ActiveBuffer points at one of them.
  std::vector<std::unique_ptr<UDBuffer>> docs;

 private:
  Program& program_;
};

TEST_F(RecentFilesTest, ReopenLoadsTheImageAnEntryNamesEvenWithColonsInTheName) {
  // Three frames, red, green and blue, in a file whose name holds ": 3".
  const QString gif = files_.filePath("anim: 3 frames.gif");
  // Needs ImageMagick's convert on the path; execute returns its exit code, 0 on success.
  ASSERT_EQ(
      QProcess::execute("convert", {"-size", "2x2", "xc:#FF0000", "xc:#00FF00", "xc:#0000FF", gif}),
      0);
  // A file whose whole name looks like an entry of image 3.
  const QString tricky = files_.filePath("shot: 3");
  // The "png:" prefix sets the format, which the name's ending cannot do.
  ASSERT_EQ(QProcess::execute("convert", {"-size", "2x2", "xc:#808080", "png:" + tricky}), 0);
  DocumentView view(program_);
  program_.units.Provide<op::ImageLoadView>([&view]() -> LoadImageView* { return &view; });
  program_.units.Provide<op::AskLevel>([] {});
  {
    // The inner block destroys the form while view, which the provided lambda refers to, is still
    // alive.
    TMainForm form(program_);
    InstallFileCommands(program_, form);
    program_.units.Call<op::SetRecentFilesMaximum>(6);
    // Image numbers count from 0, so ": 2" is the third frame, blue, and the bare name is the
    // first, red.
    const struct {
      QString entry;
      uint32_t pixel;
    } cases[] = {
        {gif + ": 2", 0x0000FF}, {gif + ": 1", 0x00FF00}, {gif, 0xFF0000}, {tricky, 0x808080}};
    for (const auto& c : cases) program_.units.Call<op::AddRecentFile>(c.entry);
    auto* reopen = form.findChild<QMenu*>("Reopen1");
    ASSERT_NE(reopen, nullptr);
    // The item is looked up afresh on each pass, since reopening can reorder the submenu.
    for (const auto& c : cases) {
      QAction* item = nullptr;
      for (QAction* action : reopen->actions())
        if (action->text().endsWith(" " + c.entry)) item = action;
      ASSERT_NE(item, nullptr) << c.entry.toStdString();
      const size_t before = view.docs.size();
      item->trigger();
      // Lets work posted by the click run before the documents are counted.
      QCoreApplication::processEvents();
      ASSERT_EQ(view.docs.size(), before + 1) << c.entry.toStdString();
      EXPECT_EQ(view.docs.back()->At(1, 1) & 0xFFFFFF, c.pixel) << c.entry.toStdString();
      // The comparison is a factor of 1 or 0: "gif: 2" expects 2, while tricky expects 0 because
      // its ": 3" belongs to the file name.
      EXPECT_EQ(view.docs.back()->imageIndex,
                ParseRecentFileEntry(c.entry).imageNumber * (c.entry != tricky))
          << c.entry.toStdString();
    }

    // A deleted file's entry leaves the list when it cannot be reopened.
    QFile::remove(tricky);
    MessageBoxResponder responder;
    for (QAction* action : reopen->actions())
      if (action->text().endsWith(" " + tricky)) action->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(responder.shown().size(), 1u);
    // Reopening added no duplicates, so the four entries less the deleted one leave three.
    EXPECT_EQ(reopen->actions().size(), 3);
    for (QAction* action : reopen->actions()) EXPECT_FALSE(action->text().endsWith(" " + tricky));
  }
  // The buffer belongs to view, which dies at the end of this body, while program_ lives on in the
  // fixture.
  program_.workspace.ActiveBuffer = nullptr;
}

}  // namespace
