// The filter host core running the native test filters: every result is compared pixel by
// pixel with what the test computes on its own from the source image.
#include <gtest/gtest.h>

#include <stdexcept>

#include "filters/filterhost.h"
#include "filters/fpucw.h"
#include "support/fixtures.h"
#include "support/testimage.h"

namespace {

// Lies above the 24 colour bits, so a pixel can change its colour without losing its selection.
constexpr uint32_t kSelected = 0x04000000;
// Not multiples of the 7 by 5 tiles: 23 = 3 × 7 + 2 and 17 = 3 × 5 + 2, so the last column and the
// last row of tiles are cut off by the image edge.
constexpr int kWidth = 23, kHeight = 17;

// Everything one filter run needs. The filter's output goes to the copy, while the source stays as
// it was and serves as the basis for the expected pixels. Tests change colours, callbacks or the
// selection first and then call Filter.
struct FilterRun {
  TestImage source{kWidth, kHeight};
  // Initialised from source, so it must be declared after it: members are set up in the order of
  // their declaration.
  TestImage copy{source};
  HostCallbacks callbacks;
  std::vector<std::pair<int32_t, int32_t>> progress;
  // All six colour bytes differ, so swapped channels or swapped colours show up in the results.
  uint32_t background = 0x123456, foreground = 0xABCDEF;

  // The callback keeps a pointer to this object, so a FilterRun must stay where it was created. A
  // test that sets its own progress callback gets no entries in the list.
  FilterRun() {
    callbacks.progress = [this](int32_t done, int32_t total) { progress.push_back({done, total}); };
  }
  // Right and bottom of the rectangle are inclusive, hence the - 1 in the default. A maskBit of 0
  // runs the filter without a selection.
  int Filter(const std::string& entry, HostRect rect = {0, 0, kWidth - 1, kHeight - 1},
             uint32_t maskBit = 0) {
    // Brings over changes made to the source since construction, such as a selection, and removes
    // the output of an earlier run. The tests that expect an untouched copy rely on this.
    copy.pixels = source.pixels;
    FilterRunRequest q{source.image,
                       copy.image,
                       TestModulePath("testfilters.8bf") + "#" + entry,
                       0,
                       background,
                       foreground,
                       rect,
                       maskBit};
    return RunPlugInFilter(q, callbacks);
  }
};

// Leaves the top byte alone: 0x04102030 becomes 0x04EFDFCF.
uint32_t Inverted(uint32_t p) { return p ^ 0x00FFFFFF; }

// Does not clamp, so each part must lie in 0 to 255 or it would spill into its neighbour. Rgb(10,
// 20, 30) gives 0x0A141E.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

}  // namespace

TEST(FilterHost, InvertWritesEveryTileBackAndKeepsTheFlags) {
  FilterRun run;
  // A plug-in may change the floating-point control word, so the host has to restore it. It is
  // read before the run and compared right after it.
  const uint16_t word = GetFPUCW();
  ASSERT_EQ(run.Filter("InvertTiles"), kFilterDone);
  EXPECT_EQ(GetFPUCW(), word);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(run.copy.At(x, y), Inverted(run.source.At(x, y))) << x << "," << y;
  // 4 tiles across (7 wide), 4 down (5 high); the filter reports each before it runs.
  ASSERT_EQ(run.progress.size(), 16u);
  // Tiles are counted from 0, so the last report is 15 of 16 and a report of 16 of 16 does not
  // come.
  EXPECT_EQ(run.progress.back(), std::make_pair(15, 16));
}

TEST(FilterHost, SelectionLimitsTheOutputInsideItsBounds) {
  FilterRun run;
  // Columns 3 to 19 and rows 2 to 14, both ends included: 17 × 13 = 221 pixels, of which the
  // selection covers a part.
  const HostRect bounds{3, 2, 19, 14};
  run.source.Select(bounds, kSelected);
  ASSERT_EQ(run.Filter("InvertTiles", bounds, kSelected), kFilterDone);
  int changed = 0, keptInside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = run.source.At(x, y);
      const bool inside =
          x >= bounds.left && x <= bounds.right && y >= bounds.top && y <= bounds.bottom;
      // Both conditions count: a pixel in the bounds without the selection bit stays, and so does
      // everything outside the bounds.
      const uint32_t expected = inside && (p & kSelected) ? Inverted(p) : p;
      ASSERT_EQ(run.copy.At(x, y), expected) << x << "," << y;
      changed += expected != p;
      keptInside += inside && expected == p;
    }
  // Guards against an empty test: with nothing selected, the loop above would pass on an unchanged
  // copy.
  EXPECT_GT(changed, 100);
  EXPECT_GT(keptInside, 20);  // the corners of the bounds stay as they were
}

