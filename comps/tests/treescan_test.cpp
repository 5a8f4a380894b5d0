// TTreeScanner: report order, path normalisation, masks, links, special files and the
// in-progress guard, on folders built in a temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <stdexcept>

#include "comps/treescan.h"
#include "support/widget_app.h"

namespace {

// Runs the scanner over real folders and compares the events it fires with an expected list of
// text lines. The fixture makes an empty folder for each test, the helpers fill it, and Scan
// attaches handlers that turn events into log lines in the order they arrive. Tests of the
// in-progress guard and of exceptions attach their own handlers instead. Files have to be written
// before the scan starts, since sizes are part of the log.
class TreeScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    root_ = tmp_.path() + "/top";
    ASSERT_TRUE(QDir().mkpath(root_));
  }
  // Missing parent folders are created on the way. The default content is 4 bytes long, which is
  // the size seen in several expected logs. A failed ASSERT leaves only this helper, not the
  // calling test.
  void Write(const QString& relative, const QByteArray& bytes = "data") {
    const QString path = root_ + "/" + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  void MakeDir(const QString& relative) { ASSERT_TRUE(QDir().mkpath(root_ + "/" + relative)); }
  // Every event as one line: "D path", "F path size" or "E path".
  QStringList Scan(TTreeScanner& scanner) {
    // The handlers refer to this local list, so a scanner passed in must get new handlers before
    // it scans again.
    QStringList log;
    scanner.OnDirectoryFound = [&log](TTreeScanner& s) { log << "D " + s.FileFound(); };
    scanner.OnFileFound = [&log](TTreeScanner& s) {
      log << QString("F %1 %2").arg(s.FileFound()).arg(s.FileSize());
    };
    // FileFound is not reset when a folder is done: the line shows the path reported last, so
    // leaving X logs "E X/x1.zdl".
    scanner.OnDirectoryDone = [&log](TTreeScanner& s) { log << "E " + s.FileFound(); };
    EXPECT_TRUE(scanner.ScanTree());
    return log;
  }
  QStringList Scan(const QString& dir, const QString& mask, bool recursive) {
    TTreeScanner scanner;
    scanner.InitialDirectory = dir;
    scanner.FileMask = mask;
    scanner.Recursive = recursive;
    return Scan(scanner);
  }
  // b.zdl and A.zdl, folders y and X with one plug-in each, and a file the mask skips.
  void MakeSampleTree() {
    // Files and folders are created in the reverse of the expected report order, and the four
    // plug-ins differ in size, so a mixed-up entry shows.
    Write("b.zdl", "bb");
    Write("A.zdl", "a");
    Write("notes.txt");
    Write("y/y1.zdl", "yyy");
    Write("X/x1.zdl", "xxxx");
  }

  // Deletes the folder and its contents when the fixture is destroyed after each test.
  QTemporaryDir tmp_;
  QString root_;
};

