// The save dialog's format options (offscreen): which options each file type enables,
// the depth preselected from the image's last save, the name taking the new type's
// extension, the typed extension disagreeing with the type, Set as default, and the
// options changing the written file as ImageMagick reads it back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <memory>

#include "dialogs/dialogsinstall.h"
#include "dialogs/saveplus.h"
#include "dialogs/tcodlg.h"
#include "document/p_udbuf.h"
#include "files/formatfilter.h"
#include "files/saveimage.h"
#include "files/saveparams.h"
#include "rasterkit/gfxfiles.h"
#include "shell/program.h"
#include "saveoptim/saveoptimops.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "support/program_setup.h"
#include "support/qt_app.h"

using rasterkit::GFXFile;
using rasterkit::GFXSaveParams;
using rasterkit::Pair;

namespace {

::testing::Environment* const kApp = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Looks the type up through a made-up name such as x.png and returns its position in the dialog's
// type list, counted from 1; the optimizer test subtracts 1 where it needs a count from 0.
int TypeIndex(const char* extension) {
  return FindFormatForFile(QString("x.") + extension).filterIndex;
}

// Waits up to 30 seconds for ImageMagick's identify. If the tool can't start, the result is an
// empty string, so text comparisons fail and toInt() gives 0.
QString Identify(const QString& format, const QString& file) {
  QProcess identify;
  identify.start("identify", {"-format", format, file});
  identify.waitForFinished(30000);
  return QString::fromUtf8(identify.readAllStandardOutput()).trimmed();
}

// Builds the real save form on a temporary configuration, with its type list filled in and a small
// document to save. Tests choose a type, set the controls, then let Write turn the form's state
// into a file.
class SavePlusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.isValid() && dir_.isValid());
    ASSERT_TRUE(StartProgramState(program_, config_.path()));
    InstallFileDialogs(program_, nullptr);
    // The operation hands back a general pointer; qobject_cast gives null if the object is of
    // another class, which the next assertion catches. From here on form_ owns the form.
    form_.reset(qobject_cast<TSavePlus*>(program_.units.Call<op::CreateSavePlus>()));
    ASSERT_NE(form_, nullptr);
    QString filterText;
    BuildFormatFilter(filterText, true);
    form_->SavePicDlg->setNameFilters(DialogFilters(filterText));
    // The form keeps only a pointer to doc_, so doc_ has to outlive it.
    form_->SaveDocument = &doc_;
    // A smooth colour image with far more colours than a palette holds.
    doc_.Alloc(Pair<int>(64, 48));
    // The factors keep each channel within its byte: red reaches 63 * 4 = 252, green 47 * 5 = 235
    // and blue 110 * 2 = 220. Pixel (1, 2) is 0x040A06. No two pixels match, which makes 64 * 48 =
    // 3072 colours.
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        doc_.At(x, y) = static_cast<uint32_t>(x * 4 << 16 | y * 5 << 8 | (x + y) * 2);
  }
  // Destroys the form while the document it points to and the program that created it still exist.
  void TearDown() override { form_.reset(); }
  // The user picks a file type in the dialog.
  void ChooseType(const char* extension) {
    form_->SavePicDlg->SetSelFilterIndex(TypeIndex(extension));
  }
  // Returns null when no depth button is checked, so callers can assert on it. A second checked
  // button is recorded as a failure, but the search goes on.
  QRadioButton* Checked() const {
    QRadioButton* checked = nullptr;
    for (QRadioButton* button : form_->findChildren<QRadioButton*>()) {
      if (!button->isChecked()) continue;
      EXPECT_EQ(checked, nullptr) << "two depth buttons checked";
      checked = button;
    }
    return checked;
  }
  // Takes the format from the extension of name, not from the type selected in the dialog. The two
  // have to agree, or the parameters are built for a type whose options the form isn't showing.
  QString Write(const char* name) {
    const QString path = dir_.filePath(name);
    const QString extension = QFileInfo(path).suffix();
    GFXSaveParams params = form_->ChosenParams(TypeIndex(extension.toLatin1().constData()));
    EXPECT_EQ(WriteImageFile(program_, path, doc_, &params, false).result, kImageSaved) << name;
    return path;
  }

  // Members are destroyed in reverse order, so form_ stands last, after the program and document
  // it depends on.
  QTemporaryDir config_, dir_;
  Program program_;
  UDBuffer doc_;
  std::unique_ptr<TSavePlus> form_;
};

