// The image-file layer on a list of fake formats: choosing formats by name and by
// probing, completing save parameters, the palette step, progress and cancel, and files
// that stay intact when a save fails.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <vector>

#include "rasterkit/gfxfiles.h"
#include "rasterkit/streambuf.h"
#include "support/netpbm_tools.h"

namespace rasterkit {

namespace {

using testsupport::ReadBytes;
using testsupport::ScratchDir;
using testsupport::WriteBytes;

// A format recognised by a 4-byte magic; it records what the layer hands its writer.
class FakeFormat : public GFXFile {
 public:
  // The magic is kept as a pointer, not copied, so it must outlive the format. The string literals
  // used below do.
  FakeFormat(const char* name, const char* ext, uint32_t colourMask, uint8_t greyMask,
             int8_t quality, const char* magic)
      : GFXFile(name, ext, colourMask, greyMask, false, quality), magic_(magic) {}

  void Probe(TStream* stream, GFXFileDesc* desc, int& answer) override {
    char head[4];
    stream->ReadBuffer(head, 4);  // throws on a short file, as real tests may
    const bool ours = std::memcmp(head, magic_, 4) == 0;
    if (ours && desc) {
      desc->Clear();
      desc->width = 2;
      desc->imageCount = 1;
    }
    answer = ours ? 1 : 0;
  }
  // The stream is not read. An empty image gets 2 x 1 pixels, and one that already has a size
  // keeps it. The result of Step is passed on, so a progress hook that asks to stop turns the load
  // into a cancelled one.
  bool LoadStream(Buffer& image, TStream*, int, GFXtra32*, GFXFileDesc*) override {
    if (image.Empty()) image.Alloc({2, 1});
    image.Box(image.Bounds(), 0x123456);
    return Step(50);
  }
  bool SaveStream(Buffer&, const IndexImage* indices, TStream* stream, GFXSaveParams* params,
                  GFXtra32* extra) override {
    // What the layer passes in is copied, because the tests look at it after the save has
    // returned, when the layer's own blocks may be gone.
    written = *params;
    writerExtra = extra ? std::optional<GFXtra32>(*extra) : std::nullopt;
    index.clear();
    // Copied row by row through Row(), width bytes at a time, so the test sees the indices without
    // any gap there might be between rows.
    if (indices)
      for (int y = 0; y < indices->height; ++y)
        index.insert(index.end(), indices->Row(y), indices->Row(y) + indices->width);
    if (indices) palette.assign(params->palette, params->palette + 768);
    // The magic goes out before the forced failure, so the error strikes when the output has
    // already been started.
    stream->WriteBuffer(magic_, 4);
    if (failWrite) throw EWriteError();
    return Step(50);
  }

  GFXSaveParams written;
  std::optional<GFXtra32> writerExtra;
  std::vector<uint8_t> index;
  // Replaced only by a save with indices. After a true-colour save it still holds the earlier
  // palette, while index is emptied each time.
  std::vector<uint8_t> palette;
  bool failWrite = false;

 private:
  const char* magic_;
};

// Bit n - 1 of a depth mask allows n bits per pixel. 0x800089 has bits 0, 3, 7 and 23 set and so
// allows 1, 4, 8 and 24; the mask of the PNG fake adds 2. The second mask does the same for grey,
// and only the JPEG fake has one, for 8 bits.
struct Formats {
  FakeFormat frm{"Frame", "*.FRM", 0x80800000, 0, 0, "FRMx"};
  FakeFormat pcx{"PCX", "*.PCX", 0x800089, 0, 0, "PCXx"};
  FakeFormat bmp{"Bitmap", "*.BMP;*.RLE", 0x800089, 0, 0, "BMPx"};
  FakeFormat jpg{"JPEG", "*.JPG;*.JPEG;*.JFIF", 0x800000, 0x80, 1, "JPGx"};
  FakeFormat png{"PNG", "*.PNG", 0x80008B, 0, 0, "PNGx"};
  FakeFormat gif{"GIF", "*.GIF", 0xFF, 0, 0, "GIFx"};
  FormatList list;
  // The order matters: the frame format is appended first and is therefore the one a save falls
  // back to. The list refers to these members, so a Formats object must stay alive while its list
  // is in use.
  Formats() {
    for (GFXFile* f : std::initializer_list<GFXFile*>{&frm, &pcx, &bmp, &jpg, &png, &gif})
      list.Append(*f);
  }
};

// Progress hooks that count calls and can ask to stop.
struct ProgressLog {
  // The counters are static because the hooks are lambdas without captures and can reach nothing
  // else. All instances share them, so a test should have one ProgressLog at a time.
  static inline int starts = 0, ends = 0;
  static inline bool stop = false;
  ProgressLog() {
    starts = ends = 0;
    stop = false;
    GFXFile::SetProgFunc([] { ++starts; }, [](int) { return !stop; }, [] { ++ends; });
  }
  // Taking the hooks off in the destructor also covers a test that a failed ASSERT ends early.
  ~ProgressLog() { GFXFile::SetProgFunc(nullptr, nullptr, nullptr); }
};

// Hidden names are counted too, which is how leftover temporaries, whose names begin with a dot,
// are noticed. Subfolders count as one entry and are not entered.
size_t EntriesIn(const ScratchDir& dir) {
  size_t n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir / "")) ++n;
  return n;
}

