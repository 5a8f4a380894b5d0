// The JPEG encoder against libjpeg-turbo's tools: its tables are cjpeg's, jpegtran
// re-encodes the same coefficients into the same bytes, djpeg reads everything it writes,
// and quality, progress and the limits behave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../formats/jpeg_decoder.h"
#include "../formats/jpeg_encoder.h"
#include "../formats/jpeg_fdct.h"
#include "../formats/jpeg_huffman_encode.h"
#include "rasterkit/gfxfiles.h"
#include "support/format_io.h"
#include "support/netpbm_tools.h"

namespace rasterkit {

namespace {

using testsupport::RgbImage;
using testsupport::ScratchDir;
using Bytes = std::vector<uint8_t>;

// The uint8_t cast keeps 0..255 unchanged, which lets the tests pass the out-of-range qualities 0
// and 255. A failed save is recorded without ending the test, and whatever reached the stream is
// still returned.
Bytes Encode(const RgbImage& picture, int quality, bool grey, bool progressive) {
  Buffer image = testsupport::FromRgb(picture);
  GFXSaveParams params;
  params.quality = static_cast<uint8_t>(quality);
  params.grey = grey;
  params.interlaced = progressive;
  TMemoryStream out;
  EXPECT_TRUE(JpegSaveStream(image, &out, params));
  return out.Bytes();
}

// Marker segments up to and including the first SOS: marker and payload.
struct Segment {
  int marker;
  // Holds the bytes after the two length bytes, which are not kept.
  Bytes payload;
};
// Starts at 2 to skip the start marker. A segment's length counts its own two bytes but not the
// marker: a length of 0x0010 means 14 bytes of payload and the next marker at p + 18. A byte other
// than 0xFF where a marker is due ends the walk.
std::vector<Segment> HeaderSegments(const Bytes& f) {
  std::vector<Segment> out;
  for (size_t p = 2; p + 4 <= f.size() && f[p] == 0xFF;) {
    const size_t length = size_t(f[p + 2]) << 8 | f[p + 3];
    out.push_back(
        {f[p + 1], Bytes(f.begin() + p + 4, f.begin() + std::min(f.size(), p + 2 + length))});
    // Entropy-coded data follows the scan header and has no length to step by, so the walk cannot
    // go on from here.
    if (f[p + 1] == 0xDA) break;
    p += 2 + length;
  }
  return out;
}

// Quantisation tables by identifier, from every DQT segment.
std::map<int, Bytes> QuantTables(const Bytes& file) {
  // A DQT payload holds one or more records of 65 bytes: an identifier byte and 64 values. The
  // whole identifier byte is the key, and a later table with the same key replaces an earlier one.
  std::map<int, Bytes> tables;
  for (const Segment& s : HeaderSegments(file))
    for (size_t p = 0; s.marker == 0xDB && p + 65 <= s.payload.size(); p += 65)
      tables[s.payload[p]] = Bytes(s.payload.begin() + p + 1, s.payload.begin() + p + 65);
  return tables;
}

// The frame payload is precision, two bytes of height, then two of width, so the width sits at 3
// and 4: 1, 44 reads as 1 * 256 + 44 = 300. Without a baseline or progressive frame header the
// result is 0.
int FrameWidth(const Bytes& file) {
  for (const Segment& s : HeaderSegments(file))
    if ((s.marker == 0xC0 || s.marker == 0xC2) && s.payload.size() >= 5)
      return s.payload[3] << 8 | s.payload[4];
  return 0;
}

// Everything after the frame header: tables, scan headers, coded data, end marker.
Bytes AfterFrameHeader(const Bytes& f) {
  // Walks the segments as HeaderSegments does but returns the raw tail, so that scans after the
  // first are compared too. The comment segment and quantisation tables come before the frame
  // header and stay out of the comparison; jpegtran does not carry our comment over.
  for (size_t p = 2; p + 4 <= f.size() && f[p] == 0xFF;) {
    const size_t next = p + 2 + (size_t(f[p + 2]) << 8 | f[p + 3]);
    if (f[p + 1] == 0xC0 || f[p + 1] == 0xC2) return Bytes(f.begin() + next, f.end());
    p = next;
  }
  // Two files without a frame header would both give an empty tail and compare equal, so the
  // failure has to be recorded here.
  ADD_FAILURE() << "no frame header";
  return {};
}

// A smooth sweep with sensor-like noise: one row can be as long as the widest image.
RgbImage Sweep(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  RgbImage img{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The sine spans 28..228 and the noise adds -5..5, so values stay within 23..233 and the
      // clamp does not alter them. Different phases keep the three channels apart, which gives the
      // chroma components something to code.
      const auto channel = [&](double phase) {
        const double v = 128 + 100 * std::sin(x * 0.013 + y * 0.21 + phase) + int(rng() % 11) - 5;
        return uint32_t(std::clamp(int(v), 0, 255));
      };
      img.pixels.push_back(channel(0) << 16 | channel(2) << 8 | channel(4));
    }
  }
  return img;
}

// Peak signal-to-noise ratio in dB over all three channels. An error of 5 in every sample gives a
// mean square of 25 and 10 * log10(65025 / 25), about 34.2 dB. Identical pictures would divide by
// zero, so they score 99, which is also the cap. The loop runs over a's pixels, so b must have at
// least as many.
double Psnr(const RgbImage& a, const RgbImage& b) {
  double squares = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8) {
      const double d = double(a.pixels[i] >> shift & 255) - double(b.pixels[i] >> shift & 255);
      squares += d * d;
    }
  const double mse = squares / (3.0 * a.pixels.size());
  return mse == 0 ? 99 : std::min(99.0, 10 * std::log10(255.0 * 255.0 / mse));
}

