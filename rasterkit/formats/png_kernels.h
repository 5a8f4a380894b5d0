// The hot loops of the PNG reader as one table of functions per instruction set: the
// portable reference, SSE2 and AVX2. Each SIMD table computes exactly what the portable
// one computes; the reader uses the best table the processor runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rasterkit {

// Reverses a row filter in place: row holds the `size` filtered bytes and receives the
// raw ones, above holds the previous raw row (zeros for the first). Both have `bpp`
// zero bytes in front of them, so that the first pixel needs no case of its own.
using PngUnfilterFn = void (*)(uint8_t* row, const uint8_t* above, size_t size);

struct PngKernels {
  const char* name;
  // Sub, Average and Paeth for 3 and 4 bytes per pixel: the filters whose every pixel
  // waits for its left neighbour, where one pixel at a time is the fastest way through.
  PngUnfilterFn sub3, sub4, average3, average4, paeth3, paeth4;
  // `count` RGB pixels of 8-bit samples as 0x00RRGGBB words.
  void (*rgbRow)(const uint8_t* rgb, uint32_t* out, int count);
};

// Reverses filter type `filter` (0..4) of one row, for any number of bytes per pixel,
// with the table's kernels where it has one for the case.
void PngUnfilterRow(const PngKernels& kernels, uint8_t filter, uint8_t* row, const uint8_t* above,
                    size_t size, int bpp);

// The portable Average for 3 bytes per pixel, which the SIMD tables use too: its three
// byte chains run side by side, faster than one pixel at a time.
void PngAverage3Portable(uint8_t* row, const uint8_t* above, size_t size);

// The portable RGB row, which the SIMD rows use for their last pixels.
void PngRgbRowPortable(const uint8_t* rgb, uint32_t* out, int count);

// The portable reference table.
const PngKernels& PngPortableKernels();
// Every table this processor can run, the portable one first.
std::vector<const PngKernels*> PngAvailableKernels();
// The table the reader uses: the last of PngAvailableKernels().
const PngKernels& PngBestKernels();

// SIMD tables; null where the build or the processor has none.
const PngKernels* PngSse2Kernels();
const PngKernels* PngAvx2Kernels();

}  // namespace rasterkit
