// Handle slots and suite buffers.
#include "filters/handletable.h"

#include <cstdlib>

// Keeps track of the memory a filter allocates through the host, so that the destructors can free
// what it leaves behind. Handles are addresses of slots in a fixed array, while buffers and blocks
// are plain heap pointers remembered in sets. Each pointer coming back from the filter is looked
// up before it is used, so foreign or already freed ones are never passed to free or realloc.
HandleTable::~HandleTable() {
  for (Slot& slot : slots_) std::free(slot.data);
}

// Accepts only the exact address of a used slot. With 16-byte slots, offset 32 is slot 2, while
// offset 40 lies inside a slot and gives null.
HandleTable::Slot* HandleTable::Find(PIHandle h) const {
  const auto address = reinterpret_cast<uintptr_t>(h);
  const auto first = reinterpret_cast<uintptr_t>(slots_.data());
  if (!h || address < first) return nullptr;
  const uintptr_t offset = address - first;
  if (offset % sizeof(Slot) != 0 || offset / sizeof(Slot) >= kSlots) return nullptr;
  Slot* slot = const_cast<Slot*>(&slots_[offset / sizeof(Slot)]);
  return slot->used ? slot : nullptr;
}

PIHandle HandleTable::New(int32_t size) {
  if (size < 0) return nullptr;
  for (Slot& slot : slots_) {
    if (slot.used) continue;
    // The extra byte gives a handle of size 0 real memory too.
    char* data = static_cast<char*>(std::calloc(size_t(size) + 1, 1));
    if (!data) return nullptr;
    slot = {data, size, true};
    return &slot.data;
  }
  return nullptr;
}

void HandleTable::Dispose(PIHandle h) {
  if (Slot* slot = Find(h)) {
    std::free(slot->data);
    *slot = Slot{};
  }
}

int32_t HandleTable::Size(PIHandle h) const {
  const Slot* slot = Find(h);
  return slot ? slot->size : 0;
}

PIOSErr HandleTable::SetSize(PIHandle h, int32_t size) {
  Slot* slot = Find(h);
  if (!slot || size < 0) return -1;
  // The data may move, so pointers from an earlier Lock no longer hold, while the handle itself
  // stays valid. On failure the old data and size remain.
  char* data = static_cast<char*>(std::realloc(slot->data, size_t(size) + 1));
  if (!data) return -1;
  slot->data = data;
  slot->size = size;
  return 0;
}

char* HandleTable::Lock(PIHandle h) const {
  const Slot* slot = Find(h);
  return slot ? slot->data : nullptr;
}

size_t HandleTable::InUse() const {
  size_t n = 0;
  for (const Slot& slot : slots_) n += slot.used;
  return n;
}

BufferPool::~BufferPool() {
  for (PIBufferID id : buffers_) std::free(id);
}

PIOSErr BufferPool::Allocate(int32_t size, PIBufferID* id) {
  if (!id) return -1;
  *id = nullptr;
  if (size < 0) return -1;
  void* data = std::malloc(size_t(size) + 1);
  if (!data) return -1;
  *id = static_cast<PIBufferID>(data);
  buffers_.insert(*id);
  return 0;
}

char* BufferPool::Lock(PIBufferID id) const {
  return buffers_.count(id) ? reinterpret_cast<char*>(id) : nullptr;
}

void BufferPool::Free(PIBufferID id) {
  if (buffers_.erase(id)) std::free(id);
}

BlockPool::~BlockPool() {
  for (void* block : blocks_) std::free(block);
}

SPErr BlockPool::Allocate(size_t size, void** block) {
  if (!block) return kSPBadParameterError;
  *block = std::malloc(size ? size : 1);
  if (!*block) return kSPOutOfMemoryError;
  blocks_.insert(*block);
  return kSPNoError;
}

SPErr BlockPool::Free(void* block) {
  if (!block) return kSPNoError;
  if (!blocks_.erase(block)) return kSPBadParameterError;
  std::free(block);
  return kSPNoError;
}

SPErr BlockPool::Reallocate(void* block, size_t size, void** moved) {
  if (!moved) return kSPBadParameterError;
  if (!block) return Allocate(size, moved);
  if (!blocks_.count(block)) return kSPBadParameterError;
  void* grown = std::realloc(block, size ? size : 1);
  // A failed realloc leaves the old block alive, so it stays in the set.
  if (!grown) return kSPOutOfMemoryError;
  blocks_.erase(block);
  blocks_.insert(grown);
  *moved = grown;
  return kSPNoError;
}
