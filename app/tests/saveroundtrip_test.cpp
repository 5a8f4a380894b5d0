// Every writable format saved through the saving road reads back as the image was, with
// the library's own reader and with an independent one (netpbm, libjpeg-turbo's djpeg,
// ImageMagick); JPEG within its coding error.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>

#include "document/p_udbuf.h"
#include "files/saveimage.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "support/qt_app.h"

using rasterkit::Buffer;
using rasterkit::GFXFile;
using rasterkit::GFXSaveParams;
using rasterkit::Pair;

namespace {

// 216 colours of a 6 x 6 x 6 cube in a pattern that changes at every pixel, so that
// palette formats can hold the image exactly.
void Fill(Buffer& image, int w, int h) {
  image.Alloc(Pair<int>(w, h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int i = (x * 7 + y * 13) % 216;
      image.At(x, y) =
          static_cast<uint32_t>((i / 36) * 51 << 16 | (i / 6 % 6) * 51 << 8 | (i % 6) * 51);
    }
}

struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0x00RRGGBB, rows top first
};

// A binary PPM (P6, maxval 255) as the netpbm tools and ImageMagick write it.
Pixels ParsePpm(const QByteArray& data) {
  Pixels p;
  qsizetype at = 0;
  auto token = [&] {
    for (;;) {
      while (at < data.size() && isspace(static_cast<unsigned char>(data[at]))) ++at;
      if (at < data.size() && data[at] == '#') {
        while (at < data.size() && data[at] != '\n') ++at;
        continue;
      }
      break;
    }
    const qsizetype start = at;
    while (at < data.size() && !isspace(static_cast<unsigned char>(data[at]))) ++at;
    return data.mid(start, at - start);
  };
  if (token() != "P6") return p;
  const int w = token().toInt(), h = token().toInt(), maxval = token().toInt();
  ++at;
  if (maxval != 255 || data.size() - at < qsizetype{w} * h * 3) return p;
  p.width = w;
  p.height = h;
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData() + at);
  for (qsizetype i = 0; i < qsizetype{w} * h; ++i)
    p.rgb.push_back(uint32_t{bytes[3 * i]} << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2]);
  return p;
}

Pixels RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
  EXPECT_EQ(process.exitCode(), 0)
      << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return ParsePpm(process.readAllStandardOutput());
}

Pixels Ours(const QString& path) {
  Buffer image;
  GFXFile::Load(image, QFile::encodeName(path).toStdString(), nullptr, 0, nullptr);
  Pixels p;
  p.width = image.Width();
  p.height = image.Height();
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.rgb.push_back(image.At(image.left + x, image.top + y) & 0xFFFFFF);
  return p;
}

// The largest difference of one channel between the image and what was read.
int LargestError(const Buffer& image, const Pixels& read) {
  if (read.width != image.Width() || read.height != image.Height()) return 256;
  int worst = 0;
  for (int y = 0; y < read.height; ++y)
    for (int x = 0; x < read.width; ++x) {
      const uint32_t a = image.At(x, y), b = read.rgb[static_cast<size_t>(y) * read.width + x];
      for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int(a >> shift & 255) - int(b >> shift & 255)));
    }
  return worst;
}

struct Case {
  const char* file;
  int depth;  // 0: the format's highest
  int quality;
  const char* tool;  // independent reader writing a PPM to its output; empty: none exists
  int maxError;      // JPEG's coding error, 0 elsewhere
};

class SaveRoundTripTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { TestApp(); }
  Program program_;  // its language is empty: keys come back as their own texts
};

TEST_P(SaveRoundTripTest, ReadsBackAsItWasSaved) {
  const Case& c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.path() + "/" + c.file;
  UDBuffer doc;
  Fill(doc, 37, 23);
  GFXSaveParams params;
  params.bitsPerPixel = static_cast<int8_t>(c.depth);
  params.quality = static_cast<uint8_t>(c.quality);
  ASSERT_EQ(SaveImageFile(program_, path, doc, &params, false), kImageSaved);
  ASSERT_EQ(doc.fileName, path);
  EXPECT_LE(LargestError(doc, Ours(path)), c.maxError) << "our reader";
  if (*c.tool) {
    QStringList command = QString(c.tool).split(' ');
    const QString program = command.takeFirst();
    command << (program == "convert" ? QString(c.file).section('.', -1) + ":" + path : path);
    if (program == "convert")
      command << "-depth"
              << "8"
              << "ppm:-";
    EXPECT_LE(LargestError(doc, RunTool(program, command)), c.maxError) << c.tool;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWritableFormat, SaveRoundTripTest,
    ::testing::Values(Case{"a.frm", 0, 0, "", 0},  // the library's own format
                      Case{"a.frm", 24, 0, "", 0}, Case{"a.pcx", 24, 0, "pcxtoppm", 0},
                      Case{"a.pcx", 8, 0, "pcxtoppm", 0}, Case{"a.lbm", 24, 0, "ilbmtoppm", 0},
                      Case{"a.iff", 8, 0, "ilbmtoppm", 0}, Case{"a.bmp", 24, 0, "bmptopnm", 0},
                      Case{"a.bmp", 8, 0, "bmptopnm", 0}, Case{"a.jpg", 24, 95, "djpeg -pnm", 24},
                      Case{"a.png", 24, 0, "pngtopnm", 0}, Case{"a.png", 8, 0, "pngtopnm", 0},
                      Case{"a.wmf", 24, 0, "convert -density 96", 0},
                      Case{"a.emf", 24, 0, "", 0},  // no independent reader on this system
                      Case{"a.gif", 8, 0, "giftopnm", 0}, Case{"a.gif", -1, 0, "giftopnm", 0},
                      Case{"a.tga", 24, 0, "convert", 0}, Case{"a.tga", 8, 0, "convert", 0}),
    [](const auto& info) {
      return QString("%1_%2")
                 .arg(QString(info.param.file).mid(2))
                 .arg(info.param.depth < 0 ? 0 : info.param.depth)
                 .toStdString() +
             (info.param.depth < 0 ? "adaptive" : "");
    });

}  // namespace
