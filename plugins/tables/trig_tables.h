// The host's integer angle tables handed to every effect through the process record:
// 1024 steps per turn, sine and cosine scaled by 512, tangent by 1024.
#pragma once

#include <cstdint>

namespace zdl {

inline constexpr int kSineEntries = 1280;
inline constexpr int kCosineOffset =
    256;  // the cosine table is the sine table shifted a quarter turn
inline constexpr int kTangentEntries = 1024;

const int32_t* SineTable();     // kSineEntries entries
const int32_t* CosineTable();   // SineTable() + kCosineOffset
const int32_t* TangentTable();  // kTangentEntries entries

}  // namespace zdl