// Each string has one digit per control, 1 for enabled, in the order of the column comment. For
// tga, 1001000000 means that only TC24 and B8 can be chosen.
TEST_F(SavePlusTest, EachTypeEnablesTheOptionsItsFormatSupports) {
  struct Case {
    const char* extension;
    const char* enabled;  // TC24 HC16 HC15 B8 B4 GS MC AD MultiPass Quality
  } cases[] = {
      {"tga", "1001000000"}, {"gif", "0001101110"}, {"jpg", "1000010011"},
      {"png", "1001101110"}, {"bmp", "1001101100"}, {"frm", "1000000000"},
  };
  for (const Case& c : cases) {
    ChooseType(c.extension);
    QString enabled;
    // The order here must match the columns of the expected strings; a control added or moved
    // needs the same change in each string.
    for (QWidget* control : std::initializer_list<QWidget*>{
             form_->TC24RB, form_->HC16RB, form_->HC15RB, form_->B8RB, form_->B4RB, form_->GSRB,
             form_->MCRB, form_->ADRB, form_->MultiPass, form_->Quality})
      enabled += control->isEnabled() ? '1' : '0';
    EXPECT_EQ(enabled, c.enabled) << c.extension;
    // Index 9 is the Quality column: the label must be greyed out together with its control.
    EXPECT_EQ(form_->QualityLab->isEnabled(), c.enabled[9] == '1') << c.extension;
  }
}

// A depth the type lacks is replaced by one it has: 4 bits stays B4 for PNG but becomes TC24 for
// JPEG. Grey picks GS only where that button is enabled, so for PNG it falls back to B8. Depth -1
// selects AD for GIF, and B8 for TGA, which has no AD.
TEST_F(SavePlusTest, TheDepthButtonFollowsTheLastSave) {
  struct Case {
    int depth;
    bool grey;
    const char* extension;
    const char* button;
  } cases[] = {
      {16, false, "jpg", "TC24RB"}, {4, false, "png", "B4RB"},    {4, false, "jpg", "TC24RB"},
      {1, false, "gif", "MCRB"},    {1, false, "tga", "B8RB"},    {24, false, "gif", "B8RB"},
      {8, true, "jpg", "GSRB"},     {8, true, "png", "B8RB"},     {-1, false, "gif", "ADRB"},
      {-1, false, "tga", "B8RB"},   {0, false, "gif", "B8RB"},    {0, false, "png", "TC24RB"},
      {32, false, "png", "TC24RB"}, {32, false, "frm", "TC24RB"}, {20, false, "bmp", "TC24RB"},
  };
  for (const Case& c : cases) {
    // The last save is set before the type is chosen, because choosing the type is what preselects
    // the button.
    doc_.saveParams.bitsPerPixel = static_cast<int8_t>(c.depth);
    doc_.saveParams.grey = c.grey;
    ChooseType(c.extension);
    QRadioButton* checked = Checked();
    ASSERT_NE(checked, nullptr) << c.depth << " " << c.extension;
    EXPECT_EQ(checked->objectName(), c.button) << c.depth << " " << c.extension;
  }
  // Whatever the last save, the preselected button is one the type offers.
  for (const char* extension : {"tga", "gif", "jpg", "png", "bmp", "frm"})
    for (int depth : {-1, 0, 1, 2, 4, 8, 15, 16, 24, 32, 64, 127}) {
      // The depths run up to 127, the largest value int8_t holds, so the cast changes none of
      // them.
      doc_.saveParams.bitsPerPixel = static_cast<int8_t>(depth);
      doc_.saveParams.grey = false;
      ChooseType(extension);
      QRadioButton* checked = Checked();
      ASSERT_NE(checked, nullptr) << depth << " " << extension;
      EXPECT_TRUE(checked->isEnabled())
          << depth << " " << extension << " " << checked->objectName().toStdString();
    }
}

