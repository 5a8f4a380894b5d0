// Byte-exact comparison of an effect with a transcription of its formula written in
// its test. The transcription returns 0x00RRGGBB per pixel; the harness applies the
// rectangle, the selection test and the flag byte, and runs many random cases.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "support/descriptor.h"
#include "support/fake_host.h"

namespace zdltest {

// One run as a transcription sees it.
struct Case {
  const Image& src;
  const ParamValues& values;
  const RunSetup& setup;

  int32_t P(int n) const { return values.P(n); }
  double F(int n) const { return values.F(n); }
  int32_t width() const { return src.width; }
  int32_t height() const { return src.height; }
  // Source word with each coordinate held inside the image.
  uint32_t Clamped(int64_t x, int64_t y) const;
  // The host's tables (1024 steps per turn); cos is sin shifted by 256.
  static int32_t SinTable(int64_t i);
  static int32_t CosTable(int64_t i);
  // The host's tangent table (1024 steps per turn, scaled by 1024).
  static int32_t TanTable(int64_t i);
};

// Called once per run; returns the per-pixel function, which is called for the
// processed pixels in row order (so it may carry state from pixel to pixel).
using PixelFn = std::function<uint32_t(int x, int y)>;
using Transcription = std::function<PixelFn(const Case&)>;

// Runs `cases` random cases (sizes from 1x1 up, random rectangles, selections, flag
// bytes and in-range parameters including defaults and both extremes) and expects the
// library's output to equal the transcription's, pixel for pixel.
void ExpectMatchesTranscription(const std::string& library, const Transcription& transcription,
                                int cases = 40);

// The transcription's output for one run, for golden-value tests.
Image Transcribe(const Transcription& transcription, const Image& src, const ParamValues& values,
                 const RunSetup& setup);

}  // namespace zdltest
