// Building a gallery: the pages byte for byte (one page of four columns and three rows,
// and three pages of one row with navigation images), the thumbnails as a reference decoder
// reads them, what the build refuses and reports, and that the user's files survive it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <cstdio>

#include "gallery/galleryfiles.h"
#include "gallery/gallerypage.h"
#include "gallery/tests/gallery_fixture.h"
#include "support/qt_app.h"

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

QByteArray Crlf(const char* text) { return QByteArray(text).replace("\n", "\r\n"); }

const char kHead[] = R"(<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 3.2//EN">
<HTML>
<HEAD>
  <META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">
  <TITLE></TITLE>
</HEAD>
<BODY>
)";

const char kFourByThree[] = R"(<TABLE BORDER="0" ALIGN="CENTER" CELLSPACING="0">
  <TR ALIGN="CENTER" VALIGN="CENTER">
    <TD><A HREF="p01.png"><IMG SRC="~%5E~p01.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></A></TD>
    <TD><A HREF="p02.png"><IMG SRC="~%5E~p02.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></A></TD>
    <TD><A HREF="p03.png"><IMG SRC="~%5E~p03.png.jpg" WIDTH="120" HEIGHT="60" HSPACE="20" VSPACE="10" BORDER="0"></A></TD>
    <TD><A HREF="p04.png"><IMG SRC="~%5E~p04.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></A></TD>
  </TR>
  <TR ALIGN="CENTER" VALIGN="CENTER">
    <TD>p01.png</TD>
    <TD>p02.png</TD>
    <TD>p03.png</TD>
    <TD>p04.png</TD>
  </TR>
  <TR ALIGN="CENTER" VALIGN="CENTER">
    <TD><A HREF="P05.png"><IMG SRC="~%5E~P05.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></A></TD>
    <TD><A HREF="p06.png"><IMG SRC="~%5E~p06.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></A></TD>
    <TD><A HREF="p07.png"><IMG SRC="~%5E~p07.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></A></TD>
    <TD><A HREF="p08.png"><IMG SRC="~%5E~p08.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></A></TD>
  </TR>
  <TR ALIGN="CENTER" VALIGN="CENTER">
    <TD>P05.png</TD>
    <TD>p06.png</TD>
    <TD>p07.png</TD>
    <TD>p08.png</TD>
  </TR>
  <TR ALIGN="CENTER" VALIGN="CENTER">
    <TD><A HREF="p09.png"><IMG SRC="~%5E~p09.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></A></TD>
    <TD><A HREF="p10.png"><IMG SRC="~%5E~p10.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></A></TD>
    <TD></TD>
    <TD></TD>
  </TR>
  <TR ALIGN="CENTER" VALIGN="CENTER">
    <TD>p09.png</TD>
    <TD>p10.png</TD>
    <TD></TD>
    <TD></TD>
  </TR>
</TABLE></BODY></HTML>)";

const char kPage1Of3[] = R"(<TABLE BORDER="0" ALIGN="LEFT" CELLSPACING="0">
  <TR ALIGN="CENTER" VALIGN="CENTER">
    <TD><IMG SRC="img/~%5E~p01.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></TD>
    <TD><IMG SRC="img/~%5E~p02.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></TD>
    <TD><IMG SRC="img/~%5E~p03.png.jpg" WIDTH="120" HEIGHT="60" HSPACE="20" VSPACE="10" BORDER="0"></TD>
    <TD><IMG SRC="img/~%5E~p04.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></TD>
  </TR>
</TABLE><BR><TABLE BORDER="0" ALIGN="LEFT" CELLSPACING="0">
  <TR ALIGN="CENTER" VALIGN="CENTER">
    <TD WIDTH="48" HEIGHT="32"></TD>    <TD><A HREF="2.htm"><IMG SRC="img/right.gif" WIDTH="48" HEIGHT="32" BORDER="0"></A></TD>
  </TR>
</TABLE></BODY></HTML>)";

