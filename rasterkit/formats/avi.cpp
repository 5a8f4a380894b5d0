// The AVI format object (read only): one frame of the first video stream. Uncompressed
// DIB frames and RLE8/RLE4 frames go through the DIB decoder, Motion-JPEG frames through
// the JPEG decoder; other codecs are refused.
#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "jpeg_decoder.h"
#include "rasterkit/bmp.h"
#include "rasterkit/gfxfiles.h"
#include "riff.h"

namespace rasterkit {

namespace {

constexpr int kInfoHeaderSize = 40;
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3;

// What the headers say about the first video stream.
struct VideoStream {
  int number = -1;              // position among the streams; -1 when there is no video
  uint32_t length = 0;          // frames
  std::vector<uint8_t> format;  // the stream format: a DIB header and its colour table
  int64_t fileEnd = 0;

  uint32_t Compression() const { return GetLE32(format.data() + 16); }
  bool Mjpeg() const {
    const uint32_t c = Compression();
    return c == FourCC("MJPG") || c == FourCC("mjpg");
  }
  bool Dib() const {
    const uint32_t c = Compression();
    return (c == kRgb || c == kRle8 || c == kRle4 || c == kBitFields);
  }
};

VideoStream ReadHeaders(TStream* stream) {
  const int64_t start = stream->Position();
  const RiffChunk riff = ReadRiffChunk(stream, start, stream->Size());
  if (riff.id != FourCC("RIFF") || riff.listType != FourCC("AVI ")) throw EInvalidImage();
  VideoStream video;
  video.fileEnd = riff.end;
  for (int64_t at = riff.data; riff.end - at >= 8;) {
    const RiffChunk c = ReadRiffChunk(stream, at, riff.end);
    at = c.next;
    if (c.listType != FourCC("hdrl")) continue;
    int number = -1;
    for (int64_t s = c.data; c.end - s >= 8;) {
      const RiffChunk strl = ReadRiffChunk(stream, s, c.end);
      s = strl.next;
      if (strl.listType != FourCC("strl")) continue;
      ++number;
      uint8_t header[36] = {};
      bool isVideo = false;
      std::vector<uint8_t> format;
      for (int64_t p = strl.data; strl.end - p >= 8;) {
        const RiffChunk k = ReadRiffChunk(stream, p, strl.end);
        p = k.next;
        if (k.id == FourCC("strh") && k.end - k.data >= 36) {
          stream->ReadBuffer(header, 36);
          isVideo = GetLE32(header) == FourCC("vids");
        } else if (k.id == FourCC("strf")) {
          format.resize(static_cast<size_t>(k.end - k.data));
          stream->ReadBuffer(format.data(), static_cast<int64_t>(format.size()));
        }
      }
      if (isVideo && format.size() >= kInfoHeaderSize &&
          GetLE32(format.data()) >= kInfoHeaderSize) {
        video.number = number;
        video.length = GetLE32(header + 32);
        video.format = std::move(format);
        return video;
      }
    }
    break;
  }
  return video;
}

// Positions and sizes of the stream's frame chunks in every movie list of the file, the
// extension parts of large files included.
std::vector<std::pair<int64_t, int64_t>> FindFrames(TStream* stream, const VideoStream& video,
                                                    int64_t start) {
  const char digits[3] = {char('0' + video.number / 10 % 10), char('0' + video.number % 10), 0};
  const uint32_t prefix = uint32_t(uint8_t(digits[0])) | uint32_t(uint8_t(digits[1])) << 8;
  std::vector<std::pair<int64_t, int64_t>> frames;
  // "rec " lists may nest as deep as a hostile file likes: the walk keeps the ends of the
  // enclosing lists in a vector instead of on the call stack.
  auto walk = [&](const RiffChunk& movi) {
    std::vector<std::pair<int64_t, int64_t>>
        resume;  // (next chunk, list end) of the enclosing lists
    int64_t at = movi.data, end = movi.end;
    for (;;) {
      if (end - at < 8) {
        if (resume.empty()) return;
        std::tie(at, end) = resume.back();
        resume.pop_back();
        continue;
      }
      const RiffChunk c = ReadRiffChunk(stream, at, end);
      at = c.next;
      if (c.listType == FourCC("rec ")) {
        resume.emplace_back(at, end);
        at = c.data;
        end = c.end;
      } else if ((c.id & 0xFFFF) == prefix &&
                 ((c.id >> 16) == ('d' | 'b' << 8) || (c.id >> 16) == ('d' | 'c' << 8))) {
        frames.emplace_back(c.data, c.end - c.data);
      }
    }
  };
  for (int64_t riffAt = start; stream->Size() - riffAt >= 12;) {
    const RiffChunk riff = ReadRiffChunk(stream, riffAt, stream->Size());
    if (riff.id != FourCC("RIFF")) break;
    riffAt = riff.next;
    for (int64_t at = riff.data; riff.end - at >= 8;) {
      const RiffChunk c = ReadRiffChunk(stream, at, riff.end);
      at = c.next;
      if (c.listType == FourCC("movi")) walk(c);
    }
  }
  return frames;
}

class AVIFile : public GFXFile {
 public:
  AVIFile() : GFXFile("AVI", "*.AVI", 0, 0, false, 0) {}

