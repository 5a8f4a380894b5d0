// Joining and splitting filter keys.
#include "filters/filterkey.h"

// Joins and splits filter keys; a key without '#' is taken as a module path with an empty entry
// point.
std::string MakeFilterKey(const std::string& module, const std::string& entryPoint) {
  return module + "#" + entryPoint;
}

FilterKey SplitFilterKey(const std::string& key) {
  const size_t hash = key.rfind('#');
  if (hash == std::string::npos) return {key, {}};
  return {key.substr(0, hash), key.substr(hash + 1)};
}