// A format that writes only the depths of its mask, to reach the ends of the walk.
class MaskOnly : public GFXFile {
 public:
  explicit MaskOnly(uint32_t mask) : GFXFile("Mask", "*.MSK", mask, 0, false, 0) {}
  bool LoadStream(rasterkit::Buffer&, rasterkit::TStream*, int, rasterkit::GFXtra32*,
                  rasterkit::GFXFileDesc*) override {
    return false;
  }

 protected:
  void Probe(rasterkit::TStream*, rasterkit::GFXFileDesc*, int& answer) override { answer = 0; }
};

// Bit n - 1 of the mask stands for depth n, so 0x8080 offers 8 and 16. A missing depth moves up to
// the next one offered (12 gives 16), or down when nothing higher exists (64 gives 16). Two bits
// is never a result: 0x2 alone gives 0, and 0x80008B with depth 2 gives 4.
TEST(PreselectedDepth, NeverADepthTheFormatLacks) {
  struct Case {
    uint32_t mask;
    int depth, preselected;
  } cases[] = {
      {0x4000, 1, 15},    {0x1, 24, 1},     {0x1, 4, 1},      {0x2, 8, 0},      {0x800000, 32, 24},
      {0x80008B, 20, 24}, {0x80008B, 2, 4}, {0x8080, 12, 16}, {0x8080, 64, 16}, {0x89, 15, 8},
  };
  for (const Case& c : cases) {
    const MaskOnly format(c.mask);
    EXPECT_EQ(PreselectedDepth(format, c.depth), c.preselected)
        << std::hex << c.mask << std::dec << " " << c.depth;
  }
}

// Only the last suffix is replaced, so holiday.v2.JPEG keeps its v2 and becomes holiday.v2.gif. A
// name without a suffix gets one added.
TEST_F(SavePlusTest, ATypeChangeGivesTheTypedNameTheTypesExtension) {
  struct Case {
    const char* typed;
    const char* extension;
    const char* renamed;
  } cases[] = {
      {"photo.png", "jpg", "photo.jpg"},
      {"/pics/photo.png", "jpg", "/pics/photo.jpg"},
      {"holiday.v2.JPEG", "gif", "holiday.v2.gif"},
      {"noext", "png", "noext.png"},
  };
  for (const Case& c : cases) {
    form_->SavePicDlg->SetSelFileName(c.typed);
    ChooseType(c.extension);
    const QString name = form_->SavePicDlg->GetSelFileName();
    // Compares the last path component only, whether or not the dialog returns the folder with it.
    EXPECT_EQ(QFileInfo(name).fileName(), QFileInfo(c.renamed).fileName()) << c.typed;
  }
  // An empty box stays empty.
  form_->SavePicDlg->SetSelFileName("");
  ChooseType("png");
  EXPECT_EQ(form_->SavePicDlg->GetSelFileName(), "");
}

// Case doesn't matter, an alias such as jfif counts as its type, and only the last suffix is
// looked at. A name without extension is no mismatch, while an unknown one such as xyz is.
TEST_F(SavePlusTest, TypeMismatchComparesTheTypedExtensionWithTheType) {
  struct Case {
    const char* typed;
    const char* type;
    bool mismatch;
  } cases[] = {
      {"a.png", "jpg", true},   {"a", "jpg", false},         {"a.JPEG", "jpg", false},
      {"a.jfif", "jpg", false}, {"a.xyz", "png", true},      {"a.gif", "gif", false},
      {"a.tga", "bmp", true},   {"a.jpg.png", "png", false},
  };
  for (const Case& c : cases) {
    // The type has to be chosen before the name is entered: a type change rewrites the extension,
    // which would remove the mismatch under test.
    ChooseType(c.type);
    form_->SavePicDlg->selectFile(dir_.filePath(c.typed));
    // Starts as false so that the true checked below must come from the handler. A mismatch only
    // sets the flag; it doesn't refuse the file.
    bool accept = false;
    form_->SavePicDlgFileOk(accept);
    EXPECT_TRUE(accept) << c.typed;
    EXPECT_EQ(form_->TypeMismatch, c.mismatch) << c.typed << " as " << c.type;
  }
}

