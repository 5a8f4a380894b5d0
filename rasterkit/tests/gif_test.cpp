// GIF reader and writer against giflib's tools, netpbm and ImageMagick's frame composer,
// and hand-made files for screen sizes, transparency, control extensions and damage.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <utility>

#include "../formats/gif_lzw.h"
#include "support/format_io.h"

namespace rasterkit {

// Builds small GIF files in memory from frame descriptions, loads them and compares the resulting
// pixels with colours worked out by hand. GifFile turns the fixtures into bytes, packing pixel
// data with the library's own LZW writer, and LoadFrame passes those bytes to the GIF format
// object. Because coder and decoder there come from the same library, further tests bring in
// pamtogif, giftopnm, gifbuild, gif2rgb and ImageMagick's convert, which must be on the path and
// work on files in a scratch directory. The writer tests save pictures and check header bytes at
// fixed offsets before decoding the file again. The progress callback is state shared by all
// loads, so the test that sets it also clears it.
GFXFile& GIFFormat();

namespace {

using namespace testsupport;
using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------
// Hand-made files

constexpr uint32_t kColours[4] = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF};

// One image of a test file. The control extension is written only when disposal is set, so a
// transparentIndex without a disposal has no effect; Control sets both together.
struct FrameFixture {
  int left = 0, top = 0, width = 1, height = 1;
  Bytes pixels;                 // indices, rows top to bottom
  // GifFile announces a table size rounded up to a power of two but writes just the entries given.
  // Three entries would be announced as four, and a reader would take the next three bytes of the
  // file as a colour.
  std::vector<uint32_t> local;  // local colour table (power of two entries) or none
  std::optional<int> disposal;  // a control extension with this disposal
  int transparentIndex = -1;    // with the control extension: transparency on
  // Must cover the pixel values: the LZW writer throws for a pixel at or above 1 << minCodeSize,
  // so the default of 2 allows indices 0 to 3.
  int minCodeSize = 2;
  Bytes afterData;  // sub-blocks between the LZW data and its terminator

  // Returns the fixture itself so that calls can be chained on the temporary from Frame; the tests
  // copy the result into a variable or list before that temporary ends.
  FrameFixture& Control(int d, int transparent = -1) {
    disposal = d;
    transparentIndex = transparent;
    return *this;
  }
  // The code size is given separately because it need not match the table: two colours are used
  // with code size 2, the smallest one GIF allows.
  FrameFixture& Local(std::vector<uint32_t> table, int codeSize) {
    local = std::move(table);
    minCodeSize = codeSize;
    return *this;
  }
};

FrameFixture Frame(int left, int top, int width, int height, Bytes pixels) {
  FrameFixture f;
  f.left = left;
  f.top = top;
  f.width = width;
  f.height = height;
  f.pixels = std::move(pixels);
  return f;
}

// Writes each colour as red, green, blue, the order GIF stores them in, from 0xRRGGBB values. An
// empty table writes nothing, which fits a flags byte of 0.
void PutTable(ByteWriter& f, const std::vector<uint32_t>& table) {
  for (uint32_t c : table) f.u8({int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)});
}

// Smallest bit count, at least 1, whose power of two holds the entries: 2 entries give 1, 4 give
// 2, 5 give 3. GIF stores this value minus one, hence the subtraction in the callers.
int TableBits(size_t entries) {
  int bits = 1;
  while ((size_t{1} << bits) < entries) ++bits;
  return bits;
}

// A GIF89a file: a 4-colour global table (none when empty), background index bg.
Bytes GifFile(int width, int height, const std::vector<uint32_t>& global, int bg,
              const std::vector<FrameFixture>& frames) {
  ByteWriter f;
  f.text("GIF89a").le16(width).le16(height);
  // Bit 7 says that a global table follows and the low three bits hold its size: four colours give
  // 0x81. The background index is written even without a table, which the background tests rely
  // on.
  f.u8({global.empty() ? 0 : 0x80 | (TableBits(global.size()) - 1), bg, 0});
  PutTable(f, global);
  for (const FrameFixture& fr : frames) {
    if (fr.disposal) {
      const bool keyed = fr.transparentIndex >= 0;
      // Packed byte: disposal from bit 2 up, transparency flag in bit 0, so disposal 2 with a
      // transparent index gives 9. The two zeros after it are the delay, and the last zero ends
      // the extension.
      f.u8({'!', 0xF9, 4, *fr.disposal << 2 | (keyed ? 1 : 0), 0, 0,
            keyed ? fr.transparentIndex : 0, 0});
    }
    f.u8({','}).le16(fr.left).le16(fr.top).le16(fr.width).le16(fr.height);
    // The interlace bit, 0x40, stays clear, so rows are stored in the order of the fixture's
    // pixels.
    f.u8({fr.local.empty() ? 0 : 0x80 | (TableBits(fr.local.size()) - 1)});
    PutTable(f, fr.local);
    f.u8({fr.minCodeSize});
    TMemoryStream data;
    GifLzwWriter lzw(&data, fr.minCodeSize);
    for (uint8_t p : fr.pixels) lzw.AddPixel(p);
    lzw.Finish();
    Bytes blocks = data.Bytes();
    // The last byte of the writer's output is the empty sub-block that ends the data. Inserting in
    // front of it keeps the extra sub-blocks inside the same chain.
    blocks.insert(blocks.end() - 1, fr.afterData.begin(), fr.afterData.end());
    f.append(blocks);
  }
  return f.u8({';'}).bytes;
}

