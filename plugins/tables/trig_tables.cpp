// Builds the angle tables once; they are never written afterwards.
#include "tables/trig_tables.h"

#include <cmath>
#include <numbers>

namespace zdl {
namespace {

constexpr double kStep = 2.0 * std::numbers::pi / 1024.0;

// The effects were tuned against a tangent table whose values at these rows differ
// from the plain formula (the poles and the quarter turns among them); they are kept
// so that every effect reading the table renders as it was designed.
struct PinnedRow {
  int index;
  int32_t value;
};
constexpr PinnedRow kPinnedTangentRows[] = {
    {0, -6},      {128, 1024}, {192, 2471}, {255, 167761}, {256, -167772}, {257, -83463},
    {384, -1017}, {512, 6},    {640, 1030}, {767, 167772}, {768, -167772},
};
constexpr double kTangentLimit = 167772.0;  // magnitude of the pole rows

struct Tables {
  int32_t sine[kSineEntries];
  int32_t tangent[kTangentEntries];

  Tables() {
    for (int i = 0; i < kSineEntries; ++i) {
      sine[i] = static_cast<int32_t>(std::trunc(512.0 * std::sin(kStep * i)));
    }
    for (int i = 0; i < kTangentEntries; ++i) {
      double t = 1024.0 * std::tan(kStep * i);
      t = std::fmin(std::fmax(t, -kTangentLimit), kTangentLimit);
      tangent[i] = static_cast<int32_t>(std::trunc(t));
    }
    for (const PinnedRow& row : kPinnedTangentRows) {
      tangent[row.index] = row.value;
    }
  }
};

const Tables& Instance() {
  static const Tables tables;
  return tables;
}

}  // namespace

const int32_t* SineTable() { return Instance().sine; }
const int32_t* CosineTable() { return Instance().sine + kCosineOffset; }
const int32_t* TangentTable() { return Instance().tangent; }

}  // namespace zdl
