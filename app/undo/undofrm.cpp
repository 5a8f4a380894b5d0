// Undo histories and their entries, the steps that record and restore them, and the budgets.
#include "undo/undofrm.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <algorithm>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "document/selection.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "shell/workspace.h"
#include "undo/undofile.h"
#include "window/imagewindow.h"

using rasterkit::Buffer;
using rasterkit::Intersection;
using rasterkit::Pair;
using rasterkit::Rect;

namespace {

// The size the document becomes when a step cannot be put back for lack of memory.
constexpr int kBlankWidth = 384, kBlankHeight = 288;

int64_t RectKB(Rect r) {
  if (r.Empty()) return 0;
  const int64_t pixels = (int64_t{r.right} - r.left + 1) * (int64_t{r.bottom} - r.top + 1);
  return (pixels * 4 + 1023) >> 10;
}

Rect EntryRect(const UndoEntry& entry) {
  return Rect(entry.left, entry.top, entry.right, entry.bottom);
}

void SetEntryRect(UndoEntry& entry, Rect r) {
  entry.left = r.left;
  entry.top = r.top;
  entry.right = r.right;
  entry.bottom = r.bottom;
}

// One list of a document with the counters and totals its entries are counted in.
struct ListRef {
  UndoEntry*& head;
  int64_t& memKB;
  int64_t& diskKB;
  int64_t& memTotal;
  int64_t& diskTotal;

