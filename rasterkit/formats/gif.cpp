// GIF files of versions 87a and 89a: any frame of an animated file composed over the
// frames before it (disposal, transparency, local colour tables, interlace); writes one
// frame of 1 to 8 bits, 89a with a transparent colour or 87a without, optionally interlaced.
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "gif_lzw.h"
#include "rasterkit/streambuf.h"
#include "row_sink.h"

namespace rasterkit {

namespace {

constexpr int kScreenSize = 13;     // "GIFnnn", logical screen descriptor
constexpr int kDescriptorSize = 9;  // image descriptor after its ','
constexpr uint8_t kImageIntroducer = ',';
constexpr uint8_t kExtensionIntroducer = '!';
constexpr uint8_t kTrailer = ';';
constexpr uint8_t kGraphicControl = 0xF9;
constexpr uint8_t kTableFlag = 0x80;
constexpr uint8_t kInterlaceFlag = 0x40;
constexpr int kMaxSide = 0xFFFF;

struct Pass {
  int rowStep, firstRow;
};
constexpr Pass kInterlacePasses[4] = {{8, 0}, {8, 4}, {4, 2}, {2, 1}};
constexpr Pass kSequential[1] = {{1, 0}};

std::span<const Pass> Passes(bool interlaced) {
  return interlaced ? std::span<const Pass>(kInterlacePasses) : std::span<const Pass>(kSequential);
}

enum Disposal { kRestoreBackground = 2, kRestorePrevious = 3 };

struct Screen {
  uint8_t raw[kScreenSize];

  bool Signed() const { return std::memcmp(raw, "GIF", 3) == 0; }
  int64_t Width() const { return GetLE16(raw + 6); }
  int64_t Height() const { return GetLE16(raw + 8); }
  bool HasTable() const { return (raw[10] & kTableFlag) != 0; }
  int TableBits() const { return (raw[10] & 7) + 1; }
  int ColourResolution() const { return ((raw[10] >> 4) & 7) + 1; }
  uint8_t BackgroundIndex() const { return raw[11]; }
};

struct ImageDescriptor {
  uint8_t raw[kDescriptorSize];

