// rkconv as a person uses it: format list, file information, and an exact FRM round trip.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../../rasterkit/tests/support/avi_builder.h"
#include "rasterkit/gfxfiles.h"

using rasterkit::Buffer;
using rasterkit::GFXFile;
using rasterkit::GFXSaveParams;
using rasterkit::GFXtra32;

namespace {

// Starts the built rkconv through the shell and judges it by exit status and printed text, while
// the library itself is called directly to prepare input images and read back results. RunRkconv
// finds the program through an environment variable that must be set. The fixture gives each test
// a fresh temporary directory and deletes it afterwards.
struct Result {
  int status;
  std::string output;
};

Result RunRkconv(const std::string& args) {
  // Errors go to stderr but popen captures only stdout, so the two are joined. The shell splits
  // `args` at spaces, so paths must not contain any.
  const std::string command =
      std::string(std::getenv("TESSALINE_BIN_DIR")) + "/rkconv " + args + " 2>&1";
  Result r{0, ""};
  FILE* pipe = ::popen(command.c_str(), "r");
  std::array<char, 512> chunk{};
  // Read to the end before pclose, so that the program never stalls on a full pipe or loses its
  // reader while still printing.
  while (size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe))
    r.output.append(chunk.data(), n);
  // pclose returns a wait status; the macro takes the exit code out of it.
  r.status = WEXITSTATUS(::pclose(pipe));
  return r;
}

class RkconvTest : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side apart. Tests within one process reuse
  // the path, which works because TearDown removes it.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("rkconv-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string At(const char* name) const { return (dir / name).string(); }
};

TEST_F(RkconvTest, ConvertRoundTripsFrmPixelsFlagsAndTrailer) {
  Buffer img;
  img.Alloc({7, 5});
  for (int i = 0; i < 35; ++i)
    img.At(i % 7, i / 7) = static_cast<uint32_t>(i) * 0x0705030Bu ^ (i % 3 ? 0x01000000 : 0);
  // The negative y shows whether the sign survives the file.
  GFXtra32 extra{3, -4, 0x01020304, 0x05060708};
  ASSERT_TRUE(GFXFile::Save(img, At("a.frm"), &extra, nullptr));

  const Result r = RunRkconv("convert " + At("a.frm") + " " + At("b.frm"));
  // Stops here on failure, since there would be no output file to load.
  ASSERT_EQ(r.status, 0) << r.output;
  Buffer back;
  GFXtra32 got{};
  ASSERT_TRUE(GFXFile::Load(back, At("b.frm"), &got, 0, nullptr));
  for (int i = 0; i < 35; ++i) ASSERT_EQ(back.At(i % 7, i / 7), img.At(i % 7, i / 7)) << i;
  EXPECT_EQ(got.x, 3);
  EXPECT_EQ(got.y, -4);
  EXPECT_EQ(got.secondColour, 0x05060708u);
}

TEST_F(RkconvTest, InfoFormatsAndErrors) {
  Buffer img;
  img.Alloc({9, 4});
  img.Box(img.Bounds(), 0x123456);
  GFXSaveParams p;
  // Set explicitly so that the depth printed by info is known.
  p.bitsPerPixel = 24;
  ASSERT_TRUE(GFXFile::Save(img, At("i.frm"), nullptr, &p));

  Result r = RunRkconv("info " + At("i.frm"));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("Vintoma Frame"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("9 x 4"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("bits/pixel:    24"), std::string::npos) << r.output;

  std::FILE* f = std::fopen(At("x.qqq").c_str(), "wb");
  std::fputs("\x89QQQ not an image", f);
  std::fclose(f);
  r = RunRkconv("info " + At("x.qqq"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("not in any format this build reads"), std::string::npos) << r.output;

  // A stream format of -16 x 16 pixels: known, but nothing that converts.
  const std::vector<uint8_t> video = rasterkit::testsupport::OneFrameVideo(0, -16, 16);
  f = std::fopen(At("neg.avi").c_str(), "wb");
  std::fwrite(video.data(), 1, video.size(), f);
  std::fclose(f);
  r = RunRkconv("info " + At("neg.avi"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("supported:     no"), std::string::npos) << r.output;
  // Info must stop before the geometry, or it would print the unusable width.
  EXPECT_EQ(r.output.find("size:"), std::string::npos) << r.output;
  EXPECT_NE(RunRkconv("convert " + At("neg.avi") + " " + At("neg.frm")).status, 0);

  r = RunRkconv("formats");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("*.FRM"), std::string::npos);

  // Refusals say why.
  r = RunRkconv("convert " + At("x.qqq") + " " + At("y.frm"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("(100): no format recognises the file"), std::string::npos) << r.output;
  // 16 lies within the range the command line accepts, so the refusal comes from the format, with
  // status 1 and not 2.
  r = RunRkconv("convert " + At("i.frm") + " " + At("y.frm") + " --bpp 16");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("(100): Vintoma Frame: cannot write 16 bits per pixel"),
            std::string::npos)
      << r.output;
  f = std::fopen(At("v9.frm").c_str(), "wb");
  std::fputs("FRM\x09\x02\x00\x02\x00", f);
  std::fclose(f);
  r = RunRkconv("convert " + At("v9.frm") + " " + At("y.frm"));
  EXPECT_EQ(r.status, 1);
  // Only the format's name is matched; the wording of the reason after it may change.
  EXPECT_NE(r.output.find("(100): Vintoma Frame: "), std::string::npos) << r.output;
  // Three refused conversions have named y.frm as their output by now, and none may leave a file
  // there.
  EXPECT_FALSE(std::filesystem::exists(At("y.frm")));
  // Wrong usage gives 2, which scripts can tell from the 1 of a failed file.
  EXPECT_EQ(RunRkconv("convert " + At("i.frm") + " " + At("y.frm") + " --bogus").status, 2);
  EXPECT_EQ(RunRkconv("").status, 2);
}

}  // namespace
