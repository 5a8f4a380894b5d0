// What reading one module file may cost the filter discovery. Discovery runs at every
// start on files from anywhere, so a broken or hostile file must stay cheap in time and
// memory: what lies beyond these bounds is not looked at.
#pragma once

#include <cstddef>
#include <cstdint>

// Longer exported names cannot be a filter's entry point and are skipped.
constexpr size_t kMaxEntryPointBytes = 255;
// Exported names kept per module.
constexpr size_t kMaxExportedNames = 16384;
// Filters taken from one module.
constexpr size_t kMaxModuleFilters = 256;
// A property list resource larger than this is no filter's description.
constexpr uint64_t kMaxPiplBytes = 65536;
