// Turns a native test module's property lists into a resource script, so that the same
// filter source also builds as a Windows module with "PIPL" resources:
//   piplresources <native module> <script.rc>
// writes the script and one <script.rc>.<n>.bin per property list beside it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "filters/elfreader.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: piplresources <native module> <script.rc>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  const std::optional<ElfModule> module = ReadElfModule({bytes.data(), bytes.size()});
  if (!module || module->piplRecords.empty()) {
    std::fprintf(stderr, "piplresources: no property lists in %s\n", argv[1]);
    return 1;
  }
  const std::string script = argv[2];
  std::ofstream rc(script);
  for (size_t i = 0; i < module->piplRecords.size(); ++i) {
    const std::string bin = script + "." + std::to_string(i) + ".bin";
    const ByteView& record = module->piplRecords[i];
    std::ofstream(bin, std::ios::binary)
        .write(reinterpret_cast<const char*>(record.data), std::streamsize(record.size));
    rc << 16000 + i << " PIPL \"" << bin << "\"\n";
  }
  return rc ? 0 : 1;
}
