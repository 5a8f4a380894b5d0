// Scanner frames into bitmaps, on hand-made frames: each depth and format, colour passes in
// any order, hand scanners, and frames that make no image.
#include <gtest/gtest.h>

#include <cstring>

#include "rasterkit/bmp.h"
#include "rasterkit/dib.h"
#include "rasterkit/stream.h"
#include "scan/scanframes.h"

namespace {

// Feeds hand-made scanner frames to ScanFrames and compares the resulting bitmap, pixel by pixel,
// with values worked out by hand. Params fills in the description a scanner would report and Frame
// pairs it with raw bytes; Gather passes each pair through Begin and then Append, and Pixels takes
// the finished Dib through ValidateDib and BitmapFromStream. The tests cover frames that give a
// picture, frames that are accepted but yield an empty Dib, descriptions that Begin turns down,
// and the cap on a scan of unknown height. No scanner or backend is opened, so the cases share no
// state.
SANE_Parameters Params(SANE_Frame format, int width, int lines, int depth, int bytesPerLine,
                       bool last = true) {
  SANE_Parameters p{};
  p.format = format;
  p.last_frame = last ? SANE_TRUE : SANE_FALSE;
  p.pixels_per_line = width;
  p.lines = lines;
  p.depth = depth;
  p.bytes_per_line = bytesPerLine;
  return p;
}

// Sixteen-bit samples reach a SANE program in native byte order, so copying memory is right on
// either kind of machine; writing the bytes out in the tables would tie them to one.
std::vector<uint8_t> Words16(std::initializer_list<uint16_t> values) {
  std::vector<uint8_t> bytes(values.size() * 2);
  std::memcpy(bytes.data(), std::data(values), bytes.size());  // the machine's byte order
  return bytes;
}

// The pixels (0x00RRGGBB, rows top to bottom) of the bitmap the frames make, through the
// same check and decoder a scan goes through.
std::vector<uint32_t> Pixels(const ScanFrames& frames, int* width = nullptr) {
  const std::vector<uint8_t> dib = frames.Dib();
  // An empty bitmap leaves the caller's width untouched, so a case that wrongly makes no image
  // fails on its width as well as its pixels.
  if (dib.empty()) return {};
  const rasterkit::DibLayout layout = rasterkit::ValidateDib(dib);
  // The first field of a DIB is its header size; 40 is the BITMAPINFOHEADER form.
  EXPECT_EQ(rasterkit::GetLE32(dib.data()), 40u);
  rasterkit::TMemoryStream bits(layout.bits.data(), layout.bits.size());
  rasterkit::Buffer image;
  EXPECT_TRUE(rasterkit::BitmapFromStream(image, layout.header, &bits, nullptr));
  if (width) *width = image.Width();
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x) pixels.push_back(image.At(x, y) & 0xFFFFFF);
  return pixels;
}

// The data need not agree with the parameters: some cases send fewer bytes than the height calls
// for, and others send more.
struct Frame {
  SANE_Parameters parameters;
  std::vector<uint8_t> data;
};

ScanFrames Gather(const std::vector<Frame>& frames) {
  ScanFrames gathered;
  for (const Frame& f : frames) {
    // A refused frame fails the test but does not stop the gathering. Sequences that can make no
    // image, such as red sent twice, must therefore still be accepted here and come to nothing
    // only in Dib.
    EXPECT_TRUE(gathered.Begin(f.parameters));
    gathered.Append(f.data);
  }
  return gathered;
}

