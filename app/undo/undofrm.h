// Undo and redo: a document's undo history and the entries of its lists, recording,
// restoring and cropping them, and keeping a program's entries within its memory and disk
// budgets.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>

#include "document/p_udbuf.h"
#include "undo/undofile.h"

class Program;
struct Settings;
class UnitHub;
struct ImageWorkspace;
class QWidget;
class UndoStore;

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
  // Moves the entry's file into the current folder of folders; true for an entry in memory.
  bool MoveToUndoDir(UndoFolders& folders);

  UndoEntry* next = nullptr;  // next older entry of the same list
  UndoEntry* prev = nullptr;  // next newer entry
  uint8_t onDisk = 0;         // 1: the pixels are in tempName, not in saved
  UDBuffer saved;             // stored pixels (in memory) and the document attributes
  QString tempName;
  QString actionKey;                                   // language key naming the action
  int32_t top = 0, left = 0, right = -1, bottom = -1;  // stored rectangle, inclusive
  uint8_t wholeImage = 0;
};

// A document's undo history: its undo and redo lists, newest entry first, with the KB each
// list holds in memory and on disk, counted in the totals of its store too. The document
// holds it; this unit creates it.
class UndoHistory {
 public:
  // The empty history that stands for a document without one: no store, never an entry.
  UndoHistory() = default;
  explicit UndoHistory(UndoStore& store) : store(&store) {}
  UndoHistory(const UndoHistory&) = delete;
  UndoHistory& operator=(const UndoHistory&) = delete;
  // Destroys both lists: their KB leave the store's totals, their files are deleted.
  ~UndoHistory();

  UndoStore* const store = nullptr;  // where the lists' KB are counted too

  // The newest entry of the redo list (redo true) or of the undo list.
  UndoEntry* Newest(bool redo) const { return redo ? redoList : undoList; }

  UndoEntry* undoList = nullptr;  // newest undo entry; the list is owned
  int64_t undoMemKB = 0, undoDiskKB = 0;
  UndoEntry* redoList = nullptr;  // newest redo entry; owned
  int64_t redoMemKB = 0, redoDiskKB = 0;
};

// The undo state of one program: the KB the entries of all its documents hold, by list and
// place (each the sum of the matching document counters), the folders their files go in,
// and the settings and image windows the budgets are kept against. InstallUndoHistory makes
// it for the program, which owns it; every document's history ends before it.
class UndoStore {
 public:
  UndoStore(const Settings& settings, ImageWorkspace& workspace, UnitHub& units)
      : settings(settings), workspace(workspace), units(units), folders(settings) {}
  UndoStore(const UndoStore&) = delete;
  UndoStore& operator=(const UndoStore&) = delete;
  // Closes the drop-down list of steps with the store it reads.
  ~UndoStore();

  const Settings& settings;
  ImageWorkspace& workspace;
  UnitHub& units;
  UndoFolders folders;
  int64_t UndoMemTotal = 0, UndoDiskTotal = 0, RedoMemTotal = 0, RedoDiskTotal = 0;
  QPointer<QWidget> openList;  // the drop-down list of steps (TUndoForm) while it is open
};

// doc's history, created empty in store when doc has none yet.
UndoHistory& HistoryOf(UndoStore& store, UDBuffer& doc);
// doc's history; a document without one reads as an empty history.
const UndoHistory& HistoryOf(const UDBuffer& doc);

// A tool's click sequence is under way: no step may be taken.
bool ToolBusy(const UnitHub& units);

// Gives program its undo store, unless it has one, and provides it the operations by which
// the shell records undo steps and asks for them.
void InstallUndoHistory(Program& program);

// Destroys a whole list from its newest entry on; each entry's KB leaves the list's
// counters and the matching total. head ends null.
void DestroyUndoList(UndoEntry*& head, int64_t& memKB, int64_t& diskKB, int64_t& memTotal,
                     int64_t& diskTotal);

// Records the rectangle (inclusive, clipped to image) of image as the newest undo step of
// listOwner (null: of image itself), named by actionKey; left = -1 records the whole
// image. Every redo step of that document goes first. False, after telling the user,
// when the step could not be stored. A document without a history gets one in store.
bool PushUndo(UndoStore& store, UDBuffer& image, const QString& actionKey, UDBuffer* listOwner,
              int32_t left, int32_t top, int32_t right, int32_t bottom);
// PushUndo of the whole of image, for a caller that is done with image's pixels: a step kept
// in memory takes them over instead of a copy, and image is left a view on them for as long
// as the step holds them.
bool PushUndoTakingOver(UndoStore& store, UDBuffer& image, const QString& actionKey,
                        UDBuffer& listOwner);
// Gives image back the pixels doc's newest undo step took over from it: image owns them
// again and the step keeps a view on them until it goes. False when that step does not
// own image's pixels.
bool TakeBackUndoPixels(UDBuffer& doc, rasterkit::Buffer& image);
// Shrinks doc's newest undo step to the rectangle (image coordinates) a command really
// changed; the step no longer restores the image size.
void CropTopUndo(UDBuffer& doc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Puts doc's newest undo step back and removes it; with saveRedo the present state of its
// rectangle first becomes the newest redo step (and nothing changes when it cannot).
void UndoStep(UDBuffer& doc, bool saveRedo);
// Puts doc's newest redo step back after recording the present state as an undo step.
void RedoStep(UDBuffer& doc);
// Delete the newest entry of doc's undo or redo list.
void PopUndoHead(UDBuffer& doc);
void PopRedoHead(UDBuffer& doc);
// After UndoDir changed: moves doc's entry files into the new folder. Entries whose file
// cannot be moved are dropped together with every older entry of their list.
void MoveUndoFiles(UndoStore& store, UDBuffer& doc);
// Makes room for kb KB in store's memory budget by moving entries to disk, other documents'
// first (keepNewest spares doc's newest entries); returns the KB still missing.
int64_t FreeUndoMemory(UndoStore& store, UDBuffer& doc, int64_t kb, bool keepNewest);
// Makes room for kb KB in store's disk budget by deleting entries on disk, other documents'
// first; returns the KB still missing.
int64_t FreeUndoDisk(UndoStore& store, UDBuffer& doc, int64_t kb);

namespace op {

// The undo settings changed: every open image's undo files move into UndoDir; the current
// image's history is brought within UndoMem and UndoDisk at once.
struct MoveUndoFiles {
  using Signature = void();
};
struct FitUndoBudgets {
  using Signature = void();
};

}  // namespace op
