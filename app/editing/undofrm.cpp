// Undo and redo entries and the process-wide totals of their sizes.
#include "editing/undofrm.h"

#include <QFile>

// Destroys undo entries and keeps the KB counters of document and process in step with them.
int64_t UndoMemTotal = 0, UndoDiskTotal = 0, RedoMemTotal = 0, RedoDiskTotal = 0;

UndoEntry::~UndoEntry() {
  if (prev != nullptr) prev->next = next;
  if (next != nullptr) next->prev = prev;
  if (onDisk != 0) QFile::remove(tempName);
}

int64_t UndoEntry::SizeKB() const {
  // Both edges are inclusive: 100 by 100 pixels are 40000 bytes, counted as 40 KB, and the default
  // right and bottom of -1 give 0.
  const int64_t pixels = int64_t{right - left + 1} * (bottom - top + 1);
  return (pixels * 4 + 1023) >> 10;
}

void DestroyUndoList(UndoEntry*& head, int64_t& memKB, int64_t& diskKB, int64_t& memTotal,
                     int64_t& diskTotal) {
  while (head != nullptr) {
    UndoEntry* entry = head;
    head = entry->next;
    const int64_t kb = entry->SizeKB();
    if (entry->onDisk != 0) {
      diskKB -= kb;
      diskTotal -= kb;
    } else {
      memKB -= kb;
      memTotal -= kb;
    }
    delete entry;
  }
}
