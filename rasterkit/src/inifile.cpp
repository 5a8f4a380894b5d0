// INI parsing and look-up.
#include "inifile.h"

#include <climits>
#include <fstream>
#include <strings.h>

namespace rasterkit {

namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameText(std::string_view a, std::string_view b) {
  // The views need not end in a zero byte, so the comparison is bounded by a length, and the sizes
  // are checked first.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

IniFile::IniFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::string line;
  bool first = true;
  Section* current = nullptr;
  while (std::getline(in, line)) {
    std::string_view text = line;
    if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 mark
    first = false;
    // Also removes the '\r' that getline leaves on lines ending in CR LF.
    text = Trim(text);
    if (text.empty() || text.front() == ';') continue;
    if (text.front() == '[') {
      // For "[ab]" close is 3 and the name is 2 characters long. Without a closing bracket the
      // rest of the line is the name.
      const auto close = text.find(']');
      sections_.push_back(
          {std::string(Trim(text.substr(1, close == std::string_view::npos ? close : close - 1))),
           {}});
      // push_back may move the sections, which would leave an older pointer dangling; it is
      // therefore taken anew after each one.
      current = &sections_.back();
      continue;
    }
    const auto eq = text.find('=');
    // Entries ahead of the first section header are dropped, as are lines without '='.
    if (current == nullptr || eq == std::string_view::npos) continue;
    std::string_view value = Trim(text.substr(eq + 1));
    // The size test keeps a lone quote from counting as a pair. Trimming came first, so blanks
    // inside the quotes survive.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    current->entries.push_back({std::string(Trim(text.substr(0, eq))), std::string(value)});
  }
}

const std::string* IniFile::Find(std::string_view section, std::string_view key) const {
  for (const Section& s : sections_) {
    if (!SameText(s.name, section)) continue;
    for (const Entry& e : s.entries)
      if (SameText(e.key, key)) return &e.value;
    return nullptr;  // only the first section of that name counts
  }
  return nullptr;
}

std::string IniFile::GetString(std::string_view section, std::string_view key,
                               std::string_view fallback) const {
  const std::string* value = Find(section, key);
  return value ? *value : std::string(fallback);
}

// Parsing stops at the first character that is not a digit: "-12px" gives -12 and "abc" gives 0,
// not the fallback.
int IniFile::GetInt(std::string_view section, std::string_view key, int fallback) const {
  const std::string* value = Find(section, key);
  if (value == nullptr || value->empty()) return fallback;
  size_t i = 0;
  const bool negative = (*value)[0] == '-';
  if (negative || (*value)[0] == '+') ++i;
  long long n = 0;
  for (; i < value->size() && (*value)[i] >= '0' && (*value)[i] <= '9'; ++i) {
    n = n * 10 + ((*value)[i] - '0');
    // The cap, 2147483648, is also the magnitude of INT_MIN, so one limit serves both signs:
    // negated it is exactly INT_MIN, otherwise the check below lowers it to INT_MAX.
    if (n > INT_MAX) n = INT_MAX + 1LL;  // saturate; stays within range while parsing
  }
  if (negative) n = -n;
  if (n > INT_MAX) return INT_MAX;
  if (n < INT_MIN) return INT_MIN;
  return static_cast<int>(n);
}

}  // namespace rasterkit