// The grey level the encoder's luminance approximates, as an RGB pixel.
RgbImage ToGrey(const RgbImage& img) {
  RgbImage out = img;
  for (uint32_t& p : out.pixels) {
    // The weights add up to 1, so white stays 255. The pixel 200, 100, 50 gives 59.8 + 58.7 + 5.7
    // = 124.2 and becomes 124 in all three channels.
    const double y = 0.299 * (p >> 16 & 255) + 0.587 * (p >> 8 & 255) + 0.114 * (p & 255);
    const uint32_t v = uint32_t(std::lround(y));
    p = v << 16 | v << 8 | v;
  }
  return out;
}

// GoogleTest builds a new fixture for each test, and with it a new scratch directory. Within one
// test the helpers reuse fixed file names, so a second call overwrites the files of the first;
// results are therefore read into memory before the next call.
class JpegEncoderTest : public testing::Test {
 protected:
  // Returns the full path, ready to be put into a command line.
  std::string Write(const std::string& name, const Bytes& bytes) {
    testsupport::WriteBytes(dir_ / name, bytes);
    return dir_ / name;
  }
  std::string Write(const std::string& name, const std::string& text) {
    return Write(name, Bytes(text.begin(), text.end()));
  }
  // A photograph-like picture made by ImageMagick.
  RgbImage Plasma(int width, int height, int seed) {
    EXPECT_TRUE(testsupport::Run("convert -seed " + std::to_string(seed) + " -size " +
                                 std::to_string(width) + "x" + std::to_string(height) +
                                 " plasma:fractal -depth 8 " + dir_ / "plasma.ppm"));
    return testsupport::ReadPpm(dir_ / "plasma.ppm");
  }
  // djpeg's pixels, with everything it printed on stderr.
  RgbImage Djpeg(const Bytes& file, std::string& messages) {
    // Standard error goes to a file of its own so that warnings can be checked apart from the
    // pixels. A non-zero exit status gives an empty picture, with the messages still filled in for
    // the caller.
    const std::string in = Write("djpeg.jpg", file), out = dir_ / "djpeg.ppm",
                      err = dir_ / "djpeg.txt";
    const int status = std::system(("djpeg -pnm -outfile " + out + " " + in + " 2>" + err).c_str());
    const Bytes text = testsupport::ReadBytes(err);
    // Replaces the old contents, so a caller can use one string for several decodes but must check
    // it after each.
    messages.assign(text.begin(), text.end());
    if (status != 0) return {};
    return testsupport::DecodeWith("cat " + out, dir_);
  }
  // djpeg's pixels, checked to come without messages; djpeg reads at most 65500 pixels a
  // side, so wider images are read by our decoder.
  RgbImage Decode(const Bytes& file) {
    // Of the pictures passed here, only the 65535 pixel wide sweep takes this branch.
    if (FrameWidth(file) > 65500) {
      TMemoryStream in(file.data(), file.size());
      Buffer image;
      EXPECT_TRUE(JpegLoadStream(image, &in, nullptr));
      return testsupport::ToRgb(image);
    }
    std::string messages;
    const RgbImage decoded = Djpeg(file, messages);
    EXPECT_EQ(messages, "");
    return decoded;
  }
  Bytes Jpegtran(const Bytes& file, const std::string& options) {
    const std::string in = Write("tran.jpg", file);
    // The / binds tighter than the +, so the space at the end of "tran_out.jpg " lands after the
    // path and separates it from the input file. The other commands here rely on the same trick;
    // without that space two paths would run together.
    EXPECT_TRUE(testsupport::Run("jpegtran -copy none " + options + " -outfile " +
                                 dir_ / "tran_out.jpg " + in));
    return testsupport::ReadBytes(dir_ / "tran_out.jpg");
  }
  ScratchDir dir_;
};

