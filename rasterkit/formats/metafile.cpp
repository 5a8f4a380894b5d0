// The two metafile format objects: Windows metafiles and enhanced metafiles. Each reads
// both kinds (the file decides) and writes its own kind.
#include "metafile_player.h"
#include "metafile_writer.h"
#include "rasterkit/gfxfiles.h"
#include "row_sink.h"

namespace rasterkit {

namespace {

// Stored little-endian, so a stream with this key opens with the bytes D7 CD C6 9A.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

// Peeks at four bytes and rewinds, because both header readers must start at the key itself.
// Anything without the placeable key goes to ReadEmfHeader.
MetafileHeader ReadHeader(TStream* stream) {
  const int64_t start = stream->Position();
  uint8_t key[4];
  stream->ReadBuffer(key, 4);
  stream->SetPosition(start);
  return GetLE32(key) == kPlaceableKey ? ReadWmfHeader(stream) : ReadEmfHeader(stream);
}

class WMFFile : public GFXFile {
 public:
  explicit WMFFile(bool enhanced)
      : GFXFile(enhanced ? "Enhanced Metafile" : "Windows Metafile", enhanced ? "*.EMF" : "*.WMF",
                0x800000, 0, false, 0),
        enhanced(enhanced) {}

  // Chooses the name, extension and writer; loading follows the enhanced flag of the header
  // instead.
  const bool enhanced;

  // The answer is set only after ReadHeader has returned, so an exception from it leaves the
  // caller's value untouched. A null desc asks for the answer alone.
  void Probe(TStream* stream, GFXFileDesc* desc, int& answer) override {
    const MetafileHeader h = ReadHeader(stream);
    answer = 1;
    if (desc != nullptr) {
      desc->Clear();
      desc->width = h.width;
      desc->height = h.height;
      desc->colour = true;
      desc->indexed = h.palette;
      desc->bitsPerPixel = 24;
      desc->bitsPerChannel = 8;
      desc->imageCount = 1;
    }
  }

  bool LoadStream(Buffer& image, TStream* stream, int, GFXtra32*, GFXFileDesc*) override {
    const MetafileHeader h = ReadHeader(stream);
    // Stopping here leaves the image as it was, since RowSink has not yet touched it.
    if (!Step(50)) return false;
    RowSink sink(image, h.width, h.height);  // allocates and clears the picture's rectangle
    return h.enhanced ? PlayEmf(stream, h, image) : PlayWmf(stream, h, image);
  }

  bool SaveStream(Buffer& image, const IndexImage*, TStream* stream, GFXSaveParams*,
                  GFXtra32*) override {
    // Checked before either writer runs, so a refused step puts nothing in the stream.
    if (!Step(50)) return false;
    if (enhanced) {
      WriteEmf(image, stream);
    } else {
      WriteWmf(image, stream);
    }
    return true;
  }
};

}  // namespace

GFXFile& WMFFormat() {
  // Built on the first call and shared by every later caller.
  static WMFFile format(false);
  return format;
}

GFXFile& EMFFormat() {
  static WMFFile format(true);
  return format;
}

}  // namespace rasterkit
