// Scanning through SANE's own test backend, with a configuration folder that lists only
// that backend: each mode, depth and frame layout gives the pixels the scanimage tool of
// the SANE utilities writes for the same options; read errors and Cancel give no image.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QFile>
#include <cstdlib>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <vector>

#include "rasterkit/bmp.h"
#include "rasterkit/dib.h"
#include "rasterkit/stream.h"
#include "scan/sanedevice.h"

// What the SANE libraries keep after sane_exit is theirs.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane\n"; }

namespace {

// Keeps the test backend mapped after sane_exit, so that leak reports can name its code.
[[maybe_unused]] void* const kBackendKept =
    dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top to bottom
  friend bool operator==(const Picture&, const Picture&) = default;
};

void PrintTo(const Picture& p, std::ostream* os) {
  *os << p.width << "x" << p.height << " (" << p.pixels.size() << " pixels)";
}

// Where two pictures of one size first differ, for the failure message.
std::string FirstDifference(const Picture& a, const Picture& b) {
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
    if (a.pixels[i] != b.pixels[i])
      return QString::asprintf("first difference at (%d, %d): %06X against %06X",
                               static_cast<int>(i % a.width), static_cast<int>(i / a.width),
                               a.pixels[i], b.pixels[i])
          .toStdString();
  return {};
}

class SaneTestBackend : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("scanimage").isEmpty() ||
        !QFile::exists("/etc/sane.d/test.conf"))
      GTEST_SKIP() << "the SANE utilities (sane-utils) are not installed";
    ASSERT_TRUE(dir_.isValid());
    QFile dll(dir_.filePath("dll.conf"));
    ASSERT_TRUE(dll.open(QIODevice::WriteOnly));
    dll.write("test\n");
    qputenv("SANE_CONFIG_DIR", QFile::encodeName(dir_.path()));
  }
  // The library reads SANE_CONFIG_DIR once a process: one folder serves every test.
  static inline QTemporaryDir dir_;
  // The backend's own defaults, then the options: it stays loaded between tests, and a
  // value the file leaves out would be the previous test's.
  void Configure(const QByteArray& options) {
    QFile defaults("/etc/sane.d/test.conf");
    ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
    QFile conf(dir_.filePath("test.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
    conf.write(defaults.readAll() + "\n" + options);
  }
  // Our scan with a resolution and an area (mm), decoded as a scanned image is.
  static Picture Scan(double resolution, const ScanArea& area, SANE_Status* status = nullptr) {
    SaneLibrary library;
    EXPECT_TRUE(library.Available());
    SaneDevice device(QStringLiteral("test:0"));
    EXPECT_EQ(device.OpenStatus(), SANE_STATUS_GOOD);
    device.Apply({std::nullopt, resolution, area});
    const ScanOutcome outcome = device.Read({});
    if (status) *status = outcome.status;
    if (outcome.status != SANE_STATUS_GOOD) return {};
    return Decode(outcome.dib);
  }
  static Picture Decode(const std::vector<uint8_t>& dib) {
    const rasterkit::DibLayout layout = rasterkit::ValidateDib(dib);
    rasterkit::TMemoryStream bits(layout.bits.data(), layout.bits.size());
    rasterkit::Buffer image;
    EXPECT_TRUE(rasterkit::BitmapFromStream(image, layout.header, &bits, nullptr));
    Picture picture{image.Width(), image.Height(), {}};
    for (int32_t y = 0; y < image.Height(); ++y)
      for (int32_t x = 0; x < image.Width(); ++x)
        picture.pixels.push_back(image.At(x, y) & 0xFFFFFF);
    return picture;
  }
  // What scanimage writes for the same options, made 8-bit RGB by netpbm (16-bit samples
  // scaled with rounding, 1-bit ones to 0 and 255).
  Picture Reference(double resolution, const ScanArea& area) {
    const QString pnm = dir_.filePath("reference.pnm"), ppm = dir_.filePath("reference.ppm");
    QProcess scan;
    scan.setStandardOutputFile(pnm);
    scan.start(
        "scanimage",
        {"-d", "test:0", "--format=pnm", "--resolution", QString::number(resolution), "-l",
         QString::number(area.left), "-t", QString::number(area.top), "-x",
         QString::number(area.right - area.left), "-y", QString::number(area.bottom - area.top)});
    EXPECT_TRUE(scan.waitForFinished(60000));
    EXPECT_EQ(scan.exitCode(), 0);
    EXPECT_EQ(
        QProcess::execute("sh", {"-c", "ppmtoppm < '" + pnm + "' | pamdepth 255 > '" + ppm + "'"}),
        0);
    return ReadPpm(ppm);
  }
  // The left `width` columns of a picture at least that wide.
  static Picture Cut(const Picture& picture, int width) {
    if (width <= 0 || width >= picture.width) return picture;
    Picture cut{width, picture.height, {}};
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < width; ++x)
        cut.pixels.push_back(picture.pixels[static_cast<size_t>(y) * picture.width + x]);
    return cut;
  }
  static Picture ReadPpm(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    qsizetype pos = 0;
    auto token = [&] {
      while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos]))) ++pos;
      QByteArray t;
      while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos])))
        t += bytes[pos++];
      return t;
    };
    if (token() != "P6") return {};
    Picture picture;
    picture.width = token().toInt();
    picture.height = token().toInt();
    if (token() != "255") return {};
    ++pos;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData() + pos);
    if (bytes.size() - pos < qsizetype{picture.width} * picture.height * 3) return {};
    for (int i = 0; i < picture.width * picture.height; ++i, p += 3)
      picture.pixels.push_back(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
    return picture;
  }
};

