// The JPEG decoder against libjpeg-turbo's tools: files written by cjpeg and re-packed by
// jpegtran decode like djpeg decodes them; damaged and unsupported files are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "../formats/jpeg_coefficient_store.h"
#include "../formats/jpeg_decoder.h"
#include "rasterkit/gfxfiles.h"
#include "support/netpbm_tools.h"

namespace rasterkit {

namespace {

using testsupport::RgbImage;
using testsupport::ScratchDir;
using Bytes = std::vector<uint8_t>;

// A photo-like picture: smooth gradients, a hard-edged disc and stripes, a little noise.
RgbImage MakePhoto(int width, int height) {
  std::mt19937 rng(7);
  RgbImage img{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double fx = x / double(std::max(width, 1)), fy = y / double(std::max(height, 1));
      const double dx = fx - 0.6, dy = fy - 0.4;
      const bool disc = dx * dx + dy * dy < 0.04;
      int r = static_cast<int>(255 * fx), g = static_cast<int>(200 * fy + 30 * std::sin(x * 0.3));
      int b = disc ? 230 : ((x / 5) % 2 ? 40 : 120);
      const int noise = static_cast<int>(rng() % 9) - 4;
      r = std::clamp(r + noise, 0, 255), g = std::clamp(g + noise, 0, 255),
      b = std::clamp(b + noise, 0, 255);
      img.pixels[static_cast<size_t>(y) * width + x] =
          uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
  }
  return img;
}

// Plasma: overlapping waves of different directions and lengths per channel, strongly
// coloured, with pixel noise on top; every block carries detail in every frequency.
RgbImage MakePlasma(int width, int height) {
  std::mt19937 rng(3);
  RgbImage img{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double v = std::sin(x * 0.11) + std::sin(y * 0.23 + x * 0.05) +
                       std::sin(std::hypot(x - width * 0.3, y - height * 0.7) * 0.17);
      uint32_t pixel = 0;
      for (int channel = 0; channel < 3; ++channel) {
        const double wave = std::sin(v * 2.1 + channel * 2.094);
        const int noise = static_cast<int>(rng() % 41) - 20;
        pixel = pixel << 8 | static_cast<uint32_t>(
                                 std::clamp(static_cast<int>(128 + 120 * wave) + noise, 0, 255));
      }
      img.pixels[static_cast<size_t>(y) * width + x] = pixel;
    }
  }
  return img;
}

class JpegDecoderTest : public testing::Test {
 protected:
  // cjpeg's output for a photo of the given size.
  Bytes Encode(int width, int height, const std::string& options) {
    return Encode(MakePhoto(width, height), options);
  }
  Bytes Encode(const RgbImage& image, const std::string& options) {
    testsupport::WritePpm(dir_ / "source.ppm", image);
    EXPECT_TRUE(testsupport::Run("cjpeg " + options + " -outfile " + dir_ / "out.jpg " +
                                 dir_ / "source.ppm"));
    return testsupport::ReadBytes(dir_ / "out.jpg");
  }
  Bytes Jpegtran(const Bytes& file, const std::string& options) {
    testsupport::WriteBytes(dir_ / "in.jpg", file);
    EXPECT_TRUE(testsupport::Run("jpegtran " + options + " -outfile " + dir_ / "out.jpg " +
                                 dir_ / "in.jpg"));
    return testsupport::ReadBytes(dir_ / "out.jpg");
  }
  // djpeg with the integer transform and chroma replicated, not interpolated.
  RgbImage Reference(const Bytes& file) {
    testsupport::WriteBytes(dir_ / "ref.jpg", file);
    return testsupport::DecodeWith("djpeg -dct int -nosmooth " + dir_ / "ref.jpg", dir_);
  }
  std::string WriteText(const std::string& name, const std::string& text) {
    testsupport::WriteBytes(dir_ / name, Bytes(text.begin(), text.end()));
    return dir_ / name;
  }
  // Compares our decoding of the file with djpeg's.
  void ExpectCloseToDjpeg(const Bytes& file);
  ScratchDir dir_;
};

RgbImage ToImage(const Buffer& b) {
  RgbImage img{b.Width(), b.Height(), {}};
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x) img.pixels.push_back(b.At(x, y) & 0xFFFFFF);
  return img;
}