const char kPage2Of3[] = R"(<TABLE BORDER="0" ALIGN="LEFT" CELLSPACING="0">
  <TR ALIGN="CENTER" VALIGN="CENTER">
    <TD><IMG SRC="img/~%5E~P05.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></TD>
    <TD><IMG SRC="img/~%5E~p06.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></TD>
    <TD><IMG SRC="img/~%5E~p07.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></TD>
    <TD><IMG SRC="img/~%5E~p08.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></TD>
  </TR>
</TABLE><BR><TABLE BORDER="0" ALIGN="LEFT" CELLSPACING="0">
  <TR ALIGN="CENTER" VALIGN="CENTER">
    <TD><A HREF="1.htm"><IMG SRC="img/left.gif" WIDTH="48" HEIGHT="32" BORDER="0"></A></TD>
    <TD><A HREF="3.htm"><IMG SRC="img/right.gif" WIDTH="48" HEIGHT="32" BORDER="0"></A></TD>
  </TR>
</TABLE></BODY></HTML>)";

const char kPage3Of3[] = R"(<TABLE BORDER="0" ALIGN="LEFT" CELLSPACING="0">
  <TR ALIGN="CENTER" VALIGN="CENTER">
    <TD><IMG SRC="img/~%5E~p09.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></TD>
    <TD><IMG SRC="img/~%5E~p10.png.jpg" WIDTH="120" HEIGHT="90" HSPACE="20" VSPACE="10" BORDER="0"></TD>
    <TD></TD>
    <TD></TD>
  </TR>
</TABLE><BR><TABLE BORDER="0" ALIGN="LEFT" CELLSPACING="0">
  <TR ALIGN="CENTER" VALIGN="CENTER">
    <TD><A HREF="2.htm"><IMG SRC="img/left.gif" WIDTH="48" HEIGHT="32" BORDER="0"></A></TD>
    <TD WIDTH="48" HEIGHT="32"></TD>  </TR>
</TABLE></BODY></HTML>)";

// Ten images in an order the pages do not keep; P05 sorts among the others whatever its
// case, and p03 is wide, so that its thumbnail is lower than the box.
class GalleryPages : public GalleryFolder {
 protected:
  void SetUp() override {
    GalleryFolder::SetUp();
    for (const char* name : {"p10", "p02", "p07", "P05", "p01", "p09", "p04", "p06", "p08"})
      WriteImage(Source(QLatin1String(name) + QStringLiteral(".png")), 160, 120);
    WriteImage(Source(QStringLiteral("p03.png")), 240, 120);
  }
};

TEST_F(GalleryPages, FourColumnsThreeRowsOnOnePage) {
  GallerySettings s = Defaults();
  RecordingHost host;
  const GalleryResult result = Build(s, host);
  ASSERT_TRUE(result.built) << host.reports.join(',').toStdString();
  EXPECT_EQ(result.firstPage, Path("out/1.htm"));
  EXPECT_EQ(ReadAll(Path("out/1.htm")), Crlf(kHead) + Crlf(kFourByThree));
  EXPECT_FALSE(QFileInfo::exists(Path("out/2.htm")));
  EXPECT_EQ(s.destination, Path("out/")) << "the destination gets its final slash";
  // The copies are the originals, byte for byte, and the sources are untouched.
  EXPECT_EQ(ReadAll(Path("out/p03.png")), ReadAll(Source("p03.png")));
  EXPECT_TRUE(host.reports.isEmpty());
  EXPECT_TRUE(host.asked.isEmpty());
}

TEST_F(GalleryPages, RowLimitOneGivesThreePagesWithPlaceholders) {
  ASSERT_TRUE(QDir().mkpath(Path("nav")));
  WriteImage(Path("nav/left.gif"), 48, 32);
  WriteImage(Path("nav/right.gif"), 48, 32, 0xC03000);
  GallerySettings s = Defaults();
  s.limitRows = true;
  s.rowLimit = 1;
  s.showImageName = false;
  s.linkToOriginal = false;
  s.alignment = 0;
  s.subfolder = QStringLiteral("img");
  s.previous = s.next = true;
  s.previousImage = Path("nav/left.gif");
  s.nextImage = Path("nav/right.gif");
  RecordingHost host;
  ASSERT_TRUE(Build(s, host).built) << host.reports.join(',').toStdString();
  EXPECT_EQ(ReadAll(Path("out/1.htm")), Crlf(kHead) + Crlf(kPage1Of3));
  EXPECT_EQ(ReadAll(Path("out/2.htm")), Crlf(kHead) + Crlf(kPage2Of3));
  EXPECT_EQ(ReadAll(Path("out/3.htm")), Crlf(kHead) + Crlf(kPage3Of3));
  EXPECT_FALSE(QFileInfo::exists(Path("out/4.htm")));
  EXPECT_EQ(ReadAll(Path("out/img/right.gif")), ReadAll(Path("nav/right.gif")));
  EXPECT_FALSE(QFileInfo::exists(Path("out/img/p01.png"))) << "no copies without links";
}

