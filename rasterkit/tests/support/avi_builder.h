// Test helper: hand-built AVI files, small enough to show one property each.
#pragma once

#include <cstdint>
#include <vector>

namespace rasterkit {

namespace testsupport {

// A one-frame video of 24-bit DIB frames whose stream format says width x height (the
// frame itself is one pixel, 0x102030) and whose frame chunk sits `depth` "rec " lists
// deep in the movie list: each list is a 12-byte header around the next.
inline std::vector<uint8_t> OneFrameVideo(int depth, int32_t width = 1, int32_t height = 1) {
  std::vector<uint8_t> file;
  auto put32 = [&file](uint32_t v) {
    for (int s = 0; s < 32; s += 8) file.push_back(uint8_t(v >> s));
  };
  auto put4cc = [&file](const char* id) { file.insert(file.end(), id, id + 4); };
  auto list = [&](const char* type, uint32_t contentSize) {
    put4cc("LIST");
    put32(4 + contentSize);
    put4cc(type);
  };
  constexpr uint32_t kStrh = 8 + 56, kStrf = 8 + 40, kStrl = 12 + kStrh + kStrf, kFrame = 8 + 4;
  const uint32_t movi = 12 + uint32_t(depth) * 12 + kFrame;
  put4cc("RIFF");
  put32(4 + 12 + kStrl + movi);
  put4cc("AVI ");
  list("hdrl", kStrl);
  list("strl", kStrh + kStrf);
  put4cc("strh");
  put32(56);
  put4cc("vids");
  file.insert(file.end(), 28, 0);
  put32(1);  // length: one frame
  file.insert(file.end(), 20, 0);
  put4cc("strf");
  put32(40);
  for (uint32_t v : {40u, uint32_t(width), uint32_t(height)}) put32(v);
  put32(24 << 16 | 1);  // planes 1, 24 bits
  file.insert(file.end(), 24, 0);
  list("movi", movi - 12);
  for (int k = 0; k < depth; ++k) list("rec ", uint32_t(depth - 1 - k) * 12 + kFrame);
  put4cc("00db");
  put32(4);
  for (uint8_t b : {0x30, 0x20, 0x10, 0x00}) file.push_back(b);  // blue, green, red, row padding
  return file;
}

}  // namespace testsupport

}  // namespace rasterkit