// The same colours as a vector, the form GifFile takes for a table; four entries are 12 bytes,
// which the fixed offsets in the damage test count on.
const std::vector<uint32_t> kGlobal(std::begin(kColours), std::end(kColours));

// Whether a descriptor is passed matters: with one, the first frame's transparent pixels keep
// their own colour, without one they show the background. The result of LoadStream is not looked
// at, so a failure shows as an exception or as wrong pixels.
RgbImage LoadFrame(const Bytes& file, int frame, GFXtra32* extra = nullptr,
                   GFXFileDesc* desc = nullptr) {
  TMemoryStream in(file.data(), file.size());
  Buffer image;
  GIFFormat().LoadStream(image, &in, frame, extra, desc);
  return ToRgb(image);
}

TEST(GifReader, CanvasCoversScreenAndFrames) {
  const uint32_t bg = kColours[0], r = kColours[1], g = kColours[2];
  // Placed at (1, 1) with size 3 x 2, the frame reaches column 4 and row 3. The canvas takes the
  // larger of screen and frame extent on each axis, so a 5 x 3 screen stays as it is, while 0 x 0
  // and 2 x 2 both become 4 x 3.
  const FrameFixture frame = Frame(1, 1, 3, 2, {1, 2, 1, 2, 1, 2});
  struct Case {
    const char* label;
    int width, height;
    RgbImage expected;
  } cases[] = {
      {"screen larger", 5, 3, {5, 3, {bg, bg, bg, bg, bg, bg, r, g, r, bg, bg, g, r, g, bg}}},
      {"screen 0 x 0", 0, 0, {4, 3, {bg, bg, bg, bg, bg, r, g, r, bg, g, r, g}}},
      {"screen smaller than the frame", 2, 2, {4, 3, {bg, bg, bg, bg, bg, r, g, r, bg, g, r, g}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes file = GifFile(c.width, c.height, kGlobal, 0, {frame});
    EXPECT_EQ(LoadFrame(file, 0), c.expected);
    GFXFileDesc desc;
    // Testing the file must report the same size as loading it, including where the frame enlarges
    // the screen.
    EXPECT_EQ(TestBytes(GIFFormat(), file, &desc), 1);
    EXPECT_EQ(desc.width, c.expected.width);
    EXPECT_EQ(desc.height, c.expected.height);
  }
}

// The screen's background index picks its colour from the first frame's table: its local
// table when it has one, else the global one; without either it is black.
TEST(GifReader, BackgroundComesFromTheFirstFramesTable) {
  // The frame covers only the left of two pixels, so the right one shows the background. With
  // index 1 it must be 0xBBBBBB from the local table, not the red at entry 1 of the global one.
  const FrameFixture local = Frame(0, 0, 1, 1, {0}).Local({0xAAAAAA, 0xBBBBBB}, 2);
  const FrameFixture plain = Frame(0, 0, 1, 1, {0});
  GFXtra32 extra;
  EXPECT_EQ(LoadFrame(GifFile(2, 1, kGlobal, 1, {local}), 0, &extra),
            (RgbImage{2, 1, {0xAAAAAA, 0xBBBBBB}}));
  EXPECT_EQ(extra.secondColour, 0xBBBBBBu);
  EXPECT_EQ(LoadFrame(GifFile(2, 1, kGlobal, 2, {plain}), 0, &extra),
            (RgbImage{2, 1, {kColours[0], kColours[2]}}));
  EXPECT_EQ(extra.secondColour, kColours[2]);
  EXPECT_EQ(LoadFrame(GifFile(2, 1, {}, 1, {local}), 0), (RgbImage{2, 1, {0xAAAAAA, 0xBBBBBB}}));
  EXPECT_EQ(LoadFrame(GifFile(2, 1, {}, 1, {Frame(0, 0, 1, 1, {0})}), 0), (RgbImage{2, 1, {0, 0}}));
  // A later frame's own table does not change the background that disposal restores.
  const FrameFixture cleared = Frame(0, 0, 2, 1, {1, 1}).Control(2);
  // Background index 3 does not even exist in this two-colour table. The left pixel, cleared by
  // the first frame's disposal, must still be entry 3 of the global table.
  const FrameFixture second = Frame(1, 0, 1, 1, {0}).Local({0x123456, 0x654321}, 2);
  EXPECT_EQ(LoadFrame(GifFile(2, 1, kGlobal, 3, {cleared, second}), 1),
            (RgbImage{2, 1, {kColours[3], 0x123456}}));
}

TEST(GifReader, TransparencyOfTheRequestedFrame) {
  // Background index 3, transparent index 1: the reported transparent colour is entry 1.
  const FrameFixture first = Frame(0, 0, 3, 1, {1, 2, 1}).Control(0, 1);
  // Frame 0 leaves background, green, background. This frame then skips its transparent left pixel
  // and paints entry 0 over the green, giving background, entry 0, background.
  const FrameFixture second = Frame(0, 0, 2, 1, {1, 0}).Control(1, 1);
  const Bytes file = GifFile(3, 1, kGlobal, 3, {first, second});
  const uint32_t bg = kColours[3], r = kColours[1], g = kColours[2];

  GFXFileDesc desc;
  GFXtra32 extra;
  EXPECT_EQ(LoadFrame(file, 0, &extra, &desc), (RgbImage{3, 1, {r, g, r}}))
      << "first frame keeps its colours";
  EXPECT_TRUE(desc.transparent);
  EXPECT_EQ(extra.secondColour, r);
  EXPECT_EQ(LoadFrame(file, 0), (RgbImage{3, 1, {bg, g, bg}})) << "honoured without a descriptor";

  // Even with a descriptor, transparency is honoured when the requested frame is a later one,
  // since the picture beneath has to show through.
  GFXFileDesc later;
  EXPECT_EQ(LoadFrame(file, 1, &extra, &later), (RgbImage{3, 1, {bg, kColours[0], bg}}));
  EXPECT_TRUE(later.transparent);
}

TEST(GifReader, ControlExtensionAppliesToTheNextImageOnly) {
  const FrameFixture keyed = Frame(0, 0, 2, 1, {1, 2}).Control(1, 1);
  const FrameFixture plain = Frame(0, 0, 2, 1, {1, 1});
  GFXFileDesc desc;
  GFXtra32 extra;
  EXPECT_EQ(LoadFrame(GifFile(2, 1, kGlobal, 0, {keyed, plain}), 1, &extra, &desc),
            (RgbImage{2, 1, {kColours[1], kColours[1]}}));
  // The second image has no control extension of its own, so nothing is transparent and the
  // reported colour falls back to the background, entry 0.
  EXPECT_FALSE(desc.transparent);
  EXPECT_EQ(extra.secondColour, kColours[0]);
  // Nor does a disposal: the frame after a restore-to-background one stays drawn.
  const FrameFixture cleared = Frame(0, 0, 2, 1, {2, 2}).Control(2);
  // Disposal shows only once a further frame is composed, hence a third frame. It paints just the
  // left pixel, so the right one would turn to the background if the first frame's disposal had
  // carried over to the second.
  const FrameFixture probe = Frame(0, 0, 1, 1, {3});
  EXPECT_EQ(LoadFrame(GifFile(2, 1, kGlobal, 0, {cleared, plain, probe}), 2),
            (RgbImage{2, 1, {kColours[3], kColours[1]}}));
}

TEST(GifReader, DisposalOfEarlierFrames) {
  // Frame 0 covers the screen in red; frame 1 (green, left pixel) is disposed as given;
  // frame 2 draws nothing visible (a transparent pixel on the right).
  const FrameFixture base = Frame(0, 0, 2, 1, {1, 1}).Control(1);
  FrameFixture top = Frame(0, 0, 1, 1, {2});
  // Index 3 is both the pixel value and the transparent index, so this frame changes nothing and
  // the result shows purely what disposing of frame 1 left behind.
  const FrameFixture probe = Frame(1, 0, 1, 1, {3}).Control(0, 3);
  const uint32_t bg = kColours[0], r = kColours[1], g = kColours[2];
  // Disposals 0 and 1 leave the green pixel, 2 clears it to the background and 3 brings back the
  // red that frame 0 had drawn there.
  for (auto [disposal, left] :
       {std::pair{0, g}, std::pair{1, g}, std::pair{2, bg}, std::pair{3, r}}) {
    SCOPED_TRACE(disposal);
    top.disposal = disposal;
    EXPECT_EQ(LoadFrame(GifFile(2, 1, kGlobal, 0, {base, top, probe}), 2),
              (RgbImage{2, 1, {left, r}}));
  }
}

TEST(GifReader, ExtraSubBlocksAfterTheEndCodeArePassedOver) {
  FrameFixture first = Frame(0, 0, 2, 1, {1, 2});
  // Two sub-blocks, one of two bytes and one holding a single zero. That zero is data, not a
  // terminator: a reader that stopped at it would look for the second image in the wrong place.
  first.afterData = {2, 0xFF, 0xFF, 1, 0};
  const FrameFixture second = Frame(1, 0, 1, 1, {3});
  EXPECT_EQ(LoadFrame(GifFile(2, 1, kGlobal, 0, {first, second}), 1),
            (RgbImage{2, 1, {kColours[1], kColours[3]}}));
}

TEST(GifReader, ClipsIntoAnExistingBuffer) {
  const FrameFixture frame = Frame(0, 0, 3, 2, {1, 2, 3, 3, 2, 1});
  const Bytes file = GifFile(3, 2, kGlobal, 0, {frame});
  TMemoryStream in(file.data(), file.size());
  Buffer image;
  // A buffer that already has a size keeps it. The 3 x 2 picture loses its third column here, and
  // the buffer's third row must keep its filler 0x777777.
  image.Alloc(Pair<int>(2, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) image.At(x, y) = 0x777777;
  ASSERT_TRUE(GIFFormat().LoadStream(image, &in, 0, nullptr, nullptr));
  EXPECT_EQ(
      ToRgb(image),
      (RgbImage{2, 3, {kColours[1], kColours[2], kColours[3], kColours[2], 0x777777, 0x777777}}));
}

// A few bytes must not make the reader allocate and clear a gigabyte: beyond 2^24 pixels
// of background, the canvas needs frame data that could fill it.
TEST(GifReader, CanvasIsNoLargerThanFrameDataCanFill) {
  // Both refused files are 41 bytes long: 13 of header and screen, 12 of table, 10 of descriptor,
  // 1 code size, 4 of LZW sub-blocks and the trailer. They ask for 2^28 pixels, once through the
  // screen and once through the frame.
  const FrameFixture dot = Frame(0, 0, 1, 1, {1});
  const struct {
    const char* label;
    Bytes file;
  } refused[] = {
      {"screen of 16384 x 16384 around one pixel", GifFile(16384, 16384, kGlobal, 0, {dot})},
      {"frame of 16384 x 16384 holding one pixel's data",
       GifFile(1, 1, kGlobal, 0, {Frame(0, 0, 16384, 16384, {1})})},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    EXPECT_LT(c.file.size(), 50u);
    EXPECT_THROW(LoadFrame(c.file, 0), EInvalidImage);
    GFXFileDesc desc;
    // The test call must turn the file down as well, so that a caller does not get a size from it
    // that loading then refuses.
    EXPECT_EQ(TestBytes(GIFFormat(), c.file, &desc), 0);
  }
  // 4096 x 4096 is exactly 2^24 pixels, the largest background accepted without frame data to
  // match. The first pixel is the dot and the last is background entry 2.
  const RgbImage background = LoadFrame(GifFile(4096, 4096, kGlobal, 2, {dot}), 0);
  ASSERT_EQ(background.width, 4096);
  EXPECT_EQ(background.pixels[0], kColours[1]);
  EXPECT_EQ(background.pixels.back(), kColours[2]);
}

TEST(GifReader, DamagedFiles) {
  const FrameFixture frame = Frame(0, 0, 2, 2, {1, 2, 3, 0});
  const Bytes good = GifFile(2, 2, kGlobal, 0, {frame});
  // Works on a copy, so each case differs from the good file in one byte.
  auto with = [&](size_t at, uint8_t value) {
    Bytes f = good;
    f[at] = value;
    return f;
  };
  // Offset of the minimum code size: 13 bytes of header and screen descriptor, 12 of colour table,
  // 10 of image descriptor. The first sub-block's length follows at 36 and its data at 37.
  const size_t minCodeAt = 13 + 12 + 10;
  struct Case {
    const char* label;
    Bytes file;
    int frame;
  } cases[] = {
      {"not GIF", with(0, 'g'), 0},
      {"frame past the last", good, 1},
      {"negative frame number", good, -1},
      {"minimum code size 9", with(minCodeAt, 9), 0},
      {"minimum code size 12", with(minCodeAt, 12), 0},
      {"unknown block before the frame", with(13 + 12, 0x99), 0},
      {"premature terminator",
       [&] {
         Bytes f = good;
         // One data byte holds the clear code, the first pixel and two bits of the next 3-bit
         // code, so the decoder needs more data and meets the empty sub-block instead.
         f[minCodeAt + 1] = 1;  // the first sub-block shrinks to one byte, then 0 follows
         f[minCodeAt + 3] = 0;
         return f;
       }(),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THROW(LoadFrame(c.file, c.frame), EInvalidImage);
  }
  // The file is cut just after the length of the first sub-block. Running out of bytes is a read
  // error, unlike the damaged contents above, which make an invalid image.
  EXPECT_THROW(LoadFrame(Bytes(good.begin(), good.begin() + minCodeAt + 2), 0), EReadError);
}

TEST(GifReader, TestStreamDescribesTheFile) {
  const FrameFixture a = Frame(0, 0, 2, 2, {1, 2, 3, 0});
  const FrameFixture b = Frame(0, 0, 1, 1, {5}).Local({0, 1, 2, 3, 4, 5, 6, 7}, 3);
  const Bytes file = GifFile(2, 2, kGlobal, 0, {a, b});
  TMemoryStream in(file.data(), file.size());
  in.SetPosition(0);
  GFXFileDesc desc;
  EXPECT_EQ(GIFFormat().TestStream(&in, &desc), 1);
  // Testing must leave the stream where it was, so that the same stream can be loaded next.
  EXPECT_EQ(in.Position(), 0);
  EXPECT_EQ(desc.imageCount, 2);
  // The global table needs 2 bits per pixel; the 3 comes from the second frame's eight-colour
  // local table, so later frames count too.
  EXPECT_EQ(desc.bitsPerPixel, 3);
  EXPECT_TRUE(desc.colour && desc.indexed);

  // A complete 1 x 1 screen without table or images. Asked to fill a descriptor, the test finds no
  // image and gives -1; without a descriptor the same file still counts as a GIF and gives 1.
  const Bytes noImage = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'};
  EXPECT_EQ(TestBytes(GIFFormat(), noImage, &desc), -1);
  EXPECT_EQ(TestBytes(GIFFormat(), noImage), 1);
  EXPECT_EQ(TestBytes(GIFFormat(), {'P', 'N', 'G', 0, 0}), 0);
}

TEST(GifReader, ProgressCanStopTheLoad) {
  const FrameFixture frame = Frame(0, 0, 2, 2, {1, 2, 3, 0});
  const Bytes file = GifFile(2, 2, kGlobal, 0, {frame});
  // The callback asks to stop at the first report. A stopped load returns false and does not
  // throw.
  GFXFile::SetProgFunc(
      nullptr, [](int) { return false; }, nullptr);
  TMemoryStream in(file.data(), file.size());
  Buffer image;
  EXPECT_FALSE(GIFFormat().LoadStream(image, &in, 0, nullptr, nullptr));
  // The callback is not tied to one load, so leaving it set would stop loads in later tests.
  // EXPECT_FALSE above, unlike an ASSERT, lets a failed check still get here.
  GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------
// Reference tools

std::string Hex(uint32_t c) {
  // Six digits and the ending null need seven bytes; the mask keeps a value with bits above the
  // colour from needing more.
  char s[8];
  std::snprintf(s, sizeof s, "%06x", c & 0xFFFFFF);
  return s;
}

TEST(GifReader, PamtogifFilesDecodeLikeGiftopnm) {
  struct Case {
    const char* options;
    int colours;
    bool transparent;
  } cases[] = {{"", 2, false},          {"", 16, false},
               {"", 256, false},        {"-interlace", 100, false},
               {"-nolzw", 50, false},   {"-noclear", 200, false},
               {"-interlace", 3, true}, {"", 40, true}};
  ScratchDir dir;
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.options << " " << c.colours << (c.transparent ? " transparent" : ""));
    const RgbImage picture = MakePicture(61, 37, c.colours, seed++);
    WritePpm(dir / "in.ppm", picture);
    // Taking the colour of an existing pixel makes sure that the transparent colour occurs in the
    // picture.
    const uint32_t key = picture.pixels[0];
    // The second equals sign belongs to the colour and asks pamtogif for an exact match instead of
    // the nearest colour.
    const std::string transparent = c.transparent ? " -transparent==#" + Hex(key) : "";
    ASSERT_TRUE(testsupport::Run("pamtogif " + std::string(c.options) + transparent + " " +
                                 dir / "in.ppm > " + dir / "p.gif"));
    // Checks the tools' own round trip first, so a failure here points to the setup and not to the
    // reader.
    EXPECT_EQ(DecodeWith("giftopnm " + dir / "p.gif", dir), picture);
    GFXFileDesc desc;
    GFXtra32 extra;
    // Passing a descriptor keeps the transparent pixels in their own colour, so the whole picture
    // can be compared even in the transparent cases.
    EXPECT_EQ(LoadFile(GIFFormat(), dir / "p.gif", &extra, &desc), picture);
    EXPECT_EQ(desc.transparent, c.transparent);
    EXPECT_EQ(desc.interlaced, std::string(c.options) == "-interlace");
    if (c.transparent) {
      EXPECT_EQ(extra.secondColour, key);
    }
  }
}

// A random scene for gifbuild: a 16-colour screen and frames with every disposal, with
// and without transparency, offsets, local tables and interlace.
std::string SceneText(std::mt19937& rng, int width, int height, int frames) {
  // gifbuild names each table entry by a character and draws the image rows with these characters,
  // so a character's position in the string is its colour index.
  const std::string globalKeys = "ABCDEFGHIJKLMNOP", localKeys = "abcdefgh";
  auto map = [&](const std::string& keys) {
    std::string m;
    for (char k : keys)
      m += "\trgb " + std::to_string(rng() % 256) + " " + std::to_string(rng() % 256) + " " +
           std::to_string(rng() % 256) + " is " + k + "\n";
    return m + "end\n";
  };
  std::string t = "screen width " + std::to_string(width) + "\nscreen height " +
                  std::to_string(height) + "\nscreen colors 16\nscreen background " +
                  std::to_string(rng() % 16) + "\nscreen map\n" + map(globalKeys);
  for (int i = 0; i < frames; ++i) {
    // Size is drawn first and the offset from what remains, so a frame always lies inside the
    // screen: with width 13 and w 13, left can only be 0.
    const int w = 1 + int(rng() % width), h = 1 + int(rng() % height);
    const int left = int(rng() % (width - w + 1)), top = int(rng() % (height - h + 1));
    // ImageMagick paints the screen of a first frame with a local table in its own default
    // colour, not the global table's background: only later frames bring their own table.
    const bool local = i > 0 && rng() % 3 == 0;
    const std::string& keys = local ? localKeys : globalKeys;
    // About half of the frames get a transparent index, drawn from the table that frame uses; -1
    // means none.
    const int transparent = rng() % 2 ? int(rng() % keys.size()) : -1;
    // Every frame has its control extension: ImageMagick carries an earlier frame's
    // disposal over to a frame without one (the hand-made files cover that case).
    t += "graphics control\n\tdisposal mode " + std::to_string(rng() % 4) + "\n";
    if (transparent >= 0) t += "\ttransparent index " + std::to_string(transparent) + "\n";
    t += "end\n";
    t += "image\nimage left " + std::to_string(left) + "\nimage top " + std::to_string(top) + "\n";
    if (rng() % 2) t += "image interlaced\n";
    if (local) t += "image map\n" + map(localKeys);
    t += "image bits " + std::to_string(w) + " by " + std::to_string(h) + "\n";
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) t += keys[rng() % keys.size()];
      t += "\n";
    }
  }
  return t;
}

// Two lists in step, one entry per pixel, with alpha reduced to drawn or not drawn.
struct RgbaFrame {
  std::vector<uint32_t> rgb;
  std::vector<bool> opaque;
};

RgbaFrame ReadRgba(const std::string& path) {
  const Bytes bytes = ReadBytes(path);
  RgbaFrame f;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    f.rgb.push_back(uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2]);
    f.opaque.push_back(bytes[i + 3] != 0);
  }
  return f;
}

