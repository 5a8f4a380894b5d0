// Constant tables of the JPEG codec: the zigzag order of the 64 coefficients and the
// standard quantisation and Huffman tables used when a file carries none.
#pragma once

#include <cstdint>

namespace rasterkit {

// kZigzag[i] is the natural (row-major) position of the i-th coefficient in zigzag order.
extern const uint8_t kZigzag[64];

// Standard quantisation tables in zigzag order: luminance and chrominance.
extern const uint8_t kStdLuminanceQuant[64];
extern const uint8_t kStdChrominanceQuant[64];

// A Huffman table as stored in a file: the number of codes of each length 1..16 and the
// symbol values in code order.
struct JpegHuffmanSpec {
  uint8_t counts[16];
  const uint8_t* values;
};

extern const JpegHuffmanSpec kStdDcLuminance;
extern const JpegHuffmanSpec kStdDcChrominance;
extern const JpegHuffmanSpec kStdAcLuminance;
extern const JpegHuffmanSpec kStdAcChrominance;

}  // namespace rasterkit
