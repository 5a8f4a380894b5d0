// Counting distinct colours: generated images against a hash-set count and against
// ImageMagick's unique-colour count; views with a stride, flag bytes, the slice counter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "files/countcolors.h"
#include "rasterkit/buffer.h"

using rasterkit::Buffer;
using rasterkit::Pair;
using rasterkit::Rect;

namespace {

using Generator = std::function<uint32_t(int x, int y, std::mt19937& random)>;

// Rows are walked top to bottom over the inclusive bounds, so the generator sees the image's own
// coordinates and takes its random numbers in a fixed order. The same seed therefore gives the
// same picture again.
void Fill(Buffer& image, const Generator& pixel, uint32_t seed) {
  std::mt19937 random(seed);
  for (int y = image.top; y <= image.bottom; ++y)
    for (int x = image.left; x <= image.right; ++x) image.At(x, y) = pixel(x, y, random);
}

// The independent count: every colour into a hash set, row by row.
int64_t ReferenceCount(const Buffer& image) {
  // The mask drops the flag byte, so 0xFF123456 and 0x00123456 enter the set as one colour.
  std::unordered_set<uint32_t> colours;
  for (int y = image.top; y <= image.bottom; ++y)
    for (int x = image.left; x <= image.right; ++x) colours.insert(image.At(x, y) & 0xFFFFFF);
  return static_cast<int64_t>(colours.size());
}

// Random flag bytes on top of a 24-bit colour.
uint32_t WithFlags(uint32_t colour, std::mt19937& random) {
  // The OR cannot clear bits, so the colour must come in with its top byte zero for the flags to
  // be fully random.
  return (random() & 0xFF000000u) | colour;
}

struct ImageCase {
  const char* name;
  int width, height;
  Generator pixel;
};

// Built on the first call and shared by the hash-set test and the ImageMagick test, so a case
// added here is checked against both counts.
const std::vector<ImageCase>& ImageCases() {
  static const std::vector<ImageCase> cases = {
      {"one pixel", 1, 1, [](int, int, std::mt19937&) { return 0xFF123456u; }},
      {"one colour, any flags", 57, 31,
       [](int, int, std::mt19937& r) { return WithFlags(0x00ABCDEF, r); }},
      {"black and white", 40, 40,
       [](int x, int y, std::mt19937&) { return ((x ^ y) & 1) ? 0xFFFFFFu : 0u; }},
      {"37 colours", 123, 77,
       [](int, int, std::mt19937& r) { return WithFlags(((r() % 37) * 0x0B1F3Du) & 0xFFFFFF, r); }},
      {"colours apart only in the slice bits", 64, 32,
       [](int x, int y, std::mt19937&) {
         // Gives 32 colours, 0x404000 to 0x40401F, which differ in the low five bits alone. The
         // next case does the opposite: it holds those bits at 7 and varies 4096 values above
         // them.
         return 0x00404000u | static_cast<uint32_t>((x + y) & 31);
       }},
      {"colours apart only above the slice bits", 64, 64,
       [](int x, int y, std::mt19937&) { return static_cast<uint32_t>(x * 64 + y) << 5 | 7u; }},
      {"noise", 301, 199, [](int, int, std::mt19937& r) { return WithFlags(r() & 0xFFFFFF, r); }},
      {"noise of few bits", 256, 256, [](int, int, std::mt19937& r) { return r() & 0x030F03; }},
  };
  return cases;
}

TEST(CountImageColors, MatchesAHashSetCount) {
  uint32_t seed = 1;
  for (const ImageCase& c : ImageCases()) {
    Buffer image;
    image.Alloc(Pair<int>(c.width, c.height));
    Fill(image, c.pixel, seed++);
    EXPECT_EQ(CountImageColors(image), ReferenceCount(image)) << c.name;
  }
}

TEST(CountImageColors, OneColourCountsOneWhateverTheFlags) {
  Buffer image;
  image.Alloc(Pair<int>(33, 9));
  Fill(
      image, [](int, int, std::mt19937& r) { return WithFlags(0x00102030, r); }, 7);
  EXPECT_EQ(CountImageColors(image), 1);
  Buffer pixel;
  pixel.Alloc(Pair<int>(1, 1));
  // Black without flags is an all-zero word and must still count as a colour.
  pixel.At(0, 0) = 0;
  EXPECT_EQ(CountImageColors(pixel), 1);
}

TEST(CountImageColors, ViewsCountOnlyTheirOwnPixels) {
  // Outside the views every pixel has a colour of its own that no view pixel has.
  Buffer image;
  // The pixel number y * 200 + x stays below 30000, so the background colours run from 0x800000 to
  // 0x80752F without a repeat.
  image.Alloc(Pair<int>(200, 150));
  Fill(
      image,
      [](int x, int y, std::mt19937&) { return 0x800000u | static_cast<uint32_t>(y * 200 + x); },
      0);
  // The corners are inclusive, hence the - 1: columns 37 to 99 and rows 21 to 65, which is 63 by
  // 45 pixels.
  const Rect inner(37, 21, 37 + 63 - 1, 21 + 45 - 1);
  // The largest product is 100 * 0x010305 = 0x652DF4, below 0x800000, so no colour inside the
  // rectangle occurs in the background. A count above 101 would mean pixels outside the view were
  // read.
  for (int y = inner.top; y <= inner.bottom; ++y)
    for (int x = inner.left; x <= inner.right; ++x)
      image.At(x, y) = ((x * 7 + y * 3) % 101) * 0x010305u;
  for (const bool keepCoords : {false, true}) {
    Buffer view(image, inner, keepCoords);
    // Without a gap between the view's rows the test would not show whether the stride is
    // respected.
    ASSERT_NE(view.stride, view.Width());
    EXPECT_EQ(CountImageColors(view), ReferenceCount(view)) << keepCoords;
    EXPECT_EQ(CountImageColors(view), 101) << keepCoords;
  }
  // Column 5 lies left of the inner rectangle, so its 150 pixels still have their distinct
  // background colours.
  Buffer column(image, Rect(5, 0, 5, 149), false);
  EXPECT_EQ(CountImageColors(column), 150);
}

TEST(CountImageColors, EveryColourOnce) {
  Buffer image;
  // 4096 * 4096 is exactly 1 << 24, one pixel for every 24-bit colour.
  image.Alloc(Pair<int>(4096, 4096));
  uint32_t* word = image.pixels;
  for (uint32_t c = 0; c < (1u << 24); ++c) *word++ = c | (c << 24);  // flags vary too
  EXPECT_EQ(CountImageColors(image), int64_t{1} << 24);
}

TEST(CountImageColors, EmptyBufferCountsNothing) {
  Buffer empty;
  EXPECT_EQ(CountImageColors(empty), 0);
}

TEST(CountColorsFastX, SlicesAddUpForEveryShift) {
  Buffer image;
  image.Alloc(Pair<int>(97, 61));
  Fill(
      image, [](int, int, std::mt19937& r) { return WithFlags(r() & 0x3F3F3F, r); }, 11);
  const int64_t expected = ReferenceCount(image);
  const size_t count = static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height());
  for (const int shift : {0, 3, 5, 8}) {
    // One bit for each colour a slice can hold: shift 5 gives 65536 bytes, or 524288 bits, which
    // is 2^24 / 32. The array is reused from slice to slice, so marks left by one must not reach
    // the next.
    std::vector<uint8_t> bits(size_t{1} << 21 >> shift, 0xFF);  // stale bits must be cleared
    int64_t total = 0;
    // A colour belongs to one slice, so the counts of all 1 << shift slices add up without
    // counting any twice.
    for (int slice = 0; slice < (1 << shift); ++slice)
      total +=
          CountColorsFastX(image.pixels, bits.data(), count, static_cast<uint8_t>(slice), shift);
    EXPECT_EQ(total, expected) << "shift " << shift;
  }
}

