// Descriptor reading: key search, versions, help references, every parameter type's
// default bytes, malformed entries, the cut at the first short entry, and agreement with
// the plug-in harness's own reading of every built effect.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <cstring>

#include "effects/descriptor.h"
#include "effects/zdlmodule.h"
#include "support/descriptor.h"
#include "support/qt_app.h"

namespace {

// The tests parse descriptor texts held in memory and read the resulting default block at byte
// offsets worked out by hand. Upper is the name lookup handed to the parser. It changes no letters
// and only puts "~" in front, so an expected value with "~" shows that the parser called the
// lookup, and upper-case letters after it show that the parser had already converted the name.
std::string Upper(const std::string& text) { return "~" + text; }

// Joins four bytes, lowest first, so FD FF FF FF reads as -3. The top byte is made unsigned before
// the shift by 24, because a value of 128 or more would otherwise be shifted into the sign bit of
// an int.
int32_t IntAt(const ParameterBlock& block, size_t offset) {
  return static_cast<int32_t>(block.bytes[offset] | block.bytes[offset + 1] << 8 |
                              block.bytes[offset + 2] << 16 |
                              static_cast<uint32_t>(block.bytes[offset + 3]) << 24);
}
// Copies the eight bytes instead of casting the pointer, because parameters are packed without
// padding and a double can begin at an offset such as 4.
double RealAt(const ParameterBlock& block, size_t offset) {
  double value;
  std::memcpy(&value, block.bytes + offset, 8);
  return value;
}

TEST(DescriptorValue, FindsTheFirstKeyAnywhereUpToTheCarriageReturn) {
  // Par1 has no carriage return of its own, so its value runs on through Par2, yet Par2 is still
  // found inside it. "Name" must give Emboss, the first match, although "XName=" also contains the
  // key.
  const std::string text = "Ver=2.5\rName=Emboss\rXName=other\rPar1=S,A,0,9,3Par2=C,B,1\r";
  EXPECT_EQ(DescriptorValue(text, "Ver"), "2.5");
  EXPECT_EQ(DescriptorValue(text, "Name"), "Emboss");
  EXPECT_EQ(DescriptorValue(text, "Par1"), "S,A,0,9,3Par2=C,B,1");
  EXPECT_EQ(DescriptorValue(text, "Par2"), "C,B,1");
  EXPECT_EQ(DescriptorValue(text, "Opt"), "");
  EXPECT_EQ(DescriptorValue("Name=last", "Name"), "last");
}

TEST(ParseEffectDescriptor, VersionDecidesWhetherALibraryIsAnEffect) {
  // The limit is 2: 1.9 is refused and 2 is accepted. The number is read as far as it parses, so
  // "2,5" stops at the comma and counts as 2.0, while an empty, missing or non-numeric version is
  // no effect. The version column is compared only where an effect is expected.
  const struct {
    const char* text;
    bool effect;
    float version;
  } cases[] = {{"Ver=2\r", true, 2.0f}, {"Ver=2.5\r", true, 2.5f}, {"Ver=1.9\r", false, 0},
               {"Ver=1.5\r", false, 0}, {"Ver=\r", false, 0},      {"Name=x\r", false, 0},
               {"Ver=two\r", false, 0}, {"Ver=2,5\r", true, 2.0f}, {"Ver= 3.25\r", true, 3.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto effect = ParseEffectDescriptor(c.text, Upper);
    ASSERT_EQ(effect.has_value(), c.effect);
    if (effect) {
      EXPECT_EQ(effect->version, c.version);
    }
  }
}

TEST(ParseEffectDescriptor, HelpWithAndWithoutContext) {
  // The comma decides the path. With one, the file name stays exactly as written and the number
  // after it is the context, 0 if it does not parse ("a.hlp,x") and 12 for "12,3". Without one,
  // the upper-cased name goes through the lookup and the context is 100. This holds for an empty
  // value too, which gives just "~".
  const struct {
    const char* value;
    const char* file;
    int context;
  } cases[] = {{"ZDL4.HLP,5200", "ZDL4.HLP", 5200},
               {"zdl2.hlp", "~ZDL2.HLP", 100},
               {"ZDL.HLP", "~ZDL.HLP", 100},
               {"a.hlp,x", "a.hlp", 0},
               {"help/fx.html,12,3", "help/fx.html", 12},
               {"", "~", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto effect = ParseEffectDescriptor(std::string("Ver=2\rHelp=") + c.value + "\r", Upper);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->help.file, c.file);
    EXPECT_EQ(effect->help.context, c.context);
  }
}

TEST(ParseEffectDescriptor, TextsAndOptionsAsWritten) {
  const auto effect = ParseEffectDescriptor(
      "Ver=2.5\rName=Emboss Inbo\rCopyright=(c) Someone\rContact=mail@x\rOpt=CPWS\rIcon=ignored\r",
      Upper);
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->name, "Emboss Inbo");
  EXPECT_EQ(effect->copyright, "(c) Someone");
  EXPECT_EQ(effect->contact, "mail@x");
  EXPECT_TRUE(effect->HasOption('P') && effect->HasOption('W') && effect->HasOption('S'));
  EXPECT_FALSE(effect->HasOption('U'));
  // The descriptor has no Par1, so the effect is valid but has no parameters.
  EXPECT_FALSE(effect->HasParameters());
}

// Every type with its default bytes, in one descriptor.
TEST(ParseParameterDefinitions, EveryTypePacksItsDefault) {
  // Offsets follow from the sizes in order: Count takes bytes 0-3, Angle 4-11, the button and the
  // text nothing, then Separator 12, Amount 16, Palette 20, Fill 24, Centre 28 and Image 32. The
  // unknown type X also takes nothing, so Color lands at 36 and the used part ends at 40.
  const std::string text =
      "Ver=2\r"
      "Par1=I,Count,-5,5,-3\r"
      "Par2=F,Angle,2,0.5,-9999.99,9999.99,12.25\r"
      "Par3=B,Press me\r"
      "Par4=T,Note,first, second\r"
      "Par5=C2,Separator,1\r"
      "Par6=S,Amount,0,255,255\r"
      "Par7=L,Palette,4,Flames,Icestorm,Forest,Color Cycle,3\r"
      "Par8=O,Fill,0x010101\r"
      "Par9=P,Centre,300,65535\r"
      "Par10=G,Image,2\r"
      "Par11=X,Unknown,1\r"
      "Par12=O,Color,734242\r";
  const auto effect = ParseEffectDescriptor(text, Upper);
  ASSERT_TRUE(effect);
  const std::array<int8_t, 12> types = {ParInt,  ParFloat, ParButton, ParText,  ParCheck, ParSlider,
                                        ParList, ParColor, ParPoint,  ParImage, ParNone,  ParColor};
  EXPECT_EQ(effect->params.types, types);
  const ParameterBlock& b = effect->params.defaults;
  EXPECT_EQ(IntAt(b, 0), -3);
  EXPECT_EQ(RealAt(b, 4), 12.25);
  EXPECT_EQ(IntAt(b, 12), 1);
  EXPECT_EQ(IntAt(b, 16), 255);
  EXPECT_EQ(IntAt(b, 20), 3);
  EXPECT_EQ(IntAt(b, 24), 0x010101);
  // A point packs its first coordinate in the low 16 bits and its second in the high 16. With
  // 65535 in the high half the value is negative as an int32_t, so both sides are compared
  // unsigned.
  EXPECT_EQ(static_cast<uint32_t>(IntAt(b, 28)), 300u | 65535u << 16);
  EXPECT_EQ(IntAt(b, 32), 2);
  // Colours are read as hexadecimal even without "0x": the text 734242 gives 0x734242, not the
  // decimal number.
  EXPECT_EQ(IntAt(b, 36), 0x734242);
  for (size_t i = 40; i < sizeof b.bytes; ++i) EXPECT_EQ(b.bytes[i], 0) << i;

  // parText counts from 0, so Par4 is at index 3.
  const ParamEntry text4 = ParseParamEntry(effect->parText[3]);
  EXPECT_EQ(text4.label, "first, second");  // after the second comma of the entry
  EXPECT_EQ(ParseParamEntry(effect->parText[2]).label, "Press me");
  // The digit after the type letter, here the 2 of "C2", becomes the entry's level. Such an entry
  // is hidden for Shown(0) and visible for Shown(1).
  const ParamEntry check = ParseParamEntry(effect->parText[4]);
  EXPECT_EQ(check.level, 2);
  EXPECT_FALSE(check.Shown(0));
  EXPECT_TRUE(check.Shown(1));
  EXPECT_EQ(ParseParamEntry(effect->parText[6]).items,
            (std::vector<std::string>{"Flames", "Icestorm", "Forest", "Color Cycle"}));
}

// Par1's text here ends in "0.0Par2=S,Crop,...". Its default must still read as 0.0, with the
// number ending at the "P", and Par2 is found by its own key. The float fills bytes 0-7, which
// puts the slider at 8.
TEST(ParseParameterDefinitions, MissingCarriageReturnStillGivesBothParameters) {
  const auto effect = ParseEffectDescriptor(
      "Ver=2.5\rPar1=F,Angle,2,1.0,-9999.99,9999.99,0.0Par2=S,Crop,-500,500,-7\r", Upper);
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->params.types[0], ParFloat);
  EXPECT_EQ(effect->params.types[1], ParSlider);
  EXPECT_EQ(RealAt(effect->params.defaults, 0), 0.0);
  EXPECT_EQ(IntAt(effect->params.defaults, 8), -7);
}

