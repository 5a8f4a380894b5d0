// AVI frame reader against ffmpeg: raw and Motion-JPEG videos it writes decode to the
// frames it extracts; frame numbers past the end, unknown codecs and saving are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "rasterkit/gfxfiles.h"
#include "support/avi_builder.h"
#include "support/format_io.h"

namespace rasterkit {

GFXFile& AVIFormat();

namespace {

using namespace testsupport;

constexpr int kFrames = 5;

std::string MakeVideo(const ScratchDir& dir, const std::string& name, const std::string& codec) {
  const std::string path = dir / name;
  testsupport::Run("ffmpeg -v error -f lavfi -i testsrc=size=35x21:rate=5 -frames:v " +
                   std::to_string(kFrames) + " " + codec + " -y '" + path + "'");
  return path;
}

// Frame k as ffmpeg decodes it; with `coded` the frame's own JPEG data as ffmpeg copies
// it out, decoded by djpeg as the JPEG decoder is checked (no chroma smoothing).
RgbImage ReferenceFrame(const std::string& video, int k, const ScratchDir& dir,
                        bool coded = false) {
  if (coded) {
    testsupport::Run("ffmpeg -v error -i '" + video + "' -c:v copy -f image2 -y '" +
                     (dir / "f%d.jpg") + "'");
    return DecodeWith(
        "djpeg -dct int -nosmooth -ppm '" + (dir / ("f" + std::to_string(k + 1) + ".jpg")) + "'",
        dir);
  }
  return DecodeWith("ffmpeg -v error -i '" + video + "' -vf 'select=eq(n\\," + std::to_string(k) +
                        ")' -frames:v 1 -f image2pipe -vcodec ppm -",
                    dir);
}

RgbImage LoadFrame(const std::string& path, int k) {
  GFXFile::TInputStream in(path);
  Buffer image;
  EXPECT_TRUE(AVIFormat().LoadStream(image, &in, k, nullptr, nullptr));
  return ToRgb(image);
}

int MaxDifference(const RgbImage& a, const RgbImage& b) {
  int worst = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int s = 0; s < 24; s += 8)
      worst =
          std::max(worst, std::abs(int(a.pixels[i] >> s & 0xFF) - int(b.pixels[i] >> s & 0xFF)));
  return worst;
}

TEST(Avi, FramesMatchTheReference) {
  ScratchDir dir;
  const struct {
    const char* codec;
    bool jpeg;  // compared with djpeg on the frame's JPEG data, within the decoder's tolerance
  } cases[] = {{"-c:v rawvideo -pix_fmt bgr24", false},
               {"-c:v mjpeg -q:v 2 -pix_fmt yuvj420p", true}};
  for (const auto& c : cases) {
    const std::string video = MakeVideo(dir, "v.avi", c.codec);
    GFXFileDesc desc;
    {
      GFXFile::TInputStream in(video);
      ASSERT_EQ(AVIFormat().TestStream(&in, &desc), 1) << c.codec;
    }
    EXPECT_EQ(std::vector<int>({desc.width, desc.height, desc.imageCount}),
              std::vector<int>({35, 21, kFrames}));
    for (int k : {0, 3, kFrames - 1}) {
      const RgbImage expected = ReferenceFrame(video, k, dir, c.jpeg);
      const RgbImage frame = LoadFrame(video, k);
      ASSERT_EQ(expected.width, 35);
      ASSERT_EQ(frame.width, 35);
      ASSERT_EQ(frame.height, 21);
      EXPECT_LE(MaxDifference(frame, expected), c.jpeg ? 4 : 0) << c.codec << " frame " << k;
    }
  }
}

TEST(Avi, RefusesFramesPastTheEndUnknownCodecsAndSaving) {
  ScratchDir dir;
  const std::string video = MakeVideo(dir, "v.avi", "-c:v rawvideo -pix_fmt bgr24");
  Buffer image;
  {
    GFXFile::TInputStream in(video);
    EXPECT_THROW(AVIFormat().LoadStream(image, &in, 10, nullptr, nullptr), EInvalidImage);
  }
  // The stream format's compression becomes a codec we do not have.
  std::vector<uint8_t> bytes = ReadBytes(video);
  const std::string strf = "strf";
  const auto at = std::search(bytes.begin(), bytes.end(), strf.begin(), strf.end());
  ASSERT_NE(at, bytes.end());
  std::copy_n("XVID", 4, at + 8 + 16);
  WriteBytes(dir / "x.avi", bytes);
  GFXFileDesc desc;
  {
    GFXFile::TInputStream in(dir / "x.avi");
    EXPECT_EQ(AVIFormat().TestStream(&in, &desc), 1);
    EXPECT_EQ(desc.imageCount, kFrames);
    EXPECT_THROW(AVIFormat().LoadStream(image, &in, 0, nullptr, nullptr), EInvalidImage);
  }
  // Truncated inside the movie list: frames still listed load, the others are refused.
  bytes = ReadBytes(video);
  bytes.resize(bytes.size() / 2);
  const std::string cut = dir / "cut.avi";
  WriteBytes(cut, bytes);
  EXPECT_EQ(LoadFrame(cut, 0), ReferenceFrame(video, 0, dir));
  GFXFile::TInputStream in(cut);
  EXPECT_THROW(AVIFormat().LoadStream(image, &in, kFrames - 1, nullptr, nullptr), EFilerError);

  EXPECT_THROW(SaveFile(AVIFormat(), MakePicture(4, 4, 3, 1), dir / "out.avi", 24), EInvalidImage);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.avi"));
}

// Lists nested deeper than any call stack holds: the frame inside is found all the same.
TEST(Avi, FindsAFrameUnderDeeplyNestedRecordLists) {
  for (int depth : {0, 3, 100000}) {
    SCOPED_TRACE(depth);
    const std::vector<uint8_t> file = OneFrameVideo(depth);
    TMemoryStream stream(file.data(), file.size());
    Buffer image;
    ASSERT_TRUE(AVIFormat().LoadStream(image, &stream, 0, nullptr, nullptr));
    ASSERT_EQ(image.Width(), 1);
    EXPECT_EQ(image.At(0, 0) & 0xFFFFFF, 0x102030u);
  }
}

// The file test reports what loading would do: sizes outside the library's limits make
// the file an unsupported variant, not an image of "-16 x 16" pixels.
TEST(Avi, FileTestRefusesSizesThatLoadingRefuses) {
  ScratchDir dir;
  const struct {
    int32_t width, height;
    int32_t imageCount;
  } cases[] = {{1, 1, 1},     {-16, 16, 0},      {16, INT32_MIN, 0},
               {65536, 1, 0}, {65535, 65535, 0}, {0, 5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    WriteBytes(dir / "v.avi", OneFrameVideo(0, c.width, c.height));
    GFXFileDesc desc;
    ASSERT_TRUE(GFXFile::Test(dir / "v.avi", &desc));
    EXPECT_EQ(desc.imageCount, c.imageCount);
    if (c.imageCount == 0) {
      Buffer image;
      EXPECT_THROW(GFXFile::Load(image, dir / "v.avi", nullptr, 0, nullptr), EInvalidImage);
    }
  }
}

}  // namespace

}  // namespace rasterkit
