// The clipboard commands of the Edit menu.
#include "clipboard/editcmds.h"

#include <QAction>
#include <exception>
#include <new>

#include "clipboard/clipboardio.h"
#include "clipboard/copydib.h"
#include "comps/tbuffer.h"
#include "document/selection.h"
#include "rasterkit/buffer.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "undo/undofrm.h"
#include "window/imagefrm.h"
#include "window/mainfrm.h"

namespace {

UDBuffer* CurrentDocument(const ImageWorkspace& workspace) {
  return workspace.ImgForms.isEmpty() ? nullptr : workspace.ActiveBuffer;
}

void ShowImageChange(const ImageWorkspace& workspace) {
  if (TImageForm* window = CurrentImageForm(workspace)) {
    window->ShowBuf->update();
    window->UpdateCaption();
  }
}

// The clipboard's picture in image; false (after telling the user when it could not be
// read) when there is none.
bool TakeClipboardImage(rasterkit::Buffer& image) {
  try {
    return ReadClipboardImage(image);
  } catch (const std::exception&) {
    // Damaged or hostile data from another program, or too large for memory.
    ShowMessageByKey(QStringLiteral("ErrClp"), QStringLiteral("Err"), MessageKind::Warning);
    return false;
  }
}

// Records the undo step, takes doc's selection away, then lays image over doc at corner;
// with `keyed`, words equal to the transparent key leave doc's pixel alone.
bool PasteImage(Program& program, UDBuffer& doc, rasterkit::Buffer& image,
                rasterkit::Pair<int> corner, const QString& actionKey, bool keyed) {
  if (!PushUndo(*program.undo, doc, actionKey, nullptr, -1, 0, 0, 0)) return false;
  Deselect(program.units, doc, false);
  doc.Copy(image, corner, keyed ? kClipTransparent : 0xFFFFFFFFu);
  ++doc.changeCount;
  return true;
}

}  // namespace

bool Copy1Click(Program& program, bool byUser) {
  UDBuffer* doc = CurrentDocument(program.workspace);
  if (doc == nullptr) return false;
  program.units.Call<op::SuspendTool>();
  bool copied = false;
  try {
    PutDibOnClipboard(MakeCopyDib(*doc));
    copied = true;
  } catch (const std::bad_alloc&) {
    ShowMessageByKey(QStringLiteral("NoMem"), QStringLiteral("Err"), MessageKind::Warning);
  }
  if (byUser) program.units.Call<op::ResumeTool>();
  return copied;
}

void Paste1Click(Program& program) {
  UDBuffer* doc = CurrentDocument(program.workspace);
  if (doc == nullptr || !ClipboardOffersImage()) return;
  program.units.Call<op::SuspendTool>();
  rasterkit::Buffer image;
  // Decoded before the undo step: a paste that fails leaves the undo and redo lists alone.
  if (TakeClipboardImage(image)) {
    const bool atSelection = doc->outline != nullptr;
    const rasterkit::Pair<int> corner(atSelection ? doc->selLeft : 0,
                                      atSelection ? doc->selTop : 0);
    if (PasteImage(program, *doc, image, corner, QStringLiteral("PasteImg"), true))
      ShowImageChange(program.workspace);
  }
  program.units.Call<op::ResumeTool>();
}

void PasteAsNew1Click(Program& program) {
  if (!ClipboardOffersImage()) return;
  const ImageWindow* current = program.workspace.ImageForm;
  const bool maximised = current != nullptr && current->IsMaximized();
  program.units.Call<op::SuspendTool>();
  rasterkit::Buffer image;
  if (TakeClipboardImage(image)) {
    // Without a new window (the window limit, no memory: the user was told) the current
    // image stays untouched.
    if (ImageWindow* window =
            NewImageWindow(program.workspace, program.units, image.Width(), image.Height(), QString())) {
      // The picture as it is, transparent pixels included: the new image is exactly it.
      PasteImage(program, window->Document(), image, rasterkit::Pair<int>(0, 0),
                 QStringLiteral("PasteImgNew"), false);
      if (maximised) {
        window->Maximize();
        program.units.Call<op::DockToolbars>(*window);
      }
      window->UpdateCaption();
      window->show();
      window->FitWindowToImage();
    }
  }
  program.units.Call<op::ResumeTool>();
}

void Delete1Click(Program& program, bool byUser) {
  UDBuffer* doc = CurrentDocument(program.workspace);
  if (byUser) program.units.Call<op::SuspendTool>();
  const uint32_t colour = SwapColorBytes(program.settings.BgndCol) & 0xFFFFFF;
  if (doc != nullptr &&
      PushUndo(*program.undo, *doc, byUser ? QStringLiteral("DeleteImg") : QStringLiteral("CutImg"),
               nullptr, -1, 0, 0, 0)) {
    if (doc->outline) {
      const rasterkit::Rect r = CopyRect(*doc);
      for (int32_t y = r.top; y <= r.bottom; ++y) {
        uint32_t* row = doc->Row(y) + (r.left - doc->left);
        for (int32_t x = 0; x <= r.right - r.left; ++x)
          if ((row[x] & kSelectedFlag) != 0) row[x] = colour | kSelectedFlag;
      }
      CropTopUndo(*doc, r.left, r.top, r.right, r.bottom);
    } else {
      doc->Box(doc->Bounds(), colour);
    }
    ++doc->changeCount;
    program.units.Call<op::ApplyZoom>();
    ShowImageChange(program.workspace);
  }
  // Also after Cut's copy, whose suspension this ends.
  program.units.Call<op::ResumeTool>();
}

void Cut1Click(Program& program) {
  if (CurrentDocument(program.workspace) == nullptr) return;
  // A copy that failed has told the user; its suspension ends here and nothing is deleted.
  if (!Copy1Click(program, false)) {
    program.units.Call<op::ResumeTool>();
    return;
  }
  Delete1Click(program, false);
}

void Edit1Click(Program& program, TMainForm& form) {
  const bool offered = ClipboardOffersImage();
  for (const Cmd command : {Cmd::Paste1, Cmd::PasteAsNew1})
    form.Command(command)->setEnabled(offered);
  const UDBuffer* doc = CurrentDocument(program.workspace);
  const bool idle = program.units.Call<op::ToolPhase>() == 0;
  for (const bool redo : {false, true}) {
    QAction* item = form.Command(redo ? Cmd::Redo1 : Cmd::Undo1);
    const UndoEntry* step = doc != nullptr ? HistoryOf(*doc).Newest(redo) : nullptr;
    QString caption = Translate(redo ? QStringLiteral("RedoMenu") : QStringLiteral("UndoMenu"));
    if (step != nullptr) caption += QLatin1Char(' ') + Translate(step->actionKey);
    item->setText(caption);
    item->setEnabled(step != nullptr && idle);
  }
}
