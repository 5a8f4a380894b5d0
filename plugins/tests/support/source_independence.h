// The check for pattern effects, which paint from each pixel's position alone: the
// source decides only which pixels are painted, never their colour.
#pragma once

#include <string>

namespace zdltest {

// Runs the library on pairs of images that share size, rectangle and flag bytes but not
// colours, over several sizes, selections and parameter sets, and expects the painted
// pixels of each pair to be identical.
void ExpectIgnoresSourceColours(const std::string& library);

}  // namespace zdltest