  int64_t Left() const { return GetLE16(raw); }
  int64_t Top() const { return GetLE16(raw + 2); }
  int64_t Width() const { return GetLE16(raw + 4); }
  int64_t Height() const { return GetLE16(raw + 6); }
  bool HasTable() const { return (raw[8] & kTableFlag) != 0; }
  bool Interlaced() const { return (raw[8] & kInterlaceFlag) != 0; }
  int TableBits() const { return (raw[8] & 7) + 1; }
};

// What the walk over a file's blocks finds without decoding any pixel.
struct Layout {
  Screen screen{};
  int32_t frames = 0;
  int maxBits = 0;
  int64_t right = 0, bottom = 0;  // the frames' extent
  int64_t dataBytes = 0;          // in the frames' data sub-blocks
};

// Returns the bytes the sub-blocks hold.
int64_t SkipSubBlocks(StreamBuf& in) {
  int64_t bytes = 0;
  while (const uint8_t size = in.GetByte()) {
    in.Skip(size);
    bytes += size;
  }
  return bytes;
}

// Pixels one byte of LZW data can yield at most: a code takes at least three bits and
// stands for a string of at most 4096 pixels.
constexpr int64_t kMaxPixelsPerDataByte = 4096 * 8 / 3 + 1;

// Reads the colour table of 1 << bits entries as pixel words; the rest stays black.
void ReadTable(StreamBuf& in, int bits, uint32_t (&table)[256]) {
  std::fill(std::begin(table), std::end(table), 0u);
  uint8_t rgb[768];
  const int entries = 1 << bits;
  in.Read(rgb, entries * 3);
  for (int i = 0; i < entries; ++i)
    table[i] = uint32_t{rgb[3 * i]} << 16 | uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
}

// Walks the blocks after the screen descriptor (stream just past the 13 bytes) as far as
// the data goes; an unknown block ends the walk and a short file ends it early.
void WalkBlocks(StreamBuf& in, Layout& layout) {
  try {
    if (layout.screen.HasTable()) in.Skip(3 << layout.screen.TableBits());
    for (;;) {
      const uint8_t introducer = in.GetByte();
      if (introducer == kImageIntroducer) {
        ImageDescriptor d;
        in.Read(d.raw, kDescriptorSize);
        layout.maxBits = std::max(layout.maxBits, d.TableBits());
        layout.right = std::max(layout.right, d.Left() + d.Width());
        layout.bottom = std::max(layout.bottom, d.Top() + d.Height());
        if (d.HasTable()) in.Skip(3 << d.TableBits());
        ++layout.frames;
      } else if (introducer != kExtensionIntroducer) {
        return;
      }
      in.GetByte();  // LZW minimum code size or extension label
      const int64_t bytes = SkipSubBlocks(in);
      if (introducer == kImageIntroducer) layout.dataBytes += bytes;
    }
  } catch (const EFilerError&) {
  }
}

Layout ReadLayout(TStream* stream) {
  Layout layout;
  StreamBuf in(stream, 4096);
  in.Read(layout.screen.raw, kScreenSize);
  if (!layout.screen.Signed()) throw EInvalidImage();
  layout.maxBits = layout.screen.TableBits();
  WalkBlocks(in, layout);
  return layout;
}

// The image a file loads to: the logical screen, grown to hold every frame (some writers
// leave the screen at 0 x 0 or smaller than their frames).
int64_t CanvasWidth(const Layout& l) { return std::max(l.screen.Width(), l.right); }
int64_t CanvasHeight(const Layout& l) { return std::max(l.screen.Height(), l.bottom); }

// The canvas may be larger than the frames only by the background a file may ask for.
void RequireCanvasWithinData(const Layout& l) {
  RequireFillableCanvas(CanvasWidth(l), CanvasHeight(l), l.dataBytes, kMaxPixelsPerDataByte);
}

// The graphic control extension in force for the next image.
struct Control {
  bool transparent = false;
  uint8_t transparentIndex = 0;
  int disposal = 0;
};

// Reads blocks up to the next image descriptor, remembering its control extension.
Control ReadUpToImage(StreamBuf& in) {
  Control control;
  for (;;) {
    const uint8_t introducer = in.GetByte();
    if (introducer == kImageIntroducer) return control;
    // The trailer, or anything else, before the frame asked for: it does not exist.
    if (introducer != kExtensionIntroducer) throw EInvalidImage();
    const uint8_t label = in.GetByte();
    const uint8_t size = label == kGraphicControl ? in.GetByte() : 0;
    if (size == 4) {
      uint8_t gce[4];
      in.Read(gce, 4);
      control.transparent = (gce[0] & 1) != 0;
      control.disposal = (gce[0] >> 2) & 7;
      control.transparentIndex = gce[3];
    } else {
      in.Skip(size);
    }
    if (label != kGraphicControl || size != 0) SkipSubBlocks(in);
  }
}

// The overlap of a frame with the target image, in image coordinates.
struct Clip {
  int64_t x0, x1;  // columns, empty when x0 > x1
  int64_t y0, y1;  // rows
  bool Empty() const { return x0 > x1 || y0 > y1; }
};

Clip ClipFrame(const Buffer& image, int64_t left, int64_t top, int64_t width, int64_t height) {
  return Clip{std::max<int64_t>(left, image.left), std::min<int64_t>(left + width - 1, image.right),
              std::max<int64_t>(top, image.top), std::min<int64_t>(top + height - 1, image.bottom)};
}

void Fill(Buffer& image, const Clip& c, uint32_t colour) {
  if (c.Empty()) return;
  for (int64_t y = c.y0; y <= c.y1; ++y) {
    uint32_t* row = image.Row(static_cast<int32_t>(y)) - image.left;
    std::fill(row + c.x0, row + c.x1 + 1, colour);
  }
}

class GIFFile : public GFXFile {
 public:
  GIFFile() : GFXFile("CompuServe GIF", "*.GIF", 0xFF, 0, true, 0) {}