// Each random scene is built by gifbuild, composed by convert into one raw RGBA file per frame,
// and then compared with the reader asked for the same frame number.
TEST(GifReader, EveryFrameComposesLikeImageMagick) {
  ScratchDir dir;
  std::mt19937 rng(2024);
  for (int scene = 0; scene < 6; ++scene) {
    SCOPED_TRACE(testing::Message() << "scene " << scene);
    const int width = 13 + scene, height = 9 + 2 * scene, frames = 5;
    const std::string text = SceneText(rng, width, height, frames);
    WriteBytes(dir / "scene.txt", Bytes(text.begin(), text.end()));
    ASSERT_TRUE(testsupport::Run("gifbuild " + dir / "scene.txt > " + dir / "scene.gif"));
    ASSERT_TRUE(testsupport::Run(
        "convert " + dir / "scene.gif -coalesce +adjoin -depth 8 'RGBA:" + dir / "f-%d.rgba'"));
    const Bytes file = ReadBytes(dir / "scene.gif");
    // Byte 11 of the file is the background index and the global table starts at byte 13, so index
    // 2 is found at byte 19. This needs a global table, which SceneText always writes.
    const uint32_t background = [&] {
      const size_t at = 13 + 3 * size_t(file[11]);
      return uint32_t(file[at]) << 16 | uint32_t(file[at + 1]) << 8 | file[at + 2];
    }();
    for (int k = 0; k < frames; ++k) {
      SCOPED_TRACE(testing::Message() << "frame " << k);
      const RgbImage ours = LoadFrame(file, k);
      const RgbaFrame theirs = ReadRgba(dir / ("f-" + std::to_string(k) + ".rgba"));
      ASSERT_EQ(ours.width, width);
      ASSERT_EQ(theirs.rgb.size(), ours.pixels.size());
      // Mismatches are counted so that a bad frame gives one failure with its scene text, not one
      // per pixel. Where ImageMagick leaves a pixel transparent, the reader must show the
      // background colour.
      int wrong = 0;
      for (size_t i = 0; i < ours.pixels.size(); ++i)
        wrong += ours.pixels[i] != (theirs.opaque[i] ? theirs.rgb[i] : background);
      EXPECT_EQ(wrong, 0) << text;
    }
    EXPECT_THROW(LoadFrame(file, frames), EInvalidImage);
  }
}

