// Reads what the filter discovery needs from a native module (ELF, 32 or 64 bit, little
// endian): the machine, the property lists in its ".pipl" section and the exported
// function names. Pure code over the file's bytes; every offset is checked.
//
// A native module carries its property lists in a section named ".pipl": a sequence of
// records, each a 32-bit little-endian length n, then n bytes of one property list exactly
// as a Windows "PIPL" resource holds it, then zero bytes up to a multiple of 4. A record of
// length 0, or the section's end, ends the sequence. Each record describes one filter, like
// one resource of a Windows module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "filters/byteview.h"

struct ElfModule {
  uint16_t machine = 0;  // 3 i386, 62 x86-64, ...
  bool is64 = false;
  std::vector<ByteView> piplRecords;
  std::vector<std::string> exports;  // defined global or weak functions of default visibility
};

constexpr size_t kElfMaxSections = 4096, kElfMaxSymbols = 1 << 20, kElfMaxRecords = 1024;

// The module, or nothing when the bytes are not a little-endian ELF file.
std::optional<ElfModule> ReadElfModule(ByteView file);
