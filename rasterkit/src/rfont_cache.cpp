// "fonts.bin": little-endian file records, file names, registry records and face names.
// Name increments turn into name positions by summing: the first record holds the length
// of the whole name list, every later one the length of the previous name with its zero
// byte (0 in a registry record that shares the previous face name).
#include "rfont_cache.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "rasterkit/gfxfiles.h"

namespace rasterkit {

namespace {

// Four-byte name increment, size, an eight-byte time and four version bytes: 4 + 4 + 8 + 4 = 20.
// ReadFiles and WriteFontCache must both keep to this layout.
constexpr size_t kFileRecord = 20;
// Sixteen bytes of 32-bit fields, eight single bytes, the glyph byte count and 16 zero bytes: 16 +
// 8 + 4 + 16 = 44.
constexpr size_t kEntryRecord = 44;
constexpr int64_t kMaxCacheSize = int64_t{64} << 20;
constexpr uint32_t kFontHeaderSize = 12;

// Thrown by the parsing helpers and caught in ReadFontCache, which turns it into a plain false.
struct Inconsistent {};

// Keeps pos_ at or below the size of the bytes, which it only refers to, so the vector must
// outlive the cursor and stay unresized.
class Cursor {
 public:
  explicit Cursor(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  const uint8_t* Take(size_t n) {
    // Comparing with what remains, instead of adding n to pos_, cannot wrap around for a huge n.
    if (n > bytes_.size() - pos_) throw Inconsistent();
    pos_ += n;
    return bytes_.data() + pos_ - n;
  }
  // A count of records of recordSize bytes that the rest of the file can hold.
  size_t Count(size_t recordSize) {
    const auto n = static_cast<int32_t>(GetLE32(Take(4)));
    // Dividing the remaining bytes also ensures that the caller's count * recordSize stays within
    // the file and cannot overflow.
    if (n < 0 || static_cast<size_t>(n) > (bytes_.size() - pos_) / recordSize) throw Inconsistent();
    return static_cast<size_t>(n);
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }

 private:
  const std::vector<uint8_t>& bytes_;
  size_t pos_ = 0;
};

// The zero-terminated names of a name list of `length` bytes; it must end with a zero.
std::vector<std::string> SplitNames(const uint8_t* list, size_t length) {
  std::vector<std::string> names;
  // The closing zero is what stops strlen inside the list; a list of a, 0, b, c, 0 (length 5)
  // gives "a" and "bc".
  if (length > 0 && list[length - 1] != 0) throw Inconsistent();
  for (size_t at = 0; at < length;) {
    const size_t n = std::strlen(reinterpret_cast<const char*>(list + at));
    names.emplace_back(reinterpret_cast<const char*>(list + at), n);
    at += n + 1;
  }
  return names;
}

// Name list of records (increment at offset 0 of each), as one name per record; a zero
// increment repeats the previous name when sharing is allowed.
std::vector<std::string> NamesOf(Cursor& in, const uint8_t* records, size_t count,
                                 size_t recordSize, bool sharing) {
  std::vector<std::string> perRecord;
  if (count == 0) return perRecord;
  // The total comes from the file unchecked; Take rejects it when it exceeds the bytes left.
  const uint32_t total = GetLE32(records);
  const std::vector<std::string> names = SplitNames(in.Take(total), total);
  size_t next = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t increment = GetLE32(records + i * recordSize);
    // The first record never shares, as its increment is the list length and there is no previous
    // name to repeat.
    if (i > 0 && increment == 0 && sharing) {
      perRecord.push_back(perRecord.back());
      continue;
    }
    // With "Arial" and "Sans" the list takes 11 bytes, so increments 11, 0, 6 give Arial, Arial,
    // Sans: the 6 is the length of "Arial" plus its zero. The first record either consumes a name
    // or throws, so next - 1 is valid from then on.
    const uint32_t expected = i == 0 ? total : static_cast<uint32_t>(names[next - 1].size() + 1);
    if (increment != expected || next >= names.size()) throw Inconsistent();
    perRecord.push_back(names[next++]);
  }
  // Names left over mean that the records and the list disagree.
  if (next != names.size()) throw Inconsistent();
  return perRecord;
}

// RFont::Prepare appends the name to the font folder's path, so it has to be a plain name within
// that folder.
bool SafeFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

void ReadFiles(Cursor& in, RFontRegistry& registry) {
  const size_t count = in.Count(kFileRecord);
  const uint8_t* records = in.Take(count * kFileRecord);
  const std::vector<std::string> names = NamesOf(in, records, count, kFileRecord, false);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* r = records + i * kFileRecord;
    if (!SafeFileName(names[i])) throw Inconsistent();
    auto file = std::make_unique<RFontFile>();
    file->name = names[i];
    file->size = GetLE32(r + 4);
    file->time = GetLE32(r + 8) | uint64_t{GetLE32(r + 12)} << 32;
    std::memcpy(file->version, r + 16, 4);
    registry.files.push_back(std::move(file));
  }
}

// Runs after ReadFiles, because each entry's file index is resolved against registry.files.
void ReadEntries(Cursor& in, RFontRegistry& registry) {
  const size_t count = in.Count(kEntryRecord);
  const uint8_t* records = in.Take(count * kEntryRecord);
  const std::vector<std::string> names = NamesOf(in, records, count, kEntryRecord, true);
  std::vector<int32_t> groupCounts;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* r = records + i * kEntryRecord;
    auto entry = std::make_unique<RFontEntry>();
    entry->name = names[i];
    groupCounts.push_back(static_cast<int32_t>(GetLE32(r + 4)));
    const uint32_t fileIndex = GetLE32(r + 8);
    if (fileIndex >= registry.files.size()) throw Inconsistent();
    entry->file = registry.files[fileIndex].get();
    entry->dataOffset = GetLE32(r + 12);
    entry->size = r[16];
    entry->bytesPerRow = r[17];
    entry->first = r[18];
    entry->last = r[19];
    entry->spacing = r[20];
    entry->spaceWidth = r[21];
    entry->flags = r[22];
    entry->glyphBytes = static_cast<int32_t>(GetLE32(r + 24));
    const uint8_t* version = entry->file->version;
    // Glyph data may not start inside the 12-byte header or past the recorded file size. The glyph
    // byte count must be rows times bytes per row, such as 16 * 2 = 32.
    if (entry->dataOffset < kFontHeaderSize || entry->dataOffset > entry->file->size ||
        entry->size == 0 || entry->bytesPerRow == 0 || entry->last < entry->first ||
        entry->glyphBytes != entry->size * entry->bytesPerRow || version[3] != 0 || version[2] > 2)
      throw Inconsistent();
    // Sorted, and a new name never continues the previous face.
    if (i > 0) {
      const RFontEntry& previous = *registry.entries.back();
      const bool shared = GetLE32(r) == 0;
      if (EntryBefore(*entry, previous) || shared != SameFace(entry->name, previous.name))
        throw Inconsistent();
    }
    registry.entries.push_back(std::move(entry));
  }
  // The stored counts must equal those GroupFaces sets. FindFace steps through the registry by
  // groupCount, so a wrong count would make it miss faces, and a zero would keep it from
  // advancing.
  GroupFaces(registry.entries);
  for (size_t i = 0; i < count; ++i)
    if (registry.entries[i]->groupCount != groupCounts[i]) throw Inconsistent();
}