Buffer Filled(int w, int h, uint32_t colour) {
  Buffer b;
  b.Alloc({w, h});
  b.Box(b.Bounds(), colour);
  return b;
}

// Letter case does not matter, but the match must cover a whole item: "mp" is the end of BMP and
// "g" a letter of several items, and neither is accepted. Only the last dot of the file name
// counts, and a dot in a folder name is ignored with either kind of slash.
TEST(GFXFile, DefaultFormatMatchesWholeExtensionItems) {
  Formats f;
  const struct {
    const char* name;
    GFXFile* want;
  } cases[] = {
      {"a.jpeg", &f.jpg},      {"a.Bmp", &f.bmp},  {"a.rle", &f.bmp},
      {"x/y.JFIF", &f.jpg},    {"a.xyz", nullptr}, {"C:\\dir.x\\name", nullptr},
      {"dir.x/name", nullptr}, {"a.mp", nullptr},  {"a.g", nullptr},
      {"a.", nullptr},         {"noext", nullptr}, {"a.b.frm", &f.frm},
      {"c:x", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(f.list.GetDefaultFormat(c.name), c.want) << c.name;
}

// Depth 0 asks for the format's highest true-colour or grey depth, and becomes -1 where there are
// only palette depths, as with GIF. Depth -1 means a palette whose size is settled later, which
// JPEG and grey saves refuse. Quality matters to JPEG alone: 0 becomes 75, 120 is cut to 100 and
// 40 stays. The other formats get 100.
TEST(GFXFile, CompleteParamsResolvesDepthAndQuality) {
  Formats f;
  const struct {
    GFXFile* format;
    int depth;
    bool grey;
    int quality;
    int wantDepth;  // 99: EInvalidImage
    int wantQuality;
  } cases[] = {
      {&f.bmp, 16, false, 0, 99, 0},   {&f.jpg, -1, false, 0, 99, 0},
      {&f.gif, 0, false, 0, -1, 100},  {&f.pcx, 0, false, 0, 24, 100},
      {&f.jpg, 0, true, 0, 8, 75},     {&f.jpg, 0, false, 120, 24, 100},
      {&f.jpg, 24, false, 40, 24, 40}, {&f.bmp, 8, false, 50, 8, 100},
      {&f.bmp, 8, true, 0, 99, 0},     {&f.png, -1, false, 0, -1, 100},
      {&f.frm, 33, false, 0, 99, 0},   {&f.frm, -2, false, 0, 99, 0},
      {&f.frm, 0, false, 0, 32, 100},  {&f.bmp, -1, true, 0, 99, 0},
  };
  for (const auto& c : cases) {
    GFXSaveParams p;
    p.bitsPerPixel = static_cast<int8_t>(c.depth);
    p.grey = c.grey;
    p.quality = static_cast<uint8_t>(c.quality);
    const std::string what = c.format->name + " depth " + std::to_string(c.depth);
    if (c.wantDepth == 99) {
      EXPECT_THROW(c.format->CompleteParams(p), EInvalidImage) << what;
      continue;
    }
    c.format->CompleteParams(p);
    EXPECT_EQ(p.bitsPerPixel, c.wantDepth) << what;
    EXPECT_EQ(p.quality, c.wantQuality) << what;
  }
  EXPECT_EQ(f.gif.params.bitsPerPixel, -1);  // the constructor completes the format's own params
  EXPECT_EQ(f.jpg.params.quality, 75);
}

// A depth the format cannot write moves up to the next one it can: 3 bits become 4 for PNG and 16
// become 24 for BMP. Grey is kept only where the format has a grey depth, so the grey BMP case
// turns into 24-bit colour. Without a format the values are taken over unchecked, with quality 0.
TEST(GFXFile, SaveParamsFromDescriptionReproduceTheFile) {
  Formats f;
  const struct {
    GFXFile* format;
    bool colour, indexed;
    int bpp;
    bool wantGrey;
    int wantDepth, wantQuality;
  } cases[] = {
      {&f.gif, true, true, 8, false, 8, 100},    {&f.jpg, false, false, 8, true, 8, 75},
      {&f.bmp, true, false, 16, false, 24, 100}, {&f.bmp, false, false, 8, false, 24, 100},
      {&f.png, true, true, 3, false, 4, 100},    {&f.frm, true, false, 24, false, 24, 100},
      {nullptr, false, false, 5, true, 5, 0},
  };
  for (const auto& c : cases) {
    GFXFileDesc d;
    d.format = c.format;
    d.colour = c.colour;
    d.indexed = c.indexed;
    d.bitsPerPixel = static_cast<uint8_t>(c.bpp);
    d.transparent = true;
    GFXSaveParams p;
    // Set beforehand to show that the assignment resets fields the description says nothing about.
    p.colours = 7;
    p = d;
    EXPECT_EQ(p.grey, c.wantGrey) << c.bpp;
    EXPECT_EQ(p.bitsPerPixel, c.wantDepth) << c.bpp;
    EXPECT_EQ(p.quality, c.wantQuality) << c.bpp;
    EXPECT_TRUE(p.transparency);
    EXPECT_EQ(p.colours, 0);
  }
}

TEST(GFXFile, SaveCompletesTheNameAndFallsBackToTheFirstFormat) {
  Formats f;
  ScratchDir dir;
  Buffer img = Filled(3, 2, 0x00FF0000);
  // An extension the list knows leaves the name as it is, even when the parameters name another
  // format. Any other ending counts as part of the name, so "a.b" becomes "a.b.FRM".
  const struct {
    const char* name;
    GFXFile* format;
    const char* written;
  } cases[] = {
      {"picture", nullptr, "picture.FRM"}, {"picture", &f.bmp, "picture.BMP"},
      {"a.b", nullptr, "a.b.FRM"},         {"c.pcx", nullptr, "c.pcx"},
      {"d.gif", &f.bmp, "d.gif"},
  };
  for (const auto& c : cases) {
    GFXSaveParams p;
    p.format = c.format;
    ASSERT_TRUE(f.list.Save(img, dir / c.name, nullptr, &p)) << c.name;
    EXPECT_TRUE(std::filesystem::exists(dir / c.written)) << c.written;
  }
  EXPECT_EQ(EntriesIn(dir), std::size(cases));  // no temporaries left behind
  // With no formats there is nothing to fall back to, so the save is refused.
  FormatList empty;
  EXPECT_THROW(empty.Save(img, dir / "x", nullptr, nullptr), EInvalidImage);
}

TEST(GFXFile, FailedSavesKeepTheOldFile) {
  Formats f;
  ScratchDir dir;
  ProgressLog log;
  const std::string target = dir / "old.bmp";
  const std::vector<uint8_t> old = {1, 2, 3};
  Buffer img = Filled(3, 2, 0x00FF0000);
  Buffer empty;
  GFXSaveParams depth16;
  depth16.bitsPerPixel = 16;
  GFXSaveParams negativeNoPalette;
  // A negative count announces a palette of the caller's own, here with 4 entries. No palette is
  // supplied, so the save must be refused.
  negativeNoPalette.colours = -4;
  negativeNoPalette.bitsPerPixel = 8;

  WriteBytes(target, old);
  EXPECT_THROW(f.list.Save(img, target, nullptr, &depth16), EInvalidImage);
  EXPECT_THROW(f.list.Save(empty, target, nullptr, nullptr), EInvalidImage);
  EXPECT_THROW(f.list.Save(img, target, nullptr, &negativeNoPalette), EInvalidImage);
  EXPECT_EQ(log.starts, 0);  // refused before the file was created

  // From here the writer's Step call returns false. The save then returns false and does not
  // throw, and the end hook still runs.
  ProgressLog::stop = true;
  EXPECT_FALSE(f.list.Save(img, target, nullptr, nullptr));
  EXPECT_EQ(log.ends, 1);
  EXPECT_FALSE(f.list.Save(img, dir / "new.bmp", nullptr, nullptr));
  EXPECT_FALSE(std::filesystem::exists(dir / "new.bmp"));
  // Without this the successful save at the end would be cancelled as well.
  ProgressLog::stop = false;

  f.bmp.failWrite = true;
  EXPECT_THROW(f.list.Save(img, target, nullptr, nullptr), EWriteError);
  // Two cancelled saves and one that threw: the end hook runs once for each save that started,
  // however it ended.
  EXPECT_EQ(log.ends, 3);
  f.bmp.failWrite = false;

  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(EntriesIn(dir), 1u);

  // The same call now succeeds, which shows that the faults set above, and not the target or the
  // image, caused the failures.
  ASSERT_TRUE(f.list.Save(img, target, nullptr, nullptr));
  EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{'B', 'M', 'P', 'x'}));
}