RgbImage Decode(const Bytes& file, GFXFileDesc* desc = nullptr) {
  TMemoryStream stream(file.data(), file.size());
  Buffer image;
  EXPECT_TRUE(JpegLoadStream(image, &stream, desc));
  return ToImage(image);
}

int TestAnswer(const Bytes& file, GFXFileDesc* desc) {
  TMemoryStream stream(file.data(), file.size());
  stream.SetPosition(0);
  const int answer = JpegTestStream(&stream, desc);
  EXPECT_EQ(stream.Position(), 0);
  return answer;
}

int MaxDifference(const RgbImage& a, const RgbImage& b) {
  int worst = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      worst = std::max(worst,
                       std::abs(int(a.pixels[i] >> shift & 255) - int(b.pixels[i] >> shift & 255)));
  return worst;
}

// The mean absolute difference of the channels.
double MeanDifference(const RgbImage& a, const RgbImage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      sum += std::abs(int(a.pixels[i] >> shift & 255) - int(b.pixels[i] >> shift & 255));
  return sum / (3.0 * static_cast<double>(a.pixels.size()));
}

// Our transform and colour weights round a little differently from libjpeg's, so pixels
// may differ slightly from djpeg's, never by more than 4; and rarely, not as a bias (colour
// terms rounded toward zero once put a large share of the pixels one away, a mean
// difference of 0.6).
void JpegDecoderTest::ExpectCloseToDjpeg(const Bytes& file) {
  const RgbImage ours = Decode(file), reference = Reference(file);
  ASSERT_EQ(ours.width, reference.width);
  ASSERT_EQ(ours.height, reference.height);
  EXPECT_LE(MaxDifference(ours, reference), 4);
  EXPECT_LE(MeanDifference(ours, reference), 0.2);
}

// Marker segments before the first scan: offset of the FF and total size.
struct Segment {
  size_t offset, size;
  int marker;
};
std::vector<Segment> Segments(const Bytes& f) {
  std::vector<Segment> out;
  for (size_t p = 2; p + 4 <= f.size() && f[p] == 0xFF;) {
    const size_t size = 2 + (f[p + 2] << 8 | f[p + 3]);
    out.push_back({p, size, f[p + 1]});
    if (f[p + 1] == 0xDA) break;
    p += size;
  }
  return out;
}
Bytes WithoutSegments(const Bytes& f, std::initializer_list<int> markers) {
  Bytes out = f;
  auto segs = Segments(f);
  for (auto it = segs.rbegin(); it != segs.rend(); ++it)
    if (std::find(markers.begin(), markers.end(), it->marker) != markers.end())
      out.erase(out.begin() + it->offset, out.begin() + it->offset + it->size);
  return out;
}
Segment Find(const Bytes& f, int marker) {
  for (const Segment& s : Segments(f))
    if (s.marker == marker) return s;
  ADD_FAILURE() << "no marker " << marker;
  return {0, 0, 0};
}

// An image size and cjpeg's options for it.
struct EncodeCase {
  int width, height;
  std::string options;
  std::string Name() const {
    return options + " " + std::to_string(width) + "x" + std::to_string(height);
  }
};

TEST_F(JpegDecoderTest, CjpegFilesDecodeCloseToDjpeg) {
  const EncodeCase cases[] = {
      {64, 48, "-quality 90 -sample 1x1"},  {61, 45, "-quality 75 -sample 2x1"},
      {61, 45, "-quality 75 -sample 2x2"},  {17, 9, "-quality 50 -sample 2x2"},
      {1, 1, "-quality 95 -sample 2x2"},    {33, 17, "-quality 20 -sample 2x1"},
      {40, 24, "-quality 100 -sample 1x1"}, {17, 9, "-quality 75 -grayscale"},
      {1, 1, "-quality 30 -grayscale"},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.Name());
    ExpectCloseToDjpeg(Encode(c.width, c.height, c.options));
  }
}

