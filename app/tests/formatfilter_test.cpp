// File names and formats: the dialogs' filter text against golden text, its Qt form, the
// writable format of an extension (every pattern of every format, whole patterns only),
// the backup names, and the depth Save As preselects for a format.
#include <gtest/gtest.h>

#include "files/backupfile.h"
#include "files/formatfilter.h"
#include "files/saveasdialog.h"
#include "files/saveparams.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "support/qt_app.h"

using rasterkit::Buffer;
using rasterkit::FormatList;
using rasterkit::GFXFile;
using rasterkit::GFXFileDesc;
using rasterkit::GFXSaveParams;
using rasterkit::GFXtra32;
using rasterkit::TStream;

namespace {

class FormatFilterTest : public ::testing::Test {
 protected:
  // The application object is made before the test body runs, by way of the shared helper.
  void SetUp() override { TestApp(); }
  Program program_;  // its language is empty: keys come back as their own texts
};

TEST_F(FormatFilterTest, SaveFilterListsTheWritableFormatsInLibraryOrder) {
  QString text;
  // The result is one more than the ten formats listed, the 1-based place an "All" entry would
  // take. The save filter has no such entry.
  EXPECT_EQ(BuildFormatFilter(text, true), 11);
  EXPECT_EQ(text,
            "Vintoma Frame (*.frm)|*.frm|"
            "PC PaintBrush PCX (*.pcx)|*.pcx|"
            "Amiga IFF (*.iff,*.lbm,*.bbm,*.ilb,*.ilbm)|*.iff;*.lbm;*.bbm;*.ilb;*.ilbm|"
            "Windows Bitmap (*.bmp,*.rle)|*.bmp;*.rle|"
            "JPEG (*.jpg,*.jpeg,*.jfif)|*.jpg;*.jpeg;*.jfif|"
            "Portable Network Graphics (*.png)|*.png|"
            "Windows Metafile (*.wmf)|*.wmf|"
            "Enhanced Metafile (*.emf)|*.emf|"
            "CompuServe GIF (*.gif)|*.gif|"
            "TrueVision Targa (*.tga)|*.tga|");
}

TEST_F(FormatFilterTest, OpenFilterEndsWithAllPatterns) {
  // Opening also lists Icon and AVI, which makes twelve formats and puts "All" thirteenth.
  QString text;
  EXPECT_EQ(BuildFormatFilter(text, false), 13);  // the index of "All"
  EXPECT_TRUE(text.startsWith("Vintoma Frame (*.frm)|*.frm|PC PaintBrush PCX (*.pcx)|*.pcx|"));
  EXPECT_TRUE(text.contains("|Icon (*.ico)|*.ico|AVI (*.avi)|*.avi|CompuServe GIF (*.gif)|"));
  EXPECT_TRUE(
      text.endsWith("|All "
                    "(*.frm,*.pcx,*.iff,*.lbm,*.bbm,*.ilb,*.ilbm,*.bmp,*.rle,*.jpg,*.jpeg,*.jfif,*."
                    "png,*.wmf,*.emf,"
                    "*.ico,*.avi,*.gif,*.tga)|"
                    "*.frm;*.pcx;*.iff;*.lbm;*.bbm;*.ilb;*.ilbm;*.bmp;*.rle;*.jpg;*.jpeg;*.jfif;*."
                    "png;*.wmf;*.emf;"
                    "*.ico;*.avi;*.gif;*.tga|"));

  // The dialog form has one string for each name and pattern pair, with spaces between the
  // patterns instead of commas. The list counts from 0, so "All", number 13 in the filter text, is
  // filters[12].
  const QStringList filters = DialogFilters(text);
  ASSERT_EQ(filters.size(), 13);
  EXPECT_EQ(filters[0], "Vintoma Frame (*.frm)");
  EXPECT_EQ(filters[2], "Amiga IFF (*.iff *.lbm *.bbm *.ilb *.ilbm)");
  EXPECT_EQ(filters[3], "Windows Bitmap (*.bmp *.rle)");
  EXPECT_TRUE(filters[12].startsWith("All (*.frm *.pcx *.iff"));
  EXPECT_TRUE(filters[12].endsWith(" *.gif *.tga)"));
}

TEST_F(FormatFilterTest, EveryPatternOfAWritableFormatFindsItInAnyCase) {
  int index = 0;
  for (GFXFile* format = GFXFile::Formats(); format; format = format->next) {
    // A zero colourMask marks a format that cannot be written. It is skipped before the index is
    // raised, so the index keeps step with the save filter, where such formats have no entry.
    if (format->colourMask == 0) continue;
    ++index;
    EXPECT_EQ(WritableFormat(index), format);
    for (const QString& pattern : QString::fromStdString(format->extensions).split(';')) {
      const QString extension = pattern.mid(1);  // ".JPG"
      // For "*.JPG" the names are "/a.b/x.JPG", "y.jpg" and "z.Jpg". The first also has a dot in
      // its folder, which must not be taken for the start of the extension.
      for (const QString& name : {"/a.b/x" + extension, "y" + extension.toLower(),
                                  "z" + extension.left(2) + extension.mid(2).toLower()}) {
        const FormatMatch match = FindFormatForFile(name);
        EXPECT_EQ(match.format, format) << name.toStdString();
        EXPECT_EQ(match.filterIndex, index) << name.toStdString();
      }
    }
  }
  // Filter indexes start at 1, so 0 and the number after the last writable format both give null.
  EXPECT_EQ(WritableFormat(0), nullptr);
  EXPECT_EQ(WritableFormat(index + 1), nullptr);
}

TEST_F(FormatFilterTest, NamesWithoutAWritableFormatFindNone) {
  // Icon and AVI are known formats but not writable. "photo.JPE" is the beginning of a longer
  // pattern, "dir.png/noext" has its dot in the folder, and "photo.jpg;" carries the separator of
  // the pattern list.
  for (const char* name : {"photo.JPE", "photo.jp", "photo.jpgx", "icon.ico", "clip.avi", "noext",
                           "dir.png/noext", "photo.", "photo.jpg;", ""}) {
    const FormatMatch match = FindFormatForFile(name);
    EXPECT_EQ(match.format, nullptr) << name;
    EXPECT_EQ(match.filterIndex, 0) << name;
  }
}

// A format with nothing but its name and patterns.
class NamedFormat : public GFXFile {
 public:
  // The colour mask is the one property the tests vary: zero makes the format read-only to the
  // lookup, any other value makes it writable.
  NamedFormat(const char* name, const char* extensions, uint32_t colourMask)
      : GFXFile(name, extensions, colourMask, 0, false, 0) {}
  void Probe(TStream*, GFXFileDesc*, int& answer) override { answer = 0; }
  bool LoadStream(Buffer&, TStream*, int, GFXtra32*, GFXFileDesc*) override { return false; }
};

TEST_F(FormatFilterTest, ExtensionsMatchWholePatternsOnly) {
  // The read-only format claims "*.TIF" first. The lookup must pass over it without counting it,
  // so "a.tif" gives the second format with index 1.
  NamedFormat readOnly("Read", "*.TIF", 0), tiff("Tagged", "*.TIFF;*.TIF", 0x800000),
      jpeg("Joint", "*.JPEG;*.JPE", 0x800000);
  FormatList list;
  list.Append(readOnly);
  list.Append(tiff);
  list.Append(jpeg);
  struct Case {
    const char* name;
    GFXFile* format;
    int index;
  } cases[] = {{"a.tif", &tiff, 1},  {"a.TIFF", &tiff, 1}, {"a.jpe", &jpeg, 2},
               {"a.jpeg", &jpeg, 2}, {"a.ti", nullptr, 0}, {"a.tiffx", nullptr, 0}};
  for (const Case& c : cases) {
    // Passing the head of the local list keeps the library's own formats out of the search.
    const FormatMatch match = FindFormatForFile(c.name, list.Head());
    EXPECT_EQ(match.format, c.format) << c.name;
    EXPECT_EQ(match.filterIndex, c.index) << c.name;
  }
}

// The extension starts after the last dot of the file name itself: "x.tar.gz" becomes "x.tar._gz",
// while the dot in "/d.ir/file" is ignored. Letter case is kept, and a name without an extension
// just gets "._".
TEST(BackupFileName, TakesTheFirstTwoCharactersOfTheExtension) {
  const char* cases[][2] = {
      {"photo.jpeg", "photo._jp"}, {"a.b", "a._b"},       {"/pics/photo.JPG", "/pics/photo._JP"},
      {"noext", "noext._"},        {"trail.", "trail._"}, {"/d.ir/file", "/d.ir/file._"},
      {"x.tar.gz", "x.tar._gz"},   {".png", "._pn"},      {"/p/My Photo.Png", "/p/My Photo._Pn"},
  };
  for (const auto& c : cases) EXPECT_EQ(BackupFileName(c[0]), c[1]) << c[0];
}

// A writable extension decides the type, and the proposed name takes that type's first pattern in
// lower case. Otherwise DefFileExt decides: it counts from 0 over all formats, read-only ones
// included, while filterIndex counts from 1 over the writable ones. So 5 (PNG) gives 6, and 11
// (Targa) gives 10 because Icon and AVI drop out. A read-only or out-of-range default falls back
// to 1.
TEST_F(FormatFilterTest, SaveAsTypesFromTheNameOrTheDefaultSetting) {
  Settings settings;
  settings.ImageDir = "/images/";
  struct Case {
    const char* document;
    int defFileExt;
    int filterIndex;
    const char* folder;
    const char* proposed;
  } cases[] = {
      {"/p/photo.jpeg", 5, 5, "/p", "photo.jpg"},
      {"/p/photo.GIF", 5, 9, "/p", "photo.gif"},
      {"/p/icon.ico", 5, 6, "/p", "icon.png"},
      {"/p/noext", 0, 1, "/p", "noext.frm"},
      {"", 5, 6, "/images/", ""},
      {"", 8, 1, "/images/", ""},  // ICO: not writable
      {"", 11, 10, "/images/", ""},
      {"", 40, 1, "/images/", ""},
  };
  for (const Case& c : cases) {
    settings.DefFileExt = c.defFileExt;
    const SaveAsChoice choice = StartSaveAs(settings, c.document);
    EXPECT_EQ(choice.filterIndex, c.filterIndex) << c.document << " " << c.defFileExt;
    EXPECT_EQ(choice.folder, c.folder) << c.document;
    EXPECT_EQ(choice.fileName, c.proposed) << c.document;
  }
}

TEST_F(FormatFilterTest, TypeMismatchAndTheTypeExtension) {
  // Type 5 is JPEG in the save filter. A name without an extension is no mismatch, and any of the
  // type's patterns fits, not just the first.
  EXPECT_FALSE(TypeMismatch("/p/picture", 5));
  EXPECT_FALSE(TypeMismatch("/p.png/picture", 5));
  EXPECT_FALSE(TypeMismatch("/p/picture.JPEG", 5));
  EXPECT_TRUE(TypeMismatch("/p/picture.png", 5));
  EXPECT_TRUE(TypeMismatch("/p/picture.xyz", 5));
  // An existing extension is replaced and a missing one added, but an empty name stays empty
  // rather than turning into a bare extension.
  EXPECT_EQ(WithTypeExtension("/pics/photo.png", 5), "/pics/photo.jpg");
  EXPECT_EQ(WithTypeExtension("photo", 9), "photo.gif");
  EXPECT_EQ(WithTypeExtension("", 9), "");
}

TEST_F(FormatFilterTest, PreselectedDepthWalksUpThenDown) {
  // Gives null for a read-only format, and the loop below dereferences the result, so the table
  // may name writable formats only.
  auto format = [](const char* extension) {
    return FindFormatForFile(QString("x.") + extension).format;
  };
  // The next higher depth the format offers wins, then a lower one: PNG takes 2 up to 4, while GIF
  // has nothing above 8 and brings 24 down to 8. Depth 0 passes through unchanged, and -1 stays
  // for PNG but becomes 24 for JPEG. Grey survives at depth 8 for JPEG, not for PNG.
  struct Case {
    const char* extension;
    int documentDepth;
    bool documentGrey;
    int depth;
    bool grey;
  } cases[] = {
      {"jpg", 16, false, 24, false}, {"png", 4, false, 4, false},   {"png", 2, false, 4, false},
      {"png", 0, false, 0, false},   {"png", -1, false, -1, false}, {"jpg", -1, false, 24, false},
      {"jpg", 0, false, 0, false},   {"gif", 24, false, 8, false},  {"tga", 4, false, 8, false},
      {"tga", 15, false, 24, false}, {"frm", 8, false, 24, false},  {"frm", 32, false, 0, false},
      {"jpg", 8, true, 8, true},     {"png", 8, true, 8, false},    {"bmp", 1, false, 1, false},
      {"jpg", 1, false, 24, false},
  };
  for (const Case& c : cases) {
    GFXSaveParams document;
    document.bitsPerPixel = static_cast<int8_t>(c.documentDepth);
    document.grey = c.documentGrey;
    const GFXSaveParams params = PreselectedSaveParams(*format(c.extension), document);
    EXPECT_EQ(params.bitsPerPixel, c.depth) << c.extension << " " << c.documentDepth;
    EXPECT_EQ(params.grey, c.grey) << c.extension << " " << c.documentDepth;
    EXPECT_EQ(params.format, nullptr);
  }
}

TEST_F(FormatFilterTest, AutoReloadForReducedDepthsAndQualityFormats) {
  auto format = [](const char* extension) {
    return FindFormatForFile(QString("x.") + extension).format;
  };
  GFXSaveParams params;
  Settings settings;
  settings.AutoReload = true;
  // PNG reloads at 8 bits but not at 24, while JPEG reloads even at 24. At depth 0 the format
  // decides: GIF reloads, BMP does not. The "ico" row passes a null format, since Icon is not
  // writable, and must give false.
  struct Case {
    const char* extension;
    int depth;
    bool reload;
  } cases[] = {{"png", 24, false}, {"png", 8, true},   {"gif", -1, true}, {"jpg", 24, true},
               {"frm", 32, false}, {"ico", 24, false}, {"gif", 0, true},  {"bmp", 0, false}};
  for (const Case& c : cases) {
    params.bitsPerPixel = static_cast<int8_t>(c.depth);
    EXPECT_EQ(AutoReloadWanted(settings, format(c.extension), params), c.reload)
        << c.extension << " " << c.depth;
  }
  // GIF at 8 bits would qualify by its depth, so the false result comes from the switched-off
  // setting.
  params.bitsPerPixel = 8;
  settings.AutoReload = false;
  EXPECT_FALSE(AutoReloadWanted(settings, format("gif"), params));
}

}  // namespace