// The thumbnails are progressive JPEG files of quality 75 that a reference decoder reads
// at the size the page announces.
TEST_F(GalleryPages, ThumbnailsAreProgressiveJpegOfQualitySeventyFive) {
  GallerySettings s = Defaults();
  RecordingHost host;
  ASSERT_TRUE(Build(s, host).built);
  const QByteArray jpeg = ReadAll(Path("out/~^~p03.png.jpg"));
  ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
  EXPECT_TRUE(jpeg.contains("\xFF\xC2")) << "a progressive frame";
  EXPECT_FALSE(jpeg.contains("\xFF\xC0")) << "no baseline frame";
  // The first luminance quantiser, 16 in the standard table, is 8 at quality 75.
  const int dqt = jpeg.indexOf("\xFF\xDB");
  ASSERT_GT(dqt, 0);
  EXPECT_EQ(static_cast<uint8_t>(jpeg[dqt + 5]), 8);
  if (QStandardPaths::findExecutable(QStringLiteral("djpeg")).isEmpty())
    GTEST_SKIP() << "djpeg (libjpeg-turbo-progs) is not installed";
  QProcess djpeg;
  djpeg.start(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), Path("out/~^~p03.png.jpg")});
  ASSERT_TRUE(djpeg.waitForFinished(30000));
  EXPECT_EQ(djpeg.exitCode(), 0);
  EXPECT_TRUE(djpeg.readAllStandardOutput().startsWith("P6\n120 60\n255\n"));
}

// What the build refuses before it writes a page, and what it says.
TEST_F(GalleryFolder, RefusesWhatCannotMakeAGallery) {
  struct Case {
    const char* what;
    std::function<void(GallerySettings&)> arrange;
    const char* report;
  };
  const auto image = [this] { WriteImage(Source(QStringLiteral("a.png")), 100, 100); };
  const Case cases[] = {
      {"page narrower than a thumbnail with its gap",
       [&](GallerySettings& s) {
         image();
         s.pageWidth = 139;
       },
       "GalleryNoColumns"},
      {"no images", [](GallerySettings&) {}, "GalleryNoImages"},
      {"no images, row limit on", [](GallerySettings& s) { s.limitRows = true; },
       "GalleryNoImages"},
      {"only an image that cannot be read",
       [&](GallerySettings&) {
         image();
         const QString path = Source(QStringLiteral("a.png"));
         WriteBytes(path, ReadAll(path).left(33));
       },
       "GalleryNoImages"},
      {"destination below a file",
       [&](GallerySettings& s) {
         image();
         WriteBytes(Path(QStringLiteral("file")), "x");
         s.destination = Path(QStringLiteral("file/out"));
       },
       "ErrCreateDir"},
      {"base name with a folder",
       [&](GallerySettings& s) {
         image();
         s.baseName = QStringLiteral("../page");
       },
       "ErrCreateHTML"},
      {"missing navigation image",
       [&](GallerySettings& s) {
         image();
         s.next = true;
         s.nextImage = Path(QStringLiteral("none.gif"));
       },
       "ErrOpenImg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(Path("out")).removeRecursively();
    QDir(Path("src")).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Path("src")));
    GallerySettings s = Defaults();
    c.arrange(s);
    RecordingHost host;
    const GalleryResult result = Build(s, host);
    EXPECT_FALSE(result.built);
    EXPECT_EQ(host.reports, QStringList{QLatin1String(c.report)});
    EXPECT_FALSE(QFileInfo::exists(Path("out/1.htm")));
    EXPECT_FALSE(QFileInfo::exists(Path("out/../page1.htm")));
  }
}

