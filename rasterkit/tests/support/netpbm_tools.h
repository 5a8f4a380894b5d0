// Test helper: runs the reference command-line tools (netpbm, ImageMagick) on files in a
// scratch folder and reads or writes the binary PPM images they exchange.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace rasterkit {

namespace testsupport {

// An RGB image as 0x00RRGGBB words, rows top to bottom.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

// Shows the size and the first pixels when a comparison fails.
inline void PrintTo(const RgbImage& img, std::ostream* os) {
  *os << img.width << "x" << img.height << " {";
  for (size_t i = 0; i < img.pixels.size() && i < 24; ++i) {
    char word[12];
    std::snprintf(word, sizeof word, " %06X", img.pixels[i]);
    *os << word;
  }
  *os << (img.pixels.size() > 24 ? " ...}" : " }");
}

// A fresh folder under the system temp folder, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "tessaline-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Runs a shell command; true when it exits with status 0. Tool chatter on stderr is dropped.
inline bool Run(const std::string& command) {
  return std::system((command + " 2>/dev/null").c_str()) == 0;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Reads a binary PPM ("P6", maxval 255), as written by ppmtoppm and pamdepth.
inline RgbImage ReadPpm(const std::string& path) {
  std::vector<uint8_t> bytes = ReadBytes(path);
  RgbImage img;
  size_t pos = 0;
  auto token = [&]() {
    while (pos < bytes.size()) {
      if (bytes[pos] == '#') {
        while (pos < bytes.size() && bytes[pos] != '\n') ++pos;
      } else if (isspace(bytes[pos])) {
        ++pos;
      } else {
        break;
      }
    }
    std::string t;
    while (pos < bytes.size() && !isspace(bytes[pos])) t += static_cast<char>(bytes[pos++]);
    return t;
  };
  if (token() != "P6") return img;
  int w = std::stoi(token()), h = std::stoi(token()), maxval = std::stoi(token());
  ++pos;  // the single white-space byte before the samples
  if (maxval != 255 || bytes.size() < pos + size_t(w) * h * 3) return img;
  img.width = w;
  img.height = h;
  img.pixels.resize(size_t(w) * h);
  for (auto& p : img.pixels) {
    p = uint32_t(bytes[pos]) << 16 | uint32_t(bytes[pos + 1]) << 8 | bytes[pos + 2];
    pos += 3;
  }
  return img;
}

inline void WritePpm(const std::string& path, const RgbImage& img) {
  std::string head =
      "P6\n" + std::to_string(img.width) + " " + std::to_string(img.height) + "\n255\n";
  std::vector<uint8_t> bytes(head.begin(), head.end());
  for (uint32_t p : img.pixels) {
    bytes.push_back(uint8_t(p >> 16));
    bytes.push_back(uint8_t(p >> 8));
    bytes.push_back(uint8_t(p));
  }
  WriteBytes(path, bytes);
}

// Decodes any file with a reference command that writes a netpbm image to stdout, normalised
// to 8-bit PPM; an empty image when the command fails.
inline RgbImage DecodeWith(const std::string& command, const ScratchDir& dir) {
  std::string out = dir / "reference.ppm";
  if (!Run(command + " | ppmtoppm | pamdepth 255 > " + out)) return {};
  return ReadPpm(out);
}

// Decodes several files with one ImageMagick run (its start-up dominates small files);
// inputs may carry a format prefix such as "BMP:". Empty images where decoding failed.
inline std::vector<RgbImage> DecodeAllWithMagick(const std::vector<std::string>& inputs,
                                                 const ScratchDir& dir) {
  std::string cmd = "convert";
  for (const std::string& in : inputs) cmd += " '" + in + "'";
  const std::string pattern = dir / "magick-%d.ppm";
  Run(cmd + " -depth 8 +adjoin '" + pattern + "'");
  std::vector<RgbImage> images;
  for (size_t i = 0; i < inputs.size(); ++i)
    images.push_back(ReadPpm(dir / ("magick-" + std::to_string(i) + ".ppm")));
  return images;
}

// A test picture with as many distinct colours as asked for (at most 2^24), in patches and
// runs so that run-length coders meet both runs and literal stretches.
inline RgbImage MakePicture(int width, int height, int colours, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint32_t> palette(static_cast<size_t>(colours));
  for (auto& c : palette) c = rng() & 0xFFFFFF;
  RgbImage img{width, height, std::vector<uint32_t>(size_t(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bool run = ((x / 7) + (y / 3)) % 3 == 0;
      size_t i = run ? size_t(y / 3) % palette.size() : rng() % palette.size();
      img.pixels[size_t(y) * width + x] = palette[i];
    }
  }
  return img;
}

}  // namespace testsupport

}  // namespace rasterkit
