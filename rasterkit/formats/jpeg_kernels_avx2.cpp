// The JPEG kernels for AVX2 (this file alone is compiled with AVX2 enabled), offered only
// when the processor reports AVX2.
#include "jpeg_kernels.h"

#if defined(__x86_64__) && defined(__AVX2__)
#include "jpeg_encode_kernels_simd.h"
#include "jpeg_kernels_simd.h"
#endif

namespace rasterkit {

#if defined(__x86_64__) && defined(__AVX2__)
const JpegKernels* JpegAvx2Kernels() {
  static constexpr JpegKernels kAvx2 = {"avx2",           InverseDctSimd, YccRowSimd,
                                        GreyRowSimd,      RgbToYccSimd,   ForwardDctQuantiseSimd,
                                        MagnitudeMaskSimd,
                                        InverseDctPairSimd};
  return __builtin_cpu_supports("avx2") ? &kAvx2 : nullptr;
}
#else
const JpegKernels* JpegAvx2Kernels() { return nullptr; }
#endif

}  // namespace rasterkit