TEST_F(JpegEncoderTest, QuantisationTablesAreCjpegs) {
  // One block is enough, since the tables depend on the quality and not on the picture.
  const RgbImage picture = Sweep(8, 8, 1);
  testsupport::WritePpm(dir_ / "in.ppm", picture);
  // The scaling rule changes at 50: below it the percentage is 5000 / quality, from there on 200 -
  // 2 * quality. So 49 gives 102 and 50 gives 100. The ends test the limits: at 100 the percentage
  // is 0 and entries are raised to 1, while at 1 it is 5000 and a base entry of 16 would become
  // 800.
  for (int quality : {1, 25, 49, 50, 75, 90, 100}) {
    SCOPED_TRACE(quality);
    // With -baseline cjpeg holds entries to 255. Otherwise low qualities could produce 16-bit
    // tables, which the 65-byte records read by QuantTables do not fit.
    ASSERT_TRUE(testsupport::Run("cjpeg -baseline -quality " + std::to_string(quality) +
                                 " -outfile " + dir_ / "ref.jpg " + dir_ / "in.ppm"));
    const auto reference = QuantTables(testsupport::ReadBytes(dir_ / "ref.jpg"));
    ASSERT_EQ(reference.size(), 2u);
    EXPECT_EQ(QuantTables(Encode(picture, quality, false, false)), reference);
    EXPECT_EQ(QuantTables(Encode(picture, quality, false, true)), reference);
    // The map is ordered by identifier, so its first entry is table 0, the luminance table, the
    // only one a grey file needs. The size check above makes the dereference valid.
    const std::map<int, Bytes> luminanceOnly = {*reference.begin()};
    EXPECT_EQ(QuantTables(Encode(picture, quality, true, false)), luminanceOnly);
  }
  // Qualities outside 1..100 are held to the nearest end.
  EXPECT_EQ(QuantTables(Encode(picture, 0, false, false)),
            QuantTables(Encode(picture, 1, false, false)));
  EXPECT_EQ(QuantTables(Encode(picture, 255, false, false)),
            QuantTables(Encode(picture, 100, false, false)));
}

TEST_F(JpegEncoderTest, FileLayout) {
  // These are 36 bytes: 2 for the start marker, 18 for the JFIF segment and 16 for the comment.
  // The comment's length of 0x0E covers its own two bytes and 12 characters.
  const Bytes head = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J',  'F',  'I',  'F',  0x00, 0x01,
                      0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFE, 0x00, 0x0E,
                      'V',  'i',  'n',  't',  'o',  'm',  'a',  ' ',  'L',  't',  'd',  '.'};
  // A width of 300 needs both bytes, 1 and 44, so swapped bytes would show in the frame header.
  const RgbImage picture = Sweep(300, 2, 5);
  struct Case {
    bool grey, progressive;
    Bytes frame;  // marker and payload of the frame header
    // Markers up to the first scan header only. A baseline file needs all its Huffman tables by
    // then, a DC and an AC table for grey and two of each for colour. A progressive file begins
    // with a DC scan, so just its DC tables appear here; tables for later scans follow after the
    // first scan and are not listed.
    std::vector<int> markers;
  } cases[] = {
      {false,
       false,
       {0xC0, 8, 0, 2, 1, 44, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1},
       {0xE0, 0xFE, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDA}},
      {true,
       false,
       {0xC0, 8, 0, 2, 1, 44, 1, 1, 0x11, 0},
       {0xE0, 0xFE, 0xDB, 0xC0, 0xC4, 0xC4, 0xDA}},
      {false,
       true,
       {0xC2, 8, 0, 2, 1, 44, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1},
       {0xE0, 0xFE, 0xDB, 0xDB, 0xC2, 0xC4, 0xC4, 0xDA}},
      {true, true, {0xC2, 8, 0, 2, 1, 44, 1, 1, 0x11, 0}, {0xE0, 0xFE, 0xDB, 0xC2, 0xC4, 0xDA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.grey) + std::to_string(c.progressive));
    const Bytes file = Encode(picture, 75, c.grey, c.progressive);
    // The ranges below take 36 bytes from the front and 2 from the back, so a shorter file must
    // end the test first.
    ASSERT_GE(file.size(), head.size() + 2);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 36), head);
    EXPECT_EQ(Bytes(file.end() - 2, file.end()), Bytes({0xFF, 0xD9}));
    std::vector<int> markers;
    for (const Segment& s : HeaderSegments(file)) {
      markers.push_back(s.marker);
      // If no segment has this marker the payload check does not run, but the comparison of marker
      // lists below then fails.
      if (s.marker == c.frame[0]) {
        EXPECT_EQ(s.payload, Bytes(c.frame.begin() + 1, c.frame.end()));
      }
    }
    EXPECT_EQ(markers, c.markers);
  }
}

