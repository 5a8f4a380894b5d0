// Pixel-layout converters between file layouts and the pixel word 0x00RRGGBB: single
// values, rows, bit-field masks, palette look-up, plane merging and bit-plane packing.
//
// Names give the source layout, then the target layout; a trailing "s" converts a row.
// RGB32 is the pixel word (bytes B, G, R, top); BGR32 bytes R, G, B, ignored; XBGR32 bytes
// R, G, B, flag; BGR24 bytes R, G, B; RGB24 bytes B, G, R; BGR12 red bits 0-3, green 4-7,
// blue 8-11; PIX12 BGR12 below 0x4000, marker values above; RGB15 5-5-5 with a flag in
// bit 15; RGB16 16 bits with three bit-field masks.
//
// Row converters run forwards and read whole source units before writing, so a row may be
// widened in place from the end of its target memory towards its start. A count n <= 0
// does nothing. Sources are read only as far as the count reaches.
#pragma once

#include <cstdint>

#include "rasterkit/export.h"

namespace RASTERKIT_API rasterkit {

uint32_t BSwap(uint32_t x);       // bytes reversed
uint32_t BGR24RGB32(uint32_t v);  // 0x??BBGGRR -> 0x00RRGGBB

void BGR24RGB24s(const uint8_t* source, uint8_t* target, int n);  // may run in place
void BGR24RGB32s(const uint8_t* source, uint32_t* target, int n);
void RGB24RGB32s(const uint8_t* source, uint32_t* target, int n);
void BGR32RGB32s(const uint32_t* source, uint32_t* target, int n);
void RGB32RGB32s(const uint32_t* source, uint32_t* target, int n);   // top byte cleared
void XBGR32RGB32s(const uint32_t* source, uint32_t* target, int n);  // flag kept; may run in place
void RGB32RGB24s(const uint32_t* source, uint8_t* target, int n);
void RGB32BGR24s(const uint32_t* source, uint8_t* target, int n);

namespace Colconv {

uint32_t BGR12RGB32(uint32_t v);
uint32_t PIX12RGB32(uint32_t v);   // markers 0x4000-0xFFFF become flag words
uint32_t RGB15RGB32(uint32_t v);   // bit 15 ignored
uint32_t BGR32RGB32(uint32_t v);   // the same as BGR24RGB32
uint32_t RGB32RGB32(uint32_t v);   // top byte cleared
uint32_t XBGR32RGB32(uint32_t v);  // red and blue exchanged, top byte kept

void Movsd(const uint32_t* source, uint32_t* target, int n);  // forwards
void BGR12RGB32s(const uint16_t* source, uint32_t* target, int n);
void PIX12RGB32s(const uint16_t* source, uint32_t* target, int n);
void RGB15RGB32s(const uint16_t* source, uint32_t* target, int n);  // bit 15 -> bit 24

// Bit fields. Each table entry holds the channel's mask (bits 0-15), the left rotation
// that puts its top bit on the top bit of the channel's byte (bits 16-23) and its width
// (bits 24-31). A zero mask is an absent channel. Only mask bits 0-15 count.
void RGB16PrepareMask(const uint32_t masks[3], uint32_t table[3]);
// Channel bits are repeated below themselves until the byte is full; a channel wider than
// 8 bits keeps its top 8.
void RGB16RGB32s(const uint16_t* source, uint32_t* target, int n, const uint32_t table[3]);

void LUTsd(const uint8_t* source, uint32_t* target, int n, const uint32_t* table);
// target[i] = red[i] << 16 | green[i] << 8 | blue[i]
void RGB32(const uint8_t* red, const uint8_t* green, const uint8_t* blue, uint32_t* target, int n);

// Unpacking: bits and nibbles/pairs are read most significant first. SetBits* OR mask into
// target[i] where bit i is set (the target is not cleared).
void SetBitsb(const uint8_t* source, uint8_t* target, int n, uint8_t mask);
void SetBitsd(const uint8_t* source, uint32_t* target, int n, uint32_t mask);
void SetHBytes(const uint8_t* source, uint8_t* target, int n);  // 4-bit values into bytes
void SetQBytes(const uint8_t* source, uint8_t* target, int n);  // 2-bit values into bytes

// Packing: exactly ceil(n / values per byte) bytes are written, the last one left-aligned
// and padded with zero bits. GetBits* set bit i where source[i] has any bit of mask.
void GetBitsb(const uint8_t* source, uint8_t* target, int n, uint8_t mask);
void GetBitsd(const uint32_t* source, uint8_t* target, int n, uint32_t mask);
void GetHBytes(const uint8_t* source, uint8_t* target, int n);
void GetQBytes(const uint8_t* source, uint8_t* target, int n);

}  // namespace Colconv

}  // namespace rasterkit