TEST(MaskMatches, WildcardsWithoutRegardToCase) {
  struct Case {
    const char *mask, *name;
    bool match;
  };
  // A star may match nothing, a question mark takes exactly one character, and an empty mask does
  // not match a.zdl. A final ".*" also accepts a name without a dot, so "abc.*" takes "abc" but
  // not "abcd".
  const Case cases[] = {
      {"*.zdl", "a.zdl", true},   {"*.zdl", "A.ZDL", true},
      {"*.zdl", "a.zdlx", false}, {"*.zdl", "zdl", false},
      {"*.*", "README", true},    {"*.*", "a.b.c", true},
      {"*", "anything", true},    {"?.png", "a.png", true},
      {"?.png", "ab.png", false}, {"pic*.jp?", "PIC01.JPG", true},
      {"abc.*", "abc", true},     {"abc.*", "abcd", false},
      {"", "a.zdl", false},       {"a**b", "ab", true},
      {"*.lng", ".lng", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MaskMatches(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST_F(TreeScanTest, RecursiveOrderFilesBeforeFoldersCaseInsensitive) {
  MakeSampleTree();
  const QString r = root_ + "/";
  EXPECT_EQ(Scan(root_, "*.zdl", true),
            QStringList({"D " + r, "F " + r + "A.zdl 1", "F " + r + "b.zdl 2", "D " + r + "X/",
                         "F " + r + "X/x1.zdl 4", "E " + r + "X/x1.zdl", "D " + r + "y/",
                         "F " + r + "y/y1.zdl 3", "E " + r + "y/y1.zdl", "E " + r + "y/y1.zdl"}));
}

TEST_F(TreeScanTest, FlatScanReportsSubfoldersWithoutEntering) {
  MakeSampleTree();
  const QString r = root_ + "/";
  // Three folders are reported but only the top one is finished, so there is a single E line,
  // carrying the last path reported.
  EXPECT_EQ(Scan(root_, "*.zdl", false),
            QStringList({"D " + r, "F " + r + "A.zdl 1", "F " + r + "b.zdl 2", "D " + r + "X/",
                         "D " + r + "y/", "E " + r + "y/"}));
}

TEST_F(TreeScanTest, FolderNamesNormalisedToOneTrailingSeparator) {
  Write("a.zdl");
  for (const QString& given : {root_, root_ + "/", root_ + "//"}) {
    TTreeScanner scanner;
    scanner.InitialDirectory = given;
    scanner.FileMask = "*.zdl";
    EXPECT_EQ(Scan(scanner).first(), "D " + root_ + "/") << given.toStdString();
    // The normalised name is written back to the property, not just used for the events.
    EXPECT_EQ(scanner.InitialDirectory, root_ + "/");
  }
  // The root keeps its single separator.
  TTreeScanner scanner;
  scanner.InitialDirectory = "/";
  // Without this the scan would walk the entire file system.
  scanner.Recursive = false;
  EXPECT_EQ(Scan(scanner).first(), "D /");
  // Empty: the current folder.
  const QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(root_));
  const QStringList log = Scan("", "*.zdl", false);
  // The current folder belongs to the whole process, so it is put back before later tests run.
  QDir::setCurrent(previous);
  // The canonical path is expected because the current folder is reported with links resolved,
  // while the temporary path may contain some.
  EXPECT_EQ(log, QStringList({"D " + QDir(root_).canonicalPath() + "/",
                              "F " + QDir(root_).canonicalPath() + "/a.zdl 4",
                              "E " + QDir(root_).canonicalPath() + "/a.zdl"}));
}

TEST_F(TreeScanTest, OnlyRegularFilesAreFilesAndCaseTwinsAreKept) {
  Write("a.zdl", "1");
  Write("A.zdl", "22");
  MakeDir("pics.zdl");  // a folder the mask matches
  ASSERT_EQ(mkfifo(QFile::encodeName(root_ + "/pipe.zdl").constData(), 0600), 0);
  ASSERT_EQ(symlink("a.zdl", QFile::encodeName(root_ + "/link.zdl").constData()), 0);
  ASSERT_EQ(symlink("missing", QFile::encodeName(root_ + "/dangling.zdl").constData()), 0);
  const QString r = root_ + "/";
  // The pipe and the dangling link are left out. The good link counts as a file with its target's
  // size of 1, and the matching folder appears as a folder.
  EXPECT_EQ(Scan(root_, "*.zdl", false),
            QStringList({"D " + r, "F " + r + "A.zdl 2", "F " + r + "a.zdl 1",
                         "F " + r + "link.zdl 1", "D " + r + "pics.zdl/", "E " + r + "pics.zdl/"}));
}

TEST_F(TreeScanTest, LinkedFoldersAreEnteredOnce) {
  Write("sub/deep/f.zdl");
  ASSERT_EQ(symlink("..", QFile::encodeName(root_ + "/sub/deep/up").constData()), 0);  // a loop
  ASSERT_EQ(symlink("sub", QFile::encodeName(root_ + "/alias").constData()), 0);  // a second way in
  const QStringList log = Scan(root_, "*.zdl", true);
  // Alias sorts before sub and is entered first, so the file is reported under alias. Later sub,
  // and the loop back through up, lead to a folder already visited and log nothing.
  EXPECT_EQ(log.filter(QRegularExpression("^F ")),
            QStringList({"F " + root_ + "/alias/deep/f.zdl 4"}));
  EXPECT_EQ(log.filter(QRegularExpression("^D ")).size(), 3);  // top, alias, alias/deep
}

TEST_F(TreeScanTest, SizesBeyondFourGigabytes) {
  Write("big.zdl", "");
  // Truncate extends the file without writing its bytes. The size is 5368709123; cut to 32 bits it
  // would read 1073741827.
  ASSERT_EQ(truncate(QFile::encodeName(root_ + "/big.zdl").constData(), (int64_t{5} << 30) + 3), 0);
  EXPECT_EQ(Scan(root_, "*.zdl", false).at(1),
            QString("F %1/big.zdl %2").arg(root_).arg((int64_t{5} << 30) + 3));
}

TEST_F(TreeScanTest, InProgressDuringEventsAndSecondScanRefused) {
  MakeSampleTree();
  TTreeScanner scanner;
  scanner.InitialDirectory = root_;
  scanner.FileMask = "*.*";
  int events = 0, inProgress = 0, refused = 0;
  const auto check = [&](TTreeScanner& s) {
    ++events;
    inProgress += s.SearchInProgress();
    // A scan started from inside a handler has to return false and leave the running one
    // undisturbed.
    refused += !s.ScanTree();
  };
  scanner.OnDirectoryFound = scanner.OnFileFound = scanner.OnDirectoryDone = check;
  EXPECT_FALSE(scanner.SearchInProgress());
  EXPECT_TRUE(scanner.ScanTree());
  EXPECT_FALSE(scanner.SearchInProgress());
  // The mask takes all 5 files, and 3 folders are each found and done: 5 + 3 + 3 = 11.
  EXPECT_EQ(events, 11);
  EXPECT_EQ(inProgress, events);
  EXPECT_EQ(refused, events);
}

TEST_F(TreeScanTest, HandlerExceptionEndsTheScanAndReachesTheCaller) {
  MakeSampleTree();
  TTreeScanner scanner;
  scanner.InitialDirectory = root_;
  scanner.FileMask = "*.zdl";
  scanner.OnFileFound = [](TTreeScanner&) { throw std::runtime_error("stop"); };
  EXPECT_THROW(scanner.ScanTree(), std::runtime_error);
  // The in-progress state must be cleared while the exception passes through, or the second scan
  // below would be refused.
  EXPECT_FALSE(scanner.SearchInProgress());
  int files = 0;
  scanner.OnFileFound = [&files](TTreeScanner&) { ++files; };
  EXPECT_TRUE(scanner.ScanTree());
  EXPECT_EQ(files, 4);
}

TEST_F(TreeScanTest, UnreadableOrMissingFolderReportsItselfOnly) {
  const QString missing = root_ + "/none";
  // A missing folder is no failure: Scan also expects ScanTree to return true here.
  EXPECT_EQ(Scan(missing, "*.*", true), QStringList({"D " + missing + "/", "E " + missing + "/"}));
}

}  // namespace