  void Probe(TStream* stream, GFXFileDesc* desc, int& answer) override {
    const VideoStream video = ReadHeaders(stream);
    answer = video.number >= 0 ? 1 : -1;
    if (desc != nullptr) {
      desc->Clear();
      if (answer == 1) {
        const uint8_t* f = video.format.data();
        desc->width = static_cast<int32_t>(GetLE32(f + 4));
        desc->height = static_cast<int32_t>(
            std::min<int64_t>(std::abs(int64_t{static_cast<int32_t>(GetLE32(f + 8))}), INT32_MAX));
        desc->colour = true;
        desc->bitsPerPixel = static_cast<uint8_t>(GetLE16(f + 14));
        desc->indexed = GetLE16(f + 14) <= 8;
        desc->bitsPerChannel = 8;
        desc->imageCount = static_cast<int32_t>(std::min<uint32_t>(video.length, INT32_MAX));
      }
    }
  }

  bool LoadStream(Buffer& image, TStream* stream, int imageNumber, GFXtra32*,
                  GFXFileDesc*) override {
    const int64_t start = stream->Position();
    const VideoStream video = ReadHeaders(stream);
    if (video.number < 0 || !(video.Mjpeg() || video.Dib())) throw EInvalidImage();
    if (imageNumber < 0 || static_cast<uint32_t>(imageNumber) >= video.length)
      throw EInvalidImage();
    const auto frames = FindFrames(stream, video, start);
    if (static_cast<size_t>(imageNumber) >= frames.size()) throw EInvalidImage();
    // An empty chunk repeats the frame before it.
    int64_t k = imageNumber;
    while (k > 0 && frames[static_cast<size_t>(k)].second == 0) --k;
    const auto [position, size] = frames[static_cast<size_t>(k)];
    if (size == 0) throw EInvalidImage();
    if (!Step(50)) return false;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    stream->SetPosition(position);
    stream->ReadBuffer(data.data(), size);
    TMemoryStream frame(data.data(), data.size());
    if (video.Mjpeg()) return JpegLoadStream(image, &frame, nullptr);
    return BitmapFromStream(image, video.format, &frame, nullptr);
  }

  // Video files are read only: refusing beats reporting a save that wrote nothing.
  bool SaveStream(Buffer&, const IndexImage*, TStream*, GFXSaveParams*, GFXtra32*) override {
    throw EInvalidImage();
  }
};

}  // namespace

GFXFile& AVIFormat() {
  static AVIFile format;
  return format;
}

}  // namespace rasterkit
