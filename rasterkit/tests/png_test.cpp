// PNG format: files made by pnmtopng and ImageMagick in every colour type, depth and
// interlace decode to what pngtopam gives; rows of every filter type at every pixel size
// decode to what libpng gives; what we write passes pngcheck and decodes with pngtopam to
// the source; hand-made files cover the chunk rules.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>

#include "rasterkit/gfxfiles.h"
#include "support/netpbm_tools.h"

namespace rasterkit {

// The tests reach the format through this one GFXFile reference: Load calls LoadStream on it, Save
// calls SaveStream and TestAnswers calls TestStream. It is declared in rasterkit and outside the
// unnamed namespace, because a declaration inside that would name a different function with
// internal linkage and fail to link.
GFXFile& PNGFormat();

using namespace testsupport;

namespace {

using Bytes = std::vector<uint8_t>;

// Reads P5/P6 of any maxval into pixel words: 16-bit samples by their high byte, smaller
// maxvals scaled to 255.
RgbImage ReadPnm(const Bytes& bytes) {
  // Returned as it stands when the magic is unknown or the pixel data is too short; no error is
  // raised, so callers have to check the size they get.
  RgbImage img;
  size_t pos = 0;
  // Skips white space and # comments, then collects bytes up to the next white space and leaves
  // pos on it. At the end of the data it gives an empty string, on which std::stoi throws.
  auto token = [&]() {
    while (pos < bytes.size() && (isspace(bytes[pos]) || bytes[pos] == '#')) {
      if (bytes[pos] == '#')
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      else
        ++pos;
    }
    std::string t;
    while (pos < bytes.size() && !isspace(bytes[pos])) t += static_cast<char>(bytes[pos++]);
    return t;
  };
  const std::string magic = token();
  if (magic == "P4") {  // bit map: 1 is black, rows padded to whole bytes
    // The declarators of one declaration are evaluated left to right, so the width is read before
    // the height.
    const int w = std::stoi(token()), h = std::stoi(token());
    // Exactly one white-space byte ends the header. Skipping more would swallow pixel bytes that
    // happen to equal a space or a newline.
    ++pos;
    // A width of 37 takes (37 + 7) / 8 = 5 bytes, with three unused bits in the last one.
    const size_t stride = (w + 7) / 8;
    if (bytes.size() < pos + stride * h) return img;
    img = {w, h, std::vector<uint32_t>(size_t(w) * h)};
    // The leftmost pixel is the top bit of its byte: x = 9 is found in byte 1 after a shift by 7 -
    // 1 = 6.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        img.pixels[size_t(y) * w + x] =
            (bytes[pos + y * stride + x / 8] >> (7 - x % 8)) & 1 ? 0 : 0xFFFFFF;
    return img;
  }
  // Zero stands for any other magic, including the empty token that an empty file gives.
  const int channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
  if (channels == 0) return img;
  const int w = std::stoi(token()), h = std::stoi(token()), maxval = std::stoi(token());
  ++pos;
  const int sampleBytes = maxval > 255 ? 2 : 1;
  if (bytes.size() < pos + size_t(w) * h * channels * sampleBytes) return img;
  // Reads one sample and moves pos by one byte whatever the depth. For two-byte samples the pixel
  // loop has to step over the low byte itself.
  auto sample = [&]() -> uint32_t {
    uint32_t v = bytes[pos++];
    if (sampleBytes == 2) return v;  // the high byte
    // With maxval 15 a sample of 7 becomes 7 * 255 / 15 = 119, and with maxval 3 a sample of 2
    // becomes 170. For 1, 3 and 15 the division leaves no remainder.
    return maxval == 255 ? v : v * 255 / maxval;
  };
  img = {w, h, std::vector<uint32_t>(size_t(w) * h)};
  for (auto& p : img.pixels) {
    uint32_t c[3];
    for (int i = 0; i < channels; ++i) {
      c[i] = sample();
      // Without this step the low byte would be taken as the next sample.
      if (sampleBytes == 2) ++pos;
    }
    // Grey fills just c[0], and the multiplication copies it to all three channels: 0x12 becomes
    // 0x121212.
    p = channels == 3 ? c[0] << 16 | c[1] << 8 | c[2] : c[0] * 0x010101u;
  }
  return img;
}

// Writes a P5/P6 file with the given maxval from per-pixel sample values.
void WritePnm(const std::string& path, int w, int h, int channels, int maxval,
              const std::vector<uint32_t>& samples) {
  std::string head = std::string(channels == 3 ? "P6" : "P5") + "\n" + std::to_string(w) + " " +
                     std::to_string(h) + "\n" + std::to_string(maxval) + "\n";
  Bytes b(head.begin(), head.end());
  // Samples are expected row by row with channels interleaved, each no larger than maxval; this is
  // not checked. Two-byte samples go out high byte first, as the format demands.
  for (uint32_t s : samples) {
    if (maxval > 255) b.push_back(static_cast<uint8_t>(s >> 8));
    b.push_back(static_cast<uint8_t>(s));
  }
  WriteBytes(path, b);
}

// Decodes into an empty Buffer, so the reader has to give it its size. A false result is recorded
// as a test failure but the pixels are still copied out; an exception passes through to the test.
RgbImage Load(const Bytes& file, GFXtra32* extra = nullptr, GFXFileDesc* desc = nullptr) {
  TMemoryStream stream(file.data(), file.size());
  Buffer image;
  EXPECT_TRUE(PNGFormat().LoadStream(image, &stream, 0, extra, desc));
  RgbImage out{image.Width(), image.Height(), {}};
  // right and bottom are inclusive, hence the <=. Each pixel word is copied whole, so a stray bit
  // in its top byte would make the comparison with an expected image fail.
  for (int y = image.top; y <= image.bottom; ++y)
    for (int x = image.left; x <= image.right; ++x) out.pixels.push_back(image.At(x, y));
  return out;
}

// Decodes with the external tool and gives an empty image if it fails. Each call overwrites
// reference.pnm in the directory, so the result is read back at once and nothing may rely on the
// file afterwards.
RgbImage PngtopamDecode(const std::string& file, const ScratchDir& dir) {
  const std::string out = dir / "reference.pnm";
  if (!testsupport::Run("pngtopam " + file + " > " + out)) return {};
  return ReadPnm(ReadBytes(out));
}

// One row of the reference table, run both plain and interlaced. The tools choose the PNG format
// partly from the picture, so the colour type and depth are stated separately and checked against
// the file; otherwise a case could silently test another format than its name says.
struct ReferenceCase {
  const char* name;
  int channels, maxval, colours;  // colours > 0: that many distinct RGB colours
  int alphaMaxval;                // 0: no alpha
  const char* tool;               // pnmtopng or a convert output prefix
  int colourType, depth;          // what the file must declare
};

TEST(PngReader, DecodesReferenceFilesAsPngtopam) {
  // For grey, maxvals of 1, 3 and 15 lead to depths 1, 2 and 4. For palettes, 2, 4, 13 and 200
  // colours need 1, 2, 4 and 8 bits.
  const ReferenceCase cases[] = {
      {"grey 1", 1, 1, 0, 0, "pnmtopng", 0, 1},
      {"grey 2", 1, 3, 0, 0, "pnmtopng", 0, 2},
      {"grey 4", 1, 15, 0, 0, "pnmtopng", 0, 4},
      {"grey 8", 1, 255, 0, 0, "pnmtopng", 0, 8},
      {"grey 16", 1, 65535, 0, 0, "pnmtopng", 0, 16},
      {"rgb 8", 3, 255, 0, 0, "pnmtopng", 2, 8},
      {"rgb 16", 3, 65535, 0, 0, "pnmtopng", 2, 16},
      {"palette 1", 3, 255, 2, 0, "pnmtopng", 3, 1},
      {"palette 2", 3, 255, 4, 0, "pnmtopng", 3, 2},
      {"palette 4", 3, 255, 13, 0, "pnmtopng", 3, 4},
      {"palette 8", 3, 255, 200, 0, "pnmtopng", 3, 8},
      {"grey alpha 8", 1, 255, 0, 255, "pnmtopng", 4, 8},
      {"grey alpha 16", 1, 65535, 0, 65535, "pnmtopng", 4, 16},
      {"rgb alpha 8", 3, 255, 0, 255, "PNG32:", 6, 8},
      {"rgb alpha 16", 3, 65535, 0, 65535, "PNG64:", 6, 16},
      {"rgb 8 (convert)", 3, 255, 0, 0, "PNG24:", 2, 8},
      {"palette 8 (convert)", 3, 255, 60, 0, "PNG8:", 3, 8},
  };
  ScratchDir dir;
  // Neither side is a multiple of 8, so rows below 8 bits a sample end in a partly filled byte (37
  // one-bit pixels leave 5 bits in the last) and the interlace passes come out uneven.
  const int w = 37, h = 29;
  for (const ReferenceCase& c : cases) {
    for (bool interlace : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (interlace ? " interlaced" : ""));
      // The seed comes from the case's own numbers, so the plain and the interlaced run encode the
      // same picture and a failure can be repeated.
      std::mt19937 rng(static_cast<uint32_t>(c.maxval + c.colours + c.channels));
      std::vector<uint32_t> palette(std::max(c.colours, 1));
      for (auto& p : palette) p = rng() & 0xFFFFFF;
      std::vector<uint32_t> samples, alpha;
      for (int i = 0; i < w * h; ++i) {
        if (c.colours > 0) {
          // Every seventh pixel steps through the palette and the rest form runs of up to eleven
          // equal pixels. With 200 colours the runs alone reach index 1072 / 11 = 97, too many
          // entries for a 4-bit palette.
          const uint32_t p = palette[(i % 7 == 0) ? i % c.colours : (i / 11) % c.colours];
          samples.insert(samples.end(), {p >> 16, (p >> 8) & 0xFF, p & 0xFF});
        } else {
          for (int k = 0; k < c.channels; ++k)
            samples.push_back(static_cast<uint32_t>(rng()) % (c.maxval + 1u));
        }
        // Drawn even for cases without alpha, where the modulus is 1 and the value 0; the list is
        // then not written to a file.
        alpha.push_back(static_cast<uint32_t>(rng()) % (c.alphaMaxval + 1u));
      }
      const std::string src = dir / "src.pnm", alphaFile = dir / "alpha.pgm", png = dir / "ref.png";
      WritePnm(src, w, h, c.channels, c.maxval, samples);
      std::string command;
      // A tool other than pnmtopng is a format prefix for convert, joined directly to the output
      // path, as in PNG32: followed by the file name.
      if (std::string(c.tool) == "pnmtopng") {
        command = "pnmtopng";
        if (interlace) command += " -interlace";
        if (c.alphaMaxval > 0) {
          WritePnm(alphaFile, w, h, 1, c.alphaMaxval, alpha);
          command += " -alpha=" + alphaFile;
        }
        command += " " + src + " > " + png;
      } else {
        command = "convert " + src;
        if (c.alphaMaxval > 0) {
          WritePnm(alphaFile, w, h, 1, c.alphaMaxval, alpha);
          // The second image is grey, and CopyOpacity turns its values into the alpha of the
          // first.
          command += " " + alphaFile + " -compose CopyOpacity -composite";
        }
        command += std::string(interlace ? " -interlace PNG " : " ") + c.tool + png;
      }
      // Everything below reads the file this command makes, so a failed tool ends the test here.
      ASSERT_TRUE(testsupport::Run(command));
      const Bytes file = ReadBytes(png);
      ASSERT_GT(file.size(), 26u);
      // The signature takes 8 bytes and the IHDR length and type another 8, so width is at 16,
      // height at 20, depth at 24, colour type at 25 and the interlace method at 28.
      EXPECT_EQ(file[25], c.colourType);
      EXPECT_EQ(file[24], c.depth);
      EXPECT_EQ(file[28], interlace ? 1 : 0);
      const RgbImage expected = PngtopamDecode(png, dir);
      // An empty reference means that pngtopam failed, which must not be taken for a wrong decode.
      ASSERT_EQ(expected.width, w);
      GFXFileDesc desc;
      EXPECT_EQ(Load(file, nullptr, &desc), expected);
      EXPECT_EQ(desc.interlaced, interlace);
    }
  }
}

// A PNG put together chunk by chunk, with CRCs from zlib.
struct PngBuilder {
  // Holds the signature from the start; Header, Data and Chunk append in the order they are called
  // and return the builder for chaining. Nothing checks that order or the values, which lets the
  // tests make files that break the rules.
  Bytes bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // PNG integers are big-endian: 13 is stored as 0, 0, 0, 13.
  static void Put32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
  }
  // The CRC covers the type and the data but not the length, so those two are joined in body
  // first. crcFlip is XORed into the result: 0 leaves it right, 1 spoils its lowest bit. type
  // needs at least four characters.
  PngBuilder& Chunk(const char* type, const Bytes& data, uint32_t crcFlip = 0) {
    Put32(bytes, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    Put32(bytes,
          static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))) ^ crcFlip);
    return *this;
  }
  // The two fixed zeros are the compression and filter methods. crcFlip comes before interlace, so
  // a caller that wants interlacing has to pass 0 for the CRC first.
  PngBuilder& Header(uint32_t w, uint32_t h, uint8_t depth, uint8_t type, uint32_t crcFlip = 0,
                     uint8_t interlace = 0) {
    Bytes d;
    Put32(d, w);
    Put32(d, h);
    d.insert(d.end(), {depth, type, 0, 0, interlace});
    return Chunk("IHDR", d, crcFlip);
  }
  // The raw rows compressed by zlib, cut into IDAT chunks of `piece` bytes.
  static Bytes Zlib(const Bytes& raw) {
    // compressBound gives the largest size the result can take. compress2 then replaces size with
    // the real length, and the buffer is cut to it. The stream comes back in one piece; Data does
    // the cutting.
    uLongf size = compressBound(raw.size());
    Bytes z(size);
    compress2(z.data(), &size, raw.data(), raw.size(), 6);
    z.resize(size);
    return z;
  }
  // The raw rows compressed by zlib, cut into IDAT chunks of `piece` bytes.
  PngBuilder& Data(const Bytes& raw, size_t piece = 1 << 20, uint32_t crcFlip = 0) {
    // With piece 5, a stream of 23 bytes becomes chunks of 5, 5, 5, 5 and 3. piece must be above 0
    // or the loop would not advance. crcFlip spoils every chunk it writes, and the default piece
    // keeps small test data in a single chunk.
    const Bytes z = Zlib(raw);
    for (size_t i = 0; i < z.size(); i += piece)
      Chunk("IDAT", Bytes(z.begin() + i, z.begin() + std::min(z.size(), i + piece)), crcFlip);
    return *this;
  }
  // Appends IEND to the builder itself, so it is meant to be called once, as the last step.
  Bytes End() {
    Chunk("IEND", {});
    return bytes;
  }
};

