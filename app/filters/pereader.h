// Reads what the filter discovery needs from a Windows module (PE32 or PE32+): the
// machine, the resources of named types and the exported names. Pure code over the file's
// bytes; every offset, count and RVA is checked against the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "filters/byteview.h"

struct PeResource {
  std::string type;    // the type's name in upper case ("PIPL"); types given by number are left out
  bool hasId = false;  // the resource is named by a number
  uint32_t id = 0;
  std::string name;  // the resource's name when it is not a number
  ByteView data;     // inside the file's bytes
};

struct PeModule {
  uint16_t machine = 0;  // 0x14C i386, 0x8664 x86-64, ...
  bool pe32Plus = false;
  std::vector<PeResource> resources;  // the first language of each resource
  std::vector<std::string> exports;   // exported names
};

// Limits that keep a hostile file from asking for unbounded work.
constexpr size_t kPeMaxSections = 96, kPeMaxResources = 4096, kPeMaxExports = 65536;

// The module, or nothing when the bytes are not a PE image of a known optional-header kind.
// Damaged resource or export tables leave those lists short; they never fail the read.
std::optional<PeModule> ReadPeModule(ByteView file);
