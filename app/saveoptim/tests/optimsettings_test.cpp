// The save optimizer's rules without its window: the zoom an image opens at and the zoom
// keys' steps, where a zoomed image sits in its pane, the depth entries of the formats,
// the preset text of a pane, and presets stored in an INI file and read back.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "files/formatfilter.h"
#include "rasterkit/gfxfiles.h"
#include "saveoptim/optimpane.h"
#include "saveoptim/optimpresets.h"
#include "saveoptim/optimzoom.h"

namespace {

// The expected zooms follow from a pane of 178 x 189: the tighter side decides, rounded down to a
// step. 400 x 100 gives 178/400 = 44.5 %, so 40; 17 x 17 gives 1047 %, so 1000. The result stays
// within 10 and 3200, as 60000 x 1 and 1 x 1 show.
TEST(OptimZoom, OpensAtTheZoomThatFitsAPane) {
  struct Case {
    int width, height, zoom;
  } cases[] = {
      {178, 189, 100}, {2, 2, 3200},   {1, 1, 3200},    {17, 17, 1000}, {89, 94, 200},
      {356, 378, 50},  {400, 100, 40}, {1000, 800, 10}, {60000, 1, 10}, {179, 189, 90},
      {178, 190, 90},  {35, 100, 100}, {100, 35, 100},  {44, 47, 400},  {3, 1000, 10},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InitialOptimZoom(c.width, c.height), c.zoom) << c.width << " x " << c.height;
}

// The step size changes at 100, and the direction matters there: in goes to 200, out goes to 90.
// Both ends hold, so 10 stays 10 on the way out and 3200 stays 3200 on the way in.
TEST(OptimZoom, KeysStepByTenUpToAHundredAndByAHundredAbove) {
  struct Case {
    int zoom, in, out;
  } cases[] = {
      {10, 20, 10},    {20, 30, 10},       {90, 100, 80},      {100, 200, 90},
      {200, 300, 100}, {3100, 3200, 3000}, {3200, 3200, 3100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZoomedIn(c.zoom), c.in) << c.zoom;
    EXPECT_EQ(ZoomedOut(c.zoom), c.out) << c.zoom;
  }
  // From 10 % in and back out again passes through every step.
  int zoom = kMinOptimZoom, steps = 0;
  while (zoom < kMaxOptimZoom) zoom = ZoomedIn(zoom), ++steps;
  // Nine steps of 10 lead from 10 to 100, and 31 steps of 100 from there to 3200.
  EXPECT_EQ(steps, 9 + 31);
  while (zoom > kMinOptimZoom) zoom = ZoomedOut(zoom), --steps;
  // Counting down to zero proves that zooming out takes as many steps as zooming in did.
  EXPECT_EQ(steps, 0);
  // Images under 4 pixels either way are never shown below 100 %.
  EXPECT_EQ(ShownZoom(10, 3, 500), 100);
  EXPECT_EQ(ShownZoom(10, 500, 3), 100);
  EXPECT_EQ(ShownZoom(200, 3, 3), 200);
  // Four pixels is the smallest size that may still be shown reduced.
  EXPECT_EQ(ShownZoom(10, 4, 4), 10);
}

// An image no larger than the pane ignores its offset and is centred: (178 - 100) / 2 = 39. A
// larger one has its offset held between pane - shown and 0, so no gap opens at either edge: for
// 400 in 178 the lowest offset is -222, for 179 it is -1.
TEST(OptimZoom, ASmallImageIsCentredALargeOneCoversThePane) {
  struct Case {
    int offset, shown, pane, placed;
  } cases[] = {
      {0, 100, 178, 39},      {-50, 100, 178, 39},    {0, 178, 178, 0},      {5, 400, 178, 0},
      {-100, 400, 178, -100}, {-300, 400, 178, -222}, {-1000, 179, 178, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PanOffset(c.offset, c.shown, c.pane), c.placed)
        << c.offset << " " << c.shown << " " << c.pane;
}

// The position of an entry in the list is what a pane stores as its depth index, so the order
// matters as much as the codes. DepthIndexOf and DepthCodeAt must undo each other for each offered
// entry.
TEST(OptimPane, FormatsOfferTheirDepthsInListOrder) {
  struct Case {
    const char* extension;
    std::vector<int> codes;
  } cases[] = {
      {"jpg", {24, kDepthGrey}},
      {"gif", {8, 4, 1, kDepthAdaptive}},
      {"tga", {24, 8}},
      {"png", {24, 8, 4, 1, kDepthAdaptive}},
  };
  for (const Case& c : cases) {
    const rasterkit::GFXFile* format = FindFormatForFile(QString("x.") + c.extension).format;
    ASSERT_NE(format, nullptr) << c.extension;
    std::vector<int> codes;
    for (const DepthEntry& entry : OfferedDepths(*format)) codes.push_back(entry.code);
    EXPECT_EQ(codes, c.codes) << c.extension;
    for (size_t i = 0; i < codes.size(); ++i) {
      EXPECT_EQ(DepthIndexOf(*format, codes[i]), static_cast<int>(i)) << c.extension;
      EXPECT_EQ(DepthCodeAt(*format, static_cast<int>(i)), codes[i]) << c.extension;
    }
    // An index past the end of the list yields the first entry, not a read beyond it.
    EXPECT_EQ(DepthCodeAt(*format, 99), codes[0]) << c.extension;
  }
  // Any other code means adaptive; a depth the type lacks falls back to the first entry.
  const rasterkit::GFXFile& gif = *FindFormatForFile("x.gif").format;
  // 7 is no known depth code, so it is taken as adaptive, which is entry 3 in the GIF list 8, 4,
  // 1, adaptive. 24 is a known code that GIF lacks, so it gives entry 0.
  EXPECT_EQ(DepthIndexOf(gif, 7), 3);
  EXPECT_EQ(DepthIndexOf(gif, 24), 0);
}

// The text holds eight fields split by @: type name, depth code, limit on, limit, dither,
// transparency, interlaced, quality. Stored presets depend on this order.
TEST(OptimPane, PresetTextRoundTripsAndRejectsMalformedText) {
  PresetPane pane;
  pane.typeName = "PNG Image";
  pane.depthCode = kDepthGrey;
  pane.settings.limitOn = true;
  pane.settings.limit = 17;
  pane.settings.dither = true;
  pane.settings.transparency = false;
  pane.settings.interlaced = true;
  pane.settings.quality = 42;
  const QString text = FormatPresetPane(pane);
  EXPECT_EQ(text, "PNG Image@-8@1@17@1@0@1@42");
  const auto back = ParsePresetPane(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->typeName, pane.typeName);
  EXPECT_EQ(back->depthCode, kDepthGrey);
  EXPECT_EQ(FormatPresetPane(*back), text);

  // Rejected are a wrong number of fields, a missing type name, and numbers that are absent, not
  // whole, or too large for an int, such as 99999999999.
  for (const char* bad : {"", "JPEG", "JPEG@24@0@234@0@0@1", "JPEG@24@0@234@0@0@1@75@9",
                          "@24@0@234@0@0@1@75", "JPEG@24@0@x@0@0@1@75", "JPEG@24@0@@0@0@1@75",
                          "JPEG@24@0@234@0@0@1@7.5", "JPEG@99999999999@0@234@0@0@1@75"})
    EXPECT_FALSE(ParsePresetPane(bad)) << bad;
  // Out-of-range numbers are brought into range, flags are anything non-zero.
  const auto clamped = ParsePresetPane("JPEG@24@5@9999@-1@0@2@0");
  ASSERT_TRUE(clamped);
  // The limit 9999 becomes 256 and the quality 0 becomes 1, the ends of the ranges the controls
  // allow. The flags 5, -1 and 2 all read as set.
  EXPECT_EQ(clamped->settings.limit, 256);
  EXPECT_EQ(clamped->settings.quality, 1);
  EXPECT_TRUE(clamped->settings.limitOn && clamped->settings.dither &&
              clamped->settings.interlaced);
  EXPECT_FALSE(clamped->settings.transparency);
}

// The names cover what an INI key treats specially: both kinds of slash, the percent sign, a name
// that already looks encoded, and spaces.
TEST(OptimPresets, StoredInAnIniFileAndReadBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("presets.ini");
  const QStringList names{"Web", "Print/Screen", "C:\\Pics", "100%", "%2F", "My Web Set"};
  {
    // The inner scope destroys this QSettings, which writes its pending changes to the file before
    // the second one is opened on it.
    QSettings store(file, QSettings::IniFormat);
    for (const QString& name : names) WritePreset(store, name, {name + "@1", "b@2", "c@3", "d@4"});
    // Written by its raw key, bypassing WritePreset, to get a preset that has its second value
    // only.
    store.setValue("SaveOptim Items/Partial/2", "only two");
  }
  QSettings store(file, QSettings::IniFormat);
  QStringList expected = names;
  expected << "Partial";
  // PresetNames is expected to sort without regard to case, so the expected list is sorted the
  // same way.
  std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  EXPECT_EQ(PresetNames(store), expected);
  for (const QString& name : names) {
    EXPECT_TRUE(PresetExists(store, name)) << name.toStdString();
    const auto panes = ReadPreset(store, name);
    EXPECT_EQ(panes[0].value_or(""), name + "@1") << name.toStdString();
    EXPECT_EQ(panes[3].value_or(""), "d@4") << name.toStdString();
  }
  // A slash makes no subgroup and a backslash no alias of it.
  EXPECT_FALSE(PresetExists(store, "Print"));
  EXPECT_FALSE(PresetExists(store, "C:/Pics"));
  const auto partial = ReadPreset(store, "Partial");
  // A missing value leaves its own slot empty and does not shift the others: key 2 still arrives
  // at index 1.
  EXPECT_FALSE(partial[0]);
  EXPECT_EQ(partial[1].value_or(""), "only two");

  DeletePreset(store, "Print/Screen");
  EXPECT_FALSE(PresetExists(store, "Print/Screen"));
  EXPECT_TRUE(PresetExists(store, "Web"));
  // One preset was deleted and Partial was added, so the count equals that of names again.
  EXPECT_EQ(PresetNames(store).size(), names.size());

  // The percent sign has to be encoded too; otherwise the preset named %2F would come back as a
  // slash.
  for (const QString& name : names) EXPECT_EQ(PresetName(PresetKey(name)), name);
  EXPECT_EQ(PresetKey("a/b\\c%d"), "a%2Fb%5Cc%25d");
}

// Tidying drops the first @ and capitalises the first letter of each word parted by spaces. The
// caret moves back by one only when the dropped character was before it: in a@b the caret goes
// from 3 to 2, while in a@b@c a caret at 1 stands before the @ and stays. Repeated spaces are
// kept.
TEST(OptimPresets, TypedNamesAreTidiedWithTheCaretKept) {
  struct Case {
    const char* typed;
    int caret;
    const char* tidy;
    int tidyCaret;
  } cases[] = {
      {"my web set", 10, "My Web Set", 10},
      {"a@b", 3, "Ab", 2},
      {"a@b@c", 1, "Ab@c", 1},
      {"x  y", 4, "X  Y", 4},
      {"@web", 4, "Web", 3},
      {"Web 2x", 6, "Web 2x", 6},
  };
  for (const Case& c : cases) {
    // The call updates the caret through its argument, so each case passes a copy.
    int caret = c.caret;
    EXPECT_EQ(TidyPresetName(c.typed, caret), c.tidy) << c.typed;
    EXPECT_EQ(caret, c.tidyCaret) << c.typed;
  }
}

}  // namespace
