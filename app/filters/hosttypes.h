// The plain values the filter host core exchanges with the program around it: images as
// pixel words with a row stride, inclusive rectangles, and the program's callbacks. No
// toolkit types, so that the same core builds for Windows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// 0x00RRGGBB pixel words with flag bits in the top byte; stride in pixels.
struct HostImage {
  uint32_t* pixels = nullptr;
  int64_t stride = 0;
  int32_t width = 0, height = 0;

  uint32_t& At(int64_t x, int64_t y) const { return pixels[y * stride + x]; }
};

// Inclusive rectangle; empty is (0, 0, -1, -1).
struct HostRect {
  int32_t left = 0, top = 0, right = -1, bottom = -1;
};

// 24-bit rows ready to be drawn at (dstRow, dstCol) of the filter's preview context: blue,
// green, red per pixel, rows top-down and padded to 4 bytes.
struct DisplayChunk {
  const uint8_t* bits = nullptr;
  int32_t width = 0, rows = 0, rowBytes = 0;
  int32_t dstRow = 0, dstCol = 0;
  void* platformContext = nullptr;
};

struct HostCallbacks {
  std::function<bool()> abort;  // true: the user asked to stop
  std::function<void(int32_t done, int32_t total)> progress;
  // Lets the user choose a colour; returns the chosen (or the unchanged) colour.
  std::function<uint32_t(uint32_t color, const std::string& prompt, bool hasPrompt)> pickColor;
  std::function<void(const DisplayChunk& chunk)> display;
};
