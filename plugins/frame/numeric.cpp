// Rounding, table trigonometry, polar coordinates and the random generator.
#include "frame/numeric.h"

#include <cmath>
#include <numbers>

#include "frame/effect.h"

namespace zdl {

int32_t Nearest(double v) {
    if (v != v) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    double r = std::floor(v);
    const double rest = v - r;  // exact for |v| < 2^31
    if (rest > 0.5 || (rest == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return static_cast<int32_t>(r);
}

int32_t Sin(int64_t angle) { return Record().sin_table[angle & 1023]; }
int32_t Cos(int64_t angle) { return Record().cos_table[angle & 1023]; }

Polar ToPolar(int64_t dx, int64_t dy) {
    if (dx == 0 && dy == 0) return {0, 0};
    const double x = static_cast<double>(dx), y = static_cast<double>(dy);
    return {Nearest(std::sqrt(x * x + y * y)), Nearest(std::atan2(y, x) * 512.0 / std::numbers::pi)};
}

namespace {
uint32_t randomState = 0;
}

int32_t Random() {
    randomState = randomState * 1103515245u + 12345u;
    return static_cast<int32_t>((randomState >> 16) & 0x7FFF);
}

void SeedRandom(uint32_t state) { randomState = state; }

}  // namespace zdl