// A 3 x 2 RGB image with filter bytes 0.
const Bytes kRgbRows{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
// The pixels of kRgbRows without the filter byte before each row: 10, 20, 30 is 0x0A141E, and the
// second row starts after the zero that follows 90.
const RgbImage kRgbImage{3, 2, {0x0A141E, 0x28323C, 0x46505A, 0x010203, 0x040506, 0x070809}};

TEST(PngReader, JoinsIdatChunksWhereverTheyAreCut) {
  // one-byte chunks put the Adler-32 across four chunks; an empty IDAT is passed over
  EXPECT_EQ(Load(PngBuilder().Header(3, 2, 8, 2).Data(kRgbRows, 1).End()), kRgbImage);
  EXPECT_EQ(Load(PngBuilder().Header(3, 2, 8, 2).Chunk("IDAT", {}).Data(kRgbRows, 5).End()),
            kRgbImage);
}

// libpng's reading of a file as 8-bit RGB: 16-bit samples by their high byte, alpha
// dropped, grey spread over the three channels, as our reader takes them.
RgbImage LibpngDecode(const Bytes& file) {
  // A read position over the file's bytes, handed to libpng as its I/O pointer. It refers to file
  // and lives on this stack frame, so both must last until the last libpng read.
  struct Reader {
    const Bytes& file;
    size_t pos;
  } reader{file, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Made before libpng may jump back here, so that a jump skips no constructor.
  Bytes rgb;
  std::vector<png_bytep> rows;
  // The first pass gets 0 here. An error inside libpng jumps back with a nonzero value, after
  // which the read structures are freed and an empty image tells the caller that the file was
  // refused.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t n) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(p));
    // Compared by subtraction, as pos stays within the size and the difference cannot wrap.
    // png_error does not return, so the copy is not reached on a short file.
    if (n > r->file.size() - r->pos) png_error(p, "read past the end");
    std::memcpy(data, r->file.data() + r->pos, n);
    r->pos += n;
  });
  png_read_info(png, info);
  // These conversions have to be requested between png_read_info and png_read_update_info, which
  // works out the new row layout. Afterwards each pixel is three bytes for the grey and RGB types
  // used here, with or without alpha; palettes are not expanded.
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int w = static_cast<int>(png_get_image_width(png, info));
  const int h = static_cast<int>(png_get_image_height(png, info));
  rgb.resize(size_t(w) * h * 3);
  rows.resize(h);
  // The row pointers lead into rgb, so it must not be resized after this.
  for (int y = 0; y < h; ++y) rows[y] = rgb.data() + size_t(y) * w * 3;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  RgbImage out{w, h, std::vector<uint32_t>(size_t(w) * h)};
  for (size_t i = 0; i < out.pixels.size(); ++i)
    out.pixels[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  return out;
}

// Random filtered rows (any bytes are valid ones) under one filter type, or the five in
// turn (type 5 here), in every colour type with 1 to 8 bytes per pixel, plain and
// interlaced, at widths that leave every remainder for the per-pixel loops.
TEST(PngReader, ReversesEveryFilterAtEveryPixelSizeAsLibpng) {
  // bytesPerPixel is channels times bytes per sample, so RGB with alpha at 16 bits has 4 * 2 = 8.
  // It is also how far back the filters look for the pixel to the left, which makes each size a
  // case of its own.
  const struct {
    uint8_t colourType, depth;
    int bytesPerPixel;
  } formats[] = {{0, 8, 1}, {0, 16, 2}, {4, 8, 2},  {2, 8, 3},
                 {6, 8, 4}, {4, 16, 4}, {2, 16, 6}, {6, 16, 8}};
  // One generator runs through all the loops, so adding or reordering cases changes the rows of
  // those that follow.
  std::mt19937 rng(5);
  for (const auto& f : formats) {
    for (uint8_t filter = 0; filter <= 5; ++filter) {
      for (int w : {1, 2, 5, 13, 67}) {
        for (uint8_t interlace : {0, 1}) {
          SCOPED_TRACE("type " + std::to_string(f.colourType) + " depth " +
                       std::to_string(f.depth) + " filter " + std::to_string(filter) + " width " +
                       std::to_string(w) + (interlace ? " interlaced" : ""));
          const int h = 9;
          Bytes raw;
          int row = 0;
          // A pass without columns adds no rows and no filter bytes, as PNG requires. row counts
          // on from pass to pass, so the mixed case carries its cycle of filters across them.
          const auto putRows = [&](int passWidth, int passRows) {
            for (int y = 0; y < passRows && passWidth > 0; ++y, ++row) {
              raw.push_back(filter == 5 ? static_cast<uint8_t>(row % 5) : filter);
              for (int i = 0; i < passWidth * f.bytesPerPixel; ++i)
                raw.push_back(static_cast<uint8_t>(rng()));
            }
          };
          if (interlace) {
            // Each line holds the first column, column step, first row and row step of one Adam7
            // pass.
            static constexpr int kPass[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8},
                                                {2, 4, 0, 4}, {0, 2, 2, 4}, {1, 2, 0, 2},
                                                {0, 1, 1, 2}};
            // Rounds up the number of columns and rows a pass touches. At width 5 the second pass
            // has (5 - 4 + 7) / 8 = 1 column, at width 2 it has (2 - 4 + 7) / 8 = 0 and is left
            // out.
            for (const auto& p : kPass)
              putRows((w - p[0] + p[1] - 1) / p[1], (h - p[2] + p[3] - 1) / p[3]);
          } else {
            putRows(w, h);
          }
          const Bytes file = PngBuilder()
                                 .Header(static_cast<uint32_t>(w), h, f.depth, f.colourType, 0,
                                         interlace)
                                 .Data(raw)
                                 .End();
          const RgbImage expected = LibpngDecode(file);
          // libpng refusing the file shows up here as a width that does not match, before the
          // decoded pixels are compared.
          ASSERT_EQ(expected.width, w);
          EXPECT_EQ(Load(file), expected);
        }
      }
    }
  }
}

