// Reference arithmetic for transcriptions of pattern effects, written from the numeric
// rules rather than from the frame: the shared maths plus the host's tables and bytes.
#pragma once

#include <cstdint>

#include "support/transcription.h"
#include "support/transcription_maths.h"

namespace zdltest::reference {

using i64 = int64_t;
using zdltest::Rgb;
using zdltest::Round;

inline i64 S(i64 i) { return Case::SinTable(i); }
inline i64 C(i64 i) { return Case::CosTable(i); }
inline i64 Byte(i64 colour, int shift) { return (colour >> shift) & 255; }
inline i64 HalfDiagonal(const Case& c) { return HalfDiag(c); }

}  // namespace zdltest::reference