TEST(ScanFrames, EachDepthAndFormatGivesItsPixels) {
  const struct {
    const char* label;
    std::vector<Frame> frames;
    std::vector<uint32_t> expected;
    // Checked separately because the pixel list is flat: six pixels could equally be 3 by 2 or 2
    // by 3.
    int width;
  } cases[] = {
      // A set bit is black; the second byte of each row is padding the scanner sent.
      {"grey 1 bit, 10 wide",
       {{Params(SANE_FRAME_GRAY, 10, 2, 1, 3), {0b10100000, 0b01000000, 0xEE, 0xFF, 0xC0, 0x00}}},
       {0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0,  //
        0, 0,        0, 0,        0,        0,        0,        0,        0,        0},
       10},
      {"grey 8 bits",
       {{Params(SANE_FRAME_GRAY, 3, 2, 8, 4), {0, 1, 255, 9, 128, 127, 64, 9}}},
       {0x000000, 0x010101, 0xFFFFFF, 0x808080, 0x7F7F7F, 0x404040},
       3},
      // 16 to 8 bits: v * 255 / 65535, rounded.
      {"grey 16 bits",
       {{Params(SANE_FRAME_GRAY, 4, 1, 16, 8), Words16({0, 0x7FFF, 0xFFFF, 0x0081})}},
       {0x000000, 0x7F7F7F, 0xFFFFFF, 0x010101},
       4},
      {"RGB 8 bits",
       {{Params(SANE_FRAME_RGB, 2, 2, 8, 6), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}},
       {0x010203, 0x040506, 0x070809, 0x0A0B0C},
       2},
      {"RGB 16 bits",
       {{Params(SANE_FRAME_RGB, 1, 1, 16, 6), Words16({0xFFFF, 0x8080, 0x0101})}},
       {0xFF8001},
       1},
      // Whole bytes interleave: eight pixels' red, green, blue; a set bit is full light.
      {"RGB 1 bit, 10 wide",
       {{Params(SANE_FRAME_RGB, 10, 1, 1, 6),
         {0b10000001, 0b01000001, 0b00100001, 0b10000000, 0b01000000, 0b11000000}}},
       {0xFF0000, 0x00FF00, 0x0000FF, 0, 0, 0, 0, 0xFFFFFF, 0xFF00FF, 0x00FFFF},
       10},
      {"three passes, green first",
       {{Params(SANE_FRAME_GREEN, 2, 1, 8, 2, false), {20, 21}},
        {Params(SANE_FRAME_RED, 2, 1, 8, 2, false), {10, 11}},
        {Params(SANE_FRAME_BLUE, 2, 1, 8, 2, true), {30, 31}}},
       {0x0A141E, 0x0B151F},
       2},
      {"three passes of 16 bits",
       {{Params(SANE_FRAME_RED, 1, 1, 16, 2, false), Words16({0xFFFF})},
        {Params(SANE_FRAME_GREEN, 1, 1, 16, 2, false), Words16({0})},
        {Params(SANE_FRAME_BLUE, 1, 1, 16, 2, true), Words16({0x8000})}},
       {0xFF0080},
       1},
      {"three passes of 1 bit",
       {{Params(SANE_FRAME_RED, 2, 1, 1, 1, false), {0b01000000}},
        {Params(SANE_FRAME_GREEN, 2, 1, 1, 1, false), {0b10000000}},
        {Params(SANE_FRAME_BLUE, 2, 1, 1, 1, true), {0b11000000}}},
       {0x00FFFF, 0xFF00FF},
       2},
      {"hand scanner: the rows that came",
       {{Params(SANE_FRAME_GRAY, 2, -1, 8, 2), {1, 2, 3, 4, 5, 6, 7}}},
       {0x010101, 0x020202, 0x030303, 0x040404, 0x050505, 0x060606},
       2},
      {"rows past the height are not part of it",
       {{Params(SANE_FRAME_GRAY, 1, 1, 8, 1), {9, 8, 7}}},
       {0x090909},
       1},
  };
  for (const auto& c : cases) {
    int width = 0;
    EXPECT_EQ(Pixels(Gather(c.frames), &width), c.expected) << c.label;
    EXPECT_EQ(width, c.width) << c.label;
  }
}

// A known height is a promise: 2 by 3 grey pixels need 6 bytes, so 5 give nothing rather than two
// rows. An open height (-1) keeps whole rows only, and 3 bytes of a 4-byte row make none. Colour
// passes need red, green and blue once each, with no grey among them.
TEST(ScanFrames, FramesThatMakeNoImageGiveNothing) {
  const struct {
    const char* label;
    std::vector<Frame> frames;
  } cases[] = {
      {"a frame short of its height", {{Params(SANE_FRAME_GRAY, 2, 3, 8, 2), {1, 2, 3, 4, 5}}}},
      {"no data", {{Params(SANE_FRAME_GRAY, 2, 3, 8, 2), {}}}},
      {"a hand scan without a whole row", {{Params(SANE_FRAME_GRAY, 4, -1, 8, 4), {1, 2, 3}}}},
      {"a colour pass missing",
       {{Params(SANE_FRAME_RED, 1, 1, 8, 1, false), {1}},
        {Params(SANE_FRAME_GREEN, 1, 1, 8, 1, true), {2}}}},
      {"a colour pass twice",
       {{Params(SANE_FRAME_RED, 1, 1, 8, 1, false), {1}},
        {Params(SANE_FRAME_RED, 1, 1, 8, 1, false), {2}},
        {Params(SANE_FRAME_BLUE, 1, 1, 8, 1, true), {3}}}},
      {"grey mixed into colour passes",
       {{Params(SANE_FRAME_RED, 1, 1, 8, 1, false), {1}},
        {Params(SANE_FRAME_GRAY, 1, 1, 8, 1, false), {2}},
        {Params(SANE_FRAME_BLUE, 1, 1, 8, 1, true), {3}}}},
  };
  for (const auto& c : cases) EXPECT_TRUE(Gather(c.frames).Dib().empty()) << c.label;
}

