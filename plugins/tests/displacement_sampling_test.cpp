// Effects that sample the source at displaced positions: radial, toward a point, along
// a direction and by waves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "support/effect_properties.h"
#include "support/transcription.h"

namespace {

using namespace zdltest;

// Recomputes eight effects from their slider values and compares the libraries with the results,
// then checks cases whose outcome is known in advance. The first four effects work from a centre
// or a target point: three turn the pixel into radius and angle, shift those and convert back,
// while the wind effect steps along the line to its target. The other four use offsets in x and y.
// Per-image constants are computed before a lambda is returned, and the lambda refers to the Case,
// so the Case must stay alive while pixels are drawn. The array initialisers register the sliders
// before the tests run.
const bool registered[] = {
    RegisterEffectProperties({
        .library = "effect-colors-of-a-fairground",
        .name = "Colors of a Fairground",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL2.HLP,2200",
        .params = {Slider("Red X", 0, 255, 35), Slider("Red Y", 0, 255, 21), Slider("Green X", 0, 255, 21),
                   Slider("Green Y", 0, 255, 24), Slider("Blue X", 0, 255, 25), Slider("Blue Y", 0, 255, 31)},
    }),
    RegisterEffectProperties({
        .library = "effect-color-pushout",
        .name = "Color Pushout",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL2.HLP,1800",
        .params = {Slider("Red", 0, 255, 236), Slider("Green", 0, 255, 157), Slider("Blue", 0, 255, 70),
                   Slider("Divider", 1, 5, 3)},
    }),
    RegisterEffectProperties({
        .library = "effect-radial-shoved",
        .name = "Radial Shoved",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL3.HLP,1800",
        .params = {Slider("Push Out Factor", 0, 255, 190)},
    }),
    RegisterEffectProperties({
        .library = "effect-wind-blow",
        .name = "Wind Blow",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL3.HLP,3000",
        .params = {Slider("X", 0, 255, 128), Slider("Y", 0, 255, 128), Slider("Speed", 0, 255, 255),
                   Slider("Strength", 0, 255, 196)},
    }),
    RegisterEffectProperties({
        .library = "EMBOSS",
        .name = "Emboss",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL.HLP,600",
        .params = {Slider("Angle", 0, 359, 0), Slider("Depth", 1, 10, 1), Slider("Strength", 1, 600, 100),
                   Check("Gray Background", 1)},
    }),
    RegisterEffectProperties({
        .library = "effect-color-edges",
        .name = "Color Edges",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL2.HLP,2600",
        .params = {Slider("Red 1", 0, 255, 142), Slider("Red 2", 0, 255, 137), Slider("Green 1", 0, 255, 110),
                   Slider("Green 2", 0, 255, 141), Slider("Blue 1", 0, 255, 130), Slider("Blue 2", 0, 255, 121)},
    }),
    RegisterEffectProperties({
        .library = "effect-bubble-cross",
        .name = "BubbleCross",
        .version = "2.00",
        .opt = "PW",
        .help = "ZDL2.HLP,300",
        .params = {Slider("X Frequency", 0, 255, 226), Slider("Y Frequency", 0, 255, 226),
                   Slider("X Amplitude", 3, 16, 4), Slider("Y Amplitude", 3, 16, 4),
                   Slider("Bubble <-> Cross", 0, 255, 255)},
    }),
    RegisterEffectProperties({
        .library = "effect-advanced-liquid",
        .name = "Advanced Liquid",
        .version = "2.00",
        .opt = "P",
        .help = "ZDL.HLP,1000",
        .params = {Slider("Rippler1", 1, 10, 1), Slider("Rippler2", 1, 10, 4), Slider("HiLite1", 4, 15, 6),
                   Slider("HiLite2", 4, 20, 10), Slider("Blender", 0, 255, 125), Slider("Flooder", -10, 100, 50)},
    }),
};

// Channel n (0 red, 1 green, 2 blue).
long long Ch(uint32_t p, int n) { return (p >> (16 - 8 * n)) & 255; }

// Clamps before packing, so that an overflowing channel cannot spill into its neighbour: {300, -5,
// 16} becomes 0xFF0010. The top byte stays zero.
uint32_t Clamped3(const long long (&v)[3]) {
    uint32_t out = 0;
    for (int n = 0; n < 3; ++n) out |= uint32_t(std::clamp(v[n], 0LL, 255LL)) << (16 - 8 * n);
    return out;
}

// Rounded radius and angle (1024 steps per turn) about (width / 2, height / 2).
struct RadiusAngle {
    long long r, a;
};
// The centre uses integer halves, so it falls on a whole pixel. With dx 3 and dy 4 the radius is 5
// and the angle 151. Angles run from -512 to 512 and grow clockwise on screen, because y points
// down.
RadiusAngle PolarAt(const Case& c, int x, int y) {
    const long long dx = x - c.width() / 2, dy = y - c.height() / 2;
    if (dx == 0 && dy == 0) return {0, 0};
    return {(long long)std::nearbyint(std::sqrt(double(dx * dx + dy * dy))),
            (long long)std::nearbyint(std::atan2(double(dy), double(dx)) * 512.0 / std::numbers::pi)};
}

// The clamped source at radius q and angle a about the centre.
uint32_t AtRadius(const Case& c, long long q, long long a) {
    // The shift by 9 divides by 512 and rounds down, for negative products too. A negative q lands
    // on the opposite side of the centre, which callers rely on when they subtract more than the
    // radius.
    return c.Clamped(c.width() / 2 + ((q * Case::CosTable(a)) >> 9), c.height() / 2 + ((q * Case::SinTable(a)) >> 9));
}

PixelFn Fairground(const Case& c) {
    return [&c](int x, int y) {
        const RadiusAngle at = PolarAt(c, x, y);
        long long out[3];
        for (int n = 0; n < 3; ++n) {
            // Each channel owns two sliders: X is an angle in 1024ths of a turn, q a radius scaled
            // by the image height. Slider 21 at height 480 gives 10080 / 640 = 15 pixels.
            const long long X = c.P(2 * n + 1), q = c.P(2 * n + 2) * (long long)c.height() / 640;
            // The four samples cover each pairing of plus or minus q with plus or minus X, so the
            // pattern is symmetric about the pixel in radius and angle.
            out[n] = (Ch(AtRadius(c, at.r + q, at.a + X), n) + Ch(AtRadius(c, at.r - q, at.a - X), n) +
                      Ch(AtRadius(c, at.r + q, at.a - X), n) + Ch(AtRadius(c, at.r - q, at.a + X), n)) >> 2;
        }
        return Clamped3(out);
    };
}

PixelFn Pushout(const Case& c) {
    return [&c](int x, int y) {
        const RadiusAngle at = PolarAt(c, x, y);
        long long out[3];
        for (int n = 0; n < 3; ++n) {
            // The slider picks 1 to 10 steps of a 64th of the width. Red at 236 gives 2124 / 255 =
            // 8, plus 1 is 9, so 90 pixels at width 640.
            const long long k = c.width() * (c.P(n + 1) * 9 / 255 + 1) / 64;
            // Divider 3 gives the plain average, 1 the full sum and 5 a darker image. The limit
            // applies after the division, so a sum of 765 with divider 3 is still 255.
            out[n] = std::min(
                (Ch(c.src.at(x, y), n) + Ch(AtRadius(c, at.r + k, at.a), n) + Ch(AtRadius(c, at.r - k, at.a), n)) / c.P(4),
                255LL);
        }
        return Clamped3(out);
    };
}

PixelFn RadialShoved(const Case& c) {
    // The added 1 keeps the shift at one pixel or more, even when a small image makes q zero. At
    // width 640, slider 190 gives q = 190 and k = 73 + 1 = 74.
    const long long q = c.P(1) * (c.width() / 2) / 320, k = q * 99 / 255 + 1;
    return [&c, k](int x, int y) {
        const RadiusAngle at = PolarAt(c, x, y);
        long long out[3];
        for (int n = 0; n < 3; ++n) {
            out[n] = (Ch(AtRadius(c, at.r + k, at.a), n) + Ch(c.src.at(x, y), n) + Ch(AtRadius(c, at.r - k, at.a), n)) / 3;
        }
        return Clamped3(out);
    };
}

PixelFn WindBlow(const Case& c) {
    // Each weight is the one before it scaled by S / 384, truncated at each step, so farther
    // samples count less. Strength 196 gives 65, 33, 16 and 8, and a total of 250 with the pixel's
    // own 128. That fixed 128 keeps the total above zero at strength 0.
    const long long S = c.P(4), w1 = S * 128 / 384, w2 = w1 * S / 384, w3 = w2 * S / 384, w4 = S * w3 / 384;
    const long long total = w1 + w2 + w3 + w4 + 128;
    return [&c, w1, w2, w3, w4, total](int x, int y) {
        // The sliders run backwards: X at 0 puts the target at the right edge and 255 at the left.
        // At width 640, X 128 gives column 318.
        const long long tx = c.P(3) * (c.width() * (255LL - c.P(1)) / 255 - x);
        const long long ty = c.P(3) * (c.height() * (255LL - c.P(2)) / 255 - y);
        // Each sample goes about twice as far as the last. From column 0 towards 318 at speed 255
        // the shifts are 39, 79, 158 and 316, so the farthest nearly reaches the target.
        const uint32_t s1 = c.Clamped(x + tx / 2048, y + ty / 2048), s2 = c.Clamped(x + tx / 1024, y + ty / 1024);
        const uint32_t s3 = c.Clamped(x + tx / 512, y + ty / 512), s4 = c.Clamped(x + tx / 256, y + ty / 256);
        long long out[3];
        for (int n = 0; n < 3; ++n) {
            out[n] = (w1 * Ch(s1, n) + 128 * Ch(c.src.at(x, y), n) + w2 * Ch(s2, n) + w3 * Ch(s3, n) + w4 * Ch(s4, n)) /
                     total;
        }
        return Clamped3(out);
    };
}

PixelFn Emboss(const Case& c) {
    const double t = c.P(1) * std::numbers::pi / 180;
    // At angle 45 and depth 10 both components are 7.07, giving (7, -7): g is then sampled up and
    // to the right, f down and to the left.
    const long long ox = (long long)std::floor(std::cos(t) * c.P(2) + 0.5);
    const long long oy = -(long long)std::floor(std::sin(t) * c.P(2) + 0.5);
    return [&c, ox, oy](int x, int y) {
        const uint32_t f = c.Clamped(x - ox, y - oy), g = c.Clamped(x + ox, y + oy);
        long long out[3];
        for (int n = 0; n < 3; ++n) {
            const long long base = c.P(4) ? 127 : Ch(c.src.at(x, y), n);
            // Multiplying before dividing keeps the fraction of the strength: a difference of 7 at
            // 150 gives 1050 / 100 = 10. At high strengths the sum leaves 0..255 and relies on
            // Clamped3.
            out[n] = base + (Ch(g, n) - Ch(f, n)) * c.P(3) / 100;
        }
        return Clamped3(out);
    };
}

PixelFn ColorEdges(const Case& c) {
    return [&c](int x, int y) {
        // The same offset is used for x and y, so samples lie on a diagonal. Slider 110 gives 43 -
        // 50 = -7, up and to the left.
        auto o = [&c](int P) { return c.width() * (P * 100LL / 255 - 50) / 640; };
        long long out[3];
        for (int n = 0; n < 3; ++n) {
            const long long oa = o(c.P(2 * n + 1)), ob = o(c.P(2 * n + 2));
            const long long own = Ch(c.src.at(x, y), n);
            const double da = std::sqrt(double(std::llabs(own - Ch(c.Clamped(x + oa, y + oa), n))));
            const double db = std::sqrt(double(std::llabs(own - Ch(c.Clamped(x + ob, y + ob), n))));
            out[n] = (long long)std::nearbyint(255.0 - db * da);
        }
        return Clamped3(out);
    };
}

// The average of each channel over four pixels.
uint32_t MeanOfFour(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    long long out[3];
    // Four channels sum to at most 1020, so the shifted result fits a byte; the remainder is
    // dropped, and 1, 2, 2, 2 give 1.
    for (int n = 0; n < 3; ++n) out[n] = (Ch(a, n) + Ch(b, n) + Ch(c, n) + Ch(d, n)) >> 2;
    return Clamped3(out);
}

PixelFn BubbleCross(const Case& c) {
    const long long F1 = (-47 * c.P(1)) / 255 + 50, F2 = (-47 * c.P(2)) / 255 + 50;
    return [&c, F1, F2](int x, int y) {
        // F1 pixels make one full turn of 1024 steps, and the mask wraps later turns: x 10 with F1
        // 9 gives 1137, then 113. Slider 4 scales this x wave and slider 3 the y wave.
        const long long d = Case::SinTable((x * 1024LL / F1) & 1023) / (512 / c.P(4));
        const long long e = Case::SinTable((y * 1024LL / F2) & 1023) / (512 / c.P(3));
        // Zero at slider 0, leaving only the wave offsets. At 255, d 3 and e -1 give an extra
        // shift of 8.
        const long long f = 2 * std::llabs(d - e) * c.P(5) / 255;
        return MeanOfFour(c.Clamped(x + d + f, y + e + f), c.Clamped(x - d - f, y - e - f),
                          c.Clamped(x + e + f, y + d + f), c.Clamped(x - e - f, y - d - f));
    };
}

// The carry runs along each row of the rectangle from its left end, through selected
// and unselected pixels alike.
PixelFn AdvancedLiquid(const Case& c) {
    const int left = c.setup.rect.right < c.setup.rect.left ? 0 : c.setup.rect.left;
    return [&c, left](int x, int y) {
        unsigned short q = 0;
        long long L = 0;
        for (int px = left; px <= x; ++px) {
            const uint32_t p = c.src.at(px, y);
            // Here q still holds the red sum from the previous column, or 0 at the left end, so it
            // must not be reset until L is computed.
            L = (3 * Ch(p, 0) + 6 * Ch(p, 1) + Ch(p, 2)) / 10 - Case::CosTable((q * c.P(1)) & 1023) / c.P(3) -
                Case::CosTable((q * c.P(2)) & 1023) / c.P(4);
            q = 0;
            for (int ny = y - 1; ny <= y + 1; ++ny) {
                for (int nx = px - 1; nx <= px + 1; ++nx) {
                    if (nx >= 0 && ny >= 0 && nx < c.width() && ny < c.height()) q += Ch(c.src.at(nx, ny), 0);
                }
            }
        }
        // With the default sliders, L 125 gives 20 + 20 - 50 = -10. The samples are the corners of
        // a square around the pixel, so the sign of m does not affect the mean.
        const long long m = L * c.P(5) / 765 + L / 6 - c.P(6);
        return MeanOfFour(c.Clamped(x + m, y + m), c.Clamped(x - m, y + m), c.Clamped(x - m, y - m),
                          c.Clamped(x + m, y - m));
    };
}

TEST(DisplacementSampling, MatchesTranscriptions) {
    const struct {
        const char* library;
        Transcription transcription;
    } kEffects[] = {
        {"effect-colors-of-a-fairground", Fairground}, {"effect-color-pushout", Pushout},
        {"effect-radial-shoved", RadialShoved},         {"effect-wind-blow", WindBlow},
        {"EMBOSS", Emboss},                             {"effect-color-edges", ColorEdges},
        {"effect-bubble-cross", BubbleCross},           {"effect-advanced-liquid", AdvancedLiquid},
    };
    // The trace adds the library name to a failure, which would otherwise not show which table row
    // was running.
    for (const auto& effect : kEffects) {
        SCOPED_TRACE(effect.library);
        ExpectMatchesTranscription(effect.library, effect.transcription);
    }
}

// Starts from the library's defaults and overwrites chosen sliders, numbered from 1 as in c.P. If
// a number is listed twice, the later value wins.
ParamValues With(const std::string& library, std::initializer_list<std::pair<int, int>> changes) {
    ParamValues values = Defaults(LibraryParams(library));
    for (const auto& [n, v] : changes) values.ints[n] = v;
    return values;
}

TEST(DisplacementSampling, WindBlowWithoutSpeedReturnsTheImage) {
    // A fixed seed gives the same image on each run, so a failure can be repeated.
    std::mt19937 rng(4);
    const Image src = RandomImage(23, 17, rng, false);
    // Speed 0 puts each sample on the pixel itself, so the weighted sum is total times the channel
    // and divides back exactly. The strengths change the weights, for example a total of 128 at 0
    // and 330 at 255, without changing the image.
    for (int strength : {0, 196, 255}) {
        EXPECT_EQ(RunEffect("effect-wind-blow", src, With("effect-wind-blow", {{3, 0}, {4, strength}}), {}).dst, src);
    }
}

TEST(DisplacementSampling, FlatImages) {
    const struct {
        const char* library;
        ParamValues values;
        uint32_t src, expected;
    } kCases[] = {
        {"effect-color-edges", With("effect-color-edges", {}), 0x05123456, 0x05FFFFFF},  // 255 - 0
        {"effect-color-pushout", With("effect-color-pushout", {{4, 1}}), 0x04906050, 0x04FFFFF0},  // 3 x, saturated
        {"EMBOSS", With("EMBOSS", {{1, 90}, {2, 3}, {3, 600}, {4, 1}}), 0x07C83214, 0x077F7F7F},  // grey 127
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.library);
        // Clamped sampling makes position irrelevant here, leaving only the channel arithmetic:
        // for the pushout, 0x50 * 3 = 0xF0 fits, while 0x90 and 0x60 saturate.
        for (uint32_t p : RunEffect(c.library, UniformImage(9, 7, c.src), c.values, {}).dst.pixels) {
            ASSERT_EQ(p, c.expected);
        }
    }
}

