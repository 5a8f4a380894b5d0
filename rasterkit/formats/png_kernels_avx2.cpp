// The PNG kernels for AVX2 (this file alone is compiled with AVX2 enabled), offered only
// when the processor reports AVX2.
#include "png_kernels.h"

#if defined(__x86_64__) && defined(__AVX2__)
#include "png_kernels_simd.h"
#endif

namespace rasterkit {

#if defined(__x86_64__) && defined(__AVX2__)
const PngKernels* PngAvx2Kernels() {
  static constexpr PngKernels kAvx2 = {"avx2",         SubSimd<3>,   SubSimd<4>, PngAverage3Portable,
                                       AverageSimd<4>, PaethSimd<3>, PaethSimd<4>, RgbRowSimd};
  return __builtin_cpu_supports("avx2") ? &kAvx2 : nullptr;
}
#else
const PngKernels* PngAvx2Kernels() { return nullptr; }
#endif

}  // namespace rasterkit