// The empty Par3 ends the list, so the well-formed Par4 and Par5 after it are dropped as well. A
// and B occupy bytes 0-7, and offset 8 must be 0 and not Par4's default of 8.
TEST(ParseParameterDefinitions, ListIsCutOnceAtTheFirstShortEntry) {
  const auto effect = ParseEffectDescriptor(
      "Ver=2\rPar1=S,A,0,9,4\rPar2=C,B,1\rPar3=\rPar4=S,D,0,9,8\rPar5=C,E,1\r", Upper);
  ASSERT_TRUE(effect);
  EXPECT_EQ(effect->parText[1], "C,B,1");
  for (size_t i = 2; i < 12; ++i) EXPECT_TRUE(effect->parText[i].empty()) << i;
  EXPECT_EQ(effect->params.types[3], ParNone);
  EXPECT_EQ(IntAt(effect->params.defaults, 8), 0);
  // A two-character entry cuts as well; a missing Par1 means no parameters at all.
  EXPECT_EQ(ParameterTexts("Par1=S,x\rPar2=S,A,0,1,1\r")[1], "S,A,0,1,1");
  // The cut goes by length, not by validity: "S,x" above lacks a slider's numbers but keeps Par2
  // alive, while the single letter "S" ends the list.
  EXPECT_TRUE(ParameterTexts("Par1=S\rPar2=S,A,0,1,1\r")[1].empty());
  EXPECT_FALSE(ParseEffectDescriptor("Ver=2\rPar2=S,A,0,9,4\r", Upper)->HasParameters());
}

