// Raster fonts: the folder the library finds its "*.rfn" font files in.
#pragma once

#include <string>

class RFont {
 public:
  // Raster-font folder, ending with '/' once set (set at library start).
  static std::string path;
  static const std::string& GetPath();
};
