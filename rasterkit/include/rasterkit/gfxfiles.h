// The image-file layer: format objects derived from GFXFile, the ordered format list
// that recognises, reads and writes image files by name, and the records exchanged with
// callers (descriptions, save parameters, the GFXtra32 block, progress hooks).
//
// Writing a format object
// -----------------------
// One file per format in rasterkit/formats/, e.g. formats/xyz.cpp:
//
//   class XYZFile : public GFXFile {
//    public:
//     XYZFile() : GFXFile("XYZ Image", "*.XYZ", /*colourMask*/ 0x800080, /*greyMask*/ 0,
//                         /*interlace*/ false, /*quality*/ 0) {}
//     void Probe(TStream* stream, GFXFileDesc* desc, int& answer) override;
//     bool LoadStream(Buffer& image, TStream* stream, int imageNumber, GFXtra32* extra,
//                     GFXFileDesc* desc) override;
//     bool SaveStream(Buffer& image, const IndexImage* indices, TStream* stream,
//                     GFXSaveParams* params, GFXtra32* extra) override;  // omit: read-only
//   };
//   GFXFile& XYZFormat() { static XYZFile format; return format; }
//
// and register it with two lines in formats/registry.cpp (a declaration of XYZFormat and
// `list.Append(XYZFormat());` at its place in the library's order).
//
// Rules for every format:
// - Probe: set answer to 1 (ours, supported), -1 (ours, unsupported variant) or leave it
//   0, as soon as it is known; fill desc (desc->Clear() first) when given. It may move the
//   stream and may throw on short or damaged data: TestStream restores the position and
//   treats an EFilerError as the end of the probe, the answer standing as far as it got.
// - LoadStream: the stream is hostile. Check every header size before allocating
//   (ImageSizeAllowed in buffer.h, and that the data promised can exist); damaged data
//   raises EInvalidImage, data ending early raises EReadError (TStream::ReadBuffer,
//   StreamBuf). Allocate only when image.Empty(), otherwise write the overlap with the
//   file's image (clipped to image's rectangle). Call Step()/StepStream() per row and
//   return false as soon as it says stop.
// - SaveStream: params are already validated and completed by the list. For depths of
//   8 or less (not grey) the list has quantised the image: indices holds one palette
//   index per pixel, params->palette the 256-entry RGB palette (unused entries zero),
//   params->colours the entry count, and extra (when given) carries each colour's palette
//   index in its top byte. Otherwise indices is null. Call StepRow() per row and return
//   false when it says stop; the list then discards the file. Throw on failure; the
//   target file is never replaced unless SaveStream returns true.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "rasterkit/buffer.h"
#include "rasterkit/export.h"
#include "rasterkit/stream.h"

namespace RASTERKIT_API rasterkit {

class GFXFile;

// Unknown or damaged image file, or save parameters the format cannot write. The message
// is always "100" (callers show their own texts); the reason tells what was wrong, in
// English, for logs and the library's tools. The format list puts the format's name in
// front of the reasons raised while loading.
class EInvalidImage : public EFilerError {
 public:
  EInvalidImage() : EFilerError("100") {}
  explicit EInvalidImage(const std::string& reason)
      : EFilerError("100"), reason_(std::make_shared<const std::string>(reason)) {}
  // Empty when the raiser gave none.
  std::string Reason() const { return reason_ ? *reason_ : std::string(); }

 private:
  std::shared_ptr<const std::string> reason_;  // shared, so that copying never throws
};

// Description of an image file (filled by TestStream, Test and Load).
struct GFXFileDesc {
  int32_t width = 0, height = 0;
  bool colour = false;   // the image has colour (not grey)
  bool indexed = false;  // the file stores palette indices
  uint8_t bitsPerPixel = 0;
  uint8_t bitsPerChannel = 0;
  int32_t imageCount = 0;  // 1 for single-image formats, 0 for an unsupported variant
  GFXFile* format = nullptr;
  bool interlaced = false;
  bool transparent = false;
  uint8_t* palette = nullptr;  // caller's 768-byte receiver or null

  // Clears every field except the palette receiver.
  void Clear();
};

// Parameters of a save; also what a document remembers of its last save.
struct GFXSaveParams {
  int8_t bitsPerPixel = 0;  // 0 = highest the format supports, -1 = choose by colours
  bool grey = false;
  uint8_t quality = 0;  // 1..100, 0 = the format's default
  bool interlaced = false;
  int16_t colours = 0;  // 0 = as the depth allows, n > 0 at most n, n < 0 caller's palette
  int8_t dither = 0;
  bool transparency = false;   // GFXtra32's second colour is the transparent colour
  GFXFile* format = nullptr;   // null = by the file name's extension
  uint8_t* palette = nullptr;  // caller's 768-byte palette or null
  Buffer* scratch = nullptr;   // work buffer for palette creation or null

  // Parameters that write a loaded file back as it was.
  GFXSaveParams& operator=(const GFXFileDesc& desc);
};

// Origin and two colours that travel with an image.
struct GFXtra32 {
  int16_t x = 0, y = 0;
  uint32_t firstColour = 0;   // the drawing colour
  uint32_t secondColour = 0;  // background, or the transparent colour with transparency
};

// Palette-index image handed to writers of depths of 8 or less: one byte per pixel,
// rows `stride` bytes apart (padded to 4 bytes).
struct IndexImage {
  uint8_t* bytes = nullptr;
  int32_t width = 0, height = 0;
  int32_t stride = 0;
  const uint8_t* Row(int32_t y) const { return bytes + static_cast<ptrdiff_t>(y) * stride; }
};

class FormatList;

class GFXFile {
 public:
  // Image file opened for reading: a regular file (FIFOs and devices are refused),
  // buffered, seekable. Raises EFOpenError.
  class TInputStream;
  // Image file written through a temporary file in the target's folder that replaces the
  // target only on Commit(); destroying it uncommitted removes the temporary. FileName()
  // is the target's name. Raises EFCreateError and EWriteError.
  class TOutputStream;