// Only readable regular files are images of the gallery; every image keeps a thumbnail of
// its own, and the table is laid out for the images that made it.
TEST_F(GalleryFolder, ListsEveryReadableImageOnce) {
  WriteImage(Source("photo.bmp"), 160, 120, 0xFF0000);
  WriteImage(Source("photo.png"), 120, 160, 0x0000FF);
  WriteImage(Source("c.gif"), 64, 64);
  WriteImage(Source("d.png"), 64, 64);
  WriteImage(Source("~^~old.png"), 64, 64);
  WriteBytes(Source("broken.png"), ReadAll(Source("d.png")).left(33));
  WriteBytes(Source("notes.txt"), "text");
  ASSERT_EQ(::mkfifo(QFile::encodeName(Source("fifo.png")).constData(), 0600), 0);
  ASSERT_TRUE(QDir().mkpath(Source("folder.png")));
  ASSERT_TRUE(QFile::link(Source("gone.png"), Source("dangling.png")));
  ASSERT_TRUE(QFile::link(Source("d.png"), Source("linked.png")));
  // The damaged image passes the listing and fails only when its thumbnail is made.
  ASSERT_TRUE(ListGalleryImages(Path("src")).images.contains(Source("broken.png")));
  GallerySettings s = Defaults();
  s.pageWidth = 5 * 140;
  RecordingHost host;
  ASSERT_TRUE(Build(s, host).built) << host.reports.join(',').toStdString();
  const QByteArray page = ReadAll(Path("out/1.htm"));
  for (const char* name : {"photo.bmp", "photo.png", "c.gif", "d.png", "linked.png"})
    EXPECT_TRUE(page.contains(QByteArray("<TD>") + name + "</TD>")) << name;
  for (const char* name : {"broken", "old", "notes", "fifo", "folder", "dangling"})
    EXPECT_FALSE(page.contains(name)) << name;
  EXPECT_EQ(page.count("<TR"), 2) << "five images (not six) in five columns fill one row";
  EXPECT_EQ(page.count("<TD></TD>"), 0);
  EXPECT_EQ(page.count("<IMG"), 5);
  // The two photos keep apart: each thumbnail has its image's shape.
  EXPECT_TRUE(page.contains(R"(SRC="~%5E~photo.bmp.jpg" WIDTH="120" HEIGHT="90")"));
  EXPECT_TRUE(page.contains(R"(SRC="~%5E~photo.png.jpg" WIDTH="6)")) << page.toStdString();
}

// An image under a name of raw bytes, written under a short name first (the saving road's
// temporary beside the longest names would not fit a file name).
void WriteImageNamed(const QString& folder, const QByteArray& name) {
  const QString written = folder + QStringLiteral("/short.png");
  WriteImage(written, 64, 48);
  ASSERT_EQ(::rename(QFile::encodeName(written).constData(),
                     (QFile::encodeName(folder) + '/' + name).constData()),
            0)
      << name.size() << " bytes";
}

// Names up to the longest a file may have: every image keeps a thumbnail of its own within
// a file name, the same at every build, and the page refers to it and to the copy.
TEST_F(GalleryFolder, LongNamesKeepThumbnailsOfTheirOwn) {
  QList<QByteArray> names;
  for (int bytes : {229, 230, 249, 250, 251, 252, 253, 254, 255})
    names << QByteArray(bytes - 4, char('a' + bytes % 26)) + ".png";
  // Alike in all but their last letters, and cut inside characters of 2, 3 and 4 bytes.
  names << QByteArray(250, 'q') + "1.png" << QByteArray(250, 'q') + "2.png";
  QByteArray two = "x", three = "x", four = "xy";
  for (int i = 0; i < 125; ++i) two += "\xC3\xA9";
  for (int i = 0; i < 83; ++i) three += "\xE6\x97\xA5";
  for (int i = 0; i < 62; ++i) four += "\xF0\x9F\x98\x80";
  names << two + ".png" << three + ".png" << four + ".png";
  for (const QByteArray& name : names) WriteImageNamed(Path("src"), name);

  GallerySettings s = Defaults();
  RecordingHost host;
  ASSERT_TRUE(Build(s, host).built) << host.reports.join(',').toStdString();
  EXPECT_TRUE(host.reports.isEmpty());
  const QByteArray page = ReadAll(Path("out/1.htm"));
  QSet<QString> thumbnails;
  for (const QByteArray& bytes : names) {
    const QString name = QFile::decodeName(bytes);
    const QString thumbnail = ThumbnailName(name);
    SCOPED_TRACE(bytes.size());
    EXPECT_LE(QFile::encodeName(thumbnail).size(), 240);
    EXPECT_TRUE(thumbnail.startsWith(QLatin1String(kThumbnailPrefix)));
    EXPECT_TRUE(thumbnail.endsWith(QLatin1String(".jpg")));
    EXPECT_EQ(ReadAll(Path("out/") + thumbnail).left(2), "\xFF\xD8");
    EXPECT_TRUE(page.contains("<IMG SRC=\"" + RelativeUrl(QString(), thumbnail) + "\""));
    EXPECT_TRUE(page.contains("<A HREF=\"" + RelativeUrl(QString(), name) + "\""));
    EXPECT_TRUE(page.contains("<TD>" + bytes + "</TD>"));
    EXPECT_EQ(ReadAll(Path("out/") + name), ReadAll(Source(name)));
    thumbnails << thumbnail;
  }
  EXPECT_EQ(thumbnails.size(), names.size());
  // Names that fit keep the plain form; the first longer one does not.
  EXPECT_EQ(ThumbnailName(QFile::decodeName(names[0])),
            QLatin1String(kThumbnailPrefix) + QFile::decodeName(names[0]) + ".jpg");
  EXPECT_NE(ThumbnailName(QFile::decodeName(names[1])),
            QLatin1String(kThumbnailPrefix) + QFile::decodeName(names[1]) + ".jpg");
  // An image named like another's shortened thumbnail does not take that thumbnail over.
  const QString shortened = ThumbnailName(QFile::decodeName(names[2]));
  const QString lookalike = shortened.mid(3, shortened.size() - 7);
  EXPECT_NE(ThumbnailName(lookalike), shortened);

  // A second build finds the same names: no new file, nothing reported.
  const QStringList before = QDir(Path("out")).entryList(QDir::Files | QDir::Hidden);
  GallerySettings again = Defaults();
  ASSERT_TRUE(Build(again, host).built);
  EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files | QDir::Hidden), before);
  EXPECT_TRUE(host.reports.isEmpty());
}

