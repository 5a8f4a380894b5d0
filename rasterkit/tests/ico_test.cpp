// Icon reader against netpbm's icon decoder: icons made by ppmtowinicon and icotool at
// every depth, masks and alpha, several entries, PNG entries, and damaged directories.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rasterkit/gfxfiles.h"
#include "support/format_io.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator interface (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*);
#endif

namespace rasterkit {

GFXFile& ICOFormat();
GFXFile& PNGFormat();

namespace {

using namespace testsupport;

// An RGBA picture as a PAM file: `transparent` pixels get alpha 0, the others the given
// alpha (255 = opaque).
void WritePam(const std::string& path, const RgbImage& img, const std::vector<uint8_t>& alpha) {
  std::string head = "P7\nWIDTH " + std::to_string(img.width) + "\nHEIGHT " +
                     std::to_string(img.height) +
                     "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  for (size_t i = 0; i < img.pixels.size(); ++i) {
    const uint32_t p = img.pixels[i];
    bytes.insert(bytes.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), alpha[i]});
  }
  WriteBytes(path, bytes);
}

// Reference decoding: winicontopam's colours and alpha for the image it is told to take,
// turned into the pixel words our reader gives (alpha 0: 0x01000000; partial alpha: laid
// over black).
RgbImage Reference(const std::string& ico, int index, const ScratchDir& dir) {
  const std::string pam = dir / "ref.pam";
  if (!testsupport::Run("winicontopam -image=" + std::to_string(index) + " '" + ico + "' > '" +
                        pam + "'"))
    return {};
  const std::vector<uint8_t> bytes = ReadBytes(pam);
  const std::string text(bytes.begin(), bytes.end());
  const size_t end = text.find("ENDHDR\n");
  std::istringstream head(text.substr(0, end));
  RgbImage img;
  int depth = 0;
  for (std::string key; head >> key;) {
    if (key == "WIDTH") head >> img.width;
    if (key == "HEIGHT") head >> img.height;
    if (key == "DEPTH") head >> depth;
  }
  size_t at = end + 7;
  for (int i = 0; i < img.width * img.height; ++i, at += depth) {
    const uint32_t a = depth == 4 ? bytes[at + 3] : 255;
    auto over = [a](uint32_t v) { return (v * a + 127) / 255; };
    img.pixels.push_back(a == 0 ? 0x01000000u
                                : over(bytes[at]) << 16 | over(bytes[at + 1]) << 8 |
                                      over(bytes[at + 2]));
  }
  return img;
}

std::vector<uint8_t> Holes(const RgbImage& img) {  // every fifth pixel transparent
  std::vector<uint8_t> alpha(img.pixels.size(), 255);
  for (size_t i = 0; i < alpha.size(); i += 5) alpha[i] = 0;
  return alpha;
}

TEST(Icon, DecodesToTheReferencePixelsAndMask) {
  ScratchDir dir;
  const struct {
    const char* name;
    int colours;
    std::string make;  // command; {png} is a PNG with alpha, {ppm}/{pgm} colours and mask
  } cases[] = {
      {"ppmtowinicon, 2 colours", 2, "ppmtowinicon -andpgms {ppm} {pgm}"},
      {"ppmtowinicon, 16 colours", 16, "ppmtowinicon -andpgms {ppm} {pgm}"},
      {"ppmtowinicon, 200 colours", 200, "ppmtowinicon -andpgms {ppm} {pgm}"},
      {"icotool 1 bit", 2, "icotool -c -b 1 -o /dev/stdout {png}"},
      {"icotool 4 bits", 16, "icotool -c -b 4 -o /dev/stdout {png}"},
      {"icotool 8 bits", 150, "icotool -c -b 8 -o /dev/stdout {png}"},
      {"icotool 24 bits", 5000, "icotool -c -b 24 -o /dev/stdout {png}"},
      {"icotool 32 bits", 5000, "icotool -c -b 32 -o /dev/stdout {png}"},
  };
  for (const auto& c : cases) {
    const RgbImage picture = MakePicture(19, 13, c.colours, uint32_t(c.colours));
    const std::vector<uint8_t> alpha = Holes(picture);
    WritePpm(dir / "a.ppm", picture);
    WriteBytes(dir / "a.pgm", [&] {
      std::string h = "P5\n19 13\n255\n";
      std::vector<uint8_t> b(h.begin(), h.end());
      b.insert(b.end(), alpha.begin(), alpha.end());
      return b;
    }());
    WritePam(dir / "a.pam", picture, alpha);
    ASSERT_TRUE(testsupport::Run("pamtopng '" + (dir / "a.pam") + "' > '" + (dir / "a.png") + "'"));
    std::string cmd = c.make;
    for (auto [key, file] : {std::pair{"{ppm}", "a.ppm"}, {"{pgm}", "a.pgm"}, {"{png}", "a.png"}})
      if (size_t at = cmd.find(key); at != std::string::npos)
        cmd.replace(at, 5, "'" + (dir / file) + "'");
    const std::string ico = dir / "a.ico";
    ASSERT_TRUE(testsupport::Run(cmd + " > '" + ico + "'")) << c.name;
    const RgbImage expected = Reference(ico, 0, dir);
    ASSERT_EQ(expected.width, 19) << c.name;
    EXPECT_EQ(LoadFile(ICOFormat(), ico), expected) << c.name;
  }
}