TEST(FilterHost, PaddingRepeatsEdgesOrFillsTheValue) {
  // 255 asks for repeated edges and is not used as a grey value here, while 77 and 0 are filled in
  // as they are.
  for (int padding : {255, 77, 0}) {
    SCOPED_TRACE(padding);
    FilterRun run;
    run.foreground = uint32_t(padding) << 16;  // the filter takes its padding from here
    ASSERT_EQ(run.Filter("EdgeShift"), kFilterDone);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // The filter moves the picture two pixels right and down, so the first two columns and
        // rows read from outside the image. Pixel (0, 5) takes its colour from (0, 3) with
        // repeated edges, but becomes 0x4D4D4D with a padding of 77.
        const int sx = x - 2, sy = y - 2;
        uint32_t rgb;
        if (padding == 255)
          rgb = run.source.At(std::max(sx, 0), std::max(sy, 0)) & 0xFFFFFF;
        else if (sx < 0 || sy < 0)
          rgb = Rgb(padding, padding, padding);
        else
          rgb = run.source.At(sx, sy) & 0xFFFFFF;
        // The top byte comes from the pixel's own position and is not shifted along with the
        // colour.
        ASSERT_EQ(run.copy.At(x, y), (run.source.At(x, y) & 0xFF000000) | rgb) << x << "," << y;
      }
  }
}

TEST(FilterHost, InputRateTwoSamplesEverySecondPixelWithDummyPlanes) {
  FilterRun run;
  ASSERT_EQ(run.Filter("HalfSize"), kFilterDone);
  // Rounded up: 23 columns give 12 and 17 rows give 9. The last samples are then column 22 and row
  // 16, still inside the image.
  const int w = (kWidth + 1) / 2, h = (kHeight + 1) / 2;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t p = run.source.At(x, y);
      // Each sample is one source pixel, not an average of four. Outside the top left 12 × 9
      // pixels the copy stays as it was.
      const uint32_t expected =
          x < w && y < h ? (p & 0xFF000000) | (run.source.At(2 * x, 2 * y) & 0xFFFFFF) : p;
      ASSERT_EQ(run.copy.At(x, y), expected) << x << "," << y;
    }
}

TEST(FilterHost, ColourServicesAnswerExactly) {
  FilterRun run;
  std::string prompt;
  // Plays the user's part: it checks what the filter asks for and answers with a fixed colour,
  // which must arrive as the last of the seven results.
  run.callbacks.pickColor = [&](uint32_t color, const std::string& text, bool hasPrompt) {
    EXPECT_EQ(color, Rgb(10, 20, 30));
    EXPECT_TRUE(hasPrompt);
    prompt = text;
    return 0x010203u;
  };
  ASSERT_EQ(run.Filter("ColourProbe"), kFilterDone);
  EXPECT_EQ(prompt, "Pick");
  const uint32_t sample = run.source.At(2, 1) & 0xFFFFFF;
  // Weights 3 for red, 4 for green and 1 for blue, divided by 8 and rounded down: (820 + 513 +
  // 239) / 8 = 196.5, so 196.
  const int grey = (4 * 0xCD + 3 * 0xAB + 0xEF) >> 3;
  const std::vector<uint32_t> expected = {
      0x123456,                                 // background
      0xABCDEF,                                 // foreground, "chosen" space answered as RGB
      Rgb(255 - 0x12, 255 - 0x34, 255 - 0x56),  // background as C, M, Y
      Rgb(255 - 15, 255 - 25, 255 - 35),        // C 10, M 20, Y 30, K 5 as RGB
      Rgb(grey, 0, 0),                          // foreground as grey
      sample,                                   // the image at (v 1, h 2)
      0x010203,                                 // the colour the user chose
  };
  // The filter leaves its answers as pixels of the first row, one per question.
  for (size_t x = 0; x < expected.size(); ++x)
    EXPECT_EQ(run.copy.At(int(x), 0) & 0xFFFFFF, expected[x]) << "pixel " << x;
  // The first pixel after the seven answers must be untouched.
  EXPECT_EQ(run.copy.At(7, 0), run.source.At(7, 0));
}

TEST(FilterHost, HandleTableHoldsExactly1024AndChecksOwnership) {
  FilterRun run;
  ASSERT_EQ(run.Filter("HandleStress"), kFilterDone);
  // The count does not fit into one colour byte, so it is split: 1024 gives 4 in red and 0 in
  // green.
  EXPECT_EQ(run.copy.At(0, 0) & 0xFFFFFF, Rgb(1024 >> 8, 1024 & 0xFF, 0));
  EXPECT_EQ(Red(run.copy.At(1, 0)), 1);
}

TEST(FilterHost, PropertiesAndPreviewDrawing) {
  FilterRun run;
  std::vector<DisplayChunk> chunks;
  std::vector<uint8_t> bits;
  run.callbacks.display = [&](const DisplayChunk& c) {
    chunks.push_back(c);
    // A copied chunk still points to the host's memory, so the bytes themselves are copied while
    // the callback runs.
    bits.assign(c.bits, c.bits + size_t(c.rowBytes) * size_t(c.rows));
  };
  ASSERT_EQ(run.Filter("PropertyProbe"), kFilterDone);
  EXPECT_EQ(run.copy.At(0, 0) & 0xFFFFFF, Rgb(3, 'G', 2));
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_EQ(chunks[0].width, 2);
  EXPECT_EQ(chunks[0].rows, 2);
  EXPECT_EQ(chunks[0].rowBytes, 8);
  EXPECT_EQ(chunks[0].dstRow, 3);
  EXPECT_EQ(chunks[0].dstCol, 4);
  EXPECT_NE(chunks[0].platformContext, nullptr);
  // Two rows of two pixels. Each pixel has its three bytes in reverse order, and each row of 6
  // bytes is filled with zeros up to 8.
  EXPECT_EQ(bits, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0}));
}