TEST_F(SavePlusTest, SetAsDefaultStoresThePositionInTheWholeFormatList) {
  ChooseType("gif");
  form_->SetAsDefaultClick();
  // Counts the formats in front of GIF in the linked list, so the first format has position 0. The
  // comparison is by pointer and relies on the lookup returning the list's own object.
  int position = 0;
  for (const GFXFile* format = GFXFile::Formats(); format != FindFormatForFile("x.gif").format;
       format = format->next)
    ++position;
  EXPECT_EQ(program_.settings.DefFileExt, position);
}

// Each part chooses the type first, since that resets the depth button, then sets depth and
// options and writes the file.
TEST_F(SavePlusTest, TheOptionsChangeTheWrittenFile) {
  // Interlaced PNG is Adam7; without the option it is not.
  ChooseType("png");
  form_->BPPClick(form_->TC24RB);
  form_->MultiPass->setChecked(true);
  EXPECT_EQ(Identify("%[interlace]", Write("adam7.png")), "PNG");
  form_->MultiPass->setChecked(false);
  EXPECT_EQ(Identify("%[interlace]", Write("plain.png")), "None");

  // Progressive JPEG, and the quality the file's tables say.
  ChooseType("jpg");
  form_->MultiPass->setChecked(true);
  form_->Quality->setValue(90);
  EXPECT_EQ(form_->QualityVal->text(), "90");
  EXPECT_EQ(Identify("%[interlace]", Write("progressive.jpg")), "JPEG");
  // ImageMagick estimates the quality from the quantization tables, so a difference of one is
  // allowed.
  EXPECT_NEAR(Identify("%Q", Write("progressive.jpg")).toInt(), 90, 1);
  form_->MultiPass->setChecked(false);
  form_->Quality->setValue(30);
  EXPECT_EQ(Identify("%[interlace]", Write("baseline.jpg")), "None");
  EXPECT_NEAR(Identify("%Q", Write("baseline.jpg")).toInt(), 30, 1);

  // 16 colours, 256 colours limited to 20, and monochrome in a GIF.
  ChooseType("gif");
  form_->BPPClick(form_->B4RB);
  // The image has 3072 colours, enough to fill all 16 palette entries.
  EXPECT_EQ(Identify("%k", Write("sixteen.gif")).toInt(), 16);
  form_->BPPClick(form_->B8RB);
  form_->LimitColsCB->setChecked(true);
  // setChecked() emits no clicked signal, so the click handler that enables the number box is
  // called by hand.
  form_->LimitColsCBClick();
  EXPECT_TRUE(form_->LimitCols->isEnabled());
  form_->LimitCols->setValue(20);
  const int limited = Identify("%k", Write("limited.gif")).toInt();
  // More than 16 colours shows that the limit cut down the 256-colour palette and didn't fall back
  // to 4 bits.
  EXPECT_GT(limited, 16);
  EXPECT_LE(limited, 20);
  form_->BPPClick(form_->MCRB);
  EXPECT_FALSE(form_->LimitColsCB->isEnabled());  // no palette to limit
  EXPECT_EQ(Identify("%k", Write("mono.gif")).toInt(), 2);

  // Grey JPEG: one channel.
  ChooseType("jpg");
  form_->BPPClick(form_->GSRB);
  EXPECT_EQ(Identify("%[channels]", Write("grey.jpg")), "gray");
}

