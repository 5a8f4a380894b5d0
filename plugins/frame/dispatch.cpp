// The two exports of every effect library and the dispatch of the host's commands.
#include <cstddef>
#include <cstring>

#include "frame/effect.h"
#include "frame/rows.h"

namespace zdl {

// Turns each host command into a call of the matching kEffect hook, first refreshing one shared
// record from the host's data where the effect's flags ask for it. Hooks read that record through
// zdl::Record(), so the copy has to come before the call.
EffectRecord detail::record;

namespace {

using detail::record;

// The length runs from the record's start to the end of the last field wanted, so the host's data
// must be readable that far; later fields stay untouched by the copy.
size_t CopiedBytes(RecordExtent extent) {
  switch (extent) {
    case RecordExtent::ThroughThumbnail:
      return offsetof(EffectRecord, thumbnail) + sizeof(record.thumbnail);
    case RecordExtent::ThroughServices:
      return offsetof(EffectRecord, services) + offsetof(EffectServices, PutDstMaskClamped) +
             sizeof(record.services.PutDstMaskClamped);
    case RecordExtent::ThroughPalette:
      break;
  }
  return offsetof(EffectRecord, palette) + sizeof(record.palette);
}

// With null data the previous copy stays in force, and a run then works from it.
void CopyRecord(const void* data) {
  if (data != nullptr) std::memcpy(&record, data, CopiedBytes(kEffect.extent));
}

}  // namespace

}  // namespace zdl

extern "C" {

__attribute__((visibility("default"))) const char* ZDLGETDESC(void) {
  return zdl::kEffect.descriptor;
}

// Every command returns 0: the libraries report nothing to the host.
__attribute__((visibility("default"))) int32_t ZDLPROCESS(void* data, int32_t command) {
  using zdl::kEffect;
  switch (command) {
    case ZDL_PARAMS:
      if (data != nullptr && kEffect.params != nullptr) {
        kEffect.params(
            zdl::Params::Decode(kEffect.descriptor, static_cast<const unsigned char*>(data)));
      }
      break;
    case ZDL_RUN:
      if (kEffect.copy_at_run) zdl::CopyRecord(data);
      if (kEffect.run != nullptr) zdl::RunUnlessEmpty(kEffect.run);
      break;
    default:
      if (command == ZDL_BEGIN && kEffect.copy_at_begin) zdl::CopyRecord(data);
      if (kEffect.command != nullptr) kEffect.command(command, data);
      break;
  }
  return 0;
}
}