  GFXFile(std::string name, std::string extensions, uint32_t colourMask, uint8_t greyMask,
          bool interlace, int8_t quality);
  virtual ~GFXFile() = default;
  GFXFile(const GFXFile&) = delete;
  GFXFile& operator=(const GFXFile&) = delete;

  // 1 = this format, supported; -1 = this format, unsupported variant; 0 = not this
  // format. Leaves the stream where it was. Data that ends early or is damaged ends the
  // probe: the answer stands as far as it got, and desc then describes no readable image
  // (cleared for 0, image count 0 for -1).
  int TestStream(TStream* stream, GFXFileDesc* desc);
  // Decodes image imageNumber; false = stopped through the progress hook.
  virtual bool LoadStream(Buffer& image, TStream* stream, int imageNumber, GFXtra32* extra,
                          GFXFileDesc* desc) = 0;
  // Writes image (or indices, see the top of this file); false = stopped. The base class
  // writes nothing (read-only formats).
  virtual bool SaveStream(Buffer& image, const IndexImage* indices, TStream* stream,
                          GFXSaveParams* params, GFXtra32* extra);

  // Completes params for this format (depth, quality) or raises EInvalidImage.
  void CompleteParams(GFXSaveParams& params) const;
  // The first extension without "*", e.g. ".BMP".
  std::string FirstExtension() const;

  GFXFile* next = nullptr;
  std::string name;
  std::string extensions;  // "*.BMP;*.RLE"
  uint32_t colourMask;     // bit n-1: n bits per pixel can be written
  uint8_t greyMask;
  bool interlace;
  int8_t quality;        // > 0: the format has a quality setting
  GFXSaveParams params;  // the current or last save (palette and scratch null)

 protected:
  // The format's own test behind TestStream (see the top of this file).
  virtual void Probe(TStream* stream, GFXFileDesc* desc, int& answer) = 0;

 public:
  // The library's format list and operations on it.
  static FormatList& Library();
  static GFXFile* Formats();
  static GFXFile* GetFormat(TStream* stream, GFXFileDesc* desc);
  static GFXFile* GetDefaultFormat(const std::string& fileName);
  static bool Test(const std::string& fileName, GFXFileDesc* desc);
  static bool Load(Buffer& image, const std::string& fileName, GFXtra32* extra, int imageNumber,
                   GFXFileDesc* desc);
  static bool Save(Buffer& image, const std::string& fileName, GFXtra32* extra,
                   GFXSaveParams* params);

  // Progress hooks (null = none). PrStep returns false to stop.
  using StartFunc = void (*)();
  using StepFunc = bool (*)(int percent);
  using EndFunc = void (*)();
  static StartFunc PrStart;
  static StepFunc PrStep;
  static EndFunc PrEnd;
  static void SetProgFunc(StartFunc start, StepFunc step, EndFunc end);

  // For readers and writers: report progress; false = stop.
  static bool Step(int percent) { return PrStep == nullptr || PrStep(percent); }
  static bool StepRow(int64_t row, int64_t height) {
    return Step(height > 0 ? static_cast<int>(row * 100 / height) : 100);
  }
  static bool StepStream(TStream* stream);  // stream position * 100 / size
};

class GFXFile::TInputStream : public TStream {
 public:
  explicit TInputStream(const std::string& fileName);
  ~TInputStream() override;
  int64_t Read(void* dest, int64_t n) override;
  int64_t Write(const void* src, int64_t n) override;  // always 0
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return size_; }
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  int fd_ = -1;
  int64_t size_ = 0;
  int64_t position_ = 0;  // logical position
  int64_t bufStart_ = 0;  // file offset of buf_[0]
  int64_t bufFilled_ = 0;
  std::unique_ptr<uint8_t[]> buf_;
};

class GFXFile::TOutputStream : public TStream {
 public:
  explicit TOutputStream(const std::string& fileName);
  ~TOutputStream() override;                     // removes the temporary unless committed
  int64_t Read(void* dest, int64_t n) override;  // always 0
  int64_t Write(const void* src, int64_t n) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override;
  const std::string& FileName() const { return fileName_; }
  // Writes everything out and puts the file in place of the target.
  void Commit();

 private:
  void Flush();
  std::string fileName_;
  std::string target_;  // where Commit renames to (links resolved)
  std::string tempName_;
  int fd_ = -1;
  int64_t position_ = 0;  // logical position
  int64_t size_ = 0;      // logical size
  int64_t bufStart_ = 0;  // file offset of pending bytes
  int64_t bufUsed_ = 0;
  std::unique_ptr<uint8_t[]> buf_;
};

// An ordered list of format objects and the operations that pick from it. The library
// has one (GFXFile::Library(), filled at library start); tests may build their own.
class FormatList {
 public:
  void Append(GFXFile& format);  // at the end; a format belongs to one list
  GFXFile* Head() const { return head_; }

  GFXFile* GetFormat(TStream* stream, GFXFileDesc* desc) const;
  GFXFile* GetDefaultFormat(const std::string& fileName) const;
  bool Test(const std::string& fileName, GFXFileDesc* desc) const;
  bool Load(Buffer& image, const std::string& fileName, GFXtra32* extra, int imageNumber,
            GFXFileDesc* desc) const;
  bool Save(Buffer& image, const std::string& fileName, GFXtra32* extra,
            GFXSaveParams* params) const;

 private:
  GFXFile* head_ = nullptr;
  GFXFile* tail_ = nullptr;
};

}  // namespace rasterkit