// ---------------------------------------------------------------------------------------
// Writer

RgbImage ReadRawRgb(const std::string& path, int width, int height) {
  const Bytes bytes = ReadBytes(path);
  // A file of unexpected length gives an empty image, which then compares unequal to the expected
  // picture.
  if (bytes.size() != size_t(width) * height * 3) return {};
  RgbImage img{width, height, {}};
  for (size_t i = 0; i < bytes.size(); i += 3)
    img.pixels.push_back(uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2]);
  return img;
}

// Every pixel drawn at random from `colours` colours: LZW finds few long strings.
RgbImage Noise(int width, int height, int colours, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> palette(static_cast<size_t>(colours));
  // The entry number fills the low byte, so up to 256 colours differ whatever the random upper
  // bytes are.
  for (size_t i = 0; i < palette.size(); ++i)
    palette[i] = (rng() & 0xFFFF00) | uint32_t(i);  // distinct
  RgbImage img{width, height, {}};
  for (int i = 0; i < width * height; ++i) img.pixels.push_back(palette[rng() % palette.size()]);
  return img;
}

// Saves through a format list that holds only the GIF format. The secondColour in extra becomes
// the transparent colour when transparency is on, and otherwise the background.
bool SaveGif(const RgbImage& picture, const std::string& path, int bits, bool interlaced,
             bool transparent, GFXtra32* extra) {
  FormatList list;
  list.Append(GIFFormat());
  Buffer image = FromRgb(picture);
  GFXSaveParams params;
  params.bitsPerPixel = static_cast<int8_t>(bits);
  params.interlaced = interlaced;
  params.transparency = transparent;
  params.format = &GIFFormat();
  return list.Save(image, path, extra, &params);
}

