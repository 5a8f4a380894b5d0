// Sine Blobs III: four sine waves, each bent by a wave of the other axis.
#include "effect-sine-blobs-1/sine_blobs.h"

namespace {

// Supplies the field for the shared sine-blob renderer, which turns each value into a colour. Each
// control sets the main frequency of one wave and the bend of another, so moving one slider alters
// two waves.
constexpr char kDescriptor[] =
    "Ver=2.00\rName=Sine Blobs III\rCopyright=Tessaline effects\rOpt=PW\rHelp=ZDL.HLP,2800\r"
    "Par1=S,Control 1,0,255,7\rPar2=S,Control 2,0,255,59\rPar3=S,Control "
    "3,0,255,63\rPar4=S,Control 4,0,255,19\r"
    "Par5=S,Phase,-255,255,0\rPar6=S2,Red Frequency,0,255,34\rPar7=S2,Green Frequency,0,255,43\r"
    "Par8=S2,Blue Frequency,0,255,58\r";

// h is the half diagonal, so a control of 16 advances a main angle by 1024, one full cycle, over
// that distance.
int64_t Field(int64_t x, int64_t y, int64_t h) {
  const sine_blobs::Controls& k = sine_blobs::controls;
  return 32 * (zdl::Cos((x * k.c2 * 64) / h - zdl::Sin((y * k.c3 * 32) / h)) +
               zdl::Sin((x * k.c1 * 64) / h + zdl::Cos((y * k.c2 * 32) / h)) +
               zdl::Sin((y * k.c3 * 64) / h + zdl::Cos((x * k.c4 * 32) / h)) -
               zdl::Cos((y * k.c4 * 64) / h - zdl::Sin((x * k.c1 * 32) / h)));
}

void Render() { sine_blobs::Render(Field); }

}  // namespace

const zdl::Effect zdl::kEffect{
    .descriptor = kDescriptor, .params = sine_blobs::StoreParams, .run = Render};
