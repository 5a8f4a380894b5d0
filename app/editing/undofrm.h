// Undo and redo: the entries a document's undo and redo lists hold, and the process-wide
// totals of their sizes. For now only what a document needs to own and destroy its lists.
#pragma once

#include <QString>
#include <cstdint>

#include "shell/p_udbuf.h"

// One recorded step. The list that holds it owns it; `next` leads to older entries.
class UndoEntry {
 public:
  UndoEntry() = default;
  UndoEntry(const UndoEntry&) = delete;
  UndoEntry& operator=(const UndoEntry&) = delete;
  // Unlinks the entry from its neighbours; an entry on disk deletes its file.
  ~UndoEntry();

  // KB counted for this entry: the stored rectangle's bytes, rounded up per entry.
  int64_t SizeKB() const;

  UndoEntry* next = nullptr;  // next older entry of the same list
  UndoEntry* prev = nullptr;  // next newer entry
  uint8_t onDisk = 0;         // 1: the pixels are in tempName, not in saved
  UDBuffer saved;             // stored pixels (in memory) and the document attributes
  QString tempName;
  QString actionKey;          // language key naming the action
  int32_t top = 0, left = 0, right = -1, bottom = -1;  // stored rectangle, inclusive
  uint8_t wholeImage = 0;
};

// KB of the entries of every document, by list and place; each equals the sum of the
// matching document counters.
extern int64_t UndoMemTotal, UndoDiskTotal, RedoMemTotal, RedoDiskTotal;

// Destroys a whole list from its newest entry on; each entry's KB leaves the list's
// counters and the matching total. head ends null.
void DestroyUndoList(UndoEntry*& head, int64_t& memKB, int64_t& diskKB, int64_t& memTotal,
                     int64_t& diskTotal);
