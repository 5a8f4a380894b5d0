// The clear command.
#include "editing/cleartool.h"

#include "document/p_udbuf.h"
#include "document/selection.h"
#include "shell/program.h"
#include "undo/undofrm.h"
#include "window/imagefrm.h"
#include "window/imagewindow.h"

namespace {
const QString kClearKey = QStringLiteral("ClrImageIcon");
}

P_clear::P_clear(ToolSwitch& tools, Program& program) : tools_(tools), program_(program) {
  pushesUndo = 1;
  toolHelpContext = 3700;
  iconName = kClearKey;
}

void P_clear::Activate() {
  UDBuffer* doc = tools_.Host().Document();
  if (doc == nullptr) return;
  const UndoEntry* newest = HistoryOf(*doc).undoList;
  // clearedStep_ is only compared, never dereferenced; the key is read from the newest entry. The
  // change count must match too, so a later edit makes the next clear record a step again.
  const bool alreadyCleared = newest != nullptr && newest == clearedStep_ &&
                              newest->actionKey == kClearKey && doc->changeCount == clearedCount_;
  // Without its undo step the image is left as it is (PushUndo has told the user why).
  if (!alreadyCleared && !PushUndo(*program_.undo, *doc, kClearKey, nullptr, -1, 0, 0, 0)) return;
  clearedStep_ = HistoryOf(*doc).undoList;
  // The mask keeps the flag byte of the pixel words out of the fill colour.
  doc->Box(doc->Bounds(), tools_.Host().Color(true) & 0xFFFFFF);
  doc->neverSaved = true;
  // Only a named document takes a new number; one already untitled keeps its own.
  if (!doc->fileName.isEmpty()) {
    doc->fileName.clear();
    doc->untitledNo = program_.workspace.UntitledCounter++;
  }
  ++doc->changeCount;
  clearedCount_ = doc->changeCount;
  Deselect(program_.units, *doc, true);
  tools_.Host().ImageChanged();
}
