// Sine Blobs IV: rings about the centre crossed by diagonal and row waves.
#include <cmath>

#include "effect-sine-blobs-1/sine_blobs.h"

namespace {

constexpr char kDescriptor[] =
    "Ver=2.00\rName=Sine Blobs IV\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,2800\r"
    "Par1=S,Control 1,0,255,34\rPar2=S,Control 2,0,255,74\rPar3=S,Control "
    "3,0,255,76\rPar4=S,Control 4,0,255,48\r"
    "Par5=S,Phase,-255,255,0\rPar6=S2,Red Frequency,0,255,46\rPar7=S2,Green Frequency,0,255,54\r"
    "Par8=S2,Blue Frequency,0,255,46\r";

// 1 / x as an integer quotient: 1 on column (or row) 1, 0 everywhere else, column 0 too.
int64_t Reciprocal(int64_t v) { return v == 1 ? 1 : 0; }

int64_t Field(int64_t x, int64_t y, int64_t h) {
  const sine_blobs::Controls& k = sine_blobs::controls;
  const int64_t u = zdl::Nearest(zdl::CentreDistance(x, y));
  const double bend = std::cos(static_cast<double>((Reciprocal(x) * k.c4 * 32) / h)) * 32.0;
  return u + 32 * zdl::Cos(((x - y) * k.c4 * 16) / h - zdl::Sin((k.c2 * y * 32) / h)) +
         32 * zdl::Sin(((k.c1 - 128) * (u - y) * 16) / h +
                       zdl::Cos((Reciprocal(y) * k.c2 * 32) / h)) +
         zdl::Sin(zdl::Nearest(bend + static_cast<double>((k.c3 * y * 32) / h))) -
         32 * zdl::Cos((k.c3 * y * 64) / h);
}

void Render() { sine_blobs::Render(Field); }

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = sine_blobs::StoreParams, .run = Render};