// Strongly coloured noisy content puts every coefficient to work, so the transform's
// rounding shows: rounding to whole numbers between its passes put single pixels of these
// images 5 away from djpeg (1 x 48 is the smallest such plasma at 4:2:0, quality 75).
TEST_F(JpegDecoderTest, PlasmaDecodesCloseToDjpegAtEverySamplingAndQuality) {
  const EncodeCase cases[] = {
      {1, 48, "-quality 75 -sample 2x2"},  {300, 41, "-quality 75 -sample 2x2"},
      {17, 11, "-quality 75 -sample 2x2"}, {96, 24, "-quality 75 -sample 2x2"},
      {64, 40, "-quality 95 -sample 2x2"}, {64, 40, "-quality 50 -sample 2x2"},
      {64, 40, "-quality 10 -sample 2x2"}, {64, 40, "-quality 100 -sample 1x1"},
      {64, 40, "-quality 75 -sample 1x1"}, {64, 40, "-quality 30 -sample 1x1"},
      {64, 40, "-quality 90 -sample 2x1"}, {64, 40, "-quality 75 -sample 2x1"},
      {64, 40, "-quality 40 -sample 2x1"}, {64, 40, "-quality 75 -grayscale"},
      {64, 40, "-quality 98 -grayscale"},  {64, 40, "-quality 75 -sample 2x2 -progressive"},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.Name());
    ExpectCloseToDjpeg(Encode(MakePlasma(c.width, c.height), c.options));
  }
}

TEST_F(JpegDecoderTest, EveryJpegtranPackingDecodesToTheSamePixels) {
  // Non-interleaved sequential scans, and a progressive script with per-component
  // spectral bands and successive approximation.
  const std::string sequential = WriteText("sequential.txt", "0; 1; 2;");
  const std::string progressive =
      WriteText("progressive.txt",
                "0: 0-0, 0, 1; 1 2: 0-0, 0, 1; 0: 1-9, 0, 2; 2: 1-63, 0, 0; 1: 1-63, 0, 0;"
                "0: 10-63, 0, 2; 0: 1-63, 2, 1; 0: 1-63, 1, 0; 0 1 2: 0-0, 1, 0;");
  const std::string greyProgressive = WriteText(
      "grey.txt",
      "0: 0-0, 0, 2; 0: 1-5, 0, 1; 0: 6-63, 0, 1; 0: 0-0, 2, 1; 0: 0-0, 1, 0; 0: 1-63, 1, 0;");
  const std::string packings[] = {
      "-progressive",         "-optimize", "-restart 1", "-restart 3B", "-progressive -restart 2B",
      "-optimize -restart 1B"};
  struct Base {
    std::string options;
    std::vector<std::string> scripts;
  };
  const Base bases[] = {{"-quality 80 -sample 2x2", {sequential, progressive}},
                        {"-quality 85 -sample 1x1", {sequential, progressive}},
                        {"-quality 80 -grayscale", {greyProgressive}}};
  for (const Base& base : bases) {
    const Bytes original = Encode(61, 45, base.options);
    const RgbImage expected = Decode(original);
    std::vector<std::string> options(std::begin(packings), std::end(packings));
    for (const std::string& script : base.scripts) options.push_back("-scans " + script);
    for (const std::string& o : options) {
      SCOPED_TRACE(base.options + " repacked with " + o);
      EXPECT_EQ(Decode(Jpegtran(original, o)), expected);
    }
  }
}

TEST_F(JpegDecoderTest, FileVariantsDecodeLikeTheOriginal) {
  // cjpeg at quality 50 writes exactly the standard tables, so a file without its DQT and
  // DHT segments must decode with the built-in ones.
  const Bytes original = Encode(37, 21, "-quality 50 -sample 2x2 -restart 1");
  const RgbImage expected = Decode(original);
  ASSERT_EQ(expected.width, 37);

  EXPECT_EQ(Decode(WithoutSegments(original, {0xDB, 0xC4})), expected) << "no tables";
  Bytes noEoi(original.begin(), original.end() - 2);
  EXPECT_EQ(Decode(noEoi), expected) << "data ends right after the scan";
  Bytes fill = original;
  const size_t sos = Find(fill, 0xDA).offset;
  fill.insert(fill.begin() + sos, {0xFF, 0xFF, 0xFF});
  EXPECT_EQ(Decode(fill), expected) << "fill bytes before a marker";
  Bytes withSoiTem = original;
  withSoiTem.insert(withSoiTem.begin() + 2, {0xFF, 0x01, 0xFF, 0xD8});
  EXPECT_EQ(Decode(withSoiTem), expected) << "markers without a length field";
}

