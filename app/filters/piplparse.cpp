// Property lists and PIMI records into filter descriptions.
#include "filters/piplparse.h"

#include "filters/pifilter.h"

namespace {

// Turns the raw bytes of a module's resource into one PluginResourceDesc. ParsePipl walks a
// counted list of padded properties and decodes the few it needs, while ParsePimi follows a fixed
// sequence of markers and NUL-terminated texts. Both send category and name through Latin1ToUtf8,
// and both return what they have read so far when the data ends early, so a caller can get a
// description with some texts empty. EntryPropertyFor gives the key that ParsePipl takes as
// entryProperty.
constexpr uint32_t kVendor = PIFourCC("8BIM");
constexpr uint32_t kCategory = PIFourCC("catg");
constexpr uint32_t kName = PIFourCC("name");
constexpr uint32_t kKind = PIFourCC("kind");
constexpr uint16_t kPeMachineI386 = 0x14C, kPeMachineAmd64 = 0x8664;
constexpr uint16_t kElfMachine386 = 3, kElfMachineX8664 = 62;

// A Pascal string inside a property: one length byte, then at most that many characters
// of the property's data.
std::string PascalText(ByteView data) {
  uint8_t length = 0;
  if (!data.U8(0, length)) return {};
  // U8 succeeded, so size is at least 1 and the subtraction cannot wrap. A length byte of 200
  // before 10 characters yields those 10.
  const size_t available = data.size - 1;
  const size_t take = length < available ? length : available;
  return Latin1ToUtf8(reinterpret_cast<const char*>(data.data + 1), take);
}

// A 16-bit marker of a PIMI record.
bool Marker(ByteView data, uint64_t offset, uint16_t expected) {
  uint16_t value = 0;
  return data.U16(offset, value) && value == expected;
}

}  // namespace

std::string Latin1ToUtf8(const char* text, size_t length) {
  std::string out;
  out.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = uint8_t(text[i]);
    if (c < 0x80) {
      out += char(c);
    } else {
      // Codes from 0x80 up take two bytes: 0xE9 becomes 0xC3 0xA9.
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

uint32_t EntryPropertyFor(uint16_t peMachine, uint16_t elfMachine) {
  if (peMachine == kPeMachineI386 || elfMachine == kElfMachine386) return PIFourCC("wx86");
  if (peMachine == kPeMachineAmd64 || elfMachine == kElfMachineX8664) return PIFourCC("8664");
  return 0;
}

PluginResourceDesc ParsePipl(ByteView resource, uint32_t entryProperty) {
  PluginResourceDesc desc;
  uint32_t count = 0;
  if (!resource.U32(6, count)) return desc;
  bool seenKind = false, seenName = false, seenCategory = false, seenEntry = false;
  uint64_t at = 10;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t vendor = 0, key = 0, length = 0;
    if (!resource.U32(at, vendor) || !resource.U32(at + 4, key) || !resource.U32(at + 12, length))
      break;
    const ByteView data = resource.Sub(at + 16, length);
    if (!resource.Has(at + 16, length)) break;
    if (vendor == kVendor) {
      if (key == kCategory) {
        desc.category = PascalText(data);
        seenCategory = true;
      } else if (key == kName) {
        desc.name = PascalText(data);
        seenName = true;
      } else if (key == kKind) {
        uint32_t kind = 0;
        if (data.U32(0, kind)) desc.kind = kind;
        seenKind = true;
      } else if (entryProperty != 0 && key == entryProperty) {
        // The name may carry its terminator and padding; it ends at the first NUL.
        size_t n = 0;
        while (n < data.size && data.data[n] != 0) ++n;
        desc.entryPoint.assign(reinterpret_cast<const char*>(data.data), n);
        seenEntry = true;
      }
    }
    // With entryProperty 0, seenEntry stays false and this early exit is not taken.
    if (seenKind && seenName && seenCategory && seenEntry) break;
    // Data is padded to four bytes: length 5 advances by 16 + 8 = 24. The 64-bit sum keeps a
    // length near 2^32 from wrapping back to an earlier property.
    at += 16 + ((uint64_t(length) + 3) & ~uint64_t(3));
  }
  return desc;
}

PluginResourceDesc ParsePimi(ByteView resource, uint32_t resourceId) {
  PluginResourceDesc desc;
  desc.kind = PIFourCC("8BFM");
  desc.entryPoint = "ENTRYPOINT" + std::to_string(resourceId);
  if (!Marker(resource, 0, 3)) return desc;
  std::string text;
  if (!resource.CString(2, resource.size, text)) return desc;
  desc.category = Latin1ToUtf8(text.data(), text.size());
  uint64_t at = 2 + text.size() + 1;
  if (Marker(resource, at, 4)) at += 18;
  // One byte may pad the category: "Blur" ends at 7, so if marker 3 is not there, it is tried at
  // 8.
  if (!Marker(resource, at, 3)) at += 1;
  if (Marker(resource, at, 3) && resource.CString(at + 2, resource.size, text))
    desc.name = Latin1ToUtf8(text.data(), text.size());
  return desc;
}