TEST(Icon, TakesTheLargestThenDeepestEntry) {
  ScratchDir dir;
  const RgbImage small = MakePicture(16, 16, 5000, 1), large = MakePicture(24, 20, 5000, 2);
  WritePam(dir / "s.pam", small, Holes(small));
  WritePam(dir / "l.pam", large, Holes(large));
  ASSERT_TRUE(testsupport::Run("pamtopng '" + (dir / "s.pam") + "' > '" + (dir / "s.png") + "'"));
  ASSERT_TRUE(testsupport::Run("pamtopng '" + (dir / "l.pam") + "' > '" + (dir / "l.png") + "'"));
  const std::string ico = dir / "multi.ico";
  // Entries: small 32 bits, large 8 bits, large 24 bits (index 2 is taken).
  ASSERT_TRUE(testsupport::Run("icotool -c -o '" + ico + "' -b 32 '" + (dir / "s.png") +
                               "' -b 8 '" + (dir / "l.png") + "' -b 24 '" + (dir / "l.png") + "'"));
  const RgbImage expected = Reference(ico, 2, dir);
  ASSERT_EQ(expected.width, 24);
  EXPECT_EQ(LoadFile(ICOFormat(), ico), expected);
  GFXFileDesc desc;
  GFXFile::TInputStream in(ico);
  ASSERT_EQ(ICOFormat().TestStream(&in, &desc), 1);
  EXPECT_EQ(
      std::vector<int>({desc.width, desc.height, desc.bitsPerPixel, desc.imageCount, desc.indexed}),
      std::vector<int>({24, 20, 8, 1, 1}));
}

TEST(Icon, ReadsPngEntries) {
  ScratchDir dir;
  const RgbImage picture = MakePicture(21, 17, 400, 9);
  WritePpm(dir / "a.ppm", picture);
  ASSERT_TRUE(testsupport::Run("pnmtopng '" + (dir / "a.ppm") + "' > '" + (dir / "a.png") + "'"));
  const std::string ico = dir / "png.ico";
  ASSERT_TRUE(testsupport::Run("icotool -c -r '" + (dir / "a.png") + "' -o '" + ico + "'"));
  EXPECT_EQ(LoadFile(ICOFormat(), ico), picture);
}

// Heap bytes in use and their peak, counted through the address sanitizer's allocation
// hooks (other builds cannot count them).
class HeapPeak {
 public:
  static bool Available() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(Allocated, Freed) != 0;
    return installed;
#else
    return false;
#endif
  }
  static void Restart() { peak_ = baseline_ = current_.load(); }
  // The highest use since Restart, above the use then.
  static int64_t Growth() { return peak_ - baseline_; }

 private:
#if defined(__SANITIZE_ADDRESS__)
  static void Allocated(const volatile void*, size_t size) {
    const int64_t now = current_ += static_cast<int64_t>(size);
    for (int64_t p = peak_; now > p && !peak_.compare_exchange_weak(p, now);) {
    }
  }
  static void Freed(const volatile void* ptr) {
    current_ -= static_cast<int64_t>(__sanitizer_get_allocated_size(ptr));
  }
