// Name endings of the file an output stream writes.
#include "output_name.h"

#include <cctype>
#include <cstring>
#include <string>

#include "rasterkit/gfxfiles.h"

namespace rasterkit {

// Compares the upper-cased tail of the output file's name with the ending; a stream that is not a
// GFXFile::TOutputStream, or a name shorter than the ending, gives false.
bool OutputNameEndsWith(TStream* stream, const char* ending) {
  auto* file = dynamic_cast<GFXFile::TOutputStream*>(stream);
  const size_t n = std::strlen(ending);
  if (file == nullptr || file->FileName().size() < n) return false;
  std::string tail = file->FileName().substr(file->FileName().size() - n);
  for (char& ch : tail) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return tail == ending;
}

}  // namespace rasterkit
