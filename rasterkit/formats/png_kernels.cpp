// The portable PNG kernel table, the filter dispatch and the choice of the table the
// reader uses.
#include "png_kernels.h"

#include <cstdlib>

namespace rasterkit {

namespace {

// The filters as the format defines them, one byte at a time; bpp is a constant in the
// table's entries and a run-time value for the other pixel sizes.
// The bpp bytes before row and above are zero: the reader keeps them so the first pixel
// needs no case of its own. Their pointers are made once, so no index wraps below zero.
void Sub(uint8_t* row, size_t size, size_t bpp) {
  const uint8_t* left = row - bpp;
  for (size_t i = 0; i < size; ++i) row[i] = static_cast<uint8_t>(row[i] + left[i]);
}

void Average(uint8_t* row, const uint8_t* above, size_t size, size_t bpp) {
  const uint8_t* left = row - bpp;
  for (size_t i = 0; i < size; ++i)
    row[i] = static_cast<uint8_t>(row[i] + ((left[i] + above[i]) >> 1));
}

void Paeth(uint8_t* row, const uint8_t* above, size_t size, size_t bpp) {
  const uint8_t* left = row - bpp;
  const uint8_t* aboveLeft = above - bpp;
  for (size_t i = 0; i < size; ++i) {
    const int a = left[i], b = above[i], c = aboveLeft[i];
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    const int predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
    row[i] = static_cast<uint8_t>(row[i] + predictor);
  }
}

template <size_t Bpp>
void SubOf(uint8_t* row, const uint8_t*, size_t size) {
  Sub(row, size, Bpp);
}
template <size_t Bpp>
void AverageOf(uint8_t* row, const uint8_t* above, size_t size) {
  Average(row, above, size, Bpp);
}
template <size_t Bpp>
void PaethOf(uint8_t* row, const uint8_t* above, size_t size) {
  Paeth(row, above, size, Bpp);
}

constexpr PngKernels kPortable = {"portable",    SubOf<3>,   SubOf<4>,      PngAverage3Portable,
                                  AverageOf<4>, PaethOf<3>, PaethOf<4>,    PngRgbRowPortable};

}  // namespace

void PngAverage3Portable(uint8_t* row, const uint8_t* above, size_t size) {
  Average(row, above, size, 3);
}

void PngRgbRowPortable(const uint8_t* rgb, uint32_t* out, int count) {
  for (int i = 0; i < count; ++i, rgb += 3)
    out[i] = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
}

void PngUnfilterRow(const PngKernels& kernels, uint8_t filter, uint8_t* row, const uint8_t* above,
                    size_t size, int bpp) {
  const size_t step = static_cast<size_t>(bpp);
  switch (filter) {
    case 1:
      if (bpp == 3 || bpp == 4)
        (bpp == 3 ? kernels.sub3 : kernels.sub4)(row, above, size);
      else
        Sub(row, size, step);
      break;
    case 2:
      for (size_t i = 0; i < size; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
      break;
    case 3:
      if (bpp == 3 || bpp == 4)
        (bpp == 3 ? kernels.average3 : kernels.average4)(row, above, size);
      else
        Average(row, above, size, step);
      break;
    case 4:
      if (bpp == 3 || bpp == 4)
        (bpp == 3 ? kernels.paeth3 : kernels.paeth4)(row, above, size);
      else
        Paeth(row, above, size, step);
      break;
    default:
      break;
  }
}

const PngKernels& PngPortableKernels() { return kPortable; }

std::vector<const PngKernels*> PngAvailableKernels() {
  std::vector<const PngKernels*> sets = {&kPortable};
  for (const PngKernels* simd : {PngSse2Kernels(), PngAvx2Kernels()}) {
    if (simd != nullptr) sets.push_back(simd);
  }
  return sets;
}

const PngKernels& PngBestKernels() {
  static const PngKernels& best = *PngAvailableKernels().back();
  return best;
}

}  // namespace rasterkit