// The minimum code size only has to cover the pixel values the encoder met: two bits
// under a table of 8 or 256 colours, or more bits than the table needs, are valid. The
// frame lies inside a larger screen, so giflib's pixels check the background too (it
// colours the screen from the frame's table, local or global).
TEST(GifReader, EveryInitialCodeSizeUnderAnyTableReadsLikeGiflib) {
  struct Case {
    int tableEntries;
    int codeSize;
    bool local;
  } cases[] = {{8, 2, false},  {256, 2, false}, {256, 5, true}, {4, 8, false},
               {2, 2, true},   {16, 3, false},  {64, 7, true},  {256, 8, false}};
  ScratchDir dir;
  std::mt19937 rng(58);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tableEntries << " colours, code size " << c.codeSize
                                    << (c.local ? ", local table" : ""));
    std::vector<uint32_t> table;
    for (int i = 0; i < c.tableEntries; ++i) table.push_back(rng() & 0xFFFFFF);
    // Pixel values must fit both the table and the code size: 256 colours with code size 2 leave
    // values 0 to 3, and 4 colours with code size 8 leave the same four.
    const int values = std::min(c.tableEntries, 1 << c.codeSize);
    Bytes pixels(41 * 23);
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(rng() % values);
    FrameFixture frame = Frame(3, 1, 41, 23, pixels);
    frame.minCodeSize = c.codeSize;
    if (c.local) frame.local = table;
    // A local table is paired with the unrelated kGlobal, so a reader that took colours from the
    // wrong table would show it. Background index 1 means table[1] in either case.
    const Bytes file = GifFile(45, 25, c.local ? kGlobal : table, 1, {frame});
    WriteBytes(dir / "c.gif", file);
    ASSERT_TRUE(testsupport::Run("gif2rgb -1 -o " + dir / "c.rgb " + dir / "c.gif"));
    const RgbImage reference = ReadRawRgb(dir / "c.rgb", 45, 25);
    // Checks the reference itself before using it: the corner lies outside the frame and shows the
    // background, and row 1, column 3 is the frame's first pixel.
    EXPECT_EQ(reference.pixels[0], table[1]);
    EXPECT_EQ(reference.pixels[45 + 3], table[pixels[0]]);
    EXPECT_EQ(LoadBytes(GIFFormat(), file), reference);
  }
}