// Angle 90 lights from above: grey + (above - below) × strength / 100.
TEST(DisplacementSampling, EmbossAtNinetyDegreesComparesAboveWithBelow) {
    // Red rises by 40 a row and blue by 10, up to 160 and 40, so both fit their bytes and can be
    // combined with OR.
    Image src = UniformImage(3, 5, 0x01000000);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 3; ++x) src.at(x, y) |= uint32_t(40 * y) << 16 | uint32_t(10 * y);
    }
    const Image out = RunEffect("EMBOSS", src, With("EMBOSS", {{1, 90}, {3, 150}}), {}).dst;
    // Depth stays at its default of 1, so row 2 compares rows 1 and 3. Green is zero throughout
    // and stays at the grey 0x7F.
    EXPECT_EQ(out.at(1, 2), 0x01000000u | uint32_t(127 - 80 * 150 / 100) << 16 | 0x7F00u | uint32_t(127 - 20 * 150 / 100));
    // At the top edge row 0 stands in for the row above, halving the difference: blue is 127 - 15
    // = 112.
    EXPECT_EQ(out.at(1, 0), 0x01000000u | uint32_t(127 - 40 * 150 / 100) << 16 | 0x7F00u | uint32_t(127 - 10 * 150 / 100));
}

}  // namespace
