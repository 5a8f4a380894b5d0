// Byte streams of the image-file layer: the abstract seekable stream with 64-bit
// positions, an in-memory stream, the stream error family and little-endian helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "rasterkit/export.h"

namespace RASTERKIT_API rasterkit {

// Error family. Callers catch them apart: an image file that cannot be opened, one that
// cannot be created, data that ends early, a failed write, and (gfxfiles.h) a file that
// is not a valid image.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EFOpenError : public EStreamError {  // the file cannot be opened for reading
 public:
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {  // the file cannot be created for writing
 public:
  using EStreamError::EStreamError;
};
class EFilerError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};
class EReadError : public EFilerError {  // an exact read ran past the end of the data
 public:
  EReadError() : EFilerError("Stream read error") {}
  using EFilerError::EFilerError;
};
class EWriteError : public EFilerError {  // a write did not store all its bytes
 public:
  EWriteError() : EFilerError("Stream write error") {}
  using EFilerError::EFilerError;
};

enum class SeekOrigin { Begin, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to n bytes; returns how many were read (0 at the end of the data).
  virtual int64_t Read(void* dest, int64_t n) = 0;
  // Writes up to n bytes; returns how many were written.
  virtual int64_t Write(const void* src, int64_t n) = 0;
  // Moves the position; returns the new position. Raises EReadError for a position
  // before the start.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Size();

  int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(int64_t pos) { Seek(pos, SeekOrigin::Begin); }

  // Exact transfers: EReadError / EWriteError when fewer than n bytes move.
  void ReadBuffer(void* dest, int64_t n);
  void WriteBuffer(const void* src, int64_t n);
};

// Growable stream over a byte vector it owns; also readable over a given byte range.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  TMemoryStream(const void* data, size_t size);

  int64_t Read(void* dest, int64_t n) override;
  int64_t Write(const void* src, int64_t n) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int64_t position_ = 0;
};

// Read-only stream over memory that the caller owns and keeps alive while the stream
// lives (a clipboard block, a scanner's image); the stream never frees it. Writes store
// nothing and say so: WriteBuffer raises EWriteError.
class TFixedMemoryStream : public TStream {
 public:
  TFixedMemoryStream(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(static_cast<int64_t>(size)) {}

  int64_t Read(void* dest, int64_t n) override;
  int64_t Write(const void* src, int64_t n) override;  // always 0
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return size_; }

 private:
  const uint8_t* data_;
  int64_t size_;
  int64_t position_ = 0;
};

// Little-endian fields in file headers.
inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t GetLE32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  PutLE16(p, static_cast<uint16_t>(v));
  PutLE16(p + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace rasterkit
