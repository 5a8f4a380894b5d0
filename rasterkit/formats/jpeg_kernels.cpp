// The portable kernel table and the choice of the table the codec uses.
#include "jpeg_kernels.h"

#include "jpeg_color.h"
#include "jpeg_idct.h"

namespace rasterkit {

namespace {

void InverseDctPortable(const int16_t coef[64], const int16_t quant[64], uint8_t* out, ptrdiff_t stride) {
  int32_t dequantised[64], samples[64];
  for (int i = 0; i < 64; ++i) dequantised[i] = coef[i] * quant[i];
  JpegInverseDct(dequantised, samples);
  JpegStoreSamples(samples, out, stride);
}

constexpr JpegKernels kPortable = {"portable", InverseDctPortable, JpegYccRowPortable, JpegGreyRowPortable};

}  // namespace

const JpegKernels& JpegPortableKernels() { return kPortable; }

std::vector<const JpegKernels*> JpegAvailableKernels() {
  std::vector<const JpegKernels*> sets = {&kPortable};
  for (const JpegKernels* simd : {JpegSse2Kernels(), JpegAvx2Kernels()}) {
    if (simd != nullptr) sets.push_back(simd);
  }
  return sets;
}

const JpegKernels& JpegBestKernels() {
  static const JpegKernels& best = *JpegAvailableKernels().back();
  return best;
}

}  // namespace rasterkit
