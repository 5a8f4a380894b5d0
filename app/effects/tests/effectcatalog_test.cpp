// The scan's table and menu model, fed with the scanner's reports and a probe of fake
// libraries: root effects first, categories at any depth, the 256 limit, bad versions,
// the column rule and a second scan from scratch.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "effects/effectcatalog.h"

namespace {

using Kind = EffectMenuItem::Kind;

// Answers from a map instead of loading libraries. A path that is not in the map acts like a file
// that is no effect.
class FakeProbe : public EffectLibraryProbe {
 public:
  std::optional<std::string> ReadDescriptor(const std::string& path) override {
    // Counted before the lookup, so failed attempts count too; the test of the limit relies on
    // this to see whether a file was touched.
    ++loads;
    const auto it = libraries.find(path);
    if (it == libraries.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::string, std::string> libraries;
  int loads = 0;
};

// The "T:" prefix shows which captions were looked up by key; the second function passes its text
// through unchanged.
EffectTexts Texts() {
  return {[](const std::string& key) { return "T:" + key; },
          [](const std::string& text) { return text; }};
}

// The smallest descriptor the tests need: a version that is accepted and a name, each field ended
// by a carriage return.
std::string Effect(const std::string& name) { return "Ver=2\rName=" + name + "\r"; }

class EffectCatalogTest : public ::testing::Test {
 protected:
  // Plays the scanner's part: a folder report sets the category for the files after it, so the
  // order of the reports matters. The probe is not reset, and its load count runs on over several
  // scans.
  void Scan(const std::vector<std::pair<char, std::string>>& reports,
            EffectCatalog::MenuLayout layout = {2, 740, 19}) {
    catalog.BeginScan("/p/Comps/", layout, Texts(), probe);
    for (const auto& [kind, path] : reports) {
      if (kind == 'd')
        catalog.FolderFound(path);
      else
        catalog.FileFound(path);
    }
  }
  FakeProbe probe;
  EffectCatalog catalog;
};

TEST_F(EffectCatalogTest, RootEffectsFirstThenOneSubmenuPerFolderAtAnyDepth) {
  probe.libraries = {{"/p/Comps/a.zdl", Effect("Alpha")},
                     {"/p/Comps/b.zdl", Effect("B&W")},
                     {"/p/Comps/Artistic/c.zdl", Effect("Gamma")},
                     {"/p/Comps/Artistic/Extra.v2/d.zdl", Effect("Delta")},
                     {"/p/Comps/Distort/e.zdl", Effect("Epsilon")}};
  Scan({{'d', "/p/Comps/"},
        {'f', "/p/Comps/a.zdl"},
        {'f', "/p/Comps/b.zdl"},
        {'d', "/p/Comps/Artistic/"},
        {'f', "/p/Comps/Artistic/c.zdl"},
        {'d', "/p/Comps/Artistic/Extra.v2/"},
        {'f', "/p/Comps/Artistic/Extra.v2/d.zdl"},
        {'d', "/p/Comps/Distort/"},
        {'f', "/p/Comps/Distort/e.zdl"}});
  ASSERT_EQ(catalog.EffectCount(), 5);
  // The root folder gives no category. Names are put in capitals and cut at the dot, so "Extra.v2"
  // becomes "EXTRA", and a nested folder stands beside its parent instead of below it.
  EXPECT_EQ(catalog.CategoryNames(), (std::vector<std::string>{"ARTISTIC", "EXTRA", "DISTORT"}));
  const auto& menu = catalog.MenuItems();
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(menu[0].kind, Kind::Effect);
  EXPECT_EQ(menu[0].caption, "&Alpha");
  // The first & marks the access key. The one inside the name is doubled so that the menu shows it
  // as a character.
  EXPECT_EQ(menu[1].caption, "&B&&W");
  EXPECT_EQ(menu[1].tag, 1);
  const char* categories[] = {"&ARTISTIC", "&EXTRA", "&DISTORT"};
  const int firstIndex[] = {2, 3, 4};
  for (int c = 0; c < 3; ++c) {
    // The two root effects come first, so category c is at position c + 2.
    const EffectMenuItem& sub = menu[static_cast<size_t>(c) + 2];
    SCOPED_TRACE(categories[c]);
    EXPECT_EQ(sub.kind, Kind::Category);
    EXPECT_EQ(sub.caption, categories[c]);
    EXPECT_EQ(sub.tag, c + 1);
    ASSERT_EQ(sub.items.size(), 3u);
    EXPECT_EQ(sub.items[0].kind, Kind::Browse);
    EXPECT_EQ(sub.items[0].caption, "T:Browse");
    // Browse carries the index of the category's first effect, while the category's own tag counts
    // from 1.
    EXPECT_EQ(sub.items[0].tag, firstIndex[c]);
    EXPECT_EQ(sub.items[1].kind, Kind::Separator);
    EXPECT_EQ(sub.items[2].tag, firstIndex[c]);
  }
  EXPECT_EQ(catalog.Effect(3).name, "Delta");
  EXPECT_EQ(catalog.Effect(3).path, "/p/Comps/Artistic/Extra.v2/d.zdl");
}

TEST_F(EffectCatalogTest, LibrariesThatAreNoEffectsTakeNoIndex) {
  probe.libraries = {{"/p/Comps/1.zdl", "Ver=1.5\rName=Old\r"},
                     {"/p/Comps/2.zdl", "Ver=new\rName=Odd\r"},
                     {"/p/Comps/4.zdl", Effect("Good")}};
  // 1.zdl has too low a version, 2.zdl one that is no number, and 3.zdl is unknown to the probe.
  Scan({{'f', "/p/Comps/1.zdl"},
        {'f', "/p/Comps/2.zdl"},
        {'f', "/p/Comps/3.zdl"},
        {'f', "/p/Comps/4.zdl"}});
  ASSERT_EQ(catalog.EffectCount(), 1);
  // The index and the menu tag are given only on acceptance, so the fourth file becomes effect 0
  // and no gaps arise.
  EXPECT_EQ(catalog.Effect(0).name, "Good");
  ASSERT_EQ(catalog.MenuItems().size(), 1u);
  EXPECT_EQ(catalog.MenuItems()[0].tag, 0);
}

TEST_F(EffectCatalogTest, At256EffectsTheRestIsNotEvenLoaded) {
  std::vector<std::pair<char, std::string>> reports;
  for (int i = 0; i < 300; ++i) {
    const std::string path = "/p/Comps/" + std::to_string(1000 + i) + ".zdl";
    probe.libraries[path] = Effect("E" + std::to_string(i));
    reports.emplace_back('f', path);
  }
  Scan(reports);
  EXPECT_EQ(catalog.EffectCount(), 256);
  // 256 loads for 300 files: once the table is full, the other 44 are not even probed.
  EXPECT_EQ(probe.loads, 256);
  EXPECT_EQ(catalog.Effect(255).name, "E255");
}

TEST_F(EffectCatalogTest, ColumnRuleCountsTheItemsAlreadyPresent) {
  std::vector<std::pair<char, std::string>> reports;
  for (int i = 0; i < 80; ++i) {
    const std::string path = "/p/Comps/" + std::to_string(100 + i) + ".zdl";
    probe.libraries[path] = Effect("E");
    reports.emplace_back('f', path);
  }
  Scan(reports, {2, 740, 19});
  // 740 / 19 = 38 items per column; the Image menu holds 2 fixed items before the first.
  const auto& menu = catalog.MenuItems();
  for (size_t i = 0; i < menu.size(); ++i) EXPECT_EQ(menu[i].barBreak, (i + 2) % 38 == 0) << i;
  // Position 36 plus the 2 fixed items is 38, one full column, so this item starts the second; 74
  // + 2 = 76 starts the third.
  EXPECT_TRUE(menu[36].barBreak);
  EXPECT_TRUE(menu[74].barBreak);
}

TEST(MenuColumnItems, NeverDividesByZero) {
  EXPECT_EQ(MenuColumnItems(740, 19), 38);
  // An item height of 0 or less counts as 1, which gives 740 / 1 here. The result is also at least
  // 1, as in 10 / 19, because it is used as a divisor.
  EXPECT_EQ(MenuColumnItems(740, 0), 740);
  EXPECT_EQ(MenuColumnItems(740, -3), 740);
  EXPECT_EQ(MenuColumnItems(10, 19), 1);
  EXPECT_EQ(MenuColumnItems(0, 0), 1);
}

TEST_F(EffectCatalogTest, ASecondScanRebuildsFromScratch) {
  probe.libraries = {{"/p/Comps/a.zdl", Effect("Alpha")}, {"/p/Comps/Cat/b.zdl", Effect("Beta")}};
  const std::vector<std::pair<char, std::string>> reports = {{'d', "/p/Comps/"},
                                                             {'f', "/p/Comps/a.zdl"},
                                                             {'d', "/p/Comps/Cat/"},
                                                             {'f', "/p/Comps/Cat/b.zdl"}};
  Scan(reports);
  // Moved away from 0 so that the check at the end can tell a reset from a value that was never
  // changed.
  catalog.CurrentEffect = 1;
  Scan(reports);
  // Still 2 and not 4: BeginScan drops the old table, categories and menu items before the new
  // reports arrive.
  EXPECT_EQ(catalog.EffectCount(), 2);
  EXPECT_EQ(catalog.CategoryNames(), std::vector<std::string>{"CAT"});
  ASSERT_EQ(catalog.MenuItems().size(), 2u);
  EXPECT_EQ(catalog.MenuItems()[1].items.size(), 3u);
  EXPECT_EQ(catalog.CurrentEffect, 0);
}

TEST_F(EffectCatalogTest, ASubmenuWithOneItemGetsASeparatorFirst) {
  probe.libraries = {{"/p/Comps/a.zdl", Effect("Alpha")}};
  // The layout's first number is the count of fixed items in the menu. With 1, a separator goes in
  // front of the first effect; with 2, as in the other tests, there is none.
  Scan({{'f', "/p/Comps/a.zdl"}}, {1, 740, 19});
  ASSERT_EQ(catalog.MenuItems().size(), 2u);
  EXPECT_EQ(catalog.MenuItems()[0].kind, Kind::Separator);
  EXPECT_EQ(catalog.MenuItems()[1].caption, "&Alpha");
}

TEST_F(EffectCatalogTest, DescriptorFieldsReachTheTable) {
  probe.libraries = {
      {"/p/Comps/a.zdl",
       "Ver=2.5\rName=Alpha\rOpt=PU\rHelp=fx.hlp\rPar1=S,Amount,0,255,200\rPar2=\rPar3=C,X,1\r"}};
  Scan({{'f', "/p/Comps/a.zdl"}});
  const ZDLDSTR& entry = catalog.Effect(0);
  EXPECT_EQ(entry.version, 2.5f);
  // The file name is put in capitals. The descriptor names no help context, so 100 is the default.
  EXPECT_EQ(entry.helpFile, "FX.HLP");
  EXPECT_EQ(entry.helpContext, 100);
  EXPECT_TRUE(entry.HasOption('U'));
  EXPECT_TRUE(entry.HasParameters());
  EXPECT_EQ(entry.types[0], ParSlider);
  // Par3 would be a valid check box, but the empty Par2 ends the parameter list, so the third type
  // stays ParNone.
  EXPECT_EQ(entry.types[2], ParNone);
  EXPECT_EQ(entry.defaults.bytes[0], 200);
  // A fresh entry starts with its current values equal to the defaults.
  EXPECT_EQ(0, std::memcmp(entry.current.bytes, entry.defaults.bytes, sizeof entry.current.bytes));
  // The scan reads just the descriptor; no entry point of the library is kept in the table.
  EXPECT_EQ(entry.process, nullptr);
}

}  // namespace