TEST_F(JpegDecoderTest, DescriptorAndInterlacedFlag) {
  const Bytes colour = Encode(61, 45, "-sample 2x1 -progressive");
  GFXFileDesc desc;
  EXPECT_EQ(TestAnswer(colour, &desc), 1);
  EXPECT_EQ(desc.width, 61);
  EXPECT_EQ(desc.height, 45);
  EXPECT_TRUE(desc.colour);
  EXPECT_FALSE(desc.indexed);
  EXPECT_EQ(desc.bitsPerPixel, 24);
  EXPECT_EQ(desc.bitsPerChannel, 8);
  EXPECT_EQ(desc.imageCount, 1);
  EXPECT_FALSE(desc.interlaced) << "the test does not look at the scans";
  Decode(colour, &desc);
  EXPECT_TRUE(desc.interlaced);

  const Bytes grey = Encode(5, 3, "-grayscale");
  GFXFileDesc greyDesc;
  EXPECT_EQ(TestAnswer(grey, &greyDesc), 1);
  EXPECT_FALSE(greyDesc.colour);
  EXPECT_EQ(greyDesc.bitsPerPixel, 8);
  EXPECT_EQ(TestAnswer(grey, nullptr), -1) << "without a descriptor every JPEG answers -1";
  EXPECT_EQ(TestAnswer(Bytes{0x89, 'P', 'N', 'G'}, &greyDesc), 0);
  EXPECT_EQ(TestAnswer(Bytes{0xFF}, &greyDesc), 0);
}

TEST_F(JpegDecoderTest, UnsupportedAndDamagedFilesAreRefused) {
  const Bytes baseline = Encode(64, 32, "-quality 75 -sample 2x2 -restart 1B");
  auto patched = [&](int marker, size_t at, uint8_t value) {
    Bytes f = baseline;
    f[Find(f, marker).offset + at] = value;
    return f;
  };
  Bytes badRestart = baseline;
  const size_t sos = Find(baseline, 0xDA).offset;
  for (size_t p = sos; p + 1 < badRestart.size(); ++p) {
    if (badRestart[p] == 0xFF && badRestart[p + 1] == 0xD2) {
      badRestart[p + 1] = 0xD3;  // D3 where D2 is due
      break;
    }
  }
  ASSERT_NE(badRestart, baseline);
  const Bytes hugeFrame = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11,   8,    0xFF, 0xFF, 0xFF,
                           0xFF, 1,    1,    0x11, 0, 0xFF, 0xDA, 0,    8,    1,
                           1,    0,    0,    63,   0, 0,    0,    0,    0xFF, 0xD9};
  const Bytes eoiBeforeScan = {0xFF, 0xD8, 0xFF, 0xC2, 0,    11, 8,    0,   8,
                               0,    8,    1,    1,    0x11, 0,  0xFF, 0xD9};

  struct Case {
    std::string name;
    Bytes file;
    int test;
  };
  const Case cases[] = {
      {"arithmetic coding", Encode(24, 16, "-arithmetic"), -1},
      {"4:1:1", Encode(24, 16, "-sample 4x1"), -1},
      {"1x2 luminance", Encode(24, 16, "-sample 1x2"), -1},
      {"subsampled chroma component", Encode(24, 16, "-sample 2x2,2x2,1x1"), -1},
      {"grey 2x1", Encode(24, 16, "-grayscale -sample 2x1"), -1},
      {"12-bit", patched(0xC0, 4, 12), -1},
      {"lossless", patched(0xC0, 1, 0xC3), -1},
      {"scan without frame", WithoutSegments(baseline, {0xC0}), -1},
      {"restart out of sequence", badRestart, 1},
      {"65535 x 65535", hugeFrame, 1},
      {"EOI before any scan", eoiBeforeScan, 1},
      {"quantiser table 4", patched(0xDB, 4, 4), 1},
      {"Huffman class 2", patched(0xC4, 4, 0x20), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GFXFileDesc desc;
    EXPECT_EQ(TestAnswer(c.file, &desc), c.test);
    EXPECT_EQ(desc.imageCount, c.test == 1 ? 1 : 0);
    TMemoryStream stream(c.file.data(), c.file.size());
    Buffer image;
    EXPECT_THROW(JpegLoadStream(image, &stream, nullptr), EInvalidImage);
  }
}

