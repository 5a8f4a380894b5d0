// Reads the filter descriptions that a module carries in its resources: the property
// lists ("PIPL") and the older "PIMI" records. Pure code over bytes; every length is
// checked against the resource.
#pragma once

#include <cstdint>
#include <string>

#include "filters/byteview.h"

// One resource's description. Texts are UTF-8 (the resources hold Windows Latin-1).
struct PluginResourceDesc {
  uint32_t kind = 0;       // the "kind" property's code, 0 when there is none
  std::string category;    // "catg"
  std::string name;        // "name"; empty when the resource names none
  std::string entryPoint;  // the code property for the module's architecture, cut at NUL
};

// The PiPL code property that names the entry point for a module of this kind: "wx86" for
// 32-bit x86, "8664" for x86-64; 0 for architectures no module of ours can be built for.
uint32_t EntryPropertyFor(uint16_t peMachineOrZero, uint16_t elfMachineOrZero);

// Parses one property list: the count at byte 6, the properties from byte 10. Only
// properties of vendor "8BIM" count; reading stops when the count is used up, when a
// property does not fit, or when kind, name, category and entry point were all seen.
PluginResourceDesc ParsePipl(ByteView resource, uint32_t entryProperty);

// Parses a "PIMI" record: category and name when present (Pascal-less, NUL-terminated
// texts behind 16-bit markers). The entry point is "ENTRYPOINT" + the resource id.
PluginResourceDesc ParsePimi(ByteView resource, uint32_t resourceId);

// Windows Latin-1 (as far as Latin-1 goes) into UTF-8.
std::string Latin1ToUtf8(const char* text, size_t length);
