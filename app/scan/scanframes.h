// A scan's frames as the scanner delivers them (grey, RGB, or red, green and blue passes;
// 1, 8 or 16 bits a sample; known height or a hand scanner's open end), gathered and
// turned into a device-independent bitmap with a 40-byte header.
#pragma once

#include <sane/sane.h>

#include <cstdint>
#include <span>
#include <vector>

class ScanFrames {
 public:
  // Starts the next frame; false when it cannot be taken: a format other than grey, RGB
  // and the three colour passes, a depth other than 1, 8 and 16, rows shorter than their
  // pixels, a size beyond the image limits, or a width differing from the first frame's.
  bool Begin(const SANE_Parameters& parameters);
  // Data of the frame begun last. Rows past the image limits are dropped.
  void Append(std::span<const uint8_t> bytes);
  // Bytes the frame begun last will bring; -1 when its height is open.
  int64_t FrameBytes() const;
  // The frames a colour-pass scan brings; 1 for the others.
  int FrameCount() const;

  // The bitmap: 1 bit with a white and a black entry for 1-bit grey (a set bit is black),
  // 8 bits with a grey ramp for other grey scans, 24 bits for colour (a set bit of 1-bit
  // colour is full light); 16-bit samples scaled to 8 bits with rounding. Bottom-up rows padded to
  // 4 bytes. Empty when the frames do not make an image (a frame short of its height, a colour pass
  // missing or repeated, no rows).
  std::vector<uint8_t> Dib() const;

 private:
  struct Frame {
    SANE_Parameters parameters;
    std::vector<uint8_t> data;
  };
  std::vector<Frame> frames_;
};