TEST_F(SavePlusTest, OptimizeTakesTheAcceptedPanesSettings) {
  op::SaveOptimChoice offered;
  bool accept = true;
  // Captures offered and accept by reference, so assigning to them changes what the next click on
  // the button receives.
  program_.units.Provide<op::RunSaveOptimizer>([&](QWidget*, op::SaveOptimChoice& choice) {
    choice = offered;
    return accept;
  });
  ChooseType("png");
  // A value other than the offered 33, so that an unwanted change would show once GIF is chosen.
  form_->Quality->setValue(50);
  offered = {TypeIndex("gif") - 1, 4, true, 12, true, true, true, 33};
  form_->OptimizeBtn->click();
  EXPECT_EQ(form_->SavePicDlg->GetSelFilterIndex(), TypeIndex("gif"));
  EXPECT_EQ(Checked(), form_->B4RB);
  EXPECT_TRUE(form_->LimitColsCB->isChecked() && form_->LimitColsCB->isEnabled());
  EXPECT_EQ(form_->LimitCols->value(), 12);
  EXPECT_TRUE(form_->LimitCols->isEnabled());
  EXPECT_TRUE(form_->Dither->isChecked());
  EXPECT_TRUE(form_->Transparent->isChecked());
  EXPECT_TRUE(form_->MultiPass->isChecked());
  EXPECT_EQ(form_->Quality->value(), 50) << "GIF has no quality";
  const GFXSaveParams gif = form_->ChosenParams(TypeIndex("gif"));
  EXPECT_EQ(gif.bitsPerPixel, 4);
  EXPECT_EQ(gif.colours, 12);

  // A negative depth means grey: -8 selects the grey button.
  offered = {TypeIndex("jpg") - 1, -8, false, 234, false, false, false, 33};
  form_->OptimizeBtn->click();
  EXPECT_EQ(form_->SavePicDlg->GetSelFilterIndex(), TypeIndex("jpg"));
  EXPECT_EQ(Checked(), form_->GSRB);
  EXPECT_EQ(form_->Quality->value(), 33);
  EXPECT_FALSE(form_->MultiPass->isChecked());

  // Cancelled: nothing changes.
  accept = false;
  // Type, depth and quality all differ from the current state, so any of them taken over by
  // mistake would be noticed.
  offered = {TypeIndex("gif") - 1, 1, true, 2, true, true, true, 90};
  form_->OptimizeBtn->click();
  EXPECT_EQ(form_->SavePicDlg->GetSelFilterIndex(), TypeIndex("jpg"));
  EXPECT_EQ(Checked(), form_->GSRB);
  EXPECT_EQ(form_->Quality->value(), 33);
}

TEST_F(SavePlusTest, DitherAndTransparencyChangeTheWrittenGif) {
  ChooseType("gif");
  form_->BPPClick(form_->B4RB);
  // Dithering a smooth image into 16 colours breaks its flat runs into many more.
  auto transitions = [](const QString& file) {
    QProcess convert;
    convert.start("convert", {file, "rgb:-"});
    convert.waitForFinished(30000);
    const QByteArray rgb = convert.readAllStandardOutput();
    int changes = 0;
    // Compares each pixel with its left neighbour, three bytes back. The modulo skips the first
    // pixel of a row: at i = 192, pixel 64 starts the second row and would be compared with the
    // end of the first.
    for (qsizetype i = 3; i + 2 < rgb.size(); i += 3)
      if ((i / 3) % 64 != 0 && rgb.mid(i, 3) != rgb.mid(i - 3, 3)) ++changes;
    // A failed conversion gives no bytes and zero changes; the size check reports that directly.
    EXPECT_EQ(rgb.size(), 64 * 48 * 3) << file.toStdString();
    return changes;
  };
  form_->Dither->setChecked(false);
  const int plain = transitions(Write("plain.gif"));
  form_->Dither->setChecked(true);
  const int dithered = transitions(Write("dithered.gif"));
  EXPECT_GT(dithered, 2 * plain);

  // Transparency: the graphic control block names a transparent index.
  auto transparentFlag = [](const QString& file) {
    QFile gif(file);
    EXPECT_TRUE(gif.open(QIODevice::ReadOnly));
    const QByteArray bytes = gif.readAll();
    // A graphic control extension starts with 21 F9 and the block size 4; bit 0 of the byte after
    // that is the transparency flag. The explicit length 3 makes the search cover exactly these
    // bytes. A file without the block counts as opaque.
    const qsizetype block = bytes.indexOf(QByteArray("\x21\xF9\x04", 3));
    return block >= 0 && (bytes[block + 3] & 1) != 0;
  };
  form_->Transparent->setChecked(false);
  EXPECT_FALSE(transparentFlag(Write("opaque.gif")));
  form_->Transparent->setChecked(true);
  EXPECT_TRUE(transparentFlag(Write("transparent.gif")));
  EXPECT_EQ(Identify("%A", dir_.filePath("transparent.gif")), "True");
}

}  // namespace
