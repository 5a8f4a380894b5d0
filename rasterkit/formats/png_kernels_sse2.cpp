// The PNG kernels for SSE2, the baseline of every x86-64 processor.
#include "png_kernels.h"

#if defined(__x86_64__)
#include "png_kernels_simd.h"
#endif

namespace rasterkit {

#if defined(__x86_64__)
const PngKernels* PngSse2Kernels() {
  static constexpr PngKernels kSse2 = {"sse2",         SubSimd<3>,   SubSimd<4>, PngAverage3Portable,
                                       AverageSimd<4>, PaethSimd<3>, PaethSimd<4>, RgbRowSimd};
  return &kSse2;
}
#else
const PngKernels* PngSse2Kernels() { return nullptr; }
#endif

}  // namespace rasterkit