// jpegtran copies our coefficients and codes them itself: with the standard tables for a
// baseline file, and with our scan script and tables optimised per scan for a
// progressive one. Both must come out byte for byte as we wrote them.
TEST_F(JpegEncoderTest, JpegtranCodesOurCoefficientsIntoTheSameBytes) {
  // Each entry names the components, the band of coefficients, and the previous and new lowest bit
  // position. "0: 1-63, 2, 1" refines luminance AC from bit 2 down to bit 1. Every band ends at
  // bit 0, so no precision is lost. The order matters as much as the values, because the result is
  // compared byte for byte.
  Write(
      "colour.scans",
      "0,1,2: 0-0, 0, 1; 0: 1-5, 0, 2; 2: 1-63, 0, 1; 1: 1-63, 0, 1; 0: 6-63, 0, 2; 0: 1-63, 2, 1;"
      "0,1,2: 0-0, 1, 0; 2: 1-63, 1, 0; 1: 1-63, 1, 0; 0: 1-63, 1, 0;");
  // The luminance scans of the colour script, in the same order, with component 0 alone in the DC
  // scans.
  Write("grey.scans",
        "0: 0-0, 0, 1; 0: 1-5, 0, 2; 0: 6-63, 0, 2; 0: 1-63, 2, 1; 0: 0-0, 1, 0; 0: 1-63, 1, 0;");
  // 549 pixels: rows of blocks worked in pieces of 32 blocks and a last piece of five.
  const RgbImage pictures[] = {Plasma(61, 45, 3), testsupport::MakePicture(40, 24, 50, 9),
                               Sweep(1, 1, 2),    Sweep(9, 9, 3),
                               Plasma(130, 7, 8), Plasma(549, 11, 10)};
  // 549 pixels round up to 69 blocks, which is 32 + 32 + 5. The sizes 1x1 and 9x9 are mostly
  // padding, so they test the padded blocks' coefficients too.
  for (const RgbImage& picture : pictures) {
    for (int quality : {20, 75, 100}) {
      for (bool grey : {false, true}) {
        SCOPED_TRACE(std::to_string(picture.width) + "x" + std::to_string(picture.height) + " q" +
                     std::to_string(quality) + (grey ? " grey" : " colour"));
        const Bytes baseline = Encode(picture, quality, grey, false);
        EXPECT_EQ(AfterFrameHeader(Jpegtran(baseline, "")), AfterFrameHeader(baseline));
        const Bytes progressive = Encode(picture, quality, grey, true);
        const std::string script = dir_ / (grey ? "grey.scans" : "colour.scans");
        // The input is our baseline file, not the progressive one. Equal bytes therefore also
        // prove that both modes quantise to the same coefficients.
        EXPECT_EQ(AfterFrameHeader(Jpegtran(baseline, "-scans " + script)),
                  AfterFrameHeader(progressive));
      }
    }
  }
}

TEST_F(JpegEncoderTest, DjpegReadsBaselineAndProgressiveAsTheSamePixels) {
  const RgbImage pictures[] = {Plasma(200, 128, 4), testsupport::MakePicture(32, 16, 200, 4),
                               Sweep(17, 9, 6)};
  for (const RgbImage& picture : pictures) {
    for (bool grey : {false, true}) {
      SCOPED_TRACE(std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                   (grey ? " grey" : ""));
      std::string messages;
      const RgbImage baseline = Djpeg(Encode(picture, 75, grey, false), messages);
      EXPECT_EQ(messages, "");
      const RgbImage progressive = Djpeg(Encode(picture, 75, grey, true), messages);
      EXPECT_EQ(messages, "");
      // A failed decode returns an empty picture, and two empty pictures would compare equal
      // below; the width check rules that out.
      ASSERT_EQ(baseline.width, picture.width);
      EXPECT_EQ(progressive, baseline);
      // As faithful as cjpeg at the same quality without chroma subsampling, where no
      // block reaches past the image (we pad with black, cjpeg repeats the edge).
      if (picture.width % 8 != 0 || picture.height % 8 != 0) continue;
      // The 200x128 and 32x16 pictures get this far; 17x9 does not.
      testsupport::WritePpm(dir_ / "source.ppm", picture);
      // By default cjpeg halves the chroma resolution in both directions. Sampling 1x1 matches the
      // 0x11 factors in our frame headers, so the two files differ only in how they were coded.
      ASSERT_TRUE(testsupport::Run("cjpeg -sample 1x1 -quality 75 " +
                                   std::string(grey ? "-grayscale " : "") + "-outfile " +
                                   dir_ / "cjpeg.jpg " + dir_ / "source.ppm"));
      const RgbImage reference = Djpeg(testsupport::ReadBytes(dir_ / "cjpeg.jpg"), messages);
      // A grey file decodes to three equal channels. Measured against the colour original, the
      // missing colour would count as coding error and hide the difference between the encoders.
      const RgbImage source = grey ? ToGrey(picture) : picture;
      EXPECT_GT(Psnr(baseline, source), Psnr(reference, source) - 0.5);
    }
  }
}

