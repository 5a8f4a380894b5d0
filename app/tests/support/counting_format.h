// Test support: a format for the extension ".cnt" that reads PNG data through the
// library's own PNG format and counts the decodes, so that a test sees whether a file was
// read again. Appended once to the library's format list; read-only.
#pragma once

#include <functional>

#include "rasterkit/gfxfiles.h"

class CountingFormat : public rasterkit::GFXFile {
 public:
  static CountingFormat& Installed() {
    static CountingFormat* format = [] {
      auto* made = new CountingFormat;  // the library's list keeps it to the end
      rasterkit::GFXFile::Library().Append(*made);
      return made;
    }();
    return *format;
  }

  int loads = 0;
  // Runs at the start of every decode (a test's user acting while a file is read).
  std::function<void()> duringLoad;

  bool LoadStream(rasterkit::Buffer& image, rasterkit::TStream* stream, int imageNumber,
                  rasterkit::GFXtra32* extra, rasterkit::GFXFileDesc* desc) override {
    ++loads;
    if (duringLoad) duringLoad();
    return Png().LoadStream(image, stream, imageNumber, extra, desc);
  }

 protected:
  void Probe(rasterkit::TStream* stream, rasterkit::GFXFileDesc* desc, int& answer) override {
    answer = Png().TestStream(stream, desc);
  }

 private:
  CountingFormat() : GFXFile("Counted PNG", "*.CNT", 0, 0, false, 0) {}
  static rasterkit::GFXFile& Png() { return *rasterkit::GFXFile::GetDefaultFormat("x.png"); }
};