  void Probe(TStream* stream, GFXFileDesc* desc, int& answer) override {
    if (desc == nullptr) {
      Screen screen;
      stream->ReadBuffer(screen.raw, kScreenSize);
      answer = screen.Signed() ? 1 : 0;
    } else {
      const Layout l = ReadLayout(stream);
      if (l.frames > 0) RequireCanvasWithinData(l);
      desc->Clear();
      desc->width = static_cast<int32_t>(std::min<int64_t>(CanvasWidth(l), INT32_MAX));
      desc->height = static_cast<int32_t>(std::min<int64_t>(CanvasHeight(l), INT32_MAX));
      desc->colour = true;
      desc->indexed = true;
      desc->bitsPerPixel = static_cast<uint8_t>(l.maxBits);
      desc->bitsPerChannel = static_cast<uint8_t>(l.screen.ColourResolution());
      desc->imageCount = l.frames;
      answer = l.frames > 0 ? 1 : -1;
    }
  }

  bool LoadStream(Buffer& image, TStream* stream, int imageNumber, GFXtra32* extra,
                  GFXFileDesc* desc) override {
    const int64_t start = stream->Position();
    const Layout layout = ReadLayout(stream);
    // A frame the file does not hold is refused before anything is drawn.
    if (imageNumber < 0 || imageNumber >= layout.frames) throw EInvalidImage();
    stream->SetPosition(start + kScreenSize);

    StreamBuf in(stream, 8192);
    uint32_t global[256] = {};
    if (layout.screen.HasTable()) ReadTable(in, layout.screen.TableBits(), global);
    RequireCanvasWithinData(layout);
    if (image.Empty()) {
      image.Alloc(
          Pair<int>(static_cast<int>(CanvasWidth(layout)), static_cast<int>(CanvasHeight(layout))));
    }
    uint32_t background = 0;

    std::vector<uint8_t> indices;
    for (int frame = 0;; ++frame) {
      const Control control = ReadUpToImage(in);
      ImageDescriptor d;
      in.Read(d.raw, kDescriptorSize);
      uint32_t palette[256];
      if (d.HasTable()) {
        ReadTable(in, d.TableBits(), palette);
      } else {
        std::copy(std::begin(global), std::end(global), palette);
      }
      if (frame == 0) {
        // The screen's background index picks from the first frame's table.
        background = palette[layout.screen.BackgroundIndex()];
        Fill(image, ClipFrame(image, 0, 0, CanvasWidth(layout), CanvasHeight(layout)), background);
        if (extra != nullptr) extra->secondColour = background;
      }
      // The code size follows the pixel values the encoder met, not the table: a small
      // code size under a large table is valid. Above 8 bits the initial codes are no
      // longer pixel indices.
      const int minCodeSize = in.GetByte();
      if (minCodeSize < 2 || minCodeSize > 8) throw EInvalidImage();

      const bool requested = frame == imageNumber;
      const Clip clip = ClipFrame(image, d.Left(), d.Top(), d.Width(), d.Height());
      bool draw = true;
      bool keyed = control.transparent;
      if (!requested && control.disposal == kRestoreBackground) {
        Fill(image, clip, background);
        draw = false;
      } else if (!requested && control.disposal == kRestorePrevious) {
        draw = false;
      }
      if (requested && desc != nullptr) {
        desc->interlaced = d.Interlaced();
        if (control.transparent) {
          desc->transparent = true;
          if (extra != nullptr) extra->secondColour = palette[control.transparentIndex];
          // The first frame keeps its transparent pixels' colour so that the caller can
          // key them out itself.
          if (frame == 0) keyed = false;
        }
        if (desc->palette != nullptr) {
          for (int i = 0; i < 256; ++i) {
            desc->palette[3 * i] = static_cast<uint8_t>(palette[i] >> 16);
            desc->palette[3 * i + 1] = static_cast<uint8_t>(palette[i] >> 8);
            desc->palette[3 * i + 2] = static_cast<uint8_t>(palette[i]);
          }
        }
      }

      GifLzwReader lzw(in, minCodeSize);
      indices.resize(static_cast<size_t>(d.Width()));
      const int64_t height = d.Height();
      const bool stopAtLastVisibleRow = requested && !d.Interlaced();
      for (const Pass& pass : Passes(d.Interlaced())) {
        for (int64_t y = pass.firstRow; y < height; y += pass.rowStep) {
          const int64_t row = d.Top() + y;
          if (stopAtLastVisibleRow && row > clip.y1) return true;
          for (uint8_t& index : indices) index = lzw.NextPixel();
          if (draw && !clip.Empty() && row >= clip.y0 && row <= clip.y1) {
            uint32_t* target = image.Row(static_cast<int32_t>(row)) - image.left;
            for (int64_t x = clip.x0; x <= clip.x1; ++x) {
              const uint8_t index = indices[static_cast<size_t>(x - d.Left())];
              if (!keyed || index != control.transparentIndex) target[x] = palette[index];
            }
          }
          if (!StepStream(stream)) return false;
        }
      }
      if (requested) return true;
      lzw.SkipRest();
    }
  }

