// Checksums of the PNG container: the chunk CRC-32 (reflected polynomial 0xEDB88320)
// and the Adler-32 that ends every zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rasterkit {

// CRC-32 of `length` bytes continuing from `crc` (0 to start), with the pre- and
// post-inversion done inside, so that Crc32Update(Crc32Update(0, a), b) is the CRC of ab.
uint32_t Crc32Update(uint32_t crc, const uint8_t* bytes, size_t length);

// Adler-32 of `length` bytes continuing from `adler` (1 to start).
uint32_t Adler32Update(uint32_t adler, const uint8_t* bytes, size_t length);

}  // namespace rasterkit
