// The image saving road: backups, and what a stopped or failing save leaves (a read-only
// folder, a full file system, a file-size limit, a missing folder): the old file
// byte-identical, no backup and no temporary beside it. Flags in the pixels, refusals
// before anything is written, and what a save leaves in the document.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <functional>

#include "document/p_udbuf.h"
#include "document/p_udbuf.h"
#include "files/backupfile.h"
#include "files/formatfilter.h"
#include "files/saveimage.h"
#include "files/savelimits.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/units.h"
#include "support/qt_app.h"

using rasterkit::Buffer;
using rasterkit::GFXFile;
using rasterkit::GFXFileDesc;
using rasterkit::GFXSaveParams;
using rasterkit::Pair;

namespace {

// Stands in for the user interface during a save. Each call is appended in order, so a test can
// tell that nothing was reported from an empty list, as well as what was reported.
class RecordingSaveView : public SaveImageView {
 public:
  void AddRecent(const QString& fileName) override { recent << fileName; }
  void ShowStatusText(const QString& text) override { status << text; }
  QStringList recent, status;
};

// A w x h image whose every pixel differs from its neighbours.
void Fill(Buffer& image, int w, int h, uint32_t seed) {
  // The two steps differ in every byte, so a swapped axis or channel changes the picture. With
  // seed 0, pixel (1,0) is 0x010307, (0,1) is 0x030701 and (1,1) is 0x040A08. The final mask wraps
  // the sum to 24 bits and leaves the flag byte zero.
  image.Alloc(Pair<int>(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.At(x, y) =
          (seed + static_cast<uint32_t>(x) * 0x010307u + static_cast<uint32_t>(y) * 0x030701u) &
          0xFFFFFF;
}

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Compares by position within each image, adding each one's own left and top, so two buffers with
// different origins can still be equal. The default mask ignores the top byte, where the flags
// are.
bool SamePixels(const Buffer& a, const Buffer& b, uint32_t mask = 0xFFFFFF) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if ((a.At(a.left + x, a.top + y) & mask) != (b.At(b.left + x, b.top + y) & mask))
        return false;
  return true;
}

// Runs fn in a child process and returns its exit code (-1 when it did not exit).
int InChild(const std::function<int()>& fn) {
  // Output still buffered at the fork would be copied into the child and could be printed twice.
  fflush(nullptr);
  const pid_t pid = fork();
  // _exit skips the exit handlers and static destructors copied from the parent. A gtest failure
  // recorded in the child is lost with it, so fn must report through its exit code, which has 8
  // bits.
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gives -1, which no test here accepts as success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SaveImageTest : public ::testing::Test {
 protected:
  Program program_;  // first: outlives what the test makes in it
  void SetUp() override {
    TestApp();
    ASSERT_TRUE(dir_.isValid());
    // Saves that report to a view get this fixture's recorder, a new one for each test.
    program_.units.Provide<op::ImageSaveView>([this]() -> SaveImageView* { return &view_; });
    program_.settings.BackupFiles = true;
    program_.settings.DrawCol = 0;
    program_.settings.BgndCol = 0xFFFFFF;
  }
  // The progress callback is static, not part of the fixture. Left in place, the one that answers
  // false would also stop the saves of later tests.
  void TearDown() override { GFXFile::SetProgFunc(nullptr, nullptr, nullptr); }
  QString Path(const QString& name) const { return dir_.path() + "/" + name; }
  // An existing image file saved quietly through the road.
  QString Original(const QString& name, int w = 16, int h = 16) {
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    // A caller therefore carries on with the path even if this save failed.
    UDBuffer doc;
    Fill(doc, w, h, 0x404040);
    EXPECT_EQ(SaveImageFile(program_, Path(name), doc, nullptr, true), kImageSaved);
    return Path(name);
  }
  QStringList Files(const QString& folder = QString()) const {
    // Hidden files are included so that a leftover temporary with a leading dot is noticed too.
    return QDir(folder.isEmpty() ? dir_.path() : folder)
        .entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }
  static void Load(Buffer& image, const QString& path) {
    GFXFileDesc desc;
    // A fatal failure here leaves only this helper. The calling test goes on, and its pixel
    // comparison then fails as well.
    ASSERT_TRUE(GFXFile::Load(image, QFile::encodeName(path).toStdString(), nullptr, 0, &desc));
  }

  QTemporaryDir dir_;
  RecordingSaveView view_;
};

TEST_F(SaveImageTest, TheFirstBackupSurvivesLaterSaves) {
  const QString photo = Original("photo.bmp");
  const QByteArray first = Bytes(photo);
  UDBuffer doc;
  // Two rounds are needed: a backup renewed at each save would still pass the first, but in the
  // second it would hold the 0x101010 picture instead of the original bytes.
  for (const uint32_t seed : {0x101010u, 0x202020u}) {
    Fill(doc, 20, 10, seed);
    ASSERT_EQ(SaveImageFile(program_, photo, doc, nullptr, false), kImageSaved);
    EXPECT_EQ(Bytes(Path("photo._bm")), first);
    Buffer back;
    Load(back, photo);
    EXPECT_TRUE(SamePixels(back, doc));
  }
  EXPECT_EQ(Files(), QStringList({"photo._bm", "photo.bmp"}));

  // The backup check must follow a save over an existing file, since a first save has no old
  // contents to keep.
  program_.settings.BackupFiles = false;
  const QString other = Original("other.bmp");
  ASSERT_EQ(SaveImageFile(program_, other, doc, nullptr, false), kImageSaved);
  EXPECT_FALSE(QFile::exists(Path("other._bm")));
}

TEST_F(SaveImageTest, ThroughALinkTheFileIsReplacedAndTheLinkKept) {
  const QString real = Original("real.png");
  const QByteArray old = Bytes(real);
  ASSERT_TRUE(QFile::link(real, Path("link.png")));
  UDBuffer doc;
  Fill(doc, 9, 7, 0x123456);
  ASSERT_EQ(SaveImageFile(program_, Path("link.png"), doc, nullptr, false), kImageSaved);
  EXPECT_TRUE(QFileInfo(Path("link.png")).isSymLink());
  // The backup takes its name from the path given, the link, and not from real.png. It holds the
  // bytes the link led to.
  EXPECT_EQ(Bytes(Path("link._pn")), old);
  Buffer back;
  Load(back, real);
  EXPECT_TRUE(SamePixels(back, doc));
}

TEST_F(SaveImageTest, AStoppedSaveLeavesEveryFileAsItWas) {
  const QString photo = Original("photo.png", 64, 64);
  const QByteArray old = Bytes(photo);
  UDBuffer doc;
  Fill(doc, 64, 64, 0x777777);
  doc.fileName = photo;
  doc.changeCount = 4;
  // Answering false at a progress report asks the save to stop.
  GFXFile::SetProgFunc(
      nullptr, [](int) { return false; }, nullptr);
  MessageBoxResponder responder;
  EXPECT_EQ(SaveImageFile(program_, photo, doc, nullptr, false), kImageSaveStopped);
  // Stopping is the user's choice, not an error: it gives a status text and no message box.
  EXPECT_TRUE(responder.shown().empty());
  EXPECT_EQ(view_.status, QStringList{"OpCanceled"});
  EXPECT_EQ(Bytes(photo), old);
  // Backups are switched on in SetUp, so a photo._pn left behind by the stopped save would show up
  // here.
  EXPECT_EQ(Files(), QStringList{"photo.png"});
  EXPECT_EQ(doc.changeCount, 4);
  EXPECT_TRUE(view_.recent.isEmpty());
}

TEST_F(SaveImageTest, AMissingFolderIsReportedAndNothingIsWritten) {
  UDBuffer doc;
  Fill(doc, 8, 8, 0);
  doc.fileName = "/old/name.png";
  doc.changeCount = 1;
  MessageBoxResponder responder;
  EXPECT_EQ(SaveImageFile(program_, Path("none/x.png"), doc, nullptr, false), kImageWriteError);
  ASSERT_EQ(responder.shown().size(), 1u);
  EXPECT_EQ(responder.shown()[0].text, "ErrSaveImg");
  EXPECT_EQ(responder.shown()[0].caption, "Err");
  EXPECT_EQ(responder.shown()[0].icon, QMessageBox::Warning);
  // A failed save must not rename the document or mark it as saved, or the unsaved changes could
  // be lost at a close.
  EXPECT_EQ(doc.fileName, "/old/name.png");
  EXPECT_EQ(doc.changeCount, 1);
  EXPECT_TRUE(Files().isEmpty());
}

// What a failing save in a child process left: 0 when the old file is byte-identical and
// alone in its folder, otherwise a code naming the fault.
int CheckLeftAsItWas(const QString& folder, const QString& file, const QByteArray& old,
                     int result) {
  // The codes keep the faults apart in the parent's failure message: 10 and up is an unexpected
  // save result, 20 changed contents, 21 a missing or extra file. Hidden files count here too.
  if (result != kImageWriteError) return 10 + result;
  if (Bytes(file) != old) return 20;
  if (QDir(folder).entryList(QDir::Files | QDir::Hidden).size() != 1) return 21;
  return 0;
}

TEST_F(SaveImageTest, AReadOnlyFolderLeavesTheOldFile) {
  // As the superuser may write anywhere, the save runs as an ordinary user then.
  ASSERT_EQ(chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
  const QString folder = Path("ro");
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString photo = Original("ro/photo.bmp");
  ASSERT_EQ(chmod(QFile::encodeName(photo).constData(), 0666), 0);  // only the folder refuses
  // The folder is closed only after the original is written, as creating that file needs write
  // permission here.
  ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0555), 0);
  const QByteArray old = Bytes(photo);
  const int code = InChild([&] {
    // The group goes first, because a process that has given up the superuser's id may no longer
    // change its group. The change cannot be taken back, which is one reason to do it in a child.
    // Code 90 means the setup failed, not the save.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 90;
    UDBuffer doc;
    Fill(doc, 30, 30, 0x555555);
    return CheckLeftAsItWas(folder, photo, old,
                            WriteImageFile(program_, photo, doc, nullptr, true).result);
  });
  // Write permission is restored so that the temporary folder can be removed with its contents.
  chmod(QFile::encodeName(folder).constData(), 0755);
  EXPECT_EQ(code, 0);
}

TEST_F(SaveImageTest, AFullFileSystemLeavesTheOldFile) {
  const QString folder = Path("full");
  ASSERT_TRUE(QDir().mkdir(folder));
  // The private mount namespace needs privileges, so any failed step returns 77 and the test is
  // skipped. Making the mounts private first keeps the tmpfs from spreading to the rest of the
  // system.
  const int code = InChild([&] {
    // A tiny file system of its own, seen by this process only.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
      return 77;
    // The original is made after the mount, which would otherwise hide it, and is checked in the
    // child, the only process that sees it. At 16 x 16 it fits easily in 64 KB.
    const QString photo = Original("full/photo.bmp");
    const QByteArray old = Bytes(photo);
    UDBuffer doc;
    Fill(doc, 200, 200, 0x333333);  // 120 KB as a bitmap
    return CheckLeftAsItWas(folder, photo, old,
                            WriteImageFile(program_, photo, doc, nullptr, true).result);
  });
  if (code == 77) GTEST_SKIP() << "no private tmpfs can be mounted here";
  EXPECT_EQ(code, 0);
}

TEST_F(SaveImageTest, AWriteRefusedByTheFileSizeLimitLeavesTheOldFile) {
  const QString photo = Original("photo.bmp");
  const QByteArray old = Bytes(photo);
  const int code = InChild([&] {
    // By default this signal kills the process, and InChild would return -1 before the save could
    // clean up.
    signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
    // The 200 x 200 bitmap needs 200 * 200 * 3 = 120000 bytes, well over the 16384 allowed. The
    // limit cannot be raised again without privileges, so it is set in the child only.
    const rlimit limit{16 * 1024, 16 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
    UDBuffer doc;
    Fill(doc, 200, 200, 0x333333);
    return CheckLeftAsItWas(dir_.path(), photo, old,
                            WriteImageFile(program_, photo, doc, nullptr, true).result);
  });
  EXPECT_EQ(code, 0);
}

TEST_F(SaveImageTest, FlagsAreMaskedInTheFileAndKeptInTheDocument) {
  UDBuffer doc;
  doc.Alloc(Pair<int>(6, 1));
  // The words cover flag bits 1, 2 and 4 alone, all three together, none, and 1 with 2 on black.
  const uint32_t words[6] = {0x01ABCDEF, 0x02123456, 0x04FEDCBA,
                             0x07010203, 0x00FFFFFF, 0x03000000};
  for (int x = 0; x < 6; ++x) doc.At(x, 0) = words[x];
  GFXSaveParams params;
  params.bitsPerPixel = 32;  // the frame format keeps the flag byte of each pixel
  ASSERT_EQ(SaveImageFile(program_, Path("flags.frm"), doc, &params, false), kImageSaved);
  const QByteArray file = Bytes(Path("flags.frm"));
  ASSERT_GE(file.size(), 8 + 6 * 4);
  EXPECT_EQ(file.left(4), QByteArray("FRM\x04", 4));
  for (int x = 0; x < 6; ++x) {
    const auto* p = reinterpret_cast<const uint8_t*>(file.constData() + 8 + 4 * x);
    // The pixel is put together from its lowest byte up. The top byte is widened first, since
    // shifting it by 24 as an int could overflow.
    const uint32_t stored = p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24;
    // Bits 1 and 2 of the flag byte are dropped and the others stay: 0x07010203 is stored as
    // 0x04010203, and 0x01ABCDEF as 0x00ABCDEF. The document keeps all of them.
    EXPECT_EQ(stored, words[x] & 0xFCFFFFFF) << x;
    EXPECT_EQ(doc.At(x, 0), words[x]) << x;
  }
}

TEST_F(SaveImageTest, RefusalsComeBeforeAnyFileIsTouched) {
  const QString pcx = Original("wide.pcx");
  const QByteArray old = Bytes(pcx);
  struct Case {
    const char* what;
    int width;  // 0: an empty image
    const char* name;
    int depth;
    const char* message;
  } cases[] = {
      {"empty image", 0, "wide.pcx", 0, "ErrSaveEmpty"},
      {"PCX line longer than its 16-bit field", 65535, "wide.pcx", 24, "ErrSaveTooLarge"},
      {"depth the format lacks", 4, "wide.pcx", 16, "ErrSaveImgForm"},
      {"read-only format", 4, "wide.ico", 0, "ErrSaveImgForm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UDBuffer doc;
    // A buffer that was never allocated serves as the empty image.
    if (c.width) Fill(doc, c.width, 1, 0);
    GFXSaveParams params;
    params.bitsPerPixel = static_cast<int8_t>(c.depth);
    MessageBoxResponder responder;
    EXPECT_EQ(SaveImageFile(program_, Path(c.name), doc, &params, false), kImageFormatError);
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].text, c.message);
    // The old file is checked after each case, even for wide.ico, so neither a partial write nor a
    // backup can slip through.
    EXPECT_EQ(Bytes(pcx), old);
    EXPECT_EQ(Files(), QStringList{"wide.pcx"});
  }
  // One pixel narrower fits, and reads back.
  UDBuffer doc;
  // PCX lines have an even number of bytes. At 8 bits per sample, 65534 pixels need 65534 bytes,
  // but 65535 are rounded up to 65536, one more than a 16-bit field holds.
  Fill(doc, 65534, 1, 0);
  ASSERT_EQ(SaveImageFile(program_, pcx, doc, nullptr, false), kImageSaved);
  Buffer back;
  Load(back, pcx);
  EXPECT_TRUE(SamePixels(back, doc));
}

TEST(SaveLimits, SixteenBitHeadersAndTheOthers) {
  // The result is dereferenced below, so each extension in the table must belong to a known
  // format.
  auto format = [](const char* extension) {
    return FindFormatForFile(QString("x.") + extension).format;
  };
  struct Case {
    const char* extension;
    int depth;
    // The sides are 64-bit so that values just past a 16-bit field arrive unchanged. For PCX the
    // depth matters too: 65535 pixels pass at 4 bits, where a line takes far fewer bytes, but not
    // at 8 or 24.
    int64_t width, height;
    bool holds;
  } cases[] = {
      {"pcx", 24, 65534, 65535, true}, {"pcx", 24, 65535, 1, false},
      {"pcx", 8, 65535, 1, false},     {"pcx", -1, 65535, 1, false},
      {"pcx", 4, 65535, 1, true},      {"pcx", 1, 65535, 65535, true},
      {"pcx", 4, 65536, 1, false},     {"frm", 24, 65535, 65535, true},
      {"frm", 32, 65536, 1, false},    {"lbm", 8, 1, 65536, false},
      {"gif", 8, 65536, 1, false},     {"tga", 24, 1, 65536, false},
      {"jpg", 24, 65536, 1, false},    {"png", 24, 100000, 1, true},
      {"bmp", 24, 1, 100000, true},    {"gif", 8, 0, 1, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatHoldsImage(*format(c.extension), c.depth, c.width, c.height), c.holds)
        << c.extension << " " << c.depth << " " << c.width << "x" << c.height;
}

TEST_F(SaveImageTest, ASaveNamesAndCleansTheDocumentAQuietOneLeavesIt) {
  UDBuffer doc;
  Fill(doc, 5, 5, 0);
  // Each field starts with a value that a normal save must change, so the quiet save and the loud
  // one can be told apart.
  doc.changeCount = 3;
  doc.neverSaved = true;
  doc.blankStart = true;
  doc.imageIndex = 2;
  doc.fileName = "/old.gif";
  ASSERT_EQ(SaveImageFile(program_, Path("quiet.png"), doc, nullptr, true), kImageSaved);
  EXPECT_EQ(doc.fileName, "/old.gif");
  EXPECT_EQ(doc.changeCount, 3);
  EXPECT_TRUE(view_.recent.isEmpty());

  // A name without extension is written, and named, with the first format's.
  const QString relative = QDir::current().relativeFilePath(Path("picture"));
  // The path is relative, yet the document and the recent list get the absolute one.
  ASSERT_EQ(SaveImageFile(program_, relative, doc, nullptr, false), kImageSaved);
  EXPECT_EQ(doc.fileName, Path("picture.FRM"));
  EXPECT_TRUE(QFile::exists(Path("picture.FRM")));
  EXPECT_EQ(doc.changeCount, 0);
  EXPECT_FALSE(doc.neverSaved);
  EXPECT_FALSE(doc.blankStart);
  EXPECT_EQ(doc.imageIndex, 0);
  // A single entry shows that the quiet save added nothing, not even later.
  EXPECT_EQ(view_.recent, QStringList{Path("picture.FRM")});
}

}  // namespace