  bool SaveStream(Buffer&, const IndexImage* indices, TStream* stream, GFXSaveParams* params,
                  GFXtra32* extra) override {
    const int bits = params->bitsPerPixel;
    if (indices == nullptr || bits < 1 || bits > 8) throw EInvalidImage();
    const int32_t width = indices->width;
    const int32_t height = indices->height;
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) throw EInvalidImage();

    uint8_t head[kScreenSize];
    std::memcpy(head, params->transparency ? "GIF89a" : "GIF87a", 6);
    PutLE16(head + 6, static_cast<uint16_t>(width));
    PutLE16(head + 8, static_cast<uint16_t>(height));
    head[10] = static_cast<uint8_t>(0xF0 | (bits - 1));
    head[11] = extra != nullptr ? static_cast<uint8_t>(extra->secondColour >> 24) : 0;
    head[12] = 0;
    stream->WriteBuffer(head, kScreenSize);
    stream->WriteBuffer(params->palette, int64_t{3} << bits);
    if (params->transparency) {
      const uint8_t control[8] = {kExtensionIntroducer, kGraphicControl, 4, 1, 0, 0, 0, 0};
      stream->WriteBuffer(control, sizeof control);
    }
    uint8_t descriptor[1 + kDescriptorSize] = {kImageIntroducer};
    PutLE16(descriptor + 5, static_cast<uint16_t>(width));
    PutLE16(descriptor + 7, static_cast<uint16_t>(height));
    descriptor[9] = static_cast<uint8_t>((params->interlaced ? kInterlaceFlag : 0) | (bits - 1));
    stream->WriteBuffer(descriptor, sizeof descriptor);

    const uint8_t minCodeSize = static_cast<uint8_t>(std::max(bits, 2));
    stream->WriteBuffer(&minCodeSize, 1);
    GifLzwWriter lzw(stream, minCodeSize);
    int64_t written = 0;
    for (const Pass& pass : Passes(params->interlaced)) {
      for (int32_t y = pass.firstRow; y < height; y += pass.rowStep) {
        const uint8_t* row = indices->Row(y);
        lzw.AddPixels(row, static_cast<size_t>(width));
        if (!StepRow(written++, height)) return false;
      }
    }
    lzw.Finish();
    stream->WriteBuffer(&kTrailer, 1);
    return true;
  }
};

}  // namespace

GFXFile& GIFFormat() {
  static GIFFile format;
  return format;
}

}  // namespace rasterkit