TEST_F(SaneTestBackend, EachModeDepthAndFrameLayoutGivesTheReferencePixels) {
  const struct {
    const char* label;
    QByteArray options;
    double resolution;
    ScanArea area;
    QByteArray referenceOptions = {};  // where the utility cannot scan the same way
  } cases[] = {
      {"grey 1 bit", "mode Gray\ndepth 1\ntest-picture \"Grid\"\n", 50, {0, 0, 30, 20}},
      {"grey 8 bits", "mode Gray\ndepth 8\ntest-picture \"Color pattern\"\n", 25, {0, 0, 40, 25}},
      {"grey 16 bits", "mode Gray\ndepth 16\ntest-picture \"Color pattern\"\n", 25, {0, 0, 40, 25}},
      {"colour 8 bits",
       "mode Color\ndepth 8\ntest-picture \"Color pattern\"\n",
       25,
       {2, 3, 45, 30}},
      {"colour 16 bits",
       "mode Color\ndepth 16\ntest-picture \"Color pattern\"\n",
       25,
       {0, 0, 40, 25}},
      {"three passes, 8 bits, green first",
       "mode Color\ndepth 8\nthree-pass true\nthree-pass-order GBR\ntest-picture \"Color "
       "pattern\"\n",
       25,
       {0, 0, 40, 25}},
      {"three passes, 16 bits, blue first: as one pass",
       "mode Color\ndepth 16\nthree-pass true\nthree-pass-order BRG\ntest-picture \"Color "
       "pattern\"\n",
       25,
       {0, 0, 40, 25},
       "mode Color\ndepth 16\ntest-picture \"Color pattern\"\n"},
      {"hand scanner: open height",
       "mode Gray\ndepth 8\nhand-scanner true\ntest-picture \"Color pattern\"\n",
       10,
       {0, 0, 40, 25}},
      // Rows longer than their pixels: the utility writes them as they come, so the
      // reference is the scan without the loss, cut to the width.
      {"bytes lost at the end of each row",
       "mode Color\ndepth 8\nppl-loss 3\ntest-picture \"Color pattern\"\n",
       25,
       {0, 0, 40, 25},
       "mode Color\ndepth 8\ntest-picture \"Color pattern\"\n"},
  };
  for (const auto& c : cases) {
    Configure(c.options);
    const Picture ours = Scan(c.resolution, c.area);
    if (!c.referenceOptions.isEmpty()) Configure(c.referenceOptions);
    const Picture reference = c.referenceOptions.isEmpty()
                                  ? Reference(c.resolution, c.area)
                                  : Cut(Reference(c.resolution, c.area), ours.width);
    ASSERT_GT(reference.pixels.size(), 0u) << c.label;
    EXPECT_EQ(ours, reference) << c.label << " " << FirstDifference(ours, reference);
    // Not one flat colour: the comparison says something.
    EXPECT_NE(std::count(reference.pixels.begin(), reference.pixels.end(), reference.pixels[0]),
              static_cast<std::ptrdiff_t>(reference.pixels.size()))
        << c.label;
  }
}