TEST(GifWriter, FilesDecodeToTheSourceInGiflibAndNetpbm) {
  ScratchDir dir;
  for (int bits = 1; bits <= 8; ++bits) {
    // Short codes of few colours need more pixels to pass 4096 codes.
    const int width = 173, height = bits <= 2 ? 453 : 151;
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(testing::Message() << bits << " bits" << (interlaced ? ", interlaced" : ""));
      const RgbImage picture = Noise(width, height, 1 << bits, uint32_t(bits * 2 + interlaced));
      const std::string path = dir / "w.gif";
      ASSERT_TRUE(SaveGif(picture, path, bits, interlaced, false, nullptr));
      const Bytes file = ReadBytes(path);
      EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
      // The image descriptor directly follows 13 header bytes and a table of 3 << bits bytes; for
      // 4 bits that is 13 + 48 = 61. Without transparency no extension comes between them.
      const size_t descriptor = 13 + (size_t{3} << bits);
      ASSERT_EQ(file[descriptor], ',');
      // Bit 7 stays clear because there is no local table, yet the low bits still carry the depth
      // minus one: 3 bits interlaced give 0x42.
      EXPECT_EQ(file[descriptor + 9], (interlaced ? 0x40 : 0) | (bits - 1));
      // One-bit pictures are written with code size 2, as GIF has no smaller one.
      EXPECT_EQ(file[descriptor + 10], std::max(bits, 2)) << "minimum code size";
      // More than 4096 codes: more data than 4096 codes of 12 bits can fill.
      EXPECT_GT(file.size() - descriptor, 4096u * 12 / 8 + 4096 / 255);
      EXPECT_EQ(DecodeWith("giftopnm " + path, dir), picture);
      ASSERT_TRUE(testsupport::Run("gif2rgb -1 -o " + dir / "w.rgb " + path));
      EXPECT_EQ(ReadRawRgb(dir / "w.rgb", width, height), picture);
      EXPECT_EQ(LoadFile(GIFFormat(), path), picture);
    }
  }
}

