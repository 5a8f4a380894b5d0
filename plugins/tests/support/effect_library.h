// Loads one effect library (*.zdl) the way the host does and calls its two entries.
#pragma once

#include <string>

#include "zdl.h"

namespace zdltest {

// Path of a built effect: $TESSALINE_BIN_DIR/Comps/<category>/<name>.zdl.
std::string EffectPath(const std::string& name);

class EffectLibrary {
 public:
  explicit EffectLibrary(const std::string& name);  // fails the test when it cannot load
  ~EffectLibrary();
  EffectLibrary(const EffectLibrary&) = delete;
  EffectLibrary& operator=(const EffectLibrary&) = delete;

  bool loaded() const { return process_ != nullptr; }
  bool hasDataDescriptor() const { return dataDescriptor_ != nullptr; }
  // The descriptor as the host reads it: the data export first, else the function.
  const char* Descriptor() const;
  int32_t Process(void* data, int32_t command) const { return process_(data, command); }

 private:
  void* handle_ = nullptr;
  const char* const* dataDescriptor_ = nullptr;
  ZdlGetDescFn getDescriptor_ = nullptr;
  ZdlProcessFn process_ = nullptr;
};

}  // namespace zdltest