// At cjpeg's tables and 4:4:4 sampling our files are as faithful as cjpeg's and no
// larger, also where blocks reach past the image and in its last row.
TEST_F(JpegEncoderTest, AsFaithfulAndSmallAsCjpegAtTheSameTables) {
  struct Case {
    RgbImage picture;
    int quality;
  };
  // The sizes include whole blocks (256x192) and partial ones: 203x101 leaves 3 columns and 5 rows
  // of picture in its last blocks.
  const Case cases[] = {{Plasma(256, 192, 11), 75},
                        {Plasma(203, 101, 12), 90},
                        {Plasma(130, 67, 13), 50},
                        {Sweep(301, 37, 14), 75},
                        {testsupport::MakePicture(90, 45, 60, 15), 85},
                        {Plasma(549, 21, 16), 75}};
  for (const Case& c : cases) {
    for (bool grey : {false, true}) {
      const RgbImage& picture = c.picture;
      SCOPED_TRACE(std::to_string(picture.width) + "x" + std::to_string(picture.height) + " q" +
                   std::to_string(c.quality) + (grey ? " grey" : " colour"));
      testsupport::WritePpm(dir_ / "source.ppm", picture);
      ASSERT_TRUE(testsupport::Run("cjpeg -sample 1x1 -quality " + std::to_string(c.quality) +
                                   (grey ? " -grayscale" : "") + " -outfile " +
                                   dir_ / "cjpeg.jpg " + dir_ / "source.ppm"));
      const Bytes theirs = testsupport::ReadBytes(dir_ / "cjpeg.jpg");
      const Bytes ours = Encode(picture, c.quality, grey, false);
      const RgbImage source = grey ? ToGrey(picture) : picture;
      const RgbImage ourPixels = Decode(ours), theirPixels = Decode(theirs);
      const double ourPsnr = Psnr(ourPixels, source), theirPsnr = Psnr(theirPixels, source);
      // The last row alone: the blocks of an image whose height is not a multiple of 8.
      const auto lastRow = [&](const RgbImage& img) {
        // Pixels are stored row by row, so the last width entries are the bottom row. Padding that
        // spoils the partial blocks shows up clearly here, while the average over the whole
        // picture would dilute it.
        RgbImage row{img.width, 1, {img.pixels.end() - img.width, img.pixels.end()}};
        return row;
      };
      const double ourLastRow = Psnr(lastRow(ourPixels), lastRow(source));
      const double theirLastRow = Psnr(lastRow(theirPixels), lastRow(source));
      // Prints the figures even when the checks pass, so that a slow drift inside the margins can
      // be seen. The percentage is our size relative to cjpeg's, negative when ours is smaller.
      std::printf(
          "%4dx%-4d q%-3d %-6s  PSNR ours %.2f cjpeg %.2f  last row %.2f %.2f  bytes %zu %zu "
          "(%+.2f %%)\n",
          picture.width, picture.height, c.quality, grey ? "grey" : "colour", ourPsnr, theirPsnr,
          ourLastRow, theirLastRow, ours.size(), theirs.size(),
          100.0 * (double(ours.size()) / theirs.size() - 1));
      EXPECT_GE(ourPsnr, theirPsnr - 0.1);
      // One row averages far fewer samples than the picture, so its figure swings more and has a
      // wider margin.
      EXPECT_GE(ourLastRow, theirLastRow - 0.5);
      EXPECT_LE(ours.size(), theirs.size() * 1.02 + 8);  // our comment segment is 8 bytes longer
    }
  }
}