  void Count(const UndoEntry& entry, int64_t sign) const {
    const int64_t kb = sign * entry.SizeKB();
    (entry.onDisk != 0 ? diskKB : memKB) += kb;
    (entry.onDisk != 0 ? diskTotal : memTotal) += kb;
  }
  void LinkNewest(UndoEntry* entry) const {
    entry->next = head;
    entry->prev = nullptr;
    if (head != nullptr) head->prev = entry;
    head = entry;
    Count(*entry, 1);
  }
  // Unlinks entry (the list moves on to its older neighbour when it is the newest) and
  // deletes it with its file.
  void Remove(UndoEntry* entry) const {
    if (entry == head) head = entry->next;
    Count(*entry, -1);
    delete entry;
  }
  UndoEntry* Oldest() const {
    UndoEntry* entry = head;
    while (entry != nullptr && entry->next != nullptr) entry = entry->next;
    return entry;
  }
};

ListRef UndoOf(UndoHistory& h) {
  return {h.undoList, h.undoMemKB, h.undoDiskKB, h.store->UndoMemTotal, h.store->UndoDiskTotal};
}
ListRef RedoOf(UndoHistory& h) {
  return {h.redoList, h.redoMemKB, h.redoDiskKB, h.store->RedoMemTotal, h.store->RedoDiskTotal};
}

// KB of memory the system can still hand out; -1 when unknown.
int64_t AvailableMemoryKB() {
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  int64_t kb = 0;
  while (meminfo >> name >> kb) {
    if (name == "MemAvailable:") return kb;
    meminfo.ignore(256, '\n');
  }
  return -1;
}

// Moves the oldest entry in memory to a new undo file; returns its KB (0: nothing moved).
// Entries that store no pixels stay where they are.
int64_t SpillOldestToDisk(UndoStore& store, ListRef list, bool keepNewest) {
  UndoEntry* entry = list.Oldest();
  while (entry != nullptr && (entry->onDisk != 0 || entry->SizeKB() == 0)) entry = entry->prev;
  if (entry == nullptr || (keepNewest && entry == list.head)) return 0;
  const int64_t kb = entry->SizeKB();
  // The budget test counts the undo files only, for redo lists too.
  if (store.UndoDiskTotal + kb > store.settings.UndoDisk) return 0;
  const QString name = store.folders.MakeFileName();
  if (name.isEmpty()) return 0;
  if (!WriteUndoFile(entry->saved, name,
                     Rect(0, 0, entry->right - entry->left, entry->bottom - entry->top)))
    return 0;
  list.Count(*entry, -1);
  entry->saved.Free();
  entry->tempName = name;
  entry->onDisk = 1;
  list.Count(*entry, 1);
  return kb;
}

// Deletes the oldest entry on disk; returns its KB (0: nothing deleted).
int64_t DropOldestDiskEntry(UndoStore&, ListRef list, bool keepNewest) {
  UndoEntry* entry = list.Oldest();
  while (entry != nullptr && entry->onDisk == 0) entry = entry->prev;
  if (entry == nullptr || (keepNewest && entry == list.head)) return 0;
  const int64_t kb = entry->SizeKB();
  list.Remove(entry);
  return kb;
}

// One step on a history: its redo list first, and its undo list when the redo list gives
// nothing; the KB it freed.
template <typename Step>
int64_t RedoThenUndo(UndoStore& store, UndoHistory& history, Step step, bool keepNewest) {
  const int64_t freed = step(store, RedoOf(history), keepNewest);
  return freed != 0 ? freed : step(store, UndoOf(history), keepNewest);
}

// Steps on the document's own history until need is met or nothing more is freed; the KB
// still missing.
template <typename Step>
int64_t FreeFromOwnHistory(UndoStore& store, UDBuffer& doc, int64_t need, Step step,
                           bool keepNewest) {
  UndoHistory& history = HistoryOf(store, doc);
  while (need > 0) {
    const int64_t freed = RedoThenUndo(store, history, step, keepNewest);
    if (freed == 0) break;
    need -= freed;
  }
  return std::max<int64_t>(need, 0);
}

// Frees KB from the documents of the other image windows, first window first and from the
// first window again after each success, until need is met or nothing more is freed.
template <typename Step>
void FreeFromOtherDocuments(UndoStore& store, const UDBuffer& doc, int64_t& need, Step step) {
  while (need > 0) {
    int64_t freed = 0;
    for (ImageWindow* window : store.workspace.ImgForms) {
      UDBuffer& other = window->Document();
      if (&other == &doc || !other.history) continue;
      freed = RedoThenUndo(store, *other.history, step, false);
      if (freed != 0) break;
    }
    if (freed == 0) return;
    need -= freed;
  }
}

bool NeedsDiskStorage(UndoStore& store, UDBuffer& owner, int64_t kb) {
  const int64_t missing = FreeUndoMemory(store, owner, kb, true);
  if (missing == 0) return false;
  if (FreeUndoDisk(store, owner, missing) != 0) return true;
  if (FreeUndoMemory(store, owner, kb, true) == 0) return false;
  FreeUndoDisk(store, owner, kb);
  return true;
}

// A new entry holding rect of image (the whole image with wholeImage) and image's
// attributes, in memory or on disk as the budgets of owner's lists allow; null when it
// cannot be stored. With takeOver, an entry of the whole image in memory takes image's own
// pixels instead of a copy, and image is left a view on them.
UndoEntry* CreateUndoEntry(UndoStore& store, UDBuffer& image, UDBuffer& owner, Rect rect,
                           bool wholeImage, bool takeOver = false) {
  const Rect imageRect(0, 0, image.Width() - 1, image.Height() - 1);
  rect = wholeImage ? imageRect : Intersection(rect, imageRect);
  if (rect.Empty()) rect = Rect(0, 0, -1, -1);
  auto entry = std::make_unique<UndoEntry>();
  if (!rect.Empty() && NeedsDiskStorage(store, owner, RectKB(rect))) {
    const QString name = store.folders.MakeFileName();
    if (name.isEmpty() || !WriteUndoFile(image, name, rect)) return nullptr;
    entry->tempName = name;
    entry->onDisk = 1;
  } else if (!rect.Empty() && takeOver && wholeImage && image.ownership != 1) {
    static_cast<Buffer&>(entry->saved) = static_cast<Buffer&>(image);
  } else if (!rect.Empty()) {
    try {
      entry->saved.Alloc(Pair<int>(rect.right - rect.left + 1, rect.bottom - rect.top + 1));
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    entry->saved.Copy(image, Pair<int>(-rect.left, -rect.top), 0xFFFFFFFFu);
  }
  CopyImageAttributes(entry->saved, image);
  SetEntryRect(*entry, rect);
  entry->wholeImage = wholeImage ? 1 : 0;
  return entry.release();
}

// Puts entry's pixels and attributes back into image. A whole image in memory is handed
// over rather than copied: the entry is removed right after. False when image had to give
// up its pixels for lack of memory; a file that cannot be read changes nothing.
bool RestoreUndoEntry(UDBuffer& image, UndoEntry& entry) {
  if (entry.onDisk == 0) {
    if (entry.wholeImage != 0)
      static_cast<Buffer&>(image) = static_cast<Buffer&>(entry.saved);
    else
      image.Copy(entry.saved, Pair<int>(entry.left, entry.top), 0xFFFFFFFFu);
  } else {
    const UndoReadResult read = ReadUndoFile(entry.tempName, image, entry.wholeImage != 0,
                                             Pair<int>(entry.left, entry.top));
    if (read == UndoReadResult::NotRead) return true;
    if (read == UndoReadResult::NoMemory) {
      CopyImageAttributes(image, entry.saved);
      return false;
    }
  }
  CopyImageAttributes(image, entry.saved);
  return true;
}

void ShowNoMemory() {
  ShowMessageByKey(QStringLiteral("NoMem"), QStringLiteral("Err"), MessageKind::Warning);
}

// Records rect of image as the newest undo step of doc (every redo step goes first), the
// entry taking over image's pixels when takeOver allows; false, after telling the user, when
// the step could not be stored.
bool Push(UndoStore& store, UDBuffer& image, const QString& actionKey, UDBuffer& doc, Rect rect,
          bool wholeImage, bool takeOver) {
  UndoHistory& history = HistoryOf(store, doc);
  while (history.redoList != nullptr) PopRedoHead(doc);
  UndoEntry* entry = CreateUndoEntry(*history.store, image, doc, rect, wholeImage, takeOver);
  if (entry == nullptr) {
    ShowNoMemory();
    return false;
  }
  entry->actionKey = actionKey;
  UndoOf(history).LinkNewest(entry);
  return true;
}

// Records the present state of the newest entry of `from` as the newest entry of `to`,
// puts that entry back and removes it.
void Step(UndoStore& store, UDBuffer& doc, ListRef from, ListRef to, bool saveOpposite) {
  UndoEntry* entry = from.head;
  if (entry == nullptr) return;
  if (saveOpposite) {
    UndoEntry* opposite =
        CreateUndoEntry(store, doc, doc, EntryRect(*entry), entry->wholeImage != 0);
    if (opposite == nullptr) {
      ShowNoMemory();
      return;
    }
    opposite->actionKey = entry->actionKey;
    to.LinkNewest(opposite);
  }
  if (!RestoreUndoEntry(doc, *entry)) {
    try {
      doc.Alloc(Pair<int>(kBlankWidth, kBlankHeight));
      doc.Box(doc.Bounds(), SwapColorBytes(store.settings.BgndCol));
    } catch (const std::bad_alloc&) {
      doc.Free();
    }
    ShowNoMemory();
  }
  // The selected bits came back with the pixels; the outline follows them.
  RebuildSelectionOutline(store.units, doc);
  if (&doc == store.workspace.ActiveBuffer) store.units.Call<op::ApplyZoom>();
  from.Remove(entry);
}

}  // namespace

UndoEntry::~UndoEntry() {
  if (prev != nullptr) prev->next = next;
  if (next != nullptr) next->prev = prev;
  if (onDisk != 0) QFile::remove(tempName);
}

int64_t UndoEntry::SizeKB() const { return RectKB(EntryRect(*this)); }

bool UndoEntry::MoveToUndoDir(UndoFolders& folders) {
  if (onDisk == 0) return true;
  const QString folder = folders.Current();
  if (folder.isEmpty()) return false;
  const QString target = folder + QFileInfo(tempName).fileName();
  if (target == tempName) return true;
  if (!QFile::rename(tempName, target)) return false;
  tempName = target;
  return true;
}

UndoHistory::~UndoHistory() {
  if (store == nullptr) return;
  DestroyUndoList(redoList, redoMemKB, redoDiskKB, store->RedoMemTotal, store->RedoDiskTotal);
  DestroyUndoList(undoList, undoMemKB, undoDiskKB, store->UndoMemTotal, store->UndoDiskTotal);
}

UndoStore::~UndoStore() { delete openList.data(); }

UndoHistory& HistoryOf(UndoStore& store, UDBuffer& doc) {
  if (!doc.history)
    doc.history = {new UndoHistory(store), UndoHistoryDeleter{[](UndoHistory* h) { delete h; }}};
  return *doc.history;
}

const UndoHistory& HistoryOf(const UDBuffer& doc) {
  static const UndoHistory kEmpty;
  return doc.history ? *doc.history : kEmpty;
}

bool ToolBusy(const UnitHub& units) { return units.Call<op::ToolPhase>() != 0; }

void InstallUndoHistory(Program& program) {
  UnitHub& units = program.units;
  ImageWorkspace& workspace = program.workspace;
  // Installed again (a main window built anew), it keeps the store the histories count in.
  if (!program.undo)
    program.undo = {new UndoStore(program.settings, workspace, units),
                    [](UndoStore* store) { delete store; }};
  UndoStore& store = *program.undo;
  units.Provide<op::HasUndoStep>(
      [](const UDBuffer& doc, bool redo) { return HistoryOf(doc).Newest(redo) != nullptr; });
  units.Provide<op::RecordUndo>([&store](UDBuffer& doc, const QString& actionKey, int32_t left,
                                         int32_t top, int32_t right, int32_t bottom) {
    return PushUndo(store, doc, actionKey, nullptr, left, top, right, bottom);
  });
  units.Provide<op::MoveUndoFiles>([&store, &workspace] {
    for (ImageWindow* window : workspace.ImgForms) MoveUndoFiles(store, window->Document());
  });
  units.Provide<op::FitUndoBudgets>([&store, &workspace] {
    if (workspace.ImgForms.isEmpty() || !workspace.ActiveBuffer) return;
    FreeUndoDisk(store, *workspace.ActiveBuffer, 0);
    FreeUndoMemory(store, *workspace.ActiveBuffer, 0, false);
  });
}

void DestroyUndoList(UndoEntry*& head, int64_t& memKB, int64_t& diskKB, int64_t& memTotal,
                     int64_t& diskTotal) {
  const ListRef list{head, memKB, diskKB, memTotal, diskTotal};
  while (head != nullptr) list.Remove(head);
}

bool PushUndo(UndoStore& store, UDBuffer& image, const QString& actionKey, UDBuffer* listOwner,
              int32_t left, int32_t top, int32_t right, int32_t bottom) {
  UDBuffer& doc = listOwner != nullptr ? *listOwner : image;
  const Rect rect(std::max(left, 0), std::max(top, 0), std::min(right, image.Width() - 1),
                  std::min(bottom, image.Height() - 1));
  return Push(store, image, actionKey, doc, rect, left == -1, false);
}

bool PushUndoTakingOver(UndoStore& store, UDBuffer& image, const QString& actionKey,
                        UDBuffer& listOwner) {
  return Push(store, image, actionKey, listOwner, image.Bounds(), true, true);
}

bool TakeBackUndoPixels(UDBuffer& doc, Buffer& image) {
  UndoEntry* entry = HistoryOf(doc).undoList;
  if (entry == nullptr || entry->onDisk != 0 || entry->saved.Empty() ||
      entry->saved.pixels != image.pixels || entry->saved.ownership == 1)
    return false;
  image = static_cast<Buffer&>(entry->saved);
  return true;
}

void CropTopUndo(UDBuffer& doc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!doc.history || doc.history->undoList == nullptr) return;
  UndoHistory& history = *doc.history;
  UndoEntry* entry = history.undoList;
  entry->wholeImage = 0;
  const Rect stored = EntryRect(*entry);
  Rect keep = Intersection(Rect(left, top, right, bottom), stored);
  if (keep.Empty()) keep = Rect(stored.left, stored.top, stored.left - 1, stored.top - 1);
  if (keep == stored) return;
  // keep in the stored copy's own coordinates
  const Rect inside(keep.left - stored.left, keep.top - stored.top, keep.right - stored.left,
                    keep.bottom - stored.top);
  const int64_t delta = RectKB(keep) - entry->SizeKB();
  if (entry->onDisk == 0) {
    Buffer cropped;
    try {
      cropped.Alloc(Pair<int>(inside.right - inside.left + 1, inside.bottom - inside.top + 1));
    } catch (const std::bad_alloc&) {
      return;
    }
    cropped.Copy(entry->saved, Pair<int>(-inside.left, -inside.top), 0xFFFFFFFFu);
    static_cast<Buffer&>(entry->saved) = cropped;
    history.undoMemKB += delta;
    history.store->UndoMemTotal += delta;
  } else {
    const QString name = history.store->folders.MakeFileName();
    if (name.isEmpty() || !CropUndoFile(entry->tempName, name, inside)) return;
    QFile::remove(entry->tempName);
    entry->tempName = name;
    history.undoDiskKB += delta;
    history.store->UndoDiskTotal += delta;
  }
  SetEntryRect(*entry, keep);
}

