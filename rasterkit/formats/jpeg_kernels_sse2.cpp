// The JPEG kernels for SSE2, the baseline of every x86-64 processor.
#include "jpeg_kernels.h"

#if defined(__x86_64__)
#include "jpeg_encode_kernels_simd.h"
#include "jpeg_kernels_simd.h"
#endif

namespace rasterkit {

#if defined(__x86_64__)
const JpegKernels* JpegSse2Kernels() {
  static constexpr JpegKernels kSse2 = {"sse2",           InverseDctSimd, YccRowSimd,
                                        GreyRowSimd,      RgbToYccSimd,   ForwardDctQuantiseSimd,
                                        MagnitudeMaskSimd,
                                        InverseDctPairSimd};
  return &kSse2;
}
#else
const JpegKernels* JpegSse2Kernels() { return nullptr; }
#endif

}  // namespace rasterkit