TEST(GFXFile, SaveKeepsTheTargetsPermissionsAndLinks) {
  Formats f;
  ScratchDir dir;
  Buffer img = Filled(1, 1, 0);
  WriteBytes(dir / "real.frm", {9});
  ::chmod((dir / "real.frm").c_str(), 0640);
  std::filesystem::create_symlink(dir / "real.frm", dir / "link.frm");
  // The save goes through the link. The link must remain one, the file behind it gets the 4 bytes
  // of the magic, and its mode 0640 must survive the replacement.
  ASSERT_TRUE(f.list.Save(img, dir / "link.frm", nullptr, nullptr));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.frm"));
  EXPECT_EQ(ReadBytes(dir / "real.frm").size(), 4u);
  struct stat st {};
  ::stat((dir / "real.frm").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::filesystem::create_directory(dir / "folder.frm");
  EXPECT_THROW(f.list.Save(img, dir / "folder.frm", nullptr, nullptr), EFCreateError);
}

// A symbolic link in a sticky folder that everybody may write to is followed only when
// it belongs to the saving user or to the folder's owner; otherwise the save fails and
// the file the link names stays as it was. The ownership is made with chown.
TEST(GFXFile, SaveFollowsNoLinkAnotherUserPlantedInASharedFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "making other users' links takes root";
  Formats f;
  Buffer img = Filled(1, 1, 0);
  // No accounts with these numbers are needed, since chown takes any number. They only have to
  // differ from each other and from root.
  constexpr uid_t kFolderOwner = 1000, kStranger = 2000;
  const uid_t me = ::geteuid();
  struct Case {
    const char* label;
    mode_t folderMode;
    uid_t linkOwner;
    bool followed;
  } cases[] = {
      {"sticky shared folder, stranger's link", 01777, kStranger, false},
      {"sticky shared folder, folder owner's link", 01777, kFolderOwner, true},
      {"sticky shared folder, own link", 01777, me, true},
      {"shared folder without the sticky bit", 0777, kStranger, true},
      {"sticky folder only its owner writes to", 01755, kStranger, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScratchDir dir;
    const std::string shared = dir / "shared", victim = dir / "victim.frm";
    const std::string link = shared + "/photo.frm";
    WriteBytes(victim, {7});
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
    // The mode given to mkdir is cut down by the umask, so chmod sets the exact bits each case
    // needs.
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    std::filesystem::create_symlink(victim, link);
    // lchown changes the owner of the link itself; chown would follow it and change the victim.
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    if (c.followed) {
      ASSERT_TRUE(f.list.Save(img, link, nullptr, nullptr));
      EXPECT_EQ(ReadBytes(victim), (std::vector<uint8_t>{'F', 'R', 'M', 'x'}));
    } else {
      EXPECT_THROW(f.list.Save(img, link, nullptr, nullptr), EFCreateError);
      EXPECT_EQ(ReadBytes(victim), (std::vector<uint8_t>{7}));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    // The shared folder and the victim. A temporary left beside the real file would make three.
    EXPECT_EQ(EntriesIn(dir), 2u);
  }
  // A chain of links is checked link by link.
  ScratchDir dir;
  const std::string shared = dir / "shared", victim = dir / "victim.frm";
  WriteBytes(victim, {7});
  ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
  std::filesystem::create_symlink(victim, shared + "/planted");
  ASSERT_EQ(::lchown((shared + "/planted").c_str(), kStranger, kStranger), 0);
  // The relative target is resolved from the folder holding mine.frm. This first link is the
  // user's own and lies in a private folder, but it leads to a stranger's link in the sticky one.
  // Checking only the first link would let the save through.
  std::filesystem::create_symlink("shared/planted", dir / "mine.frm");
  EXPECT_THROW(f.list.Save(img, dir / "mine.frm", nullptr, nullptr), EFCreateError);
  EXPECT_EQ(ReadBytes(victim), (std::vector<uint8_t>{7}));
}

// A save killed halfway leaves no temporary beside its target, and the next save of that
// file removes what an older killed save left there: temporaries of its own name pattern
// that no live save holds, and nothing else.
TEST(GFXFile, KilledSavesLeaveNothingBehindForLong) {
  Formats f;
  ScratchDir dir;
  Buffer img = Filled(3, 2, 0x00FF0000);
  const std::string target = dir / "old.bmp";
  const std::vector<uint8_t> old = {1, 2, 3};
  WriteBytes(target, old);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must not return from the test body, or it would run the parent's cleanup, including
  // the scratch folder's, and report results twice. The _exit ends it without any of that.
  if (child == 0) {
    // The process is killed from inside the save, at its first progress call, so no destructor or
    // handler gets a chance to tidy up.
    GFXFile::SetProgFunc(nullptr, [](int) { return ::raise(SIGKILL) == 0; }, nullptr);
    f.list.Save(img, target, nullptr, nullptr);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that exited normally would mean the hook was not reached and the checks below would
  // prove nothing.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(ReadBytes(target), old);
  EXPECT_EQ(EntriesIn(dir), 1u);

  // Each name misses the cleanup rule in one way: held by a live save, another target's name,
  // seven characters at the end where six are expected, a character that is neither letter nor
  // digit, no leading dot, and a link where a plain file is expected.
  const std::vector<std::string> kept = {".old.bmp.Live01", ".other.bmp.Ab12Cd",
                                         ".old.bmp.Ab12Cd7", ".old.bmp.Ab-2Cd", "old.bmp.Ab12Cd",
                                         ".old.bmp.Link01"};
  for (const std::string& name : kept) WriteBytes(dir / name, {5});
  // The loop above made this a plain file. It is replaced by a link to the target, which the
  // cleanup must neither remove nor follow.
  std::filesystem::remove(dir / ".old.bmp.Link01");
  std::filesystem::create_symlink(target, dir / ".old.bmp.Link01");
  WriteBytes(dir / ".old.bmp.Ab12Cd", {6});  // a killed save's leftover
  const int live = ::open((dir / ".old.bmp.Live01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(live, 0);
  // A flock belongs to the open file, not to the process, so it also holds against a second open
  // by the save running in this same process.
  ASSERT_EQ(::flock(live, LOCK_EX), 0);  // a save in progress holds its temporary so
  ASSERT_TRUE(f.list.Save(img, target, nullptr, nullptr));
  ::close(live);
  EXPECT_EQ(ReadBytes(target), (std::vector<uint8_t>{'B', 'M', 'P', 'x'}));
  EXPECT_FALSE(std::filesystem::exists(dir / ".old.bmp.Ab12Cd"));
  // is_symlink looks at the entry itself, whereas exists would follow the link and answer for its
  // target.
  for (const std::string& name : kept) EXPECT_TRUE(std::filesystem::is_symlink(dir / name) ||
                                                   std::filesystem::exists(dir / name))
      << name;
  EXPECT_EQ(EntriesIn(dir), 1u + kept.size());
}

TEST(GFXFile, PaletteStepChoosesDepthAndLeavesTheCallersExtraAlone) {
  Formats f;
  ScratchDir dir;
  const struct {
    int colours;
    int wantDepth;
  } cases[] = {{10, 4}, {200, 8}, {2, 1}, {16, 4}, {17, 8}};
  // The BMP fake writes palettes of 1, 4 and 8 bits, and the smallest that fits is chosen: 16
  // colours still fit 4 bits, while 17 need 8.
  for (const auto& c : cases) {
    Buffer img;
    img.Alloc({c.colours, 3});
    // Each column has a colour of its own, so the number of columns is also the number of distinct
    // colours and no two may share an entry.
    for (int x = 0; x < c.colours; ++x)
      for (int y = 0; y < 3; ++y) img.At(x, y) = static_cast<uint32_t>(x * 0x010305);
    GFXSaveParams p;
    p.bitsPerPixel = -1;
    // The first colour is that of column 0. The writer gets a copy of this block in which the top
    // byte of a colour is replaced by its palette index, as checked below.
    GFXtra32 extra{1, 2, 0x00000000, 0x80FFFFFF};
    ASSERT_TRUE(f.list.Save(img, dir / "p.bmp", &extra, &p));
    EXPECT_EQ(f.bmp.written.bitsPerPixel, c.wantDepth) << c.colours;
    EXPECT_EQ(f.bmp.written.colours, c.colours);
    ASSERT_EQ(f.bmp.index.size(), static_cast<size_t>(c.colours) * 3);
    for (int x = 0; x < c.colours; ++x) {  // every distinct colour is its own entry
      const uint8_t* e = &f.bmp.palette[3 * f.bmp.index[static_cast<size_t>(x)]];
      EXPECT_EQ(uint32_t{e[0]} << 16 | e[1] << 8 | e[2], static_cast<uint32_t>(x * 0x010305));
    }
    EXPECT_EQ(extra.secondColour, 0x80FFFFFFu);  // the caller's block is unchanged
    ASSERT_TRUE(f.bmp.writerExtra.has_value());
    EXPECT_EQ(f.bmp.writerExtra->firstColour >> 24, f.bmp.index[0]);
    EXPECT_EQ(f.bmp.writerExtra->secondColour & 0xFFFFFF, 0xFFFFFFu);
  }
}

TEST(GFXFile, PaletteStepWithKeyAndCallersPalette) {
  Formats f;
  ScratchDir dir;
  Buffer img = Filled(4, 4, 0x00FF00FF);
  img.At(0, 0) = 0x000000FF;
  GFXSaveParams p;
  p.bitsPerPixel = 8;
  p.transparency = true;
  // With transparency on, the second colour is the key. The key takes entry 0, so blue gets entry
  // 1 and reaches the writer as 0x010000FF.
  GFXtra32 extra{0, 0, 0x000000FF, 0x00FF00FF};
  ASSERT_TRUE(f.list.Save(img, dir / "k.gif", &extra, &p));
  EXPECT_EQ(f.gif.index[0], 1);
  EXPECT_EQ(f.gif.index[1], 0);  // key pixels map to the reserved entry 0
  EXPECT_EQ(f.gif.writerExtra->secondColour, 0x00FF00FFu);
  EXPECT_EQ(f.gif.writerExtra->firstColour, 0x010000FFu);

  uint8_t palette[768] = {0, 0, 0, 0xFF, 0xFF, 0xFF};
  GFXSaveParams own;
  own.bitsPerPixel = 1;
  // Minus two means exactly the two entries supplied, black and white. The writer sees the count
  // as a positive 2.
  own.colours = -2;
  own.palette = palette;
  ASSERT_TRUE(f.list.Save(img, dir / "k.gif", nullptr, &own));
  EXPECT_EQ(f.gif.written.colours, 2);
  EXPECT_EQ(f.gif.index[0], 0);  // 0x0000FF is nearer black than white
  // Byte 3 is the red of entry 1, which is white, so the caller's palette arrived in its own
  // order.
  EXPECT_EQ(f.gif.palette[3], 0xFF);
}

TEST(GFXFile, LoadProbesWhenTheExtensionLies) {
  Formats f;
  ScratchDir dir;
  ProgressLog log;
  // The name says BMP and the content says GIF. The format suggested by the extension refuses the
  // bytes, and probing the rest of the list finds the right one.
  WriteBytes(dir / "a.bmp", {'G', 'I', 'F', 'x'});
  WriteBytes(dir / "short.gif", {'G'});
  WriteBytes(dir / "junk.png", {'j', 'u', 'n', 'k', '!'});
  GFXFileDesc desc;
  Buffer img;
  ASSERT_TRUE(f.list.Load(img, dir / "a.bmp", nullptr, 0, &desc));
  EXPECT_EQ(desc.format, &f.gif);
  EXPECT_EQ(img.At(1, 0), 0x123456u);
  EXPECT_EQ(log.starts, 1);
  EXPECT_EQ(log.ends, 1);

  EXPECT_TRUE(f.list.Test(dir / "a.bmp", &desc));
  EXPECT_EQ(desc.format, &f.gif);
  EXPECT_FALSE(f.list.Test(dir / "short.gif", &desc));  // every test runs out of data
  EXPECT_EQ(desc.format, nullptr);
  EXPECT_THROW(f.list.Load(img, dir / "junk.png", nullptr, 0, &desc), EInvalidImage);
  // The unrecognised file still gets its end call. The missing file does not, since the next load
  // to reach the end hook is number 3.
  EXPECT_EQ(log.ends, 2);
  EXPECT_THROW(f.list.Load(img, dir / "missing.png", nullptr, 0, &desc), EFOpenError);

  ProgressLog::stop = true;
  EXPECT_FALSE(f.list.Load(img, dir / "a.bmp", nullptr, 0, nullptr));
  EXPECT_EQ(log.ends, 3);
}

// A probe that reads two bytes, answers, fills the description and then raises what the
// case asks for, as a format's probe does when the data ends or is damaged half-way.
class ThrowingProbe : public GFXFile {
 public:
  enum Raise { kNothing, kReadError, kInvalidImage, kOutOfMemory };
  ThrowingProbe(int answer, Raise raise)
      : GFXFile("Probe", "*.PRB", 0, 0, false, 0), answer_(answer), raise_(raise) {}
  // The answer and description are set before the exception, so the caller can tell damage found
  // after recognition from data that was not this format at all.
  void Probe(TStream* stream, GFXFileDesc* desc, int& answer) override {
    uint8_t skip[2];
    stream->ReadBuffer(skip, 2);
    answer = answer_;
    if (desc) {
      desc->Clear();
      desc->width = 7;
      desc->imageCount = 1;
    }
    if (raise_ == kReadError) throw EReadError();
    if (raise_ == kInvalidImage) throw EInvalidImage();
    if (raise_ == kOutOfMemory) throw std::bad_alloc();
  }
  bool LoadStream(Buffer&, TStream*, int, GFXtra32*, GFXFileDesc*) override { return false; }

 private:
  int answer_;
  Raise raise_;
};

TEST(GFXFile, TestStreamRestoresThePositionAndEndsTheProbeOnDamage) {
  // After damage the answer given so far stands. For 1 the description stays as it is, for -1 its
  // image count is set to 0, and for 0 the whole description is cleared.
  struct Case {
    int answer;
    ThrowingProbe::Raise raise;
    int expect;
    int32_t width, imageCount;  // what the description holds afterwards
  } cases[] = {
      {1, ThrowingProbe::kNothing, 1, 7, 1},
      {-1, ThrowingProbe::kNothing, -1, 7, 1},  // the probe's own description stands
      {1, ThrowingProbe::kReadError, 1, 7, 1},
      {-1, ThrowingProbe::kReadError, -1, 7, 0},  // ours, but nothing readable
      {-1, ThrowingProbe::kInvalidImage, -1, 7, 0},
      {0, ThrowingProbe::kReadError, 0, 0, 0},  // not ours: no description
      {0, ThrowingProbe::kInvalidImage, 0, 0, 0},
  };
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
  for (const Case& c : cases) {
    ThrowingProbe format(c.answer, c.raise);
    TMemoryStream stream(bytes, sizeof bytes);
    // Starting at 3 separates going back to where the stream was from rewinding to 0, and leaves
    // three bytes for the probe, which reads two.
    stream.SetPosition(3);
    GFXFileDesc desc;
    EXPECT_EQ(format.TestStream(&stream, &desc), c.expect) << c.answer << " " << c.raise;
    EXPECT_EQ(stream.Position(), 3);
    EXPECT_EQ(desc.width, c.width) << c.answer << " " << c.raise;
    EXPECT_EQ(desc.imageCount, c.imageCount) << c.answer << " " << c.raise;
    EXPECT_EQ(format.TestStream(&stream, nullptr), c.expect);
    EXPECT_EQ(stream.Position(), 3);
  }
  // Data that ends before the probe has read anything: not this format.
  ThrowingProbe format(1, ThrowingProbe::kNothing);
  // The probe needs two bytes and finds one, so it fails before giving its answer of 1, and the
  // result stays 0.
  TMemoryStream shortStream(bytes, 1);
  EXPECT_EQ(format.TestStream(&shortStream, nullptr), 0);
  EXPECT_EQ(shortStream.Position(), 0);
  // Anything else is no answer about the file: it passes on, the position restored.
  ThrowingProbe failing(1, ThrowingProbe::kOutOfMemory);
  TMemoryStream stream(bytes, sizeof bytes);
  stream.SetPosition(4);
  EXPECT_THROW(failing.TestStream(&stream, nullptr), std::bad_alloc);
  EXPECT_EQ(stream.Position(), 4);
}

TEST(GFXFile, InputStreamsRefuseWhatIsNotARegularFile) {
  ScratchDir dir;
  // Opening a FIFO for reading normally waits for a writer, and there is none here. The other two
  // refusals are a device and a folder.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_THROW(GFXFile::TInputStream(dir / "fifo"), EFOpenError);  // must not block
  EXPECT_THROW(GFXFile::TInputStream("/dev/null"), EFOpenError);
  EXPECT_THROW(GFXFile::TInputStream(dir / ""), EFOpenError);
}

TEST(GFXFile, FileStreamsSeekAndBufferAcrossLargeTransfers) {
  ScratchDir dir;
  std::vector<uint8_t> data(200000);
  // The first term alone repeats every 256 bytes and would hide a block written to the wrong
  // place. The second shifts the pattern every 512 bytes.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  {
    GFXFile::TOutputStream out(dir / "s");
    out.WriteBuffer(data.data(), 10);
    // Ten bytes, then one large block, then 49990 single bytes, so that small and large writes
    // meet and must keep their order.
    out.WriteBuffer(data.data() + 10, 150000);
    for (size_t i = 150010; i < data.size(); ++i) out.WriteBuffer(&data[i], 1);
    // Going back and rewriting one byte must neither shorten the stream to 4 bytes nor disturb the
    // data after it.
    out.SetPosition(3);
    out.WriteBuffer(&data[3], 1);
    EXPECT_EQ(out.Size(), static_cast<int64_t>(data.size()));
    out.Commit();
  }
  EXPECT_EQ(ReadBytes(dir / "s"), data);
  GFXFile::TInputStream in(dir / "s");
  EXPECT_EQ(in.Size(), static_cast<int64_t>(data.size()));
  std::vector<uint8_t> back(data.size());
  // The tail is read first, so the rewind must drop whatever was buffered there. The three reads
  // that follow add up to 5 + 100000 + 99995 = 200000, which puts the next read exactly at the
  // end.
  in.SetPosition(199990);
  in.ReadBuffer(&back[199990], 10);
  in.SetPosition(0);
  in.ReadBuffer(back.data(), 5);
  in.ReadBuffer(back.data() + 5, 100000);
  in.ReadBuffer(back.data() + 100005, 99995);
  EXPECT_EQ(back, data);
  uint8_t b;
  EXPECT_THROW(in.ReadBuffer(&b, 1), EReadError);
  EXPECT_THROW(in.Seek(-1, SeekOrigin::Begin), EReadError);
}

TEST(StreamBuf, ReadsSkipsAndReportsTheEnd) {
  std::vector<uint8_t> data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  TMemoryStream stream(data.data(), data.size());
  // A 64-byte buffer is smaller than the skip of 200 and the read of 300, so both have to go past
  // what is buffered.
  StreamBuf buf(&stream, 64);
  EXPECT_EQ(buf.GetByte(), 0);
  buf.Skip(200);
  EXPECT_EQ(buf.GetByte(), 201);
  uint8_t block[300];
  buf.Read(block, 300);
  EXPECT_EQ(block[0], 202);
  EXPECT_EQ(block[299], static_cast<uint8_t>(501));
  // A refused skip must not move the position: 1 + 200 + 1 + 300 = 502 bytes have been used, and
  // the next byte is number 502.
  EXPECT_THROW(buf.Skip(-1), EReadError);
  EXPECT_EQ(buf.GetByte(), static_cast<uint8_t>(502));
  // 503 + 497 = 1000, exactly the end. Skipping to it is allowed, and only the next read fails.
  buf.Skip(497);
  EXPECT_THROW(buf.GetByte(), EReadError);
}

TEST(TFixedMemoryStream, ReadsTheCallersMemoryAndRefusesWrites) {
  uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  {
    TFixedMemoryStream stream(data, sizeof data);
    EXPECT_EQ(stream.Size(), 10);
    uint8_t got[4] = {};
    stream.SetPosition(7);
    // Three bytes are left from position 7, so Read returns a short count and then 0, while
    // ReadBuffer throws when it cannot deliver everything.
    EXPECT_EQ(stream.Read(got, 4), 3);
    EXPECT_EQ(got[0], 7);
    EXPECT_EQ(got[2], 9);
    EXPECT_EQ(stream.Read(got, 4), 0);
    EXPECT_THROW(stream.ReadBuffer(got, 1), EReadError);
    EXPECT_THROW(stream.Seek(-11, SeekOrigin::End), EReadError);
    // A position far beyond the end reads nothing and does not wrap around.
    stream.Seek(INT64_MAX, SeekOrigin::Current);
    EXPECT_EQ(stream.Read(got, 1), 0);
    stream.SetPosition(2);
    // Write reports 0 bytes and WriteBuffer throws, and neither moves the position.
    EXPECT_EQ(stream.Write("x", 1), 0);
    EXPECT_THROW(stream.WriteBuffer("x", 1), EWriteError);
    EXPECT_EQ(stream.Position(), 2);
  }
  // The memory stays the caller's, untouched.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(data[i], i);
}

}  // namespace

}  // namespace rasterkit