// A block that reaches past the image repeats its edge pixels; a single pixel comes back
// as itself, near enough, at every quality and in both orders of coding.
TEST_F(JpegEncoderTest, EdgeBlocksRepeatTheLastColumnAndRow) {
  // Here 63 of the block's 64 samples are padding. Repeating the pixel makes the block flat, so
  // only the DC coefficient matters; any other padding would pull its average away. At quality 50
  // the luminance DC step is 16, so rounding is off by at most 8, or 8 / 8 = 1 level per pixel.
  const RgbImage pixel{1, 1, {200u << 16 | 100u << 8 | 50u}};
  for (int quality : {50, 75, 90}) {
    for (bool progressive : {false, true}) {
      SCOPED_TRACE(std::to_string(quality) + (progressive ? " progressive" : " baseline"));
      const RgbImage decoded = Decode(Encode(pixel, quality, false, progressive));
      // Must stop the test on failure, since the loop below reads pixels[0].
      ASSERT_EQ(decoded.pixels.size(), 1u);
      for (int shift : {16, 8, 0}) {
        EXPECT_NEAR(int(decoded.pixels[0] >> shift & 255), int(pixel.pixels[0] >> shift & 255), 3)
            << shift;
      }
    }
  }
  // A strip one pixel high keeps its colours (black padding lost 11-15 dB here).
  const RgbImage strip = Sweep(64, 1, 21);
  EXPECT_GT(Psnr(Decode(Encode(strip, 75, false, false)), strip), 30);
}

TEST_F(JpegEncoderTest, OurDecoderReadsWhatWeWrite) {
  const RgbImage picture = Plasma(45, 29, 5);
  for (bool progressive : {false, true}) {
    const Bytes file = Encode(picture, 90, false, progressive);
    TMemoryStream in(file.data(), file.size());
    GFXFileDesc desc;
    EXPECT_EQ(JpegTestStream(&in, &desc), 1);
    Buffer image;
    // The load uses the stream and the description just as JpegTestStream left them, with no
    // rewinding in between, so the two functions have to work in this sequence.
    ASSERT_TRUE(JpegLoadStream(image, &in, &desc));
    EXPECT_EQ(desc.interlaced, progressive);
    std::string messages;
    const RgbImage ours = testsupport::ToRgb(image), reference = Djpeg(file, messages);
    // 40 dB is a root mean square error of about 2.6 levels, room for different rounding in the
    // two decoders. The 25 dB below allows about 14 levels against the source, which also includes
    // the loss from quantising.
    EXPECT_GT(Psnr(ours, reference), 40);
    EXPECT_GT(Psnr(ours, picture), 25);
  }
}

TEST_F(JpegEncoderTest, QualityRaisesFidelity) {
  // Must stay in ascending order: each result is compared with the one before, and the last one is
  // checked again after the loop.
  const int qualities[] = {5, 25, 50, 75, 90, 100};
  // 65535 is the largest width the 16-bit field of a frame header can hold.
  const RgbImage pictures[] = {Sweep(1, 1, 7), Sweep(9, 9, 8), Sweep(65535, 1, 9)};
  for (const RgbImage& picture : pictures) {
    for (bool grey : {false, true}) {
      SCOPED_TRACE(std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                   (grey ? " grey" : ""));
      const RgbImage source = grey ? ToGrey(picture) : picture;
      double previous = 0;
      for (int quality : qualities) {
        const RgbImage decoded = Decode(Encode(picture, quality, grey, false));
        ASSERT_EQ(decoded.width, picture.width);
        const double psnr = Psnr(decoded, source);
        // Equal values are accepted, since a tiny picture can decode to the same pixels at two
        // qualities.
        EXPECT_GE(psnr, previous) << "quality " << quality;
        previous = psnr;
      }
      EXPECT_GT(previous, grey ? 45 : 38);  // quality 100
    }
  }
}

// The standard's DCT, in double precision.
void ReferenceDct(const int32_t in[64], double out[64]) {
  const double pi = std::acos(-1.0);
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          sum += in[y * 8 + x] * std::cos((2 * x + 1) * u * pi / 16) *
                 std::cos((2 * y + 1) * v * pi / 16);
      // The scale for the DC term is 0.5 / 4 = 1/8, so a flat block of -128 gives 64 * -128 / 8 =
      // -1024. The horizontal frequency u is the column of the output and v the row.
      out[v * 8 + u] = sum * (u == 0 ? std::sqrt(0.5) : 1) * (v == 0 ? std::sqrt(0.5) : 1) / 4;
    }
}

