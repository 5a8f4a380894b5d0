// Resampling of one plane for the image services suite: nearest sample (method 0) or
// linear / bilinear interpolation with 16-bit weights. Coordinates are 16.16 fixed point.
#pragma once

#include "filters/pifilter.h"

extern "C" {
PIOSErr Interpolate1D(PSImagePlane* source, PSImagePlane* destination, PIRect16* area,
                      PIFixed* coords, int16_t method);
PIOSErr Interpolate2D(PSImagePlane* source, PSImagePlane* destination, PIRect16* area,
                      PIFixed* coords, int16_t method);
}