TEST(FilterHost, CancelErrorsAndMissingPiecesLeaveTheCopyAlone) {
  struct Case {
    const char* what;
    std::string entry;
    int result;
  };
  for (const Case& c : {Case{"cancel", "CancelFilter", kFilterCancelled},
                        Case{"error", "ErrorFilter", kFilterFailed},
                        Case{"missing entry", "NoSuchEntry", kFilterFailed}}) {
    SCOPED_TRACE(c.what);
    FilterRun run;
    // Stop is asked on the third poll only; the filter polls once more and must still
    // hear it.
    int polls = 0;
    // True on the third poll and false again on the fourth, so the result can be "cancelled" only
    // if the host remembers the first yes.
    run.callbacks.abort = [&polls] { return ++polls == 3; };
    EXPECT_EQ(run.Filter(c.entry), c.result);
    EXPECT_EQ(run.copy.pixels, run.source.pixels);
  }
  FilterRun run;
  FilterRunRequest q{run.source.image,
                     run.copy.image,
                     "/no/such/module.8bf#InvertTiles",
                     0,
                     0,
                     0,
                     {0, 0, kWidth - 1, kHeight - 1},
                     0};
  FilterUnrunnable why = FilterUnrunnable::None;
  EXPECT_EQ(RunPlugInFilter(q, run.callbacks, &why), kFilterFailed);
  EXPECT_EQ(why, FilterUnrunnable::NoModule);
  q.key = TestModulePath("testfilters.8bf") + "#NoSuchEntry";
  EXPECT_EQ(RunPlugInFilter(q, run.callbacks, &why), kFilterFailed);
  EXPECT_EQ(why, FilterUnrunnable::NoEntry);
  // A filter's own error is no reason to call it unrunnable.
  q.key = TestModulePath("testfilters.8bf") + "#ErrorFilter";
  EXPECT_EQ(RunPlugInFilter(q, run.callbacks, &why), kFilterFailed);
  // The variable still holds NoEntry from the call before, so this also checks that the host sets
  // it back to None.
  EXPECT_EQ(why, FilterUnrunnable::None);
}

TEST(FilterHost, ImagesBeyondSixteenBitCoordinatesAreRefused) {
  // One pixel wider than allowed and one row high, which keeps the memory small. The inclusive
  // right edge in the request is therefore kFilterMaxDimension itself.
  TestImage wide(kFilterMaxDimension + 1, 1), copy(wide);
  FilterRunRequest q{wide.image,
                     copy.image,
                     TestModulePath("testfilters.8bf") + "#InvertTiles",
                     0,
                     0,
                     0,
                     {0, 0, kFilterMaxDimension, 0},
                     0};
  FilterUnrunnable why = FilterUnrunnable::None;
  EXPECT_EQ(RunPlugInFilter(q, {}, &why), kFilterFailed);
  EXPECT_EQ(why, FilterUnrunnable::TooLarge);
  EXPECT_EQ(copy.pixels, wide.pixels);
  // 8 bytes per pixel plus a fixed 2,097,152: 8,000 + 2,097,152 = 2,105,152.
  EXPECT_EQ(FilterMaxSpace(100, 10), 100 * 10 * 8 + 2097152);
  // 32767 × 32767 × 8 is about 8.6 billion, more than 32 bits hold, so the result must be capped
  // and not wrap around.
  EXPECT_EQ(FilterMaxSpace(32767, 32767), INT32_MAX);
}

TEST(FilterHost, ExceptionInACallbackIsRaisedAfterCleanUp) {
  FilterRun run;
  run.callbacks.progress = [](int32_t done, int32_t) {
    // Report 5 comes before the sixth tile, when five tiles have already been processed.
    if (done == 5) throw std::runtime_error("stop");
  };
  const uint16_t word = GetFPUCW();
  const auto original = run.source.pixels;
  // The exception has to reach the caller with its own type; a host that turned it into
  // kFilterFailed would not pass.
  EXPECT_THROW(run.Filter("InvertTiles"), std::runtime_error);
  // The control word must be restored on the way out through an exception as well, not just after
  // a normal end.
  EXPECT_EQ(GetFPUCW(), word);
  // Tiles finished before the exception may be in the copy, which the caller drops; the
  // image itself is never written.
  EXPECT_EQ(run.source.pixels, original);
  // The host is usable again at once.
  run.callbacks.progress = nullptr;
  // Also shows that a missing progress callback is allowed.
  EXPECT_EQ(run.Filter("InvertTiles"), kFilterDone);
}
