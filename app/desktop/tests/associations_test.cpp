// File-type associations on a private XDG_CONFIG_HOME and XDG_DATA_HOME: associating and
// restoring give the user's mimeapps.list back byte for byte, openers chosen since are
// never overwritten, and the desktop entry and MIME package land in the user's folders.
#include <gtest/gtest.h>

#include <QFile>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

#include "desktop/associations.h"
#include "desktop/desktopdata.h"
#include "desktop/desktopfiles.h"
#include "desktop/desktopinstall.h"
#include "desktop/mimeapps.h"
#include "desktop/mimetypes.h"
#include "rasterkit/gfxfiles.h"
#include "shell/program.h"
#include "support/qt_app.h"

// Failures show texts as text.
void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace {

// Several lines differ from what an edit would write: spaces around the equals sign, openers
// without a closing semicolon, a comment, and a PNG line in two sections. A test that compares the
// whole list therefore notices any change outside the line it meant to edit.
const QString kUserList = QStringLiteral(
    "# the user's own notes\n"
    "[Added Associations]\n"
    "image/png=gimp.desktop;\n"
    "\n"
    "[Default Applications]\n"
    "image/png=org.gnome.eog.desktop;gimp.desktop;\n"
    "image/x-ilbm = deluxe.desktop\n"
    "text/plain=gedit.desktop\n"
    "\n"
    "[Removed Associations]\n"
    "image/gif=viewer.desktop;\n");

class AssociationsTest : public ::testing::Test {
 protected:
  // The old values are read before they are replaced, because TearDown needs them. QSettings gets
  // its folder by an explicit call, so the kept openers land in the temporary folder even if Qt
  // worked out its settings paths earlier in the process.
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(home_.isValid());
    saved_ = {qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME")};
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath("config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath("data")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home_.filePath("config"));
    // Nothing is created at this path; the tests only need its text. The space and the dollar sign
    // force the quoting that the Exec line is checked for.
    programFile_ = home_.filePath("my $bin/qob");
    ASSERT_TRUE(WriteTextFile(UserMimeAppsPath(), kUserList));
  }
  // A variable that was unset before comes back as an empty one, which the XDG rules treat the
  // same way.
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", saved_.first);
    qputenv("XDG_DATA_HOME", saved_.second);
  }

  static QString List() { return ReadTextFile(UserMimeAppsPath()); }
  // Plays the user or another program: it edits the list directly, past AssociateExtension, so the
  // opener kept in the settings does not learn of the change.
  static void SetOpener(const QString& type, const QString& opener) {
    WriteTextFile(UserMimeAppsPath(), WithDefaultApplications(List(), type, opener));
  }
  // The type's own slash becomes part of the key, so image/png is looked up as
  // Associations/image/png.
  static bool KeepsOpener(const QString& type) {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Vintoma", "QOB")
        .contains("Associations/" + type);
  }
  // The runner passed here starts nothing. It notes the command in runs_ and answers with a normal
  // exit and code 0, which Succeeded() accepts.
  void Associate(const QString& ext) {
    AssociateExtension(ext, programFile_,
                       [this](const QString& program, const QStringList& arguments) {
                         runs_.emplace_back(program, arguments);
                         return ProgramResult{true, 0, {}};
                       });
  }

  QTemporaryDir home_;
  QString programFile_;  // in a folder whose name needs quoting
  // XDG_CONFIG_HOME first, XDG_DATA_HOME second.
  std::pair<QByteArray, QByteArray> saved_;
  std::vector<std::pair<QString, QStringList>> runs_;
};

TEST_F(AssociationsTest, RoundTripGivesTheOldOwnerBackAndLeavesTheRestAlone) {
  ASSERT_EQ(MimeTypeOfExtension(".PNG"), QString("image/png"));
  EXPECT_FALSE(IsAssociated(".png"));
  Associate(".PNG");
  EXPECT_TRUE(IsAssociated(".png"));
  EXPECT_TRUE(IsAssociated(".Png"));
  // Our entry goes in front and the old openers stay behind it: the line becomes
  // image/png=qob.desktop;org.gnome.eog.desktop;gimp.desktop; and the other lines stay as they
  // were.
  EXPECT_EQ(List(), QString(kUserList).replace("image/png=org.gnome.eog",
                                               "image/png=qob.desktop;org.gnome.eog"));
  EXPECT_TRUE(KeepsOpener("image/png"));

  // The entry and the package arrived, and the package's database was rebuilt once.
  const QString entry = ReadTextFile(home_.filePath("data/applications/qob.desktop"));
  // Two escapes lie on top of each other. Quoting for Exec turns $ into \$, and the entry's string
  // escape then doubles the backslash, so the file holds my \\$bin. The %F stands outside the
  // quotes.
  EXPECT_TRUE(entry.contains("\nExec=\"" + home_.filePath("my \\\\$bin") + "/qob\" %F\n"))
      << entry.toStdString();
  EXPECT_EQ(ReadTextFile(home_.filePath("data/mime/packages/qob.xml")), QString(kMimePackage));
  ASSERT_EQ(runs_.size(), 1u);
  EXPECT_EQ(runs_[0].first, QString("update-mime-database"));
  EXPECT_EQ(runs_[0].second, QStringList{home_.filePath("data/mime")});

  Associate(".png");  // already ours: the kept opener stays the first one
  RestoreAssociation(".png");
  EXPECT_EQ(List(), kUserList);
  EXPECT_FALSE(IsAssociated(".png"));
  EXPECT_FALSE(KeepsOpener("image/png"));
}

TEST_F(AssociationsTest, OpenersChosenSinceAndStaleKeptOpenersAreNeverOverwritten) {
  // The list starts without a line for image/jpeg, so what SetOpener writes is the type's opener
  // when the restore runs. The restore must leave that line alone and still forget what it had
  // kept.
  Associate(".jpg");
  SetOpener("image/jpeg", "other.desktop;");  // the user picked another program since
  const QString chosen = List();
  RestoreAssociation(".jpg");
  EXPECT_EQ(List(), chosen);
  EXPECT_FALSE(KeepsOpener("image/jpeg"));

  // A kept opener left behind by an older run.
  QSettings(QSettings::IniFormat, QSettings::UserScope, "Vintoma", "QOB")
      .setValue("Associations/image/png", "stale.desktop;");
  // The type belongs to eog here, not to us, so the kept stale.desktop must be dropped without
  // being written to the list.
  RestoreAssociation(".png");
  EXPECT_EQ(List(), chosen);
  EXPECT_FALSE(KeepsOpener("image/png"));
  SetOpener("image/png", "foreign.desktop;");
  const QString foreign = List();
  // A full round trip after the stale value is gone must bring back foreign.desktop, the opener
  // found at this association.
  Associate(".png");
  RestoreAssociation(".png");
  EXPECT_EQ(List(), foreign);
}

TEST_F(AssociationsTest, TypeWithoutOwnerLosesItsLineAgain) {
  // Our own type, from our package: the user's list names no opener for it.
  ASSERT_EQ(MimeTypeOfExtension(".FRM"), QString("image/x-vintoma-frm"));
  Associate(".FRM");
  EXPECT_EQ(DefaultApplications(List(), "image/x-vintoma-frm"), QString("qob.desktop;"));
  RestoreAssociation(".frm");
  EXPECT_EQ(List(), kUserList);
  EXPECT_FALSE(IsAssociated(".frm"));

  // No list at all: associating makes one, restoring leaves no type in it.
  QFile::remove(UserMimeAppsPath());
  Associate(".tga");
  EXPECT_TRUE(IsAssociated(".tga"));
  RestoreAssociation(".tga");
  // The list file and its section header stay; just the type's line goes.
  EXPECT_EQ(List(), QString("[Default Applications]\n"));
}

TEST_F(AssociationsTest, FiveExtensionsOfOneFormatShareTheirTypeInAnyOrder) {
  QString list = "*.IFF;*.LBM;*.BBM;*.ILB;*.ILBM";
  // PopExtension shortens the list it is given, which is what ends this loop.
  QStringList extensions;
  while (!list.isEmpty()) extensions << PopExtension(list);
  ASSERT_EQ(extensions, QStringList({".IFF", ".LBM", ".BBM", ".ILB", ".ILBM"}));
  // The first call finds deluxe.desktop and keeps it. The other four find the type already ours
  // and must neither add qob.desktop again nor replace the kept opener.
  for (const QString& ext : extensions) Associate(ext);
  for (const QString& ext : extensions) {
    EXPECT_EQ(MimeTypeOfExtension(ext), QString("image/x-ilbm")) << ext.toStdString();
    EXPECT_TRUE(IsAssociated(ext.toLower())) << ext.toStdString();
  }
  EXPECT_EQ(DefaultApplications(List(), "image/x-ilbm"), QString("qob.desktop;deluxe.desktop;"));
  // Restoring starts with an extension that found the type ours already.
  for (auto ext = extensions.rbegin(); ext != extensions.rend(); ++ext) RestoreAssociation(*ext);
  // The first restore gives the type back, and the remaining four find nothing of ours to undo.
  // The value returns exactly, without a closing semicolon, but the line was written anew and so
  // loses the spaces around its equals sign.
  EXPECT_EQ(List(), QString(kUserList).replace("image/x-ilbm = deluxe", "image/x-ilbm=deluxe"));
}

// The shared MIME tools read our package: its globs reach the user's database.
TEST_F(AssociationsTest, SharedMimeToolsAcceptOurPackage) {
  if (QStandardPaths::findExecutable("update-mime-database").isEmpty())
    GTEST_SKIP() << "no update-mime-database";
  // This runs the real tool through RunProgram. The program path is merely written into the entry,
  // so no such program has to exist.
  ASSERT_TRUE(InstallUserDesktopFiles("/usr/bin/qob", RunProgram));
  const QString globs = ReadTextFile(home_.filePath("data/mime/globs2"));
  // Lines in globs2 start with a weight, as in 50:image/bmp:*.rle, so the check looks for the part
  // after it.
  for (const char* glob : {"image/x-vintoma-frm:*.frm", "image/x-ilbm:*.bbm", "image/x-ilbm:*.ilb",
                           "image/x-ilbm:*.lbm", "image/bmp:*.rle", "image/jpeg:*.jfif"})
    EXPECT_TRUE(globs.contains(glob)) << glob << "\n" << globs.toStdString();
}

TEST(PopExtension, TakesPatternsOffTheFront) {
  // The star is dropped and the dot stays. An empty pattern gives an empty result but still moves
  // the list on, so callers loop on the list and not on the result. An overlong pattern is cut to
  // the dot and 258 characters, and its rest is discarded instead of staying in the list as
  // another pattern.
  const struct {
    QString list, popped, left;
  } cases[] = {
      {"*.bmp;*.rle", ".bmp", "*.rle"},
      {"*.rle", ".rle", ""},
      {"", "", ""},
      {"*.IFF;*.LBM", ".IFF", "*.LBM"},
      {";*.x", "", "*.x"},
      {"*." + QString(300, 'a'), "." + QString(258, 'a'), ""},
  };
  for (const auto& c : cases) {
    QString list = c.list;
    EXPECT_EQ(PopExtension(list), c.popped) << c.list.toStdString();
    EXPECT_EQ(list, c.left) << c.list.toStdString();
  }
}

TEST(MimeAppsList, EditsOnlyTheTypesLines) {
  // The header ends in \r\n and the type stands twice. Reading takes the first line, a.desktop;
  // writing puts the new value there, removes the second line and leaves the header's line ending
  // as it is.
  const QString text =
      "[Default Applications]\r\nimage/png=a.desktop\nimage/png=b.desktop\n\n[X]\n";
  EXPECT_EQ(DefaultApplication(text, "image/png"), QString("a.desktop"));
  EXPECT_EQ(WithDefaultApplications(text, "image/png", "q.desktop;"),
            QString("[Default Applications]\r\nimage/png=q.desktop;\n\n[X]\n"));
  // A new type goes at the end of its section, before the blank line.
  EXPECT_EQ(WithDefaultApplications(text, "image/gif", "q.desktop;"),
            QString("[Default Applications]\r\nimage/png=a.desktop\nimage/png=b.desktop\n"
                    "image/gif=q.desktop;\n\n[X]\n"));
  // The same key in another section does not count. The missing section is appended, after the
  // last line has been given the line end it lacked.
  EXPECT_EQ(WithDefaultApplications("[X]\nimage/png=x", "image/png", "q;"),
            QString("[X]\nimage/png=x\n\n[Default Applications]\nimage/png=q;\n"));
  EXPECT_EQ(DefaultApplication("[X]\nimage/png=x\n", "image/png"), QString());
}

TEST(DesktopEntry, QuotesTheProgramAndListsTheTypeOfEveryFormatExtension) {
  TestApp();
  // The path holds quotes, a percent sign and a backslash. In Exec a quote becomes \\" and the
  // percent sign is doubled, while the backslash is doubled twice and ends as four. TryExec is no
  // command line, so it takes just the string escape: one doubled backslash.
  const QString entry = DesktopEntryText("/opt/a \"b\"/100%/c\\d/qob");
  EXPECT_TRUE(entry.contains("\nExec=\"/opt/a \\\\\"b\\\\\"/100%%/c\\\\\\\\d/qob\" %F\n"))
      << entry.toStdString();
  EXPECT_TRUE(entry.contains("\nTryExec=/opt/a \"b\"/100%/c\\\\d/qob\n"));
  // A line break in the path would begin a new key in the entry, so no text is made at all.
  EXPECT_TRUE(DesktopEntryText("/opt/a\nExec=evil").isEmpty());

  // The entry opens every type the associations may hand to it.
  const QRegularExpression mimeLine("\nMimeType=([^\n]*)\n");
  const QStringList types = mimeLine.match(entry).captured(1).split(';', Qt::SkipEmptyParts);
  for (const rasterkit::GFXFile* format = rasterkit::GFXFile::Formats(); format;
       format = format->next) {
    QString list = QString::fromStdString(format->extensions);
    while (!list.isEmpty()) {
      const QString ext = PopExtension(list);
      const QString type = MimeTypeOfExtension(ext);
      EXPECT_FALSE(type.isEmpty()) << ext.toStdString();
      // The MIME database may know a type by another name than the entry lists, so a match on any
      // alias is enough.
      QStringList names = QMimeDatabase().mimeTypeForName(type).aliases();
      names.append(type);
      EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                              [&types](const QString& name) { return types.contains(name); }))
          << ext.toStdString() << " " << type.toStdString();
    }
  }
}

}  // namespace
