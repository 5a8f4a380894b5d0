// Arbitrary bytes as a raster-font file (first byte even) or as the registry cache
// "fonts.bin" (odd): a font file is scanned and every size it offers is loaded; a cache
// that reads back is written again and must read back the same.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../rasterkit/src/rfont_cache.h"
#include "../rasterkit/src/rfont_file.h"
#include "rasterkit/stream.h"

using rasterkit::EStreamError;
using rasterkit::RFontFile;
using rasterkit::RFontRegistry;

namespace {

std::string ScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/rfont_fuzzer-XXXXXX";
  if (!::mkdtemp(templ.data())) std::abort();
  return templ + "/";
}

void WriteFile(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

std::string Describe(const RFontRegistry& r) {
  std::string out;
  for (const auto& f : r.files)
    out += f->name + "/" + std::to_string(f->size) + "/" + std::to_string(f->time) + ";";
  for (const auto& e : r.entries)
    out += e->name + ":" + std::to_string(e->size) + "," + std::to_string(e->groupCount) + "," +
           std::to_string(e->dataOffset) + "," + std::to_string(e->first) + "-" +
           std::to_string(e->last) + ";";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = ScratchFolder();
  if (size < 1) return 0;
  const std::string input = folder + "input";
  WriteFile(input, data + 1, size - 1);
  if (data[0] % 2 == 0) {
    RFontFile record;
    record.name = "input";
    for (auto& entry : ScanFontFile(input, record)) {
      try {
        LoadFontGlyphs(*entry, input);
        entry->loaded = true;
        for (int c = entry->first; c <= entry->last; ++c)
          if (const uint8_t* glyph = entry->Glyph(c)) (void)glyph[entry->glyphBytes - 1];
      } catch (const EStreamError&) {
      }
    }
  } else {
    RFontRegistry registry;
    if (ReadFontCache(input, registry)) {
      const std::string again = folder + "again";
      WriteFontCache(again, registry);
      RFontRegistry reread;
      if (!ReadFontCache(again, reread) || Describe(reread) != Describe(registry)) std::abort();
    }
  }
  return 0;
}