TEST_F(JpegDecoderTest, DamagedDataNeverCrashes) {
  // Every truncation and many single-byte changes of small files either decode or raise
  // one of the stream errors; the sanitizers watch the memory accesses.
  const Bytes files[] = {
      Encode(19, 11, "-quality 60 -sample 2x2 -restart 1"),
      Jpegtran(Encode(19, 11, "-quality 60 -sample 2x1"), "-progressive -restart 1B")};
  std::mt19937 rng(1);
  for (const Bytes& original : files) {
    std::vector<Bytes> variants;
    for (size_t n = 0; n < original.size(); ++n)
      variants.emplace_back(original.begin(), original.begin() + n);
    for (int i = 0; i < 600; ++i) {
      Bytes f = original;
      f[rng() % f.size()] = static_cast<uint8_t>(rng());
      variants.push_back(f);
    }
    for (const Bytes& f : variants) {
      TMemoryStream stream(f.data(), f.size());
      Buffer image;
      try {
        JpegLoadStream(image, &stream, nullptr);
      } catch (const EFilerError&) {
      }
    }
  }
}

// A progressive image decoded into a buffer of the frame's size, its own or the caller's,
// keeps its coefficients in that buffer's rows; into a buffer of another size it keeps them
// apart. All give the same pixels, and a load that fails leaves the image black.
TEST_F(JpegDecoderTest, ProgressiveCoefficientsInTheImageRowsDecodeAlike) {
  struct Case {
    int width, height;
    std::string options;
  };
  const Case cases[] = {
      {300, 41, "-progressive -sample 2x2"}, {61, 45, "-progressive -sample 2x1"},
      {97, 33, "-progressive -sample 1x1"},  {17, 9, "-progressive -grayscale"},
      {1, 1, "-progressive -sample 1x1"},    {3, 70, "-progressive -sample 2x2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
    const Bytes file = Encode(c.width, c.height, c.options);
    const RgbImage own = Decode(file);
    for (const int extra : {0, 1}) {
      Buffer given;
      given.Alloc(Pair<int>(c.width + extra, c.height));
      TMemoryStream stream(file.data(), file.size());
      ASSERT_TRUE(JpegLoadStream(given, &stream, nullptr));
      Buffer overlap;
      overlap.Alloc(given, Rect(0, 0, c.width - 1, c.height - 1), true);
      EXPECT_EQ(own, ToImage(overlap)) << extra << " more columns";

      // Cut in the last scan: the coefficients were in the rows, the rows come back black,
      // in a buffer of its own (the first time) as in a given one of the frame's size.
      const Bytes cut(file.begin(), file.end() - 20);
      TMemoryStream cutStream(cut.data(), cut.size());
      Buffer image;
      if (extra != 0) image.Alloc(Pair<int>(c.width, c.height));
      EXPECT_THROW(JpegLoadStream(image, &cutStream, nullptr), EReadError);
      const RgbImage black = ToImage(image);
      EXPECT_TRUE(std::all_of(black.pixels.begin(), black.pixels.end(),
                              [](uint32_t p) { return p == 0; }));
    }
  }
}

TEST(JpegCoefficientStore, BlocksAreDistinctWhetherHostedOrBeside) {
  // Three bands of five blocks: room for all, for two and a half, and for none.
  std::vector<uint8_t> host0(5 * JpegCoefficientStore::kBlockBytes),
      host1(2 * JpegCoefficientStore::kBlockBytes + 60);
  JpegCoefficientStore store;
  store.Reset(3, 5, {host0.data(), host1.data(), nullptr}, {host0.size(), host1.size(), 0});
  EXPECT_EQ(store.SideBytes(), (0 + 3 + 5) * JpegCoefficientStore::kBlockBytes);
  for (size_t band = 0; band < 3; ++band)
    for (size_t i = 0; i < 5; ++i) {
      int16_t* block = store.Block(band, i);
      for (int k = 0; k < 64; ++k) ASSERT_EQ(block[k], 0);
      std::fill(block, block + 64, static_cast<int16_t>(band * 100 + i));
    }
  EXPECT_EQ(store.Block(0, 4),
            reinterpret_cast<int16_t*>(host0.data() + 4 * JpegCoefficientStore::kBlockBytes));
  EXPECT_EQ(store.Block(1, 1),
            reinterpret_cast<int16_t*>(host1.data() + JpegCoefficientStore::kBlockBytes));
  std::vector<int16_t> scratch;
  for (size_t band = 0; band < 3; ++band) {
    const int16_t* all = store.TakeBand(band, scratch);
    std::fill(host0.begin(), host0.end(), 0xEE);  // hosts may be overwritten now
    for (size_t i = 0; i < 5; ++i)
      for (int k = 0; k < 64; ++k)
        ASSERT_EQ(all[i * 64 + k], static_cast<int16_t>(band * 100 + i)) << band << " " << i;
    if (band == 0) std::fill(host0.begin(), host0.end(), 0);
  }

  JpegCoefficientStore roomy;
  roomy.Reset(1, 5, {host0.data()}, {host0.size()});
  EXPECT_EQ(roomy.SideBytes(), 0u);
}

// Resident memory of this process at its peak since the last reset, and now, in bytes.
size_t ResidentKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stoul(line.substr(std::strlen(field))) * 1024;
  return 0;
}

