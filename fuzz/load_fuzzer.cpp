// Arbitrary bytes as an image file through GFXFile::Load: probed by every registered
// format, or named with one format's extension, loaded fresh and clipped into a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "rasterkit/gfxfiles.h"

using rasterkit::Buffer;
using rasterkit::EStreamError;
using rasterkit::GFXFile;
using rasterkit::GFXFileDesc;
using rasterkit::GFXtra32;

namespace {

struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/load_fuzzer-XXXXXX";
    if (!::mkdtemp(templ.data())) std::abort();
    path = templ;
  }
  ~ScratchFolder() { ::rmdir(path.c_str()); }
};

// The input's name: no extension (every format probes it) or the n-th format's extension.
std::string NameFor(const ScratchFolder& folder, uint8_t selector) {
  int count = 0;
  for (GFXFile* f = GFXFile::Formats(); f; f = f->next) ++count;
  int pick = selector % (count + 1);
  std::string name = folder.path + "/input";
  for (GFXFile* f = GFXFile::Formats(); f && pick > 0; f = f->next)
    if (--pick == 0) name += f->FirstExtension();
  return name;
}

void LoadCatching(Buffer& image, const std::string& name, int imageNumber) {
  GFXtra32 extra;
  uint8_t palette[768];
  GFXFileDesc desc;
  desc.palette = palette;
  try {
    GFXFile::Load(image, name, &extra, imageNumber, &desc);
  } catch (const EStreamError&) {
    // A refused file is the expected outcome for most inputs.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const ScratchFolder folder;
  if (size < 1) return 0;
  const std::string name = NameFor(folder, data[0]);
  FILE* file = std::fopen(name.c_str(), "wb");
  if (!file) std::abort();
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  Buffer fresh;
  LoadCatching(fresh, name, data[0] >> 6);
  Buffer clipped;
  clipped.Alloc({5, 3});
  LoadCatching(clipped, name, 0);
  GFXFileDesc desc;
  try {
    GFXFile::Test(name, &desc);
  } catch (const EStreamError&) {
  }
  std::remove(name.c_str());
  return 0;
}