// A name that is not valid UTF-8 cannot be opened through its spelling: the image is left
// out and named in a report, and the others make the gallery.
TEST_F(GalleryFolder, ReportsNamesThatAreNotUtf8) {
  WriteImage(Source("good.png"), 64, 48);
  WriteImageNamed(Path("src"), "bad\xFF\xFE.png");
  WriteImageNamed(Path("src"), "half\xC3.gif");
  WriteBytes(Source("notes.txt"), "text");
  WriteImageNamed(Path("src"), "text\xFF.txt");
  GallerySettings s = Defaults();
  RecordingHost host;
  ASSERT_TRUE(Build(s, host).built) << host.reports.join(',').toStdString();
  EXPECT_TRUE(host.reports.isEmpty());
  EXPECT_EQ(host.unreadable, QStringList({QString::fromUtf8("bad\uFFFD\uFFFD.png"),
                                          QString::fromUtf8("half\uFFFD.gif")}));
  const QByteArray page = ReadAll(Path("out/1.htm"));
  EXPECT_EQ(page.count("<IMG"), 1);
  EXPECT_TRUE(page.contains("<TD>good.png</TD>"));
  // Names the temporary folder's own removal cannot spell either.
  for (const char* name : {"bad\xFF\xFE.png", "half\xC3.gif", "text\xFF.txt"})
    ::unlink((QFile::encodeName(Path("src")) + '/' + name).constData());
}

