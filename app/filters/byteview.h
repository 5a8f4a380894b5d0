// Bounded little-endian reads over bytes that came from outside: every read says whether
// the bytes were there, so that no offset taken from a file can reach past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct ByteView {
  const uint8_t* data = nullptr;
  size_t size = 0;

  bool Has(uint64_t offset, uint64_t count) const {
    return offset <= size && count <= size - offset;
  }

  // The bytes [offset, offset + count), or an empty view when they are not all there.
  ByteView Sub(uint64_t offset, uint64_t count) const {
    if (!Has(offset, count)) return {};
    return {data + offset, size_t(count)};
  }

  bool U8(uint64_t offset, uint8_t& value) const {
    if (!Has(offset, 1)) return false;
    value = data[offset];
    return true;
  }
  bool U16(uint64_t offset, uint16_t& value) const {
    if (!Has(offset, 2)) return false;
    value = uint16_t(data[offset] | data[offset + 1] << 8);
    return true;
  }
  bool U32(uint64_t offset, uint32_t& value) const {
    if (!Has(offset, 4)) return false;
    value = uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 |
            uint32_t(data[offset + 2]) << 16 | uint32_t(data[offset + 3]) << 24;
    return true;
  }
  bool U64(uint64_t offset, uint64_t& value) const {
    uint32_t low = 0, high = 0;
    if (!U32(offset, low) || !U32(offset + 4, high)) return false;
    value = uint64_t(high) << 32 | low;
    return true;
  }

  // A NUL-terminated text starting at offset, at most limit bytes; false when no
  // terminator is found within the view and the limit.
  bool CString(uint64_t offset, size_t limit, std::string& text) const {
    if (offset >= size) return false;
    const size_t avail = size - size_t(offset);
    const size_t span = avail < limit ? avail : limit;
    const void* end = std::memchr(data + offset, 0, span);
    if (!end) return false;
    text.assign(reinterpret_cast<const char*>(data + offset),
                static_cast<const uint8_t*>(end) - (data + offset));
    return true;
  }
};
