// The memory a filter asks its host for during one run: the 1024-slot handle table, the
// buffers of the buffer suite and the blocks of the basic suite. Everything still allocated is freed with the run.
#pragma once

#include <array>
#include <cstdint>
#include <set>

#include "filters/pifilter.h"

class HandleTable {
 public:
  static constexpr size_t kSlots = 1024;

  HandleTable() = default;
  ~HandleTable();
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // The first free slot with size bytes; null when no slot is free, the size is negative
  // or there is no memory.
  PIHandle New(int32_t size);
  // Only handles of this table are touched; anything else is ignored.
  void Dispose(PIHandle h);
  int32_t Size(PIHandle h) const;  // 0 for null or foreign handles
  PIOSErr SetSize(PIHandle h, int32_t size);
  char* Lock(PIHandle h) const;
  size_t InUse() const;

 private:
  // The master pointer comes first: a handle is the slot's address.
  struct Slot {
    char* data = nullptr;
    int32_t size = 0;
    bool used = false;
  };
  Slot* Find(PIHandle h) const;

  std::array<Slot, kSlots> slots_{};
};

class BufferPool {
 public:
  static constexpr int32_t kSpace = 10485760;

  BufferPool() = default;
  ~BufferPool();
  BufferPool(const BufferPool&) = delete;
  BufferPool& operator=(const BufferPool&) = delete;

  PIOSErr Allocate(int32_t size, PIBufferID* id);
  char* Lock(PIBufferID id) const;
  void Free(PIBufferID id);
  size_t InUse() const { return buffers_.size(); }

 private:
  std::set<PIBufferID> buffers_;
};

// The basic suite's blocks. Only blocks of this pool are freed or resized.
class BlockPool {
 public:
  BlockPool() = default;
  ~BlockPool();
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  SPErr Allocate(size_t size, void** block);
  SPErr Free(void* block);
  SPErr Reallocate(void* block, size_t size, void** moved);
  size_t InUse() const { return blocks_.size(); }

 private:
  std::set<void*> blocks_;
};
