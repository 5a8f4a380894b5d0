// Canvas effects, which ask the host for a canvas of a new size: Resize Canvas.
#include <gtest/gtest.h>

#include <vector>

#include "support/effect_properties.h"
#include "support/fake_host.h"

namespace {

using namespace zdltest;

const bool registered[] = {
    RegisterEffectProperties({
        .library = "effect-resize-canvas",
        .name = "Resize Canvas",
        .version = "2.5",
        .opt = "PU",
        .help = "ZDL4.HLP,5300",
        .params = {Slider("Left", -4000, 4000, 0), Slider("Right", -4000, 4000, 0), Slider("Top", -4000, 4000, 0),
                   Slider("Bottom", -4000, 4000, 0)},
        // It reports the rows of the new canvas in the range of the rectangle before
        // resizing, starting at 0, and nothing when the host refuses the canvas.
        .exempt = kReportsRowProgress,
    }),
};

ParamValues Margins(int left, int right, int top, int bottom) {
    ParamValues values = Defaults(LibraryParams("effect-resize-canvas"));
    values.ints = {0, left, right, top, bottom};
    return values;
}

// The source moved by (left, top) on a background canvas.
Image Resized(const Image& src, int left, int right, int top, int bottom, uint32_t background) {
    Image out = UniformImage(src.width + left + right, src.height + top + bottom, background);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const int sx = x - left, sy = y - top;
            if (sx >= 0 && sx < src.width && sy >= 0 && sy < src.height) out.at(x, y) = src.at(sx, sy) & 0xFFFFFF;
        }
    }
    return out;
}

TEST(ResizeCanvas, MovesTheImageOntoTheNewCanvas) {
    std::mt19937 rng(1);
    const Image src = RandomImage(13, 9, rng, true);
    const struct {
        int left, right, top, bottom;
    } cases[] = {{3, 2, 1, 4},   {-2, -3, -1, -4}, {5, 0, 0, 0},  {0, 5, 0, 0},   {0, 0, 5, 0}, {0, 0, 0, 5},
                 {-13, 4, 0, 0}, {0, 0, -8, -0},   {-4, 6, 2, -3}, {40, 40, 0, 0}, {0, 0, 0, 0}};
    for (const auto& m : cases) {
        RunSetup setup;
        setup.grant_canvas = true;
        setup.back_color = 0x123456;
        setup.masked = true;  // the selection plays no part
        const RunResult out = RunEffect("effect-resize-canvas", src, Margins(m.left, m.right, m.top, m.bottom), setup);
        EXPECT_EQ(out.canvas, Resized(src, m.left, m.right, m.top, m.bottom, 0x123456))
            << m.left << " " << m.right << " " << m.top << " " << m.bottom;
        EXPECT_EQ(out.dst, src) << "the old image is not written";
        ASSERT_FALSE(out.messages.empty());
        EXPECT_EQ(out.messages[0].msg, uint32_t(ZDLM_NEWCANVAS));
        EXPECT_EQ(out.messages[0].wParam, uintptr_t(13 + m.left + m.right));
        EXPECT_EQ(out.messages[0].lParam, intptr_t(9 + m.top + m.bottom));
    }
}

TEST(ResizeCanvas, ReportsRowsInTheOldRange) {
    std::mt19937 rng(2);
    const Image src = RandomImage(10, 8, rng, false);
    RunSetup setup;
    setup.grant_canvas = true;
    setup.rect = {1, 2, 8, 6};
    const RunResult out = RunEffect("effect-resize-canvas", src, Margins(0, 0, 1, 1), setup);
    ASSERT_EQ(out.messages.size(), 11u);
    for (size_t y = 0; y < 10; ++y) EXPECT_EQ(out.messages[1 + y].wParam, y * 4 / 10) << y;
}

TEST(ResizeCanvas, NothingHappensWithoutSizeOrCanvas) {
    std::mt19937 rng(3);
    const Image src = RandomImage(7, 5, rng, false);
    const struct {
        int left, right, top, bottom;
        bool grant;
        size_t messages;
    } cases[] = {{-7, 0, 0, 0, true, 0}, {-4, -3, 0, 0, true, 0}, {0, 0, -5, 0, true, 0}, {-4000, -4000, 0, 0, true, 0},
                 {4000, 4000, 0, 0, false, 1}, {1, 1, 1, 1, false, 1}};
    for (const auto& c : cases) {
        RunSetup setup;
        setup.grant_canvas = c.grant;
        const RunResult out = RunEffect("effect-resize-canvas", src, Margins(c.left, c.right, c.top, c.bottom), setup);
        EXPECT_EQ(out.dst, src);
        EXPECT_EQ(out.canvas.pixels.size(), 0u);
        EXPECT_EQ(out.messages.size(), c.messages) << "only the refused request";
    }
}

}  // namespace
