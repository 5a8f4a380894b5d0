// The chunk structure of raster-font files: header, chunk walk, "NAME"/"DESC" for the
// registry, "WDTH"/"DATA" for the glyphs of one size.
#include "rfont_file.h"

#include <algorithm>
#include <cstring>

#include "rasterkit/gfxfiles.h"
#include "rfont_decode.h"

namespace rasterkit {

namespace {

// Walks files made of a 12-byte header and a run of chunks, each an 8-byte head (four id bytes,
// big-endian length) followed by its data. Scanning turns NAME and DESC chunks into entries that
// remember where their glyph chunks begin; loading later reopens the file at that offset and fills
// one entry from WDTH and DATA. Both use the same reader, which checks a chunk's length against
// the end before the length is used. On a stream error scanning keeps what it has found, while
// loading clears the entry's arrays and rethrows.
constexpr int64_t kHeaderSize = 12;
constexpr int kDescSize = 10;

[[noreturn]] void Damaged(const char* what) {
  throw EFilerError(std::string("Damaged raster font: ") + what);
}

// The first byte is widened to unsigned before the shift, since 0x80 and above would reach the
// sign bit of a promoted int. Bytes 00 00 01 02 give 258.
uint32_t GetBE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

bool IsId(const uint8_t* id, const char* name) { return std::memcmp(id, name, 4) == 0; }

struct Chunk {
  uint8_t id[4];
  int64_t data;  // file position of its data
  int64_t length;
};

// A raster-font file: the header checked, chunks walked up to the declared end (cut at
// the file's end).
class FontFileReader {
 public:
  explicit FontFileReader(const std::string& fileName) : stream_(fileName) {
    uint8_t header[kHeaderSize];
    stream_.ReadBuffer(header, kHeaderSize);
    if (!IsId(header, "FONT")) Damaged("not a raster font");
    std::memcpy(version_, header + 8, 4);
    if (version_[3] != 0 || version_[2] > 2) Damaged("unsupported version");
    // The declared length starts after the header: 100 gives an end of 112, or the file's size if
    // that is smaller. Chunk lengths are checked against this end, so they stay within the real
    // file.
    end_ = std::min<int64_t>(kHeaderSize + GetBE32(header + 4), stream_.Size());
  }

  const uint8_t* Version() const { return version_; }
  int64_t End() const { return end_; }
  GFXFile::TInputStream& Stream() { return stream_; }

  // The chunk at position, or false at the declared end; a chunk running past the end is
  // damage.
  bool ChunkAt(int64_t position, Chunk& chunk) {
    // Fewer than 8 bytes cannot hold a chunk head, so such a remainder ends the walk quietly
    // instead of counting as damage.
    if (position + 8 > end_) return false;
    uint8_t head[8];
    stream_.SetPosition(position);
    stream_.ReadBuffer(head, 8);
    std::memcpy(chunk.id, head, 4);
    chunk.data = position + 8;
    chunk.length = GetBE32(head + 4);
    if (chunk.length > end_ - chunk.data) Damaged("chunk runs past the end");
    return true;
  }

  void Read(const Chunk& chunk, void* dest, int64_t n) {
    stream_.SetPosition(chunk.data);
    stream_.ReadBuffer(dest, n);
  }