// A large progressive grey, 4:2:0 or 4:2:2 image needs about its pixels' memory, not
// pixels plus a coefficient store of half to all their size.
TEST_F(JpegDecoderTest, ProgressiveLoadNeedsAboutTheImageMemory) {
  constexpr int kSide = 3000;
  for (const std::string options :
       {"-progressive -grayscale", "-progressive -sample 2x2", "-progressive -sample 2x1"}) {
    SCOPED_TRACE(options);
    testsupport::WriteBytes(dir_ / "flat.pgm", [] {
      std::string header = "P5\n" + std::to_string(kSide) + " " + std::to_string(kSide) + "\n255\n";
      Bytes pgm(header.begin(), header.end());
      for (int i = 0; i < kSide * kSide; ++i) pgm.push_back(static_cast<uint8_t>(i % kSide / 12));
      return pgm;
    }());
    ASSERT_TRUE(testsupport::Run("pgmtoppm white " + dir_ / "flat.pgm > " + dir_ / "flat.ppm"));
    ASSERT_TRUE(testsupport::Run("cjpeg " + options + " -outfile " + dir_ / "big.jpg " +
                                 dir_ / "flat.ppm"));
    const Bytes file = testsupport::ReadBytes(dir_ / "big.jpg");
    std::ofstream("/proc/self/clear_refs") << "5";
    const size_t before = ResidentKilobytes("VmRSS:");
    {
      TMemoryStream stream(file.data(), file.size());
      Buffer image;
      ASSERT_TRUE(JpegLoadStream(image, &stream, nullptr));
    }
    const size_t peak = ResidentKilobytes("VmHWM:"), pixels = size_t{kSide} * kSide * 4;
    ASSERT_GT(peak, before);
    // Pixels plus the sanitizer's shadow of them; a separate store added 50 or 75 %.
    EXPECT_LT(peak - before, pixels * 5 / 4)
        << "peak " << peak - before << " for " << pixels << " bytes of pixels";
  }
}

bool StopAtOnce(int) { return false; }

TEST_F(JpegDecoderTest, CancelInTheFirstProgressCallStops) {
  for (const std::string options : {"-progressive -sample 2x2", "-sample 2x2"}) {
    SCOPED_TRACE(options);
    const Bytes file = Encode(40, 40, options);
    TMemoryStream stream(file.data(), file.size());
    Buffer image;
    GFXFile::SetProgFunc(nullptr, StopAtOnce, nullptr);
    const bool finished = JpegLoadStream(image, &stream, nullptr);
    GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
    EXPECT_FALSE(finished);
    const RgbImage pixels = ToImage(image);
    if (options[0] == '-' && options[1] == 'p') {
      EXPECT_TRUE(std::all_of(pixels.pixels.begin(), pixels.pixels.end(),
                              [](uint32_t p) { return p == 0; }));
    }
  }
}

