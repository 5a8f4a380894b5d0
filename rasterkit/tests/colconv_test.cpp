/*
 * Checks the colour converters and bit packers on whole rows and, for some formats, on single
 * values. The sixteen-bit formats are run over all 65536 inputs and compared with slow reference
 * functions, which build each channel bit by bit and join the three into one pixel word. Byte and
 * word formats use short random rows with a sentinel behind the output, and the packers are
 * checked by packing, unpacking and comparing. Bit-field conversion takes two steps: a table is
 * prepared from the three masks first, then passed along with each row.
 */
#include "rasterkit/colconv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace rasterkit {

namespace {

// Widens a w-bit channel to 8 bits by repeating its bits from the top of the byte down;
// a channel of 8 bits or more keeps its top 8 bits. Written bit by bit on purpose.
uint32_t Replicate(uint32_t c, int w) {
  // w must be at least 1. With w = 5 the source bits are taken in the order 4 3 2 1 0 4 3 2, so
  // 10000 becomes 10000100, or 0x84. With w = 16 the order is 15 down to 8 and the low byte drops
  // out.
  uint32_t out = 0;
  for (int i = 0; i < 8; ++i) {
    int bit = w - 1 - (i % w);
    out |= (c >> bit & 1u) << (7 - i);
  }
  return out;
}

// Nothing is masked here, so each channel must already fit in 8 bits; the top byte comes out zero.
uint32_t Word(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// Red sits in the lowest four bits: 0xABC has red C, green B and blue A and gives 0x00CCBBAA. Bits
// 12 and up are ignored.
uint32_t RefBGR12(uint32_t v) {
  return Word(Replicate(v & 15, 4), Replicate(v >> 4 & 15, 4), Replicate(v >> 8 & 15, 4));
}
// Bit 15 is left out here. The row converter reports it in the top byte, so its test adds that
// flag separately.
uint32_t RefRGB15(uint32_t v) {
  return Word(Replicate(v >> 10 & 31, 5), Replicate(v >> 5 & 31, 5), Replicate(v & 31, 5));
}
// Below 0x4000 the value is a BGR12 colour. From there on the high byte less 0x40 goes to bits 16
// to 23, the low seven bits go to bits 8 to 14, and bit 7 picks the marker in the top byte. For
// 0x4185 that is 0x41 - 0x40 = 1, then 5, with bit 7 set: 0x20010500.
uint32_t RefPIX12(uint32_t v) {
  if (v < 0x4000) return RefBGR12(v % 4096);
  uint32_t high = v / 256, low = v % 256;
  return (high - 0x40) * 65536 + (low % 128) * 256 + (low >= 128 ? 0x20000000u : 0x10000000u);
}

// A bit-field channel: bits h..l of v as a number, widened.
uint32_t RefField(uint32_t v, uint32_t mask) {
  mask &= 0xFFFF;
  // Has to come before the two searches, which stop only at a set bit.
  if (mask == 0) return 0;
  int h = 15, l = 0;
  while (!(mask >> h & 1)) --h;
  while (!(mask >> l & 1)) ++l;
  // The width runs from the highest to the lowest mask bit and includes gaps, which read as zeros.
  // Mask 0x0F0F is 12 wide, so 0xFFFF gives 0xF0F and, with the top 8 bits kept, 0xF0.
  int w = h - l + 1;
  uint32_t c = (v & mask) >> l;
  return Replicate(c, w);
}

// Heap copies of exactly the given bytes, so that reading past the end is caught.
template <class T>
std::unique_ptr<T[]> Exact(const std::vector<T>& v) {
  // An empty vector still gets one element, so the pointer refers to real storage.
  auto p = std::make_unique<T[]>(v.size() ? v.size() : 1);
  std::copy(v.begin(), v.end(), p.get());
  return p;
}

std::vector<uint16_t> AllSixteenBitValues() {
  std::vector<uint16_t> v(65536);
  // The counter is wider than the elements, because a 16-bit one would wrap to 0 before reaching
  // 65536.
  for (uint32_t i = 0; i < 65536; ++i) v[i] = uint16_t(i);
  return v;
}

TEST(Colconv, SixteenBitLayoutsAgainstTheReferenceForEveryValue) {
  const auto all = AllSixteenBitValues();
  std::vector<uint32_t> row(all.size());
  // Each input equals its own index, so row[v] is the conversion of v.
  Colconv::BGR12RGB32s(all.data(), row.data(), int(all.size()));
  for (uint32_t v = 0; v < 65536; ++v) ASSERT_EQ(row[v], RefBGR12(v)) << v;
  Colconv::PIX12RGB32s(all.data(), row.data(), int(all.size()));
  for (uint32_t v = 0; v < 65536; ++v) ASSERT_EQ(row[v], RefPIX12(v)) << v;
  Colconv::RGB15RGB32s(all.data(), row.data(), int(all.size()));
  for (uint32_t v = 0; v < 65536; ++v)
    ASSERT_EQ(row[v], RefRGB15(v) | (v >= 0x8000 ? 0x01000000u : 0u)) << v;
  for (uint32_t v = 0; v < 65536; ++v) {
    ASSERT_EQ(Colconv::BGR12RGB32(v), RefBGR12(v & 0xFFF)) << v;
    ASSERT_EQ(Colconv::PIX12RGB32(v), RefPIX12(v)) << v;
    // The single-value form drops bit 15, unlike the row form checked above, which turns it into
    // 0x01000000.
    ASSERT_EQ(Colconv::RGB15RGB32(v), RefRGB15(v)) << v;
  }
}

TEST(Colconv, DocumentedValues) {
  EXPECT_EQ(Colconv::BGR12RGB32(0xABC), 0x00CCBBAAu);
  EXPECT_EQ(Colconv::RGB15RGB32(0x7FFF), 0x00FFFFFFu);
  EXPECT_EQ(Colconv::RGB15RGB32(0x8000), 0u);
  uint16_t flag = 0x8000;
  uint32_t out = 0;
  Colconv::RGB15RGB32s(&flag, &out, 1);
  EXPECT_EQ(out, 0x01000000u);
  // The top byte stays in place while the other three are reversed. The plain BGR32 form further
  // down clears it instead.
  EXPECT_EQ(Colconv::XBGR32RGB32(0x11223344), 0x11443322u);
  EXPECT_EQ(Colconv::PIX12RGB32(0x4185), 0x20010500u);
  EXPECT_EQ(Colconv::PIX12RGB32(0x7F05), 0x103F0500u);
  EXPECT_EQ(BSwap(0x11223344), 0x44332211u);
  EXPECT_EQ(BSwap(0x00AABBCC) >> 8, 0x00CCBBAAu);  // pixel word to a Windows colour
  EXPECT_EQ(BGR24RGB32(0x99332211), 0x00112233u);
  EXPECT_EQ(Colconv::BGR32RGB32(0x99332211), 0x00112233u);
  EXPECT_EQ(Colconv::RGB32RGB32(0x99332211), 0x00332211u);
}

// An entry holds the mask in its low 16 bits, the rotation in bits 16 to 23 and the width from bit
// 24 up. The rotation is the top bit of the target channel (23, 15 or 7) less the top bit of the
// mask, so it can be negative: blue at 0x8000 gives 7 - 15 = -8, stored as 0xF8.
TEST(Colconv, BitFieldTable) {
  const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};
  uint32_t table[3];
  Colconv::RGB16PrepareMask(masks, table);
  EXPECT_EQ(table[0], 0x05080000u | 0xF800);  // width 5, rotation 23 - 15
  EXPECT_EQ(table[1], 0x06050000u | 0x07E0);  // width 6, rotation 15 - 10
  EXPECT_EQ(table[2], 0x05030000u | 0x001F);  // width 5, rotation 7 - 4
  const uint32_t high[3] = {0x0001, 0x0000, 0x8000};
  Colconv::RGB16PrepareMask(high, table);
  EXPECT_EQ(table[0], 0x01170000u | 0x0001);  // rotation 23
  EXPECT_EQ(table[1], 0u);                    // absent
  EXPECT_EQ(table[2], 0x01F80000u | 0x8000);  // rotation -8 modulo 256
  // 0x0821 has just the lowest bit of each field set. Widened, 00001 becomes 00001000 for red and
  // blue, and 000001 becomes 00000100 for green, hence 0x080408.
  uint16_t v[2] = {0xFFFF, 0x0821};
  uint32_t out[2];
  const uint32_t m565[3] = {0xF800, 0x07E0, 0x001F};
  Colconv::RGB16PrepareMask(m565, table);
  Colconv::RGB16RGB32s(v, out, 2, table);
  EXPECT_EQ(out[0], 0x00FFFFFFu);
  EXPECT_EQ(out[1], 0x00080408u);
}

TEST(Colconv, BitFieldsAgainstTheReferenceForEveryValue) {
  const uint32_t maskSets[][3] = {
      {0xF800, 0x07E0, 0x001F},           // 5-6-5
      {0x7C00, 0x03E0, 0x001F},           // 5-5-5
      {0x0F00, 0x00F0, 0x000F},           // 4-4-4
      {0xE000, 0x1C00, 0x0300},           // 3-3-2: narrow channels fill their byte
      {0x8000, 0x0001, 0x0006},           // 1-bit and 2-bit channels
      {0x0000, 0xFFFF, 0x0000},           // absent channels, one 16 bits wide
      {0xFFFF, 0x0000, 0xFFFF},           // wide channels must not spill over
      {0x00FF, 0xFF00, 0x0F0F},           // swapped places, a gap
      {0xA5A5, 0x5A5A, 0x1000},           // gaps everywhere
      {0x1F0000u, 0x0003E0, 0xFFFF001F},  // bits above 15 do not count
  };
  const auto all = AllSixteenBitValues();
  std::vector<uint32_t> row(all.size());
  for (const auto& masks : maskSets) {
    uint32_t table[3];
    // The table depends on the masks alone, so one preparation serves for all 65536 values of the
    // set.
    Colconv::RGB16PrepareMask(masks, table);
    Colconv::RGB16RGB32s(all.data(), row.data(), int(all.size()), table);
    for (uint32_t v = 0; v < 65536; ++v) {
      uint32_t want = Word(RefField(v, masks[0]), RefField(v, masks[1]), RefField(v, masks[2]));
      ASSERT_EQ(row[v], want) << std::hex << "masks " << masks[0] << " " << masks[1] << " "
                              << masks[2] << " value " << v;
    }
  }
}

TEST(Colconv, ThreeAndFourByteRows) {
  std::mt19937 rng(7);
  // Zero is included to show that an empty row writes nothing: the sentinel is then the first
  // element.
  for (int n : {0, 1, 2, 3, 5, 17}) {
    std::vector<uint8_t> bytes(size_t(n) * 3);
    std::vector<uint32_t> words(static_cast<size_t>(n));
    for (auto& b : bytes) b = uint8_t(rng());
    for (auto& w : words) w = uint32_t(rng());
    auto src3 = Exact(bytes);
    auto src4 = Exact(words);
    // One element more than the row needs; it must survive every conversion into this buffer.
    std::vector<uint32_t> out(size_t(n) + 1, 0xDEADBEEF);
    std::vector<uint8_t> out3(size_t(n) * 3 + 1, 0xEE);

    BGR24RGB32s(src3.get(), out.data(), n);
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(out[i], Word(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]));
    RGB24RGB32s(src3.get(), out.data(), n);
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(out[i], Word(bytes[3 * i + 2], bytes[3 * i + 1], bytes[3 * i]));
    EXPECT_EQ(out[n], 0xDEADBEEFu);

    BGR24RGB24s(src3.get(), out3.data(), n);
    // The bytes of each pixel are mirrored: output 3 comes from input 3 + 2 - 0 = 5, and output 5
    // from input 3.
    for (int i = 0; i < 3 * n; ++i) EXPECT_EQ(out3[i], bytes[3 * (i / 3) + 2 - i % 3]);
    EXPECT_EQ(out3[3 * n], 0xEE);

    BGR32RGB32s(src4.get(), out.data(), n);
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(out[i], Word(words[i] & 0xFF, words[i] >> 8 & 0xFF, words[i] >> 16 & 0xFF));
    RGB32RGB32s(src4.get(), out.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], words[i] & 0xFFFFFF);
    XBGR32RGB32s(src4.get(), out.data(), n);
    for (int i = 0; i < n; ++i)
      EXPECT_EQ(out[i], (words[i] & 0xFF000000u) |
                            Word(words[i] & 0xFF, words[i] >> 8 & 0xFF, words[i] >> 16 & 0xFF));
    // A plain copy that keeps the top byte, unlike the RGB32 row conversion above, which clears
    // it.
    Colconv::Movsd(src4.get(), out.data(), n);
    for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], words[i]);
    EXPECT_EQ(out[n], 0xDEADBEEFu);

    RGB32RGB24s(src4.get(), out3.data(), n);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(out3[3 * i + k], uint8_t(words[i] >> (8 * k)));
    // The highest of the three colour bytes is written first here, the reverse of the function
    // before it.
    RGB32BGR24s(src4.get(), out3.data(), n);
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(out3[3 * i + k], uint8_t(words[i] >> (16 - 8 * k)));
    EXPECT_EQ(out3[3 * n], 0xEE);
  }
}