 private:
  GFXFile::TInputStream stream_;
  uint8_t version_[4] = {};
  int64_t end_ = 0;
};

std::unique_ptr<RFontEntry> EntryFromDesc(const uint8_t* d, const std::string& name,
                                          const RFontFile& record, int64_t dataOffset) {
  auto entry = std::make_unique<RFontEntry>();
  entry->name = name;
  // The entry keeps a plain pointer, so the record must outlive it and stay at its address.
  entry->file = &record;
  entry->dataOffset = static_cast<uint32_t>(dataOffset);
  entry->size = d[0];
  entry->bytesPerRow = d[1];
  entry->first = d[2];
  entry->last = d[3];
  entry->spacing = d[4];
  entry->spaceWidth = d[5];
  entry->flags = d[9];
  entry->glyphBytes = entry->size * entry->bytesPerRow;
  if (entry->size == 0 || entry->bytesPerRow == 0 || entry->last < entry->first) return nullptr;
  return entry;
}

// A chunk shorter than the character range leaves the remaining widths at zero, meaning no glyph;
// surplus bytes are ignored. From version 2 on, bitmaps exist only for non-zero widths, so the
// index counts the glyphs before each character: widths 5, 0, 7 give indexes 0, 1, 1.
void ReadWidths(FontFileReader& file, const Chunk& chunk, RFontEntry& entry) {
  const int count = entry.last - entry.first + 1;
  entry.widths.assign(count, 0);
  file.Read(chunk, entry.widths.data(), std::min<int64_t>(chunk.length, count));
  const int widest = entry.bytesPerRow * 8;
  uint32_t glyphs = 0;
  const bool indexed = entry.file->MajorVersion() >= 2;
  if (indexed) entry.glyphIndex.assign(count, 0);
  for (int i = 0; i < count; ++i) {
    // Columns are looked up by bit within a row, so a larger width would run into the next row.
    // Two bytes per row allow 16 columns.
    if (entry.widths[i] > widest) Damaged("glyph wider than its rows");
    entry.maxWidth = std::max(entry.maxWidth, entry.widths[i]);
    if (indexed) entry.glyphIndex[i] = glyphs;
    glyphs += entry.widths[i] != 0;
  }
}

void ReadBitmaps(FontFileReader& file, const Chunk& chunk, RFontEntry& entry) {
  const size_t glyphBytes = static_cast<size_t>(entry.glyphBytes);
  // Before version 2 the bitmaps are stored plainly, one for each character of the range even at
  // width zero, so the widths need not be read first. Characters 32 to 126 at 32 bytes each take
  // 95 * 32 = 3040 bytes.
  if (entry.file->MajorVersion() < 2) {
    const size_t bytes = (entry.last - entry.first + 1) * glyphBytes;
    if (static_cast<uint64_t>(chunk.length) < bytes) Damaged("glyph data too short");
    entry.bitmaps.resize(bytes);
    file.Read(chunk, entry.bitmaps.data(), static_cast<int64_t>(bytes));
    return;
  }
  if (entry.widths.empty()) Damaged("glyph data before the widths");
  // The last index counts the glyphs before the last character, which adds one if it has a bitmap
  // itself: widths 5, 0, 7 give 1 + 1 = 2.
  const size_t glyphs = entry.glyphIndex.back() + (entry.widths.back() != 0);
  entry.bitmaps.assign(glyphs * glyphBytes, 0);
  // Every symbol takes at least one bit of a code of at most kMaxGlyphCodeLength bits, and
  // sets at most one of the block's bits: more data than that can never be read.
  const uint64_t useful =
      (uint64_t{entry.bitmaps.size()} * 8 + 2) * kMaxGlyphCodeLength / 8 + 16 * 1024;
  // The cap ties this allocation to the size of the unpacked block, however long the chunk claims
  // to be.
  std::vector<uint8_t> packed(static_cast<size_t>(std::min<uint64_t>(chunk.length, useful)));
  file.Read(chunk, packed.data(), static_cast<int64_t>(packed.size()));
  UnpackGlyphBlock(packed.data(), packed.size(), entry.bitmaps.data(), entry.bitmaps.size(),
                   entry.bytesPerRow);
}

}  // namespace

const uint8_t* RFontEntry::Glyph(int c) const {
  // Null means nothing to draw. Otherwise the result points into the entry's bitmaps and is valid
  // only until they are reassigned.
  if (!loaded || c < first || c > last || widths[c - first] == 0) return nullptr;
  const size_t index =
      file->MajorVersion() >= 2 ? glyphIndex[c - first] : static_cast<size_t>(c - first);
  return bitmaps.data() + index * static_cast<size_t>(glyphBytes);
}

std::vector<std::unique_ptr<RFontEntry>> ScanFontFile(const std::string& fileName,
                                                      RFontFile& record) {
  std::vector<std::unique_ptr<RFontEntry>> entries;
  try {
    FontFileReader file(fileName);
    std::memcpy(record.version, file.Version(), 4);
    std::string name;
    bool named = false;
    Chunk chunk;
    for (int64_t position = kHeaderSize; file.ChunkAt(position, chunk);
         position = chunk.data + chunk.length) {
      if (IsId(chunk.id, "NAME") && !named) {
        name.resize(static_cast<size_t>(chunk.length));
        file.Read(chunk, name.data(), chunk.length);
        named = true;
      } else if (IsId(chunk.id, "DESC") && named && chunk.length >= kDescSize) {
        uint8_t desc[kDescSize];
        file.Read(chunk, desc, kDescSize);
        // The glyph chunks start after the whole DESC chunk, which may be longer than the bytes
        // read here.
        if (auto entry = EntryFromDesc(desc, name, record, chunk.data + chunk.length))
          entries.push_back(std::move(entry));
      }
    }
  } catch (const EStreamError&) {
    // What was found before the damage stays.
  }
  return entries;
}

void LoadFontGlyphs(RFontEntry& entry, const std::string& fileName) {
  try {
    FontFileReader file(fileName);
    if (std::memcmp(file.Version(), entry.file->version, 4) != 0) Damaged("file changed");
    if (entry.dataOffset < kHeaderSize || entry.dataOffset > file.End())
      Damaged("size outside the file");
    bool haveWidths = false, haveBitmaps = false;
    Chunk chunk;
    // The next DESC begins another size, so the walk stops there. For repeated WDTH or DATA chunks
    // the first one counts.
    for (int64_t position = entry.dataOffset;
         file.ChunkAt(position, chunk) && !IsId(chunk.id, "DESC");
         position = chunk.data + chunk.length) {
      if (IsId(chunk.id, "WDTH") && !haveWidths) {
        ReadWidths(file, chunk, entry);
        haveWidths = true;
      } else if (IsId(chunk.id, "DATA") && !haveBitmaps) {
        ReadBitmaps(file, chunk, entry);
        haveBitmaps = true;
      }
    }
    if (!haveWidths || !haveBitmaps) Damaged("widths or glyphs missing");
  } catch (...) {
    // Arrays filled before the failure are emptied, so no widths remain without matching bitmaps.
    entry.widths = {};
    entry.glyphIndex = {};
    entry.bitmaps = {};
    entry.maxWidth = 0;
    throw;
  }
}

}  // namespace rasterkit