// A sequential load that fails or stops keeps every MCU it decoded, in the order of the
// scan, and is black from the first MCU it did not decode on, in its own buffer as in one
// given to it (whose earlier colour must not show). With a restart after every MCU, each
// RSTn left in a cut file follows an MCU that decoded whole.
TEST_F(JpegDecoderTest, AnUnfinishedSequentialLoadKeepsItsMcusAndIsBlackAfterThem) {
  struct Case {
    int width, height, mcuWidth, mcuHeight;
    std::string options;
  };
  const Case cases[] = {{61, 45, 16, 16, "-sample 2x2"},
                        {45, 37, 16, 8, "-sample 2x1 -restart 1B"},
                        {37, 21, 8, 8, "-sample 1x1"},
                        {29, 19, 8, 8, "-grayscale"}};
  for (const Case& c : cases) {
    const Bytes file = Encode(c.width, c.height, c.options);
    const RgbImage full = Decode(file);
    const auto expectPrefixThenBlack = [&](const Buffer& image) {
      const RgbImage got = ToImage(image);
      int kept = 0, black = 0;
      for (int top = 0; top < c.height; top += c.mcuHeight) {
        for (int left = 0; left < c.width; left += c.mcuWidth) {
          bool same = true, dark = true;
          for (int y = top; y < std::min(top + c.mcuHeight, c.height); ++y) {
            for (int x = left; x < std::min(left + c.mcuWidth, c.width); ++x) {
              same = same && got.At(x, y) == full.At(x, y);
              dark = dark && got.At(x, y) == 0;
            }
          }
          if (black == 0 && same) {
            ++kept;
          } else {
            EXPECT_TRUE(dark) << "MCU at " << left << "," << top << " after a lost one";
            ++black;
          }
        }
      }
      EXPECT_GT(kept, 0);
      EXPECT_GT(black, 0);
      return kept;
    };
    for (const bool given : {false, true}) {
      SCOPED_TRACE(c.options + (given ? ", given buffer" : ", own buffer"));
      const size_t scan = Find(file, 0xDA).offset;
      const Bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>((scan + file.size()) / 2));
      Buffer image;
      if (given) {
        image.Alloc(Pair<int>(c.width, c.height));
        image.Box(Rect(0, 0, c.width - 1, c.height - 1), 0x123456);
      }
      TMemoryStream cutStream(cut.data(), cut.size());
      EXPECT_THROW(JpegLoadStream(image, &cutStream, nullptr), EReadError);
      const int kept = expectPrefixThenBlack(image);
      if (c.options.find("-restart 1B") != std::string::npos) {
        int restarts = 0;
        for (size_t p = Find(cut, 0xDA).offset + 2; p + 1 < cut.size(); ++p)
          restarts += cut[p] == 0xFF && cut[p + 1] >= 0xD0 && cut[p + 1] <= 0xD7;
        EXPECT_GE(kept, restarts);
        EXPECT_LE(kept, restarts + 1);
      }

      // Stopped after the first band.
      Buffer stopped;
      if (given) {
        stopped.Alloc(Pair<int>(c.width, c.height));
        stopped.Box(Rect(0, 0, c.width - 1, c.height - 1), 0x123456);
      }
      TMemoryStream stream(file.data(), file.size());
      GFXFile::SetProgFunc(nullptr, StopAtOnce, nullptr);
      const bool finished = JpegLoadStream(stopped, &stream, nullptr);
      GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
      EXPECT_FALSE(finished);
      expectPrefixThenBlack(stopped);
      const RgbImage band = ToImage(stopped);
      EXPECT_EQ(band.At(c.width - 1, c.mcuHeight - 1), full.At(c.width - 1, c.mcuHeight - 1));
      EXPECT_EQ(band.At(0, c.mcuHeight), 0u);
    }
  }
}

// A frame refused before its image is prepared (it claims more MCUs than the rest of the
// file can hold) leaves a given buffer as it was.
TEST_F(JpegDecoderTest, AFrameRefusedAtItsHeaderLeavesAGivenBufferAlone) {
  Bytes file = Encode(16, 16, "-sample 2x2");
  const size_t frame = Find(file, 0xC0).offset;
  file[frame + 5] = 0x7F;  // height 0x7F10
  Buffer image;
  image.Alloc(Pair<int>(16, 16));
  image.Box(Rect(0, 0, 15, 15), 0x123456);
  TMemoryStream stream(file.data(), file.size());
  EXPECT_THROW(JpegLoadStream(image, &stream, nullptr), EInvalidImage);
  const RgbImage pixels = ToImage(image);
  EXPECT_TRUE(std::all_of(pixels.pixels.begin(), pixels.pixels.end(),
                          [](uint32_t p) { return p == 0x123456; }));
}

TEST_F(JpegDecoderTest, DecodesIntoTheOverlapOfAnExistingBuffer) {
  const Bytes file = Encode(17, 9, "-sample 2x2");
  const RgbImage full = Decode(file);
  Buffer image;
  image.Alloc(Pair<int>(30, 5));
  image.Box(Rect(0, 0, 29, 4), 0x123456);
  TMemoryStream stream(file.data(), file.size());
  ASSERT_TRUE(JpegLoadStream(image, &stream, nullptr));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 30; ++x)
      EXPECT_EQ(image.At(x, y), x < 17 ? full.At(x, y) : 0x123456u) << x << "," << y;
}

}  // namespace

}  // namespace rasterkit