TEST(ParseParamEntry, MalformedEntriesHaveNoControlAndNoBytes) {
  // The list holds unreadable or non-positive item counts, fewer items than announced, missing or
  // unreadable numbers, empty defaults, a point with one coordinate, a default too large for 32
  // bits and an entry without a comma. Since each takes no bytes, a malformed entry does not shift
  // the offsets of the parameters after it.
  const char* malformed[] = {"L,Mode,x,One,Two,1",
                             "L,Mode,3,One,Two",
                             "L,Mode,0,1",
                             "L,Mode,-2,a,1",
                             "S,Amount,0,255",
                             "S,Amount,0,x,5",
                             "I,Count",
                             "F,Angle,2,1,0,9",
                             "C,Check,",
                             "O,Colour,zz",
                             "P,Point,5",
                             "G,Image,",
                             "S,Big,0,1,99999999999",
                             "SAmount"};
  for (const char* text : malformed) {
    SCOPED_TRACE(text);
    const ParamEntry entry = ParseParamEntry(text);
    EXPECT_EQ(entry.type, ParNone);
    EXPECT_EQ(entry.ValueBytes(), 0);
  }
  // Numbers read as far as they parse, with blanks and signs.
  EXPECT_EQ(ParseParamEntry("S,A, -5,+5, 2px").intDefault, 2);
  // Each coordinate is limited to 0-65535 by itself: 70000 becomes 65535 in the low half and -4
  // becomes 0 in the high half. Without the limit, the extra bits of one would spill into the
  // other.
  EXPECT_EQ(ParseParamEntry("P,A,70000,-4").intDefault, 65535);
  // Only 24 bits of a colour are kept, and the prefix may be written "0X".
  EXPECT_EQ(ParseParamEntry("O,A,0XFFFFFFFF").intDefault, 0xFFFFFF);
}

