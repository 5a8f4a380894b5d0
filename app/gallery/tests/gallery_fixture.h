// Test support for the gallery: a private folder, images written through the program's
// own saving road, and a build host that records what the build reported and asked.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "files/saveimage.h"
#include "gallery/gallerybuild.h"
#include "rasterkit/buffer.h"
#include "rasterkit/gfxfiles.h"
#include "shell/program.h"

// A width x height image of one colour (0x00RRGGBB) in the format of the name's extension.
inline void WriteImage(const QString& path, int width, int height, uint32_t rgb = 0x3060C0) {
  rasterkit::Buffer image;
  image.Alloc(rasterkit::Pair<int>(width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.At(x, y) = rgb;
  Program program;
  ASSERT_EQ(WriteImageFile(program, path, image, nullptr, false).result, kImageSaved)
      << path.toStdString();
}

inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

class RecordingHost : public GalleryHost {
 public:
  explicit RecordingHost(bool replace = false) : replace_(replace) {}
  void Report(const QString& key) override { reports << key; }
  void ReportUnreadableNames(const QStringList& names) override { unreadable << names; }
  bool AskReplace(const QString& fileName) override {
    asked << fileName;
    return replace_;
  }
  QStringList reports, asked, unreadable;

 private:
  bool replace_;
};

// A folder of its own for each test, with the images in "src".
class GalleryFolder : public ::testing::Test {
 public:
  Program program_;
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    ASSERT_TRUE(QDir(root_.path()).mkpath(QStringLiteral("src")));
  }
  QString Path(const QString& name) const { return root_.filePath(name); }
  QString Source(const QString& name) const {
    return root_.filePath(QStringLiteral("src/") + name);
  }
  // The settings of a first start, for the source folder and destination "out".
  GallerySettings Defaults() const {
    GallerySettings s;
    s.imageFolder = Path(QStringLiteral("src"));
    s.destination = Path(QStringLiteral("out"));
    return s;
  }
  GalleryResult Build(GallerySettings& s, GalleryHost& host, bool stale = true) {
    return BuildGallery(program_, s, host, stale);
  }

 private:
  QTemporaryDir root_;
};