TEST(PngReader, TakesTheHighByteOf16BitGrey) {
  // The samples are 0x12FF and 0xAB01. Scaling to 8 bits with rounding would turn the first into
  // 0x13, so the expected 0x12 shows that the low byte is dropped.
  const Bytes rows{0, 0x12, 0xFF, 0xAB, 0x01};
  EXPECT_EQ(Load(PngBuilder().Header(2, 1, 16, 0).Data(rows).End()),
            (RgbImage{2, 1, {0x121212, 0xABABAB}}));
}

TEST(PngReader, PaletteTransparencyAndBackground) {
  GFXtra32 extra;
  GFXFileDesc desc;
  // Left unset on purpose of the last check: byte 9 must read 0 because the loader clears the
  // entries after the three in the file.
  uint8_t palette[768];
  desc.palette = palette;
  const Bytes file = PngBuilder()
                         .Header(2, 1, 8, 3)
                         .Chunk("PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9})
                         .Chunk("tRNS", {255, 0, 255})
                         .Chunk("bKGD", {2})  // after tRNS: ignored
                         .Data({0, 2, 1})
                         .End();
  EXPECT_EQ(Load(file, &extra, &desc), (RgbImage{2, 1, {0x070809, 0x040506}}));
  EXPECT_TRUE(desc.transparent);
  // Entry 1 is the one with alpha 0, so its colour is reported. Had the late bKGD counted, this
  // would be entry 2, 0x070809.
  EXPECT_EQ(extra.secondColour, 0x040506u);
  EXPECT_EQ(palette[8], 9);
  EXPECT_EQ(palette[9], 0);
}

TEST(PngReader, RefusesDamagedFiles) {
  // Apart from the fault it is named for, a case reuses the small RGB image where it can. For RGB
  // both bKGD and tRNS hold three 16-bit samples, six bytes, so two bytes are too few.
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"IHDR CRC", PngBuilder().Header(3, 2, 8, 2, 1).Data(kRgbRows).End()},
      {"IDAT CRC", PngBuilder().Header(3, 2, 8, 2).Data(kRgbRows, 1 << 20, 1).End()},
      {"depth 16 palette", PngBuilder().Header(3, 2, 16, 3).Data(kRgbRows).End()},
      {"short bKGD", PngBuilder().Header(3, 2, 8, 2).Chunk("bKGD", {0, 1}).Data(kRgbRows).End()},
      {"short tRNS", PngBuilder().Header(3, 2, 8, 2).Chunk("tRNS", {0, 1}).Data(kRgbRows).End()},
      {"filter 5", PngBuilder()
                       .Header(3, 2, 8, 2)
                       .Data([] {
                         Bytes r = kRgbRows;
                         // Filter types run from 0 to 4, so 5 is the first value without a
                         // meaning.
                         r[0] = 5;
                         return r;
                       }())
                       .End()},
      {"too little data",
       PngBuilder().Header(3, 2, 8, 2).Data(Bytes(kRgbRows.begin(), kRgbRows.end() - 1)).End()},
      {"other chunk between IDATs",
       [] {
         // The stream is cut after four bytes so that a well-formed tEXt chunk lands inside it;
         // the two IDAT parts would join correctly if they were adjacent.
         const Bytes z = PngBuilder::Zlib(kRgbRows);
         return PngBuilder()
             .Header(3, 2, 8, 2)
             .Chunk("IDAT", Bytes(z.begin(), z.begin() + 4))
             .Chunk("tEXt", {'a', 0, 'b'})
             .Chunk("IDAT", Bytes(z.begin() + 4, z.end()))
             .End();
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryStream stream(c.file.data(), c.file.size());
    Buffer image;
    GFXtra32 extra;
    EXPECT_THROW(PNGFormat().LoadStream(image, &stream, 0, &extra, nullptr), EInvalidImage);
  }
  Bytes good = PngBuilder().Header(3, 2, 8, 2).Data(kRgbRows).End();
  // Removes the 12 bytes of IEND, the 4 of the IDAT CRC and the last 4 of its data. Running out of
  // stream is reported as EFilerError, unlike the broken content above, which gives EInvalidImage.
  good.resize(good.size() - 20);
  TMemoryStream truncated(good.data(), good.size());
  Buffer image;
  EXPECT_THROW(PNGFormat().LoadStream(image, &truncated, 0, nullptr, nullptr), EFilerError);
}

TEST(PngReader, TestAnswers) {
  const Bytes good = PngBuilder().Header(3, 2, 8, 2).Data(kRgbRows).End();
  const Bytes badCrc = PngBuilder().Header(3, 2, 8, 2, 1).Data(kRgbRows).End();
  // PNG defines colour types 0, 2, 3, 4 and 6, so 5 has a correct CRC but cannot be read.
  const Bytes unsupported = PngBuilder().Header(3, 2, 8, 5).Data(kRgbRows).End();
  const Bytes other{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0};
  const struct {
    const Bytes& file;
    int answer;
  } cases[] = {{good, 1}, {badCrc, -1}, {unsupported, -1}, {other, 0}};
  // The answer is 1 for a readable PNG, -1 for a PNG whose header is damaged or unsupported and 0
  // for another kind of file. In each case the stream must be back where it started.
  for (const auto& c : cases) {
    TMemoryStream stream(c.file.data(), c.file.size());
    stream.SetPosition(0);
    GFXFileDesc desc;
    EXPECT_EQ(PNGFormat().TestStream(&stream, &desc), c.answer);
    EXPECT_EQ(stream.Position(), 0);
  }
  TMemoryStream stream(good.data(), good.size());
  GFXFileDesc desc;
  PNGFormat().TestStream(&stream, &desc);
  EXPECT_EQ(desc.width, 3);
  EXPECT_EQ(desc.bitsPerPixel, 24);
  EXPECT_EQ(desc.imageCount, 1);
}

TEST(PngReader, FillsOnlyTheOverlapOfAGivenBuffer) {
  const Bytes file = PngBuilder().Header(3, 2, 8, 2).Data(kRgbRows).End();
  for (int interlace : {0, 1}) {
    Bytes f = file;
    if (interlace) {  // the same pixels as an Adam7 file made by pnmtopng
      ScratchDir dir;
      WritePpm(dir / "s.ppm", kRgbImage);
      // The / binds tighter than the +, so the redirection sign travels inside the first file name
      // and the pieces still join into one command.
      ASSERT_TRUE(testsupport::Run("pnmtopng -interlace " + dir / "s.ppm > " + dir / "s.png"));
      f = ReadBytes(dir / "s.png");
    }
    uint32_t memory[4] = {7, 7, 7, 7};
    Buffer image;
    image.Alloc(Pair<int>(2, 2), memory, 2);
    // Moves the 2 x 2 window to columns 1..2 and rows 1..2 of the image. memory[0] then stands for
    // pixel (1, 1), 0x040506, and memory[1] for (2, 1), while the window's second row lies below
    // the two-row image.
    image.left = 1;
    image.right = 2;
    image.top = 1;
    image.bottom = 2;
    TMemoryStream stream(f.data(), f.size());
    EXPECT_TRUE(PNGFormat().LoadStream(image, &stream, 0, nullptr, nullptr));
    EXPECT_EQ(memory[0], 0x040506u);
    EXPECT_EQ(memory[1], 0x070809u);
    EXPECT_EQ(memory[2], 7u);  // row 2 is outside the image: left alone
  }
}

bool StopLoading(int) { return false; }

// Rows are written once, as they are decoded: a load that stops after the first row, or
// fails on the second, still leaves the rows it never reached clear, never as they were.
TEST(PngReader, ClearsTheRowsItNeverReached) {
  const Bytes stopped = PngBuilder().Header(3, 2, 8, 2).Data(kRgbRows).End();
  // The compressed stream itself is valid but holds one byte less than the rows need, so row 0
  // decodes and row 1 fails.
  const Bytes damaged =
      PngBuilder().Header(3, 2, 8, 2).Data(Bytes(kRgbRows.begin(), kRgbRows.end() - 1)).End();
  for (const Bytes* file : {&stopped, &damaged}) {
    SCOPED_TRACE(file == &stopped ? "stopped" : "damaged");
    uint32_t memory[6] = {7, 7, 7, 7, 7, 7};
    Buffer image;
    image.Alloc(Pair<int>(3, 2), memory, 3);
    TMemoryStream stream(file->data(), file->size());
    if (file == &stopped) {
      // The callback is shared by all formats and tests, so it has to be taken out again below or
      // later loads and saves would stop too.
      GFXFile::SetProgFunc(nullptr, StopLoading, nullptr);
      EXPECT_FALSE(PNGFormat().LoadStream(image, &stream, 0, nullptr, nullptr));
      GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
    } else {
      EXPECT_THROW(PNGFormat().LoadStream(image, &stream, 0, nullptr, nullptr), EInvalidImage);
    }
    EXPECT_EQ(std::vector<uint32_t>(memory, memory + 6),
              (std::vector<uint32_t>{0x0A141E, 0x28323C, 0x46505A, 0, 0, 0}));
  }
}

// ---- writing

struct Saved {
  Bytes file;
  bool result;
};

// params is taken by value, so whatever SaveStream changes through the pointer does not reach the
// caller. The result is kept beside the bytes because a stopped save returns false instead of
// throwing.
Saved Save(Buffer& image, const IndexImage* indices, GFXSaveParams params, GFXtra32* extra) {
  TMemoryStream stream;
  const bool ok = PNGFormat().SaveStream(image, indices, &stream, &params, extra);
  return {stream.Bytes(), ok};
}

TEST(PngWriter, WritesWhatPngcheckAcceptsAndPngtopamDecodes) {
  ScratchDir dir;
  // The 1 x 1 image has a pixel in the first interlace pass alone, so the writer must leave out
  // the other six.
  for (int w : {1, 37}) {
    const int h = w == 1 ? 1 : 29;
    const RgbImage picture = MakePicture(w, h, 5000, 3);
    Buffer image;
    image.Alloc(Pair<int>(w, h));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.At(x, y) = picture.At(x, y);
    for (int depth : {1, 2, 4, 8, 24}) {
      for (bool interlaced : {false, true}) {
        SCOPED_TRACE("width " + std::to_string(w) + ", depth " + std::to_string(depth) +
                     (interlaced ? " interlaced" : ""));
        GFXSaveParams params;
        params.bitsPerPixel = static_cast<int8_t>(depth);
        params.interlaced = interlaced;
        uint8_t palette[768] = {};
        // Index rows are padded to a multiple of 4 bytes: 37 pixels take 40, one pixel takes 4.
        std::vector<uint8_t> indexBytes(size_t((w + 3) / 4 * 4) * h);
        IndexImage indices{indexBytes.data(), w, h, (w + 3) / 4 * 4};
        // Up to 8 bits the expected pixels come from the indices and palette, not from picture, so
        // a writer that used the image instead would be caught.
        RgbImage expected = picture;
        if (depth <= 8) {
          const int colours = 1 << depth;
          // The factor is odd, so the bytes do not repeat within 256 steps and the colours differ.
          // At depth 1 the entries are 11, 48, 85 and 122, 159, 196.
          for (int i = 0; i < colours * 3; ++i) palette[i] = static_cast<uint8_t>(i * 37 + 11);
          params.palette = palette;
          params.colours = static_cast<int16_t>(colours);
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
              const int i = (x * 7 + y * 3) % colours;
              indexBytes[size_t(y) * indices.stride + x] = static_cast<uint8_t>(i);
              expected.pixels[size_t(y) * w + x] =
                  uint32_t(palette[3 * i]) << 16 | palette[3 * i + 1] << 8 | palette[3 * i + 2];
            }
        }
        GFXtra32 extra;
        extra.secondColour = 0x01123456;
        const Saved saved = Save(image, depth <= 8 ? &indices : nullptr, params, &extra);
        ASSERT_TRUE(saved.result);
        const std::string png = dir / "ours.png";
        WriteBytes(png, saved.file);
        EXPECT_TRUE(testsupport::Run("pngcheck -q " + png));
        EXPECT_EQ(PngtopamDecode(png, dir), expected);
        EXPECT_EQ(Load(saved.file), expected);
      }
    }
  }
}