TEST(Colconv, RowsWidenInPlaceFromTheEndOfTheTarget) {
  const int n = 9;
  std::vector<uint8_t> bytes(3 * n);
  for (int i = 0; i < 3 * n; ++i) bytes[i] = uint8_t(i * 7 + 1);
  std::vector<uint32_t> expected(n);
  RGB24RGB32s(bytes.data(), expected.data(), n);
  std::vector<uint32_t> row(n);
  auto* raw = reinterpret_cast<uint8_t*>(row.data());
  // The target has 4n bytes and the source 3n, so the source starts at byte n. Going forward,
  // pixel i is read from n + 3i and written to 4i .. 4i + 3, which does not reach the next unread
  // byte at n + 3i + 3 as long as i < n. The last pixel overlaps its own source, so its bytes must
  // be read before the word is stored.
  std::memcpy(raw + n, bytes.data(), bytes.size());  // file row at the end of the target
  RGB24RGB32s(raw + n, row.data(), n);
  EXPECT_EQ(row, expected);

  std::vector<uint16_t> values = {0x1234, 0x8FFF, 0x0001, 0x7C1F, 0xFFFF};
  std::vector<uint32_t> want(values.size()), wide(values.size());
  Colconv::RGB15RGB32s(values.data(), want.data(), int(values.size()));
  // The same layout with two bytes per value: five values fill bytes 10 to 19 of the 20, and the
  // last one is read from 18 and 19 before 16 to 19 are written.
  std::memcpy(reinterpret_cast<uint8_t*>(wide.data()) + 2 * values.size(), values.data(),
              2 * values.size());
  Colconv::RGB15RGB32s(
      reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(wide.data()) + 2 * values.size()),
      wide.data(), int(values.size()));
  EXPECT_EQ(wide, want);
}