// The row cases sit just under the minimum: four 8-bit RGB pixels need 12 bytes and get 11, four
// 16-bit grey ones need 8 and get 7, and eight 1-bit colour pixels need one byte per channel, 3,
// and get 2.
TEST(ScanFrames, RefusesFramesItCannotTake) {
  const struct {
    const char* label;
    SANE_Parameters parameters;
  } cases[] = {
      {"depth 4", Params(SANE_FRAME_GRAY, 4, 1, 4, 2)},
      {"depth 0", Params(SANE_FRAME_GRAY, 4, 1, 0, 2)},
      {"rows shorter than their pixels", Params(SANE_FRAME_RGB, 4, 1, 8, 11)},
      {"1-bit colour rows shorter than three bytes", Params(SANE_FRAME_RGB, 8, 1, 1, 2)},
      {"16-bit rows too short", Params(SANE_FRAME_GRAY, 4, 1, 16, 7)},
      {"width 0", Params(SANE_FRAME_GRAY, 0, 1, 8, 1)},
      {"negative width", Params(SANE_FRAME_GRAY, -5, 1, 8, 1)},
      {"height 0", Params(SANE_FRAME_GRAY, 4, 0, 8, 4)},
      {"height -2", Params(SANE_FRAME_GRAY, 4, -2, 8, 4)},
      {"wider than the image limit", Params(SANE_FRAME_GRAY, 70000, 1, 8, 70000)},
      {"more pixels than the image limit", Params(SANE_FRAME_GRAY, 60000, 60000, 8, 60000)},
      {"an unknown format", Params(static_cast<SANE_Frame>(7), 4, 1, 8, 4)},
  };
  // A fresh ScanFrames for each case means that the refusal comes from the parameters alone, not
  // from a frame taken earlier.
  for (const auto& c : cases) EXPECT_FALSE(ScanFrames().Begin(c.parameters)) << c.label;

  ScanFrames passes;
  ASSERT_TRUE(passes.Begin(Params(SANE_FRAME_RED, 4, 1, 8, 4, false)));
  // Five bytes are enough for five pixels, so this pass is valid by itself; only the red pass of
  // width 4 makes it unacceptable.
  EXPECT_FALSE(passes.Begin(Params(SANE_FRAME_GREEN, 5, 1, 8, 5, false)))
      << "a width differing between passes";
}

TEST(ScanFrames, HandScansStopAtTheImageLimit) {
  ScanFrames frames;
  // At one bit a pixel, 65535 pixels fill 8192 bytes, which keeps a very wide scan small enough to
  // build in memory.
  ASSERT_TRUE(frames.Begin(Params(SANE_FRAME_GRAY, 65535, -1, 1, 8192)));
  // With the height open the total size cannot be known in advance, and -1 says so.
  EXPECT_EQ(frames.FrameBytes(), -1);
  const std::vector<uint8_t> chunk(8192 * 1024, 0);
  for (int i = 0; i < 5; ++i) frames.Append(chunk);  // 5120 rows offered
  const std::vector<uint8_t> dib = frames.Dib();
  // Fatal on purpose: the next check reads the header, which an empty vector does not have.
  ASSERT_FALSE(dib.empty());
  // Offset 8 holds the height. The division rounds down, so the image keeps the largest number of
  // whole rows whose pixels stay within the limit, and the rest of the rows offered are left out
  // without losing the scan.
  EXPECT_EQ(rasterkit::GetLE32(dib.data() + 8),
            static_cast<uint32_t>(rasterkit::kMaxImagePixels / 65535));
}

}  // namespace