TEST(JpegForwardDct, StaysCloseToTheExactTransform) {
  std::mt19937 rng(3);
  std::vector<std::vector<int32_t>> blocks = {std::vector<int32_t>(64, -128),
                                              std::vector<int32_t>(64, 127)};
  std::vector<int32_t> checker(64), ramp(64);
  // The checkerboard alternates between the extremes in both directions, which puts its energy
  // into high frequencies; the ramp climbs from -128 to 124 in steps of 4.
  for (int i = 0; i < 64; ++i) checker[i] = ((i / 8 + i) % 2) ? 127 : -128, ramp[i] = i * 4 - 128;
  blocks.push_back(checker);
  blocks.push_back(ramp);
  for (int n = 0; n < 2000; ++n) {
    std::vector<int32_t> b(64);
    for (int32_t& s : b) s = static_cast<int32_t>(rng() % 256) - 128;
    blocks.push_back(b);
  }
  double worst = 0, total = 0;
  for (const auto& block : blocks) {
    int32_t ours[64];
    double exact[64];
    // JpegForwardDct overwrites its input with the coefficients, so it works on a copy.
    std::copy(block.begin(), block.end(), ours);
    ReferenceDct(block.data(), exact);
    JpegForwardDct(ours);
    for (int i = 0; i < 64; ++i) {
      // Our coefficients are fixed point, with 1 << kJpegFdctFractionBits standing for 1.0. The
      // division brings them to the scale of the reference.
      const double error = std::abs(ours[i] / double(1 << kJpegFdctFractionBits) - exact[i]);
      worst = std::max(worst, error);
      total += error;
    }
  }
  // The coefficients carry fraction bits, so they come far closer than whole numbers.
  EXPECT_LT(worst, 0.5);
  EXPECT_LT(total / (64.0 * blocks.size()), 0.1);
}

TEST(JpegOptimalTable, LimitsCodesTo16BitsAndKeepsTheAllOnesCodeFree) {
  // Fibonacci frequencies ask for codes far longer than 16 bits.
  uint32_t freq[kJpegFrequencySlots] = {};
  uint32_t a = 1, b = 1;
  // The comma expressions step the pair without a temporary: b becomes a + b, then a becomes the
  // old b. The frequencies run 1, 1, 2, 3, 5 up to 102334155, which fits 32 bits. Without a limit
  // such weights give a code of at least 39 bits. Symbols are spaced 5 apart, from 0 to 195, so
  // that unused ones lie in between.
  for (int s = 0; s < 40; ++s, b = a + b, a = b - a) freq[s * 5] = a;
  JpegHuffmanDefinition table;
  JpegBuildOptimalTable(freq, table);
  // A code of length l uses 2^-l of the code space. A sum of exactly 1 would use all of it, as the
  // codes 0 and 1 do together, and one code would then be all ones. Staying below 1 is what leaves
  // that code free.
  double kraft = 0;
  int n = 0;
  for (int l = 1; l <= 16; ++l)
    kraft += table.counts[l - 1] * std::ldexp(1.0, -l), n += table.counts[l - 1];
  EXPECT_EQ(n, 40);
  EXPECT_EQ(table.valueCount, 40);
  EXPECT_LT(kraft, 1.0);
  // A Huffman table lists its symbols by code length, so they are sorted before being compared
  // with the expected sequence.
  std::vector<uint8_t> values(table.values, table.values + 40);
  std::sort(values.begin(), values.end());
  for (int s = 0; s < 40; ++s) EXPECT_EQ(values[s], s * 5);
}

TEST(JpegEncoderLimits, RefusesImagesItCannotWriteBeforeWritingAnything) {
  // 65536 is one more than the frame header's 16-bit size fields can hold. The same array serves
  // as the single wide row and as the single high column.
  std::vector<uint32_t> row(65536, 0x808080);
  Buffer empty, wide, high;
  wide.Alloc(Pair<int>(65536, 1), row.data(), 65536);
  high.Alloc(Pair<int>(1, 65536), row.data(), 1);
  for (Buffer* image : {&empty, &wide, &high}) {
    for (bool progressive : {false, true}) {
      TMemoryStream out;
      GFXSaveParams params;
      params.quality = 75;
      params.interlaced = progressive;
      EXPECT_THROW(JpegSaveStream(*image, &out, params), EInvalidImage);
      // The refusal must come before the first marker is written, so the caller's stream is left
      // as it was.
      EXPECT_EQ(out.Size(), 0);
    }
  }
}

