// Loads the system's font configuration on a helper thread while the program connects to
// the display; the first text the program lays out would otherwise wait for it.
#pragma once

#include <thread>

class FontConfigPreload {
 public:
  FontConfigPreload();
  ~FontConfigPreload();
  FontConfigPreload(const FontConfigPreload&) = delete;
  FontConfigPreload& operator=(const FontConfigPreload&) = delete;

  // Waits until the configuration is loaded.
  void Finish();

 private:
  std::thread helper_;
};
