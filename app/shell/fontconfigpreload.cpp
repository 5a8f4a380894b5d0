#include "shell/fontconfigpreload.h"

#include <fontconfig/fontconfig.h>

// Loading the configuration is safe from any thread; the font database finds it loaded.
FontConfigPreload::FontConfigPreload() : helper_([] { FcInit(); }) {}

FontConfigPreload::~FontConfigPreload() { Finish(); }

void FontConfigPreload::Finish() {
  if (helper_.joinable()) helper_.join();
}