TEST(ClampParameterValues, ImageNumbersAndListItemsStayInRange) {
  const auto parText =
      ParameterTexts("Par1=F,A,1,1,0,9,1\rPar2=G,Img,3\rPar3=L,M,2,a,b,1\rPar4=S,S,0,9,9\r");
  // Both values count from 1. Image 3 with two windows becomes 2, and -7 with one window becomes
  // 1. The list has two items, so item 9 becomes 2 and 0 becomes 1.
  const struct {
    int32_t image, item;
    int windows;
    int32_t wantImage, wantItem;
  } cases[] = {{3, 2, 2, 2, 2}, {0, 0, 3, 1, 1}, {-7, 9, 1, 1, 2}, {2, 1, 5, 2, 1}};
  for (const auto& c : cases) {
    unsigned char block[ZDL_PARAMETER_COPY_SIZE] = {};
    // The float before them takes eight bytes, so the image number is at 8, the list item at 12
    // and the slider at 16.
    std::memcpy(block + 8, &c.image, 4);
    std::memcpy(block + 12, &c.item, 4);
    // 99 lies outside the slider's range of 0 to 9 on purpose: clamping must leave slider values
    // as they are.
    const int32_t slider = 99;
    std::memcpy(block + 16, &slider, 4);
    ClampParameterValues(block, parText, c.windows);
    int32_t image, item, sliderAfter;
    std::memcpy(&image, block + 8, 4);
    std::memcpy(&item, block + 12, 4);
    std::memcpy(&sliderAfter, block + 16, 4);
    EXPECT_EQ(image, c.wantImage);
    EXPECT_EQ(item, c.wantItem);
    EXPECT_EQ(sliderAfter, 99);
  }
}

// The plug-in harness reads descriptors with its own code: both readings of every built
// effect agree on the types and on the default block.
TEST(ParseEffectDescriptor, AgreesWithTheHarnessOnEveryBuiltEffect) {
  QStringList files;
  QDirIterator it(QString::fromStdString(BinDir()) + QStringLiteral("/Comps"),
                  {QStringLiteral("*.zdl")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  // The exact count keeps the loop from passing on an empty or partly built folder; it has to
  // change when an effect is added or removed.
  ASSERT_EQ(files.size(), 94);
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    ZdlModule module;
    ASSERT_TRUE(module.Load(file.toStdString()));
    const auto text = module.Descriptor();
    ASSERT_TRUE(text);
    const auto effect = ParseEffectDescriptor(*text, Upper);
    ASSERT_TRUE(effect);
    const std::vector<zdltest::ParamSpec> specs = zdltest::ParseParams(*text);
    // The harness may return fewer than twelve specs, while the parser fills all twelve places;
    // those beyond the specs must be ParNone.
    for (size_t i = 0; i < 12; ++i)
      EXPECT_EQ(effect->params.types[i], i < specs.size() ? specs[i].type : ParNone) << i;
    // Comparing the packed bytes also checks sizes and offsets, which equal types alone would not
    // show.
    const std::vector<unsigned char> block = zdltest::Pack(specs, zdltest::Defaults(specs));
    EXPECT_EQ(std::memcmp(block.data(), effect->params.defaults.bytes, ZDL_PARAMETER_BLOCK_SIZE),
              0);
  }
}

}  // namespace
