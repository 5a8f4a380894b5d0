// The key that names one filter: module path, "#", entry-point name.
#pragma once

#include <string>

struct FilterKey {
  std::string module, entryPoint;
};

std::string MakeFilterKey(const std::string& module, const std::string& entryPoint);
// Splits at the last '#': paths may contain '#', entry-point names do not.
FilterKey SplitFilterKey(const std::string& key);