TEST(GifWriter, TransparencyWritesVersion89aAndTheControlExtension) {
  ScratchDir dir;
  const RgbImage picture = MakePicture(20, 10, 12, 4);
  GFXtra32 extra;
  extra.secondColour = picture.pixels[3];
  ASSERT_TRUE(SaveGif(picture, dir / "t.gif", 4, false, true, &extra));
  const Bytes file = ReadBytes(dir / "t.gif");
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
  // Sixteen colours take 48 bytes, so the extension starts at byte 61. Its fourth byte, 1, means
  // no disposal and transparency on, and the index byte of 0 means that the transparent colour
  // sits in the first table entry.
  const Bytes control(file.begin() + 13 + 48, file.begin() + 13 + 48 + 8);
  EXPECT_EQ(control, (Bytes{0x21, 0xF9, 4, 1, 0, 0, 0, 0}));
  EXPECT_EQ(DecodeWith("giftopnm " + dir / "t.gif", dir), picture);
  GFXFileDesc desc;
  GFXtra32 back;
  EXPECT_EQ(LoadFile(GIFFormat(), dir / "t.gif", &back, &desc), picture);
  EXPECT_TRUE(desc.transparent);
  EXPECT_EQ(back.secondColour, picture.pixels[3]);
}

TEST(GifWriter, BackgroundIndexAndSizeLimit) {
  ScratchDir dir;
  const RgbImage picture = MakePicture(9, 4, 4, 8);
  GFXtra32 extra;
  extra.secondColour = picture.pixels[5];
  // With transparency off, the same secondColour must be reachable through the background index in
  // byte 11.
  ASSERT_TRUE(SaveGif(picture, dir / "b.gif", 2, false, false, &extra));
  const Bytes file = ReadBytes(dir / "b.gif");
  const size_t at = 13 + 3 * size_t(file[11]);
  EXPECT_EQ(uint32_t(file[at]) << 16 | uint32_t(file[at + 1]) << 8 | file[at + 2],
            picture.pixels[5]);

  // Wider than the library's images can be, so straight to the writer.
  std::vector<uint8_t> row(65536, 1);
  // GIF stores sizes in 16 bits, so 65535 is the widest image and this is one pixel more.
  const IndexImage wide{row.data(), 65536, 1, 65536};
  uint8_t palette[768] = {};
  GFXSaveParams params;
  params.bitsPerPixel = 1;
  params.palette = palette;
  Buffer unused;
  TMemoryStream out;
  EXPECT_THROW(GIFFormat().SaveStream(unused, &wide, &out, &params, nullptr), EInvalidImage);
  // The size has to be refused before the header is written, so that a failed save leaves no
  // partial file in the stream.
  EXPECT_EQ(out.Size(), 0);
}

}  // namespace

}  // namespace rasterkit