TEST(Colconv, TablesAndPlanes) {
  uint32_t palette[256];
  // Each entry differs from the others in its top and bottom bytes, so a wrong index or a lost top
  // byte would show.
  for (int i = 0; i < 256; ++i) palette[i] = 0x01000000u * uint32_t(i) + uint32_t(255 - i);
  std::vector<uint8_t> idx = {0, 255, 7, 7, 128};
  auto src = Exact(idx);
  std::vector<uint32_t> out(idx.size());
  Colconv::LUTsd(src.get(), out.data(), int(idx.size()), palette);
  for (size_t i = 0; i < idx.size(); ++i) EXPECT_EQ(out[i], palette[idx[i]]);
  // One array per channel: the first output takes 1, 3 and 5 as red, green and blue.
  uint8_t r[3] = {1, 2, 255}, g[3] = {3, 4, 0}, b[3] = {5, 6, 128};
  Colconv::RGB32(r, g, b, out.data(), 3);
  EXPECT_EQ(out[0], 0x00010305u);
  EXPECT_EQ(out[2], 0x00FF0080u);
}

// Packs n random values with Get*, checks the byte count against a guard, unpacks with
// Set* and compares.
TEST(Colconv, PackingRoundTripsWithGuardBytes) {
  std::mt19937 rng(3);
  for (int n = 0; n <= 40; ++n) {
    std::vector<uint8_t> bits(n), nibbles(n), pairs(n);
    std::vector<uint32_t> words(n);
    for (int i = 0; i < n; ++i) {
      // Bit 21 is a decoy: it is random too, and a packer that tested for any set bit instead of
      // the mask would fail. Bit 4 does the same for the byte values below.
      words[i] = uint32_t(rng()) & 0x00300000u;  // the mask 0x00100000 picks one of them
      bits[i] = uint8_t(rng() & 0x12);           // mask 0x02
      nibbles[i] = uint8_t(rng() & 15);
      pairs[i] = uint8_t(rng() & 3);
    }
    auto bitsSrc = Exact(bits), nibSrc = Exact(nibbles), pairSrc = Exact(pairs);
    auto wordSrc = Exact(words);
    // The functions refer to this round's vectors and to n by reference, so they are usable only
    // within the same pass of the loop.
    struct Packing {
      int perByte;
      std::function<void(uint8_t*)> pack;
      std::function<void(const uint8_t*, std::vector<uint32_t>&)> unpack;
      std::function<uint32_t(int)> expect;
    };
    const Packing packings[] = {
        {8, [&](uint8_t* t) { Colconv::GetBitsb(bitsSrc.get(), t, n, 0x02); },
         [&](const uint8_t* p, std::vector<uint32_t>& v) {
           // The nonzero background shows that unpacking adds bits to what is there: a set bit
           // gives 0x40 | 0x81 = 0xC1, a clear one leaves 0x40.
           std::vector<uint8_t> u(n, 0x40);
           Colconv::SetBitsb(p, u.data(), n, 0x81);
           for (int i = 0; i < n; ++i) v[i] = u[i];
         },
         [&](int i) { return (bits[i] & 0x02) ? 0xC1u : 0x40u; }},
        {8, [&](uint8_t* t) { Colconv::GetBitsd(wordSrc.get(), t, n, 0x00100000u); },
         [&](const uint8_t* p, std::vector<uint32_t>& v) {
           std::fill(v.begin(), v.end(), 0x01000000u);
           Colconv::SetBitsd(p, v.data(), n, 0x80000002u);
         },
         [&](int i) { return (words[i] & 0x00100000u) ? 0x81000002u : 0x01000000u; }},
        {2, [&](uint8_t* t) { Colconv::GetHBytes(nibSrc.get(), t, n); },
         [&](const uint8_t* p, std::vector<uint32_t>& v) {
           std::vector<uint8_t> u(n);
           Colconv::SetHBytes(p, u.data(), n);
           for (int i = 0; i < n; ++i) v[i] = u[i];
         },
         [&](int i) { return uint32_t(nibbles[i]); }},
        {4, [&](uint8_t* t) { Colconv::GetQBytes(pairSrc.get(), t, n); },
         [&](const uint8_t* p, std::vector<uint32_t>& v) {
           std::vector<uint8_t> u(n);
           Colconv::SetQBytes(p, u.data(), n);
           for (int i = 0; i < n; ++i) v[i] = u[i];
         },
         [&](int i) { return uint32_t(pairs[i]); }},
    };
    for (const Packing& k : packings) {
      // Rounded up: nine values at eight per byte take (9 + 7) / 8 = 2 bytes, and n = 0 takes
      // none.
      const int bytes = (n + k.perByte - 1) / k.perByte;
      std::vector<uint8_t> packed(bytes + 2, 0xA5);
      k.pack(packed.data());
      EXPECT_EQ(packed[bytes], 0xA5) << "wrote past " << bytes << " bytes for n " << n;
      if (n % k.perByte != 0) {
        // Values fill a byte from the top, so the spare bits are the low ones. Five values at four
        // per byte leave 3 * 2 = 6 bits in the second byte, checked with 0x3F. The 0xA5 fill has
        // its lowest bit set, so padding left uncleared is noticed.
        const int unused = (k.perByte - n % k.perByte) * (8 / k.perByte);
        EXPECT_EQ(packed[bytes - 1] & ((1 << unused) - 1), 0) << "padding bits for n " << n;
      }
      // Leaves the guard bytes behind, so that unpacking gets no more than the bytes that packing
      // should produce.
      auto exact = Exact(std::vector<uint8_t>(packed.begin(), packed.begin() + bytes));
      std::vector<uint32_t> back(n);
      k.unpack(exact.get(), back);
      for (int i = 0; i < n; ++i) EXPECT_EQ(back[i], k.expect(i)) << "n " << n << " i " << i;
    }
  }
}

TEST(Colconv, DocumentedPackingSizes) {
  uint8_t src[32] = {};
  src[4] = 3;
  uint8_t out[6];
  std::memset(out, 0xFF, sizeof out);
  Colconv::GetQBytes(src, out, 5);
  EXPECT_EQ(out[1], 0xC0);  // the fifth value in the top bits
  EXPECT_EQ(out[2], 0xFF);
  std::memset(out, 0xFF, sizeof out);
  Colconv::GetBitsb(src, out, 9, 1);
  EXPECT_EQ(out[2], 0xFF);
  // There is no new fill before this call, so out[4] still holds the 0xFF set before the previous
  // one, and 32 flags must end exactly at out[3].
  Colconv::GetBitsb(src, out, 32, 1);
  EXPECT_EQ(out[4], 0xFF);
  EXPECT_EQ(out[3], 0x00);
  // 0x1F has a bit above the nibble, which must not reach the output: just the F is kept.
  uint8_t hb[3] = {1, 2, 0x1F};
  Colconv::GetHBytes(hb, out, 3);
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[1], 0xF0);  // odd last value in the high nibble
}

}  // namespace

}  // namespace rasterkit