// ImageMagick's count of unique colours of a binary PPM with the image's colours.
int64_t IdentifyCount(const Buffer& image, const std::filesystem::path& file) {
  {
    // The inner block closes the stream, so the whole picture is on disk before identify opens it.
    std::ofstream out(file, std::ios::binary);
    out << "P6\n" << image.Width() << ' ' << image.Height() << "\n255\n";
    for (int y = image.top; y <= image.bottom; ++y)
      for (int x = image.left; x <= image.right; ++x) {
        const uint32_t c = image.At(x, y);
        const char rgb[3] = {static_cast<char>(c >> 16), static_cast<char>(c >> 8),
                             static_cast<char>(c)};
        out.write(rgb, 3);
      }
  }
  const std::string command = "identify -format %k '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  // Stays -1 when no number can be read; no real count equals that, so the comparison fails
  // instead of passing by chance.
  long long count = -1;
  if (std::fscanf(pipe, "%lld", &count) != 1) count = -1;
  pclose(pipe);
  return count;
}

TEST(CountImageColors, AgreesWithImageMagick) {
  if (std::system("identify -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick missing";
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto folder =
      std::filesystem::temp_directory_path() / ("countcolors_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  // Seeds start at 100, apart from those of the hash-set test, so the random cases are compared on
  // other pictures.
  uint32_t seed = 100;
  for (const ImageCase& c : ImageCases()) {
    Buffer image;
    image.Alloc(Pair<int>(c.width, c.height));
    Fill(image, c.pixel, seed++);
    EXPECT_EQ(CountImageColors(image), IdentifyCount(image, folder / "image.ppm")) << c.name;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