TEST(PngWriter, RgbTransparencyIsASixByteTrnsThatLoadsBack) {
  Buffer image;
  image.Alloc(Pair<int>(4, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) image.At(x, y) = 0x102030u * (x + y);
  GFXSaveParams params;
  params.bitsPerPixel = 24;
  params.transparency = true;
  GFXtra32 extra;
  extra.secondColour = 0xA1B2C3;
  const Saved saved = Save(image, nullptr, params, &extra);
  // The length 6, the type and three 16-bit samples, each with a zero high byte: 0xA1 is written
  // as 0, 0xA1.
  const Bytes trns{0, 0, 0, 6, 't', 'R', 'N', 'S', 0, 0xA1, 0, 0xB2, 0, 0xC3};
  EXPECT_NE(std::search(saved.file.begin(), saved.file.end(), trns.begin(), trns.end()),
            saved.file.end());
  GFXtra32 back;
  GFXFileDesc desc;
  Load(saved.file, &back, &desc);
  EXPECT_TRUE(desc.transparent);
  EXPECT_EQ(back.secondColour, 0xA1B2C3u);
}

TEST(PngWriter, RefusesAnEmptyImageBeforeWriting) {
  Buffer empty;
  GFXSaveParams params;
  params.bitsPerPixel = 24;
  TMemoryStream stream;
  EXPECT_THROW(PNGFormat().SaveStream(empty, nullptr, &stream, &params, nullptr), EInvalidImage);
  // Not even the signature may have been written when the image is refused.
  EXPECT_EQ(stream.Size(), 0);
}

// The progress callback takes just a percentage, so what it records has to live outside it; the
// test clears the list before use.
std::vector<int> reported;
bool Record(int percent) {
  reported.push_back(percent);
  return true;
}
bool StopAtOnce(int) { return false; }

TEST(PngWriter, ReportsProgressPerPassWhenInterlaced) {
  Buffer image;
  image.Alloc(Pair<int>(9, 9));
  image.VClr(0);
  GFXSaveParams params;
  params.bitsPerPixel = 24;
  params.interlaced = true;
  reported.clear();
  GFXFile::SetProgFunc(nullptr, Record, nullptr);
  EXPECT_TRUE(Save(image, nullptr, params, nullptr).result);
  // One report per pass, each a step of 100 / 7 = 14 from 0 to 6 * 14 = 84. A 9 x 9 image has
  // pixels in all seven passes.
  EXPECT_EQ(reported, (std::vector<int>{0, 14, 28, 42, 56, 70, 84}));
  GFXFile::SetProgFunc(nullptr, StopAtOnce, nullptr);
  EXPECT_FALSE(Save(image, nullptr, params, nullptr).result);
  GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
}

}  // namespace

}  // namespace rasterkit
