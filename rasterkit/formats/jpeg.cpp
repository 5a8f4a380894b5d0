// The JPEG format object: JFIF files read by the JPEG decoder and written by the JPEG
// encoder, 24-bit colour or 8-bit grey, baseline or progressive, with a quality setting.
#include "jpeg_decoder.h"
#include "jpeg_encoder.h"
#include "rasterkit/gfxfiles.h"

namespace rasterkit {

namespace {

class JPGFile : public GFXFile {
 public:
  JPGFile() : GFXFile("JPEG", "*.JPG;*.JPEG;*.JFIF", 0x800000, 0x80, true, 1) {}

  void Probe(TStream* stream, GFXFileDesc* desc, int& answer) override {
    answer = JpegTestStream(stream, desc);
  }

  bool LoadStream(Buffer& image, TStream* stream, int, GFXtra32*, GFXFileDesc* desc) override {
    return JpegLoadStream(image, stream, desc);
  }

  bool SaveStream(Buffer& image, const IndexImage*, TStream* stream, GFXSaveParams* params,
                  GFXtra32*) override {
    return JpegSaveStream(image, stream, *params);
  }
};

}  // namespace

GFXFile& JPGFormat() {
  static JPGFile format;
  return format;
}

}  // namespace rasterkit