void PutName(std::vector<uint8_t>& names, const std::string& name) {
  names.insert(names.end(), name.begin(), name.end());
  names.push_back(0);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  PutLE32(b, v);
  out.insert(out.end(), b, b + 4);
}

}  // namespace

bool ReadFontCache(const std::string& fileName, RFontRegistry& registry) {
  std::vector<uint8_t> bytes;
  try {
    GFXFile::TInputStream stream(fileName);
    if (stream.Size() > kMaxCacheSize) return false;
    bytes.resize(static_cast<size_t>(stream.Size()));
    stream.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  } catch (const EStreamError&) {
    return false;
  }
  // Parsing fills a local registry, so the caller's one stays untouched on every failure.
  RFontRegistry cached;
  try {
    Cursor in(bytes);
    ReadFiles(in, cached);
    ReadEntries(in, cached);
    if (!in.AtEnd()) return false;
  } catch (const Inconsistent&) {
    return false;
  }
  // Entries point to file objects held by unique_ptr, so those pointers stay valid when the
  // vectors are moved.
  registry = std::move(cached);
  return true;
}

// Builds the whole image in memory first. Entries must already be sorted and grouped, or
// ReadFontCache will reject the result, and each entry's file must belong to registry.files, or
// the index lookup throws.
void WriteFontCache(const std::string& fileName, const RFontRegistry& registry) {
  std::vector<uint8_t> out, names;
  std::map<const RFontFile*, uint32_t> fileIndex;
  Put32(out, static_cast<uint32_t>(registry.files.size()));
  // All names are gathered before any record is written, since the first record needs the list's
  // total length.
  for (const auto& name : registry.files) PutName(names, name->name);
  for (size_t i = 0; i < registry.files.size(); ++i) {
    const RFontFile& file = *registry.files[i];
    fileIndex[&file] = static_cast<uint32_t>(i);
    Put32(out,
          static_cast<uint32_t>(i == 0 ? names.size() : registry.files[i - 1]->name.size() + 1));
    Put32(out, file.size);
    Put32(out, static_cast<uint32_t>(file.time));
    Put32(out, static_cast<uint32_t>(file.time >> 32));
    out.insert(out.end(), file.version, file.version + 4);
  }
  out.insert(out.end(), names.begin(), names.end());

  names.clear();
  const std::string* previousFace = nullptr;
  std::vector<uint32_t> increments;
  for (const auto& entry : registry.entries) {
    // previousFace stays on the name last put in the list, so the next increment measures the
    // stored spelling, not that of a later entry in the group.
    if (previousFace != nullptr && SameFace(*previousFace, entry->name)) {
      increments.push_back(0);
      continue;
    }
    increments.push_back(previousFace == nullptr ? 0
                                                 : static_cast<uint32_t>(previousFace->size() + 1));
    PutName(names, entry->name);
    previousFace = &entry->name;
  }
  // Replaces the placeholder 0 of the first record, now that the length of the list is known.
  if (!increments.empty()) increments[0] = static_cast<uint32_t>(names.size());
  Put32(out, static_cast<uint32_t>(registry.entries.size()));
  for (size_t i = 0; i < registry.entries.size(); ++i) {
    const RFontEntry& e = *registry.entries[i];
    Put32(out, increments[i]);
    Put32(out, static_cast<uint32_t>(e.groupCount));
    Put32(out, fileIndex.at(e.file));
    Put32(out, e.dataOffset);
    // The order mirrors offsets 16 to 22 in ReadEntries; the eighth byte is padding that brings
    // glyphBytes to offset 24.
    const uint8_t bytes[8] = {e.size,    e.bytesPerRow, e.first, e.last,
                              e.spacing, e.spaceWidth,  e.flags, 0};
    out.insert(out.end(), bytes, bytes + 8);
    Put32(out, static_cast<uint32_t>(e.glyphBytes));
    for (int k = 0; k < 4; ++k) Put32(out, 0);  // arrays and use count are never stored
  }
  out.insert(out.end(), names.begin(), names.end());

  GFXFile::TOutputStream stream(fileName);
  stream.WriteBuffer(out.data(), static_cast<int64_t>(out.size()));
  stream.Commit();
}

}  // namespace rasterkit
