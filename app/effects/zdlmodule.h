// An effect library file opened with the dynamic loader: its descriptor and its
// processing entry. Unloaded when the object goes.
#pragma once

#include <optional>
#include <string>

#include "effects/effectcatalog.h"
#include "zdl.h"

class ZdlModule {
 public:
  ZdlModule() = default;
  ~ZdlModule() { Unload(); }
  ZdlModule(const ZdlModule&) = delete;
  ZdlModule& operator=(const ZdlModule&) = delete;

  // Loads path and finds ZDLPROCESS; false (nothing loaded) when either fails.
  bool Load(const std::string& path);
  void Unload();
  bool Loaded() const { return handle_ != nullptr; }
  ZdlProcessFn Process() const { return process_; }
  void* Handle() const { return handle_; }

  // The descriptor of the loaded library, copied: the data export's text when it exists,
  // else what the function returns. Null when neither gives a text.
  std::optional<std::string> Descriptor() const;

 private:
  void* handle_ = nullptr;
  ZdlProcessFn process_ = nullptr;
};

// Reads descriptors by loading each library only for the time it takes to copy it.
class ZdlFileProbe : public EffectLibraryProbe {
 public:
  std::optional<std::string> ReadDescriptor(const std::string& path) override;
};