#endif
  static inline std::atomic<int64_t> current_{0}, peak_{0}, baseline_{0};
};

// An icon whose one entry (a directory size of 0 x 0, that is 256) holds `data`.
std::vector<uint8_t> OneEntryIcon(uint16_t bits, const std::vector<uint8_t>& data) {
  ByteWriter f;
  f.le16(0)
      .le16(1)
      .le16(1)
      .u8({0, 0, 0, 0})
      .le16(1)
      .le16(bits)
      .le32(uint32_t(data.size()))
      .le32(22);
  return f.append(data).bytes;
}

// A 1024 x 1024 entry decodes into its one full-size buffer: the pixels are not copied
// from a decoded image into the target.
TEST(Icon, LargeEntriesKeepOneFullSizeCopy) {
  if (!HeapPeak::Available()) GTEST_SKIP() << "heap counting needs the address sanitizer";
  constexpr int kSide = 1024;
  constexpr int64_t kPixelBytes = int64_t{kSide} * kSide * 4;
  Buffer flat;
  flat.Alloc({kSide, kSide});
  flat.Box(flat.Bounds(), 0x336699);
  GFXSaveParams params;
  params.bitsPerPixel = 24;
  TMemoryStream png;
  ASSERT_TRUE(PNGFormat().SaveStream(flat, nullptr, &png, &params, nullptr));
  ByteWriter dib;
  dib.le32(40)
      .le32(kSide)
      .le32(2 * kSide)
      .le16(1)
      .le16(32)
      .le32(0)
      .le32(0)
      .le32(0)
      .le32(0)
      .le32(0)
      .le32(0);
  for (int i = 0; i < kSide * kSide; ++i) dib.u8({0x99, 0x66, 0x33, 0xFF});
  dib.bytes.resize(dib.bytes.size() + size_t(kSide / 8) * kSide);  // mask: all opaque

  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {{"PNG entry", OneEntryIcon(32, png.Bytes())},
               {"32-bit DIB entry", OneEntryIcon(32, dib.bytes)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream in(c.file.data(), c.file.size());
    Buffer image;
    HeapPeak::Restart();
    ASSERT_TRUE(ICOFormat().LoadStream(image, &in, 0, nullptr, nullptr));
    // the entry's bytes, one buffer of pixels and small change
    EXPECT_LT(HeapPeak::Growth(), int64_t(c.file.size()) + kPixelBytes * 3 / 2);
    ASSERT_EQ(image.Width(), kSide);
    EXPECT_EQ(image.At(kSide - 1, kSide - 1) & 0xFFFFFF, 0x336699u);
  }
}

TEST(Icon, RefusesDamagedIconsAndSaving) {
  ScratchDir dir;
  const RgbImage picture = MakePicture(8, 8, 16, 4);
  WritePpm(dir / "a.ppm", picture);
  ASSERT_TRUE(
      testsupport::Run("ppmtowinicon '" + (dir / "a.ppm") + "' > '" + (dir / "a.ico") + "'"));
  const std::vector<uint8_t> good = ReadBytes(dir / "a.ico");
  std::vector<uint8_t> pastEnd = good, oddHeight = good, cursor = good, huge = good;
  pastEnd[18] = 0xFF, pastEnd[19] = 0xFF;  // entry offset beyond the file
  oddHeight[22 + 8] = 15;                  // colour and mask rows no longer pair up
  cursor[2] = 2;
  huge[22 + 4] = 0xFF, huge[22 + 5] = 0x7F;  // 32767 columns the data cannot hold
  for (const auto& bytes :
       {pastEnd, oddHeight, cursor, huge, std::vector<uint8_t>(good.begin(), good.begin() + 60)}) {
    TMemoryStream in(bytes.data(), bytes.size());
    Buffer image;
    EXPECT_THROW(ICOFormat().LoadStream(image, &in, 0, nullptr, nullptr), EFilerError);
  }
  EXPECT_EQ(TestBytes(ICOFormat(), cursor), 0);
  EXPECT_EQ(TestBytes(ICOFormat(), pastEnd), 0);
  EXPECT_THROW(SaveFile(ICOFormat(), picture, dir / "b.ico", 24), EInvalidImage);
  EXPECT_FALSE(std::filesystem::exists(dir / "b.ico"));
}

}  // namespace

}  // namespace rasterkit
