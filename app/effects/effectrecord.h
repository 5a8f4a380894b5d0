// The process record the host hands to effect libraries, with the ten services it
// carries and the images table. The services are plain C functions without a context
// argument, so they work on the record of the one live EffectRecordHost.
#pragma once

#include <array>

#include "zdl.h"

class ProgressProtocol;

class EffectRecordHost {
 public:
  static constexpr int kMaxImages = 32;  // as many as there can be image windows

  EffectRecordHost(ZdlWindow* window, ProgressProtocol& progress);
  ~EffectRecordHost();
  EffectRecordHost(const EffectRecordHost&) = delete;
  EffectRecordHost& operator=(const EffectRecordHost&) = delete;

  // Sets the window, the three angle tables and the ten services.
  void PrepareEffectRecord();

  EffectRecord record{};
  // Allocated once for the most windows there can be, so that a pointer a plug-in copied
  // stays valid for the program's life.
  std::array<EffectImage, kMaxImages> images{};

 private:
  ZdlWindow* window_;
  ProgressProtocol& progress_;
  friend struct EffectServiceCalls;
};