void UndoStep(UDBuffer& doc, bool saveRedo) {
  if (UndoHistory* h = doc.history.get()) Step(*h->store, doc, UndoOf(*h), RedoOf(*h), saveRedo);
}

void RedoStep(UDBuffer& doc) {
  if (UndoHistory* h = doc.history.get()) Step(*h->store, doc, RedoOf(*h), UndoOf(*h), true);
}

void PopUndoHead(UDBuffer& doc) {
  if (!doc.history) return;
  const ListRef list = UndoOf(*doc.history);
  if (list.head != nullptr) list.Remove(list.head);
}

void PopRedoHead(UDBuffer& doc) {
  if (!doc.history) return;
  const ListRef list = RedoOf(*doc.history);
  if (list.head != nullptr) list.Remove(list.head);
}

void MoveUndoFiles(UndoStore& store, UDBuffer& doc) {
  UndoHistory& history = HistoryOf(store, doc);
  for (const ListRef list : {UndoOf(history), RedoOf(history)}) {
    for (UndoEntry* entry = list.head; entry != nullptr; entry = entry->next) {
      if (entry->MoveToUndoDir(store.folders)) continue;
      // The entries from here on can no longer be reached: drop them, oldest first.
      for (UndoEntry* oldest = list.Oldest(); oldest != entry;) {
        UndoEntry* newer = oldest->prev;
        list.Remove(oldest);
        oldest = newer;
      }
      list.Remove(entry);
      break;
    }
  }
  store.folders.RemoveStale();
}

int64_t FreeUndoMemory(UndoStore& store, UDBuffer& doc, int64_t kb, bool keepNewest) {
  int64_t room = store.settings.UndoMem - store.UndoMemTotal;
  const int64_t available = AvailableMemoryKB();
  if (available >= 0) room = std::min(room, available);
  int64_t need = kb - room;
  FreeFromOtherDocuments(store, doc, need, SpillOldestToDisk);
  return FreeFromOwnHistory(store, doc, need, SpillOldestToDisk, keepNewest);
}

int64_t FreeUndoDisk(UndoStore& store, UDBuffer& doc, int64_t kb) {
  const int64_t freeKB = store.folders.FreeKB();
  const int64_t budget = store.settings.UndoDisk;
  const int64_t room = (freeKB >= 0 ? std::min(freeKB, budget) : budget) - store.UndoDiskTotal;
  int64_t need = kb - room;
  FreeFromOtherDocuments(store, doc, need, DropOldestDiskEntry);
  return FreeFromOwnHistory(store, doc, need, DropOldestDiskEntry, true);
}