// The utility cannot write 1-bit colour; the grid it writes in 1-bit grey is the same
// picture, and solid white is white.
TEST_F(SaneTestBackend, OneBitColourGivesBlackAndWhite) {
  const ScanArea area{0, 0, 30, 20};
  Configure("mode Gray\ndepth 1\ntest-picture \"Grid\"\n");
  const Picture grey = Reference(50, area);
  Configure("mode Color\ndepth 1\ntest-picture \"Grid\"\n");
  const Picture colour = Scan(50, area);
  EXPECT_EQ(colour, grey) << FirstDifference(colour, grey);
  Configure("mode Color\ndepth 1\ntest-picture \"Solid white\"\n");
  const Picture white = Scan(50, area);
  ASSERT_FALSE(white.pixels.empty());
  EXPECT_EQ(std::count(white.pixels.begin(), white.pixels.end(), 0xFFFFFFu),
            static_cast<std::ptrdiff_t>(white.pixels.size()));
}

TEST_F(SaneTestBackend, ReadErrorsGiveTheirStatusAndNoImage) {
  const struct {
    const char* code;
    SANE_Status expected;
  } cases[] = {
      {"SANE_STATUS_IO_ERROR", SANE_STATUS_IO_ERROR},
      {"SANE_STATUS_JAMMED", SANE_STATUS_JAMMED},
      {"SANE_STATUS_NO_DOCS", SANE_STATUS_NO_DOCS},
      {"SANE_STATUS_COVER_OPEN", SANE_STATUS_COVER_OPEN},
      {"SANE_STATUS_NO_MEM", SANE_STATUS_NO_MEM},
      {"SANE_STATUS_CANCELLED", SANE_STATUS_CANCELLED},
      {"SANE_STATUS_EOF", SANE_STATUS_INVAL},  // the data ends before the first row
  };
  // An error ends the scan with the reader thread stopped wherever it is, as Cancel does:
  // each read runs in a child process for the same reason.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& c : cases) {
    Configure("mode Gray\ndepth 8\nread-status-code \"" + QByteArray(c.code) + "\"\n");
    EXPECT_EXIT(
        {
          SANE_Status status = SANE_STATUS_GOOD;
          const Picture picture = Scan(25, {0, 0, 20, 20}, &status);
          std::_Exit(status == c.expected && picture.pixels.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.code;
  }
}

// The backend stops its reader thread wherever it is, which may leave that thread's locks
// taken: the process that cancelled scans no more, so the read runs in a child process.
TEST_F(SaneTestBackend, CancelStopsAReadUnderWay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Configure(
      "mode Color\ndepth 8\nresolution 50\nbr_x 80\nbr_y 100\nread-limit true\nread-limit-size "
      "64\n");
  EXPECT_EXIT(
      {
        SaneLibrary library;
        SaneDevice device(QStringLiteral("test:0"));
        int calls = 0;
        const ScanOutcome outcome = device.Read([&](int) {
          if (++calls == 2) device.Cancel();
        });
        std::_Exit(
            outcome.status == SANE_STATUS_CANCELLED && outcome.dib.empty() && calls >= 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(SaneTestBackend, ChoicesNameTheModesResolutionAndArea) {
  Configure("mode Gray\nresolution 75\n");
  SaneLibrary library;
  const std::vector<SaneLibrary::Device> devices = library.Devices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "test:0");
  SaneDevice device(devices[1].name);
  ASSERT_EQ(device.OpenStatus(), SANE_STATUS_GOOD);
  ScanChoices choices = device.Choices();
  EXPECT_EQ(choices.modes, QStringList({"Gray", "Color"}));
  EXPECT_EQ(choices.mode, "Gray");
  ASSERT_TRUE(choices.hasResolution);
  EXPECT_EQ(choices.resolution, 75);
  EXPECT_EQ(choices.resolutionMin, 1);
  EXPECT_EQ(choices.resolutionMax, 1200);
  ASSERT_TRUE(choices.hasArea);
  EXPECT_EQ(choices.areaLimits, (ScanArea{0, 0, 200, 200}));
  device.Apply({QStringLiteral("Color"), 150.0, ScanArea{10, 20, 30, 40}});
  choices = device.Choices();
  EXPECT_EQ(choices.mode, "Color");
  EXPECT_EQ(choices.resolution, 150);
  EXPECT_EQ(choices.area, (ScanArea{10, 20, 30, 40}));
}

}  // namespace
