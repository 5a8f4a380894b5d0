// Read-only INI files with the semantics of the platform's profile functions: sections and
// keys match without regard to case, and the first occurrence of each wins.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rasterkit {

class IniFile {
 public:
  // Reads the file at path; a file that cannot be read behaves as an empty one.
  explicit IniFile(const std::string& path);

  // The value of key in section, without surrounding blanks and without one pair of
  // matching quotes around it; fallback when the section or key is missing.
  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view fallback = {}) const;
  // The leading decimal integer of the value (0 when it has none, saturated to the int
  // range); fallback when the key is missing or its value empty.
  int GetInt(std::string_view section, std::string_view key, int fallback) const;

 private:
  struct Entry {
    std::string key, value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  const std::string* Find(std::string_view section, std::string_view key) const;

  std::vector<Section> sections_;
};

}  // namespace rasterkit
