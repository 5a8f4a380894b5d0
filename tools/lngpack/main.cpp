// lngpack: encodes a language text (lang/*.txt) into a language file (*.lng) and checks
// the result by decoding it with the program's own decoder before writing it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "lngencode.h"
#include "shell/langcodec.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: lngpack <text file> <language file>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "lngpack: cannot read " << argv[1] << "\n";
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<uint8_t> file;
  try {
    file = EncodeLanguageText(text);
  } catch (const std::exception& e) {
    std::cerr << "lngpack: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  if (DecodeLanguageFile(file) != text) {
    std::cerr << "lngpack: the encoded file does not decode to its text\n";
    return 1;
  }
  // Written beside the target and renamed over it, so a failed run leaves the old file.
  const std::filesystem::path target = argv[2];
  std::filesystem::path temporary = target;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    if (!out.flush()) {
      std::cerr << "lngpack: cannot write " << temporary << "\n";
      std::filesystem::remove(temporary);
      return 1;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::cerr << "lngpack: cannot write " << target << ": " << error.message() << "\n";
    std::filesystem::remove(temporary, error);
    return 1;
  }
  return 0;
}