// The callback is a plain function that receives just a percentage, so its record has to live
// outside it. Each case clears the record before saving.
std::vector<int> progressCalls;
// The call number, counted from 1, that asks the encoder to stop; -1 matches no call.
int stopAtCall = -1;
bool RecordProgress(int percent) {
  // Recorded before the decision, so the call that stops the save is in the list too: stopping at
  // call 2 leaves 0 and 47.
  progressCalls.push_back(percent);
  return static_cast<int>(progressCalls.size()) != stopAtCall;
}

TEST(JpegEncoderProgress, ReportsPerBlockRowOrScanAndStopsWhenAsked) {
  struct Case {
    bool grey, progressive;
    int stopAt;
    std::vector<int> calls;
  } cases[] = {
      {false, false, -1, {0, 47, 94}},
      {false, false, 2, {0, 47}},
      {true, true, -1, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
      {false, true, -1, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
      {false, true, 3, {0, 10, 20}},
  };
  // 17 rows make three rows of blocks, starting at pixel rows 0, 8 and 16. The baseline
  // percentages follow from these: 8 * 100 / 17 = 47 and 16 * 100 / 17 = 94. Progressive saves are
  // expected to report ten steps of 10, for grey as well as for colour.
  const RgbImage picture = Sweep(9, 17, 4);
  for (const Case& c : cases) {
    progressCalls.clear();
    stopAtCall = c.stopAt;
    GFXFile::SetProgFunc(nullptr, RecordProgress, nullptr);
    Buffer image = testsupport::FromRgb(picture);
    GFXSaveParams params;
    params.quality = 75;
    params.grey = c.grey;
    params.interlaced = c.progressive;
    TMemoryStream out;
    const bool finished = JpegSaveStream(image, &out, params);
    // The callback is shared by all saves, so it is removed before the checks; otherwise saves in
    // later tests would still call RecordProgress.
    GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
    EXPECT_EQ(progressCalls, c.calls);
    EXPECT_EQ(finished, c.stopAt < 0);
    const Bytes& bytes = out.Bytes();
    // A stopped save returns false and leaves a stream without the end marker. The size test comes
    // first so that the last two bytes can be read even if little was written.
    EXPECT_EQ(bytes.size() >= 2 && bytes[bytes.size() - 2] == 0xFF && bytes.back() == 0xD9,
              finished);
  }
}

TEST_F(JpegEncoderTest, FormatObjectIsRegisteredAndRoundTrips) {
  GFXFile* jpeg = GFXFile::GetDefaultFormat("photo.jfif");
  // Must end the test on failure, as the pointer is used from here on.
  ASSERT_NE(jpeg, nullptr);
  EXPECT_EQ(jpeg->name, "JPEG");
  EXPECT_EQ(jpeg->extensions, "*.JPG;*.JPEG;*.JFIF");
  EXPECT_EQ(jpeg->colourMask, 0x800000u);
  EXPECT_EQ(jpeg->greyMask, 0x80);
  EXPECT_TRUE(jpeg->interlace);
  EXPECT_GT(jpeg->quality, 0);
  EXPECT_EQ(GFXFile::GetDefaultFormat("a.jpeg"), jpeg);
  EXPECT_EQ(GFXFile::GetDefaultFormat("a.Jpg"), jpeg);

  const RgbImage picture = Plasma(37, 23, 6);
  for (bool grey : {false, true}) {
    for (bool progressive : {false, true}) {
      Buffer image = testsupport::FromRgb(picture);
      GFXSaveParams params;
      params.grey = grey;
      params.interlaced = progressive;
      const std::string path = dir_ / "saved.jpg";
      ASSERT_TRUE(GFXFile::Save(image, path, nullptr, &params));
      // The quality in params was left at its default, and after the save the format object's own
      // settings hold 75.
      EXPECT_EQ(jpeg->params.quality, 75);

      GFXFileDesc desc;
      Buffer loaded;
      ASSERT_TRUE(GFXFile::Load(loaded, path, nullptr, 0, &desc));
      EXPECT_EQ(desc.format, jpeg);
      EXPECT_EQ(desc.colour, !grey);
      EXPECT_EQ(desc.interlaced, progressive);
      GFXSaveParams again;
      // Assigning a file's description turns it into save settings, so a loaded picture can be
      // saved again in the same form: 8 bits per pixel for grey, 24 for colour, with the scan mode
      // kept.
      again = desc;
      EXPECT_EQ(again.grey, grey);
      EXPECT_EQ(again.bitsPerPixel, grey ? 8 : 24);
      EXPECT_EQ(again.quality, 75);
      EXPECT_EQ(again.interlaced, progressive);
      EXPECT_GT(Psnr(testsupport::ToRgb(loaded), grey ? ToGrey(picture) : picture), 25);
    }
  }
}

}  // namespace

}  // namespace rasterkit