// The sources are only ever read: the same folder under another name gets no copies, an
// earlier copy is left alone, and a foreign file is replaced only when the user agrees.
TEST_F(GalleryFolder, NeverHarmsTheUsersFiles) {
  WriteImage(Source("p.png"), 64, 48);
  const QByteArray original = ReadAll(Source("p.png"));
  ASSERT_TRUE(QFile::link(Path("src"), Path("alias")));

  GallerySettings same = Defaults();
  same.destination = Path("alias");
  RecordingHost sameHost;
  ASSERT_TRUE(Build(same, sameHost).built);
  EXPECT_EQ(ReadAll(Source("p.png")), original);
  EXPECT_TRUE(ReadAll(Source("1.htm")).contains(R"(<A HREF="p.png">)"));
  EXPECT_EQ(QDir(Path("src")).entryList(QDir::Files).size(), 3) << "image, thumbnail and page";

  // The subfolder holds links to the source under the names of the copy and the thumbnail.
  ASSERT_TRUE(QDir().mkpath(Path("linked/img")));
  ASSERT_TRUE(QFile::link(Source("p.png"), Path("linked/img/p.png")));
  ASSERT_TRUE(QFile::link(Source("p.png"), Path("linked/img/~^~p.png.jpg")));
  GallerySettings linked = Defaults();
  linked.destination = Path("linked");
  linked.subfolder = QStringLiteral("img");
  RecordingHost linkedHost;
  ASSERT_TRUE(Build(linked, linkedHost).built);
  EXPECT_TRUE(linkedHost.asked.isEmpty());
  EXPECT_EQ(ReadAll(Source("p.png")), original);

  // A foreign file under the copy's name: kept when the user says no, and no page refers
  // to it; replaced when the user says yes; an earlier copy needs no question.
  ASSERT_TRUE(QDir().mkpath(Path("out")));
  WriteBytes(Path("out/p.png"), "someone else's file");
  GallerySettings s = Defaults();
  RecordingHost refuse(false);
  EXPECT_FALSE(Build(s, refuse).built);
  EXPECT_EQ(refuse.asked, QStringList{Path("out/p.png")});
  EXPECT_TRUE(refuse.reports.isEmpty());
  EXPECT_EQ(ReadAll(Path("out/p.png")), "someone else's file");
  EXPECT_FALSE(QFileInfo::exists(Path("out/1.htm")));
  s = Defaults();
  RecordingHost agree(true);
  EXPECT_TRUE(Build(s, agree).built);
  EXPECT_EQ(agree.asked.size(), 1);
  EXPECT_EQ(ReadAll(Path("out/p.png")), original);
  s = Defaults();
  RecordingHost again;
  EXPECT_TRUE(Build(s, again).built);
  EXPECT_TRUE(again.asked.isEmpty());
  EXPECT_EQ(ReadAll(Source("p.png")), original);
  EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files | QDir::Hidden).size(), 3)
      << "no temporary left behind";
}

// A build that finds the thumbnails up to date but in another folder still makes them.
TEST_F(GalleryFolder, MakesMissingThumbnailsWhateverTheStaleFlag) {
  WriteImage(Source("p.png"), 64, 48);
  GallerySettings first = Defaults();
  RecordingHost host;
  bool stale = true;
  ASSERT_TRUE(BuildGallery(program_, first, host, stale).built);
  EXPECT_FALSE(stale);
  GallerySettings moved = Defaults();
  moved.destination = Path("elsewhere");
  ASSERT_TRUE(BuildGallery(program_, moved, host, stale).built)
      << host.reports.join(',').toStdString();
  EXPECT_TRUE(QFileInfo::exists(Path("elsewhere/~^~p.png.jpg")));
  EXPECT_TRUE(ReadAll(Path("elsewhere/1.htm")).contains(R"(WIDTH="120" HEIGHT="90")"));
}

TEST_F(GalleryFolder, CreateFolderPathMakesEveryMissingParent) {
  CreateFolderPath(Path("a/b/c/"));
  EXPECT_TRUE(QFileInfo(Path("a/b/c")).isDir());
  CreateFolderPath(Path("a/b/c"));  // present already: nothing to do, nothing fails
  EXPECT_TRUE(QFileInfo(Path("a/b/c")).isDir());
}

}  // namespace
