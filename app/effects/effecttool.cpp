// The effect tool's activation, calls into the plug-in, full-size runs and the end of an
// activation.
#include "effects/effecttool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "effects/effectcatalog.h"
#include "effects/effectnames.h"
#include "effects/effectrecord.h"
#include "effects/progress.h"
#include "effects/zdlwindow.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "undo/undofrm.h"
#include "window/imagewindow.h"

using rasterkit::Buffer;
using rasterkit::Intersection;
using rasterkit::Pair;
using rasterkit::Rect;

namespace {

constexpr size_t kMarker = ZDL_PARAMETER_BLOCK_SIZE;  // the host's own byte after the block

// Edges are inclusive: a 640 by 480 image gives 0, 0, 639, 479, which is why row counts elsewhere
// add 1.
Rect WholeImage(const Buffer& image) { return Rect(0, 0, image.Width() - 1, image.Height() - 1); }

// Clipped to the image, so a selection reaching column 120 of a 100 pixel wide image ends at 99.
Rect SelectionBounds(const UDBuffer& doc) {
  return Intersection(Rect(doc.selLeft, doc.selTop, doc.selRight, doc.selBottom), WholeImage(doc));
}

void SetRectangle(EffectRecord& r, Rect rect) {
  r.left = rect.left, r.top = rect.top, r.right = rect.right, r.bottom = rect.bottom;
}

// The record holds bare pixel pointers and sizes, so this must be called again whenever either
// buffer may have been reallocated, as RunEffect does after restoring the image.
void SetPictures(EffectRecord& r, const UDBuffer& before, UDBuffer& doc) {
  r.src = before.pixels;
  r.dst = r.canvas = doc.pixels;
  r.width = r.canvas_width = doc.Width();
  r.height = r.canvas_height = doc.Height();
  r.masked = doc.outline ? 1 : 0;
  r.thumbnail = 0;
}

}  // namespace

P_wq_component::P_wq_component(EffectCatalog& catalog, ProgressProtocol& progress,
                               EffectRecordHost& record, ZdlMessageSink& sink, ToolSwitch& tools,
                               EffectUi& ui, Program& program)
    : catalog_(catalog),
      progress_(progress),
      record_(record),
      sink_(sink),
      tools_(tools),
      ui_(ui),
      program_(program) {
  kindFlags = 1;
  pushesUndo = 0;
  deselectsFirst = 0;
}

P_wq_component::~P_wq_component() = default;

// Copies the image, loads the library and sends ZDL_BEGIN. With a dialog it then returns and the
// buttons drive the runs; without one it sends the stored values and runs at once as an accepted
// run. Failures before doc_ is set leave Active() false, so EndActivation has only the copy to
// free.
void P_wq_component::Activate() {
  accepted = 0;
  hasDialog = 0;
  endPending_ = false;
  effectIndex = catalog_.CurrentEffect;
  UDBuffer* current = tools_.Host().Document();
  if (effectIndex < 0 || effectIndex >= catalog_.EffectCount() || current == nullptr ||
      current->Empty()) {
    tools_.SelectPreviousTool(true);
    return;
  }
  ZDLDSTR& effect = catalog_.Effect(effectIndex);
  effect.process = nullptr;
  UDBuffer& doc = *current;
  try {
    before.Alloc(Pair<int>(doc.Width(), doc.Height()));
  } catch (const std::bad_alloc&) {
    ShowMessageByKey(QStringLiteral("NoMem"), QStringLiteral("Err"), MessageKind::Warning);
    tools_.SelectPreviousTool(true);
    return;
  }
  // The offset cancels the document's own origin, because the copy starts at 0, 0;
  // RestoreFromBefore adds the same origin back.
  before.Copy(doc, Pair<int>(-doc.left, -doc.top), 0xFFFFFFFFu);
  CopyImageAttributes(before, doc);
  LivePreview = 1;
  iconName = TranslateName(DescriptorText(effect.name));
  if (!module_.Load(effect.path)) {
    before.Free();
    ui_.ShowError(Translate(QStringLiteral("ErrZDL")) + QLatin1Char(' ') +
                  DescriptorText(effect.name) + QLatin1Char(' ') +
                  Translate(QStringLiteral("ErrZDLLoad")));
    tools_.SelectPreviousTool(true);
    return;
  }
  effect.module = module_.Handle();
  effect.process = module_.Process();
  // From here Active() holds, and ending the activation sends ZDL_END and unloads the library.
  doc_ = &doc;
  sink_.NextGeneration();

  record_.PrepareEffectRecord();
  EffectRecord& r = record_.record;
  SetPictures(r, before, doc);
  SetRectangle(r, doc.outline ? SelectionBounds(doc) : WholeImage(doc));
  hasDialog = effect.HasParameters() && dialog_ != nullptr ? 1 : 0;
  // The differing marker bytes keep the two blocks unequal even when the parameters match, so
  // RunEffect cannot skip the first run. The copy below stops short of the marker.
  LastRunValues[kMarker] = 1;
  EditedValues[kMarker] = 0;
  std::memcpy(EditedValues, effect.current.bytes, ZDL_PARAMETER_BLOCK_SIZE);

  if (hasDialog) {
    dialog_->Open(effectIndex);
    CallEffect(ZDL_BEGIN);
    // doc_ is cleared if the activation ended inside the call; nothing of it may be used then.
    if (!Active()) return;
    InstantPreview();
    dialog_->Show();
    displayName = DescriptorText(effect.name);
    return;
  }
  CallEffect(ZDL_BEGIN);
  if (!Active()) return;
  SendEffectValues(EditedValues);
  // Set before the run, since RunEffect records the undo step only for an accepted run. It clears
  // the flag again on failure, and StopRun does so on a stop, hence the test before counting a
  // change.
  accepted = 1;
  RunEffect();
  if (!Active()) return;
  if (accepted) ++doc.changeCount;
  tools_.SelectPreviousTool(true);
}

// Rebuilt before every CallEffect, because windows may have opened, closed or reallocated their
// pixels since. The edited image is listed with its unchanged copy, so the plug-in doesn't read
// its own half-finished output.
void P_wq_component::FillImages() {
  const QList<ImageWindow*>& windows = program_.workspace.ImgForms;
  const int count = std::min<int>(static_cast<int>(windows.size()), EffectRecordHost::kMaxImages);
  record_.images.fill({});
  record_.record.image_number = 0;
  for (int i = 0; i < count; ++i) {
    UDBuffer& image = windows[i]->Document();
    const bool edited = &image == doc_;
    const Buffer& shown = edited ? static_cast<const Buffer&>(before) : image;
    record_.images[static_cast<size_t>(i)] = {shown.pixels, shown.Width(), shown.Height()};
    // Counted from 1: the second window gives 2, and 0 remains when the edited image is not among
    // those listed.
    if (edited) record_.record.image_number = i + 1;
  }
}

// Turns an exception and a nonzero result into the same failure, reported once here unless quiet_
// is set. Without a loaded library it fails with no message.
bool P_wq_component::Guarded(void* data, int32_t command) {
  const ZdlProcessFn process = module_.Process();
  if (process == nullptr) return false;
  int32_t result;
  ++callDepth_;
  try {
    result = process(data, command);
  } catch (...) {
    result = -1;
  }
  --callDepth_;
  if (result == 0) return true;
  if (quiet_) return false;
  ui_.ShowError(Translate(QStringLiteral("ErrZDL")) + QLatin1Char(' ') +
                DescriptorText(catalog_.Effect(effectIndex).name) + QLatin1Char(' ') +
                Translate(QStringLiteral("ErrZDL2")));
  return false;
}

bool P_wq_component::CallEffect(int32_t command) {
  if (!Active()) return false;
  FillImages();
  EffectRecord& r = record_.record;
  r.fore_color = static_cast<int32_t>(ui_.ForeColor());
  r.back_color = static_cast<int32_t>(ui_.BackColor());
  const std::vector<int32_t> colours = ui_.PaletteColors();
  // Clears what an earlier, longer palette left: with 16 colours, entries 16 to 255 are zero and
  // the count is 16. More than 256 colours are cut off.
  palette_.fill(0);
  std::copy_n(colours.begin(), std::min(colours.size(), palette_.size()), palette_.begin());
  r.palette_count = static_cast<int32_t>(std::min(colours.size(), palette_.size()));
  r.palette = palette_.data();
  ui_.SetActivityTimer(false);
  const bool ok = Guarded(&r, command);
  // Reached even when the plug-in throws, because Guarded swallows the exception; otherwise the
  // timer would stay off.
  ui_.SetActivityTimer(true);
  return ok;
}

// Clamps and sends a copy, so neither the clamping nor the plug-in can alter the caller's values.
// The block must hold ZDL_PARAMETER_COPY_SIZE bytes, marker included.
void P_wq_component::SendEffectValues(const unsigned char* block) {
  if (!Active()) return;
  unsigned char copy[ZDL_PARAMETER_COPY_SIZE];
  std::memcpy(copy, block, sizeof copy);
  ClampParameterValues(copy, catalog_.Effect(effectIndex).parText,
                       static_cast<int>(program_.workspace.ImgForms.size()));
  Guarded(copy, ZDL_PARAMS);
}

bool P_wq_component::ShowColorChange() {
  // RunEffect compares parameters, not colours, so without resetting the markers it would take the
  // old result for current.
  LastRunValues[kMarker] = 1;
  EditedValues[kMarker] = 0;
  InstantPreview();
  return true;
}

void P_wq_component::InstantPreview() {
  if (!Active() || dialog_ == nullptr || LivePreview == 0) return;
  dialog_->ReadValues(EditedValues);
  SendEffectValues(EditedValues);
  if (dialog_->ShowsThumbnail()) dialog_->RenderThumbnail();
}

void P_wq_component::PressButton(int32_t parameter) {
  // Guarded as well: an exception must not unwind through the event loop.
  if (Active()) Guarded(&parameter, ZDL_BUTTON);
}

void P_wq_component::ClickThumbnail(EffectClick& click) {
  if (Active()) Guarded(&click, ZDL_CLICK);
}

void P_wq_component::ResetEffect() {
  if (!Active()) return;
  ui_.SetActivityTimer(false);
  Guarded(nullptr, ZDL_RESET);
  ui_.SetActivityTimer(true);
}

void P_wq_component::RestoreFromBefore() {
  UDBuffer& doc = *doc_;
  // A run may have left the image with another size, so it is reallocated to match the copy first.
  // When memory runs out the sizes still differ, which RunEffect checks for afterwards.
  if (doc.Empty() || doc.Width() != before.Width() || doc.Height() != before.Height()) {
    try {
      doc.Alloc(Pair<int>(before.Width(), before.Height()));
    } catch (const std::bad_alloc&) {
      ShowMessageByKey(QStringLiteral("NoMem"), QStringLiteral("Err"), MessageKind::Warning);
      return;
    }
  }
  doc.Copy(before, Pair<int>(doc.left, doc.top), 0xFFFFFFFFu);
  ui_.ShowImage(doc);
}

// Serves both previews and the final run. The undo step is recorded before the test for unchanged
// values: after a finished preview, OK with the same values adds the step and keeps the image
// already shown.
void P_wq_component::RunEffect() {
  if (!Active() || running_) return;
  UDBuffer& doc = *doc_;
  const ZDLDSTR& effect = catalog_.Effect(effectIndex);
  if (accepted != 0) {
    // The step holds `before` as it is: cropped to the selection (recorded as that
    // rectangle rather than cropped from a whole copy), or taking over its pixels, so that
    // the run needs no third picture; `before` stays the run's source.
    if (doc.outline && !effect.HasOption('U'))
      pushedUndo_ = PushUndo(*program_.undo, before, iconName, &doc, doc.selLeft, doc.selTop,
                             doc.selRight, doc.selBottom);
    else
      pushedUndo_ = PushUndoTakingOver(*program_.undo, before, iconName, doc);
  }
  if (std::memcmp(EditedValues, LastRunValues, ZDL_PARAMETER_COPY_SIZE) == 0) return;
  // Every run starts from the unchanged picture, so successive previews do not pile up.
  RestoreFromBefore();
  if (doc.Empty() || doc.Width() != before.Width() || doc.Height() != before.Height()) return;

  EffectRecord& r = record_.record;
  SetPictures(r, before, doc);
  // A selection takes precedence; without one, the clipping setting limits the run to the visible
  // area, but only while this document is the current one.
  Rect rect = WholeImage(doc);
  if (doc.outline)
    rect = SelectionBounds(doc);
  else if (const UDBuffer& visible = Working(program_).VisibleArea;
           program_.settings.Clipping && &doc == tools_.Host().Document() && !visible.Empty())
    rect = Intersection(visible.Bounds(), rect);
  SetRectangle(r, rect);
  r.progress = 1;

  progress_.SetOperationKey(QStringLiteral("Procin"));
  // Both edges count: rows 10 to 19 make a maximum of 10.
  progress_.BeginProgress(r.bottom - r.top + 1);
  if (hasDialog) dialog_->Enable(false);
  ui_.SetBusyCursor(true);
  // Events handled during the call can reach the buttons and Deactivate; this flag turns them into
  // stop requests instead of nested runs or an early unload.
  running_ = true;
  const bool ok = CallEffect(ZDL_RUN);
  running_ = false;
  retired_.clear();  // the plug-in has returned: replaced canvases may go
  if (!ok) {
    RestoreFromBefore();
    if (pushedUndo_) {
      // The step may own the pixels that `before` shows, so they are taken back before the step is
      // dropped.
      TakeBackUndoPixels(doc, before);
      PopUndoHead(doc);
    }
    pushedUndo_ = false;
    accepted = 0;
  }
  if (effect.HasOption('S')) ui_.RebuildSelection(doc);
  ui_.RepaintImage(doc);
  // Only a completed run counts as the last one; after a stop the same values must run again. This
  // has to precede EndProgress, which sets ProgressIdle itself.
  if (ok && !progress_.ProgressIdle)
    std::memcpy(LastRunValues, EditedValues, ZDL_PARAMETER_COPY_SIZE);
  ui_.SetBusyCursor(false);
  if (hasDialog) dialog_->Enable(true);
  progress_.EndProgress();
  // Carries out a deactivation that arrived during the run. It clears doc_, so callers must ask
  // Active() again after RunEffect.
  if (endPending_) {
    endPending_ = false;
    EndActivation(pendingNext_);
  }
}

// Only raises flags: the plug-in learns of the stop from the answer to its next progress report,
// and the run goes on until it returns.
void P_wq_component::StopRun() {
  progress_.RequestStop();
  accepted = 0;
}

void P_wq_component::PreviewBtnClick() {
  if (running_) {
    StopRun();
    return;
  }
  RunEffect();
}

void P_wq_component::OkBtnClick() {
  // During a run OK only stops it: it has pushed nothing it could take back.
  if (running_) {
    StopRun();
    return;
  }
  if (!Active()) return;
  accepted = 1;
  pushedUndo_ = false;
  RunEffect();
  if (!Active()) return;
  if (accepted != 0) {
    ++doc_->changeCount;
    tools_.SelectPreviousTool(true);
  } else if (pushedUndo_) {
    // Reached after a stopped run; a failed one has already dropped its step and cleared
    // pushedUndo_. The activation stays open for another try.
    pushedUndo_ = false;
    UndoStep(*doc_, false);
    OwnBefore();
  }
}

void P_wq_component::OwnBefore() {
  if (before.ownership != 1) return;
  // The image took the pixels back from the undo step; `before` shows them, and the next
  // run writes into the image.
  UDBuffer& doc = *doc_;
  try {
    before.Alloc(Pair<int>(doc.Width(), doc.Height()));
  } catch (const std::bad_alloc&) {
    // With `before` empty, EndActivation does not try to restore and leaves the image as the undo
    // step left it.
    before.Free();
    ShowMessageByKey(QStringLiteral("NoMem"), QStringLiteral("Err"), MessageKind::Warning);
    tools_.SelectPreviousTool(true);
    return;
  }
  before.Copy(doc, Pair<int>(-doc.left, -doc.top), 0xFFFFFFFFu);
}

void P_wq_component::CancelBtnClick() {
  if (running_) {
    StopRun();
    return;
  }
  // accepted is 0 here, so EndActivation puts the unchanged picture back.
  if (Active()) tools_.SelectPreviousTool(true);
}

void P_wq_component::Click(const ToolClick& at) {
  if (!Active() || running_) return;
  const int32_t w = doc_->Width(), h = doc_->Height();
  // Maps a pixel position to 0 to 65535 across the image: in a width of 101, position 50 gives
  // 32767 and 100 gives 65535. Positions outside are clamped, and the product needs 64 bits, as
  // 40000 * 65535 exceeds 32. A size of 1 would divide by zero.
  const auto fraction = [](int32_t position, int32_t size) {
    if (size <= 1) return 0;
    return static_cast<int32_t>(int64_t{std::clamp(position, 0, size - 1)} * 65535 / (size - 1));
  };
  EffectClick click{fraction(at.x, w), fraction(at.y, h), w, h, at.rightButton ? 1 : 0, 0};
  Guarded(&click, ZDL_CLICK);
  tools_.ToolPhase = 0;
}

// Borrows the tool's own module, record, `before` and doc_ for one complete begin, run and end
// cycle, which is why it is refused while the tool is active and must clear them again before
// returning.
bool P_wq_component::RenderPreview(int index, const Buffer& picture, Buffer& out) {
  UDBuffer* current = tools_.Host().Document();
  if (Active() || index < 0 || index >= catalog_.EffectCount() || picture.Empty() ||
      out.Width() != picture.Width() || out.Height() != picture.Height() || current == nullptr ||
      current->Empty())
    return false;
  ZDLDSTR& effect = catalog_.Effect(index);
  if (!module_.Load(effect.path)) return false;
  effectIndex = index;
  effect.module = module_.Handle();
  effect.process = module_.Process();
  hasDialog = 0;
  accepted = 1;
  LivePreview = 1;
  UDBuffer& doc = *current;
  before.Alloc(doc, doc.Bounds(), true);  // a view: the images table shows the image as it is
  // Makes Active() true for the moment; CallEffect and SendEffectValues do nothing without it.
  doc_ = &doc;
  quiet_ = true;
  sink_.NextGeneration();
  record_.PrepareEffectRecord();
  EffectRecord& r = record_.record;
  r.src = picture.pixels;
  r.dst = r.canvas = out.pixels;
  r.width = r.canvas_width = out.Width();
  r.height = r.canvas_height = out.Height();
  SetRectangle(r, WholeImage(out));
  r.masked = doc.outline ? 1 : 0;
  r.thumbnail = 1;
  r.progress = 0;
  bool ok = CallEffect(ZDL_BEGIN);
  if (ok) {
    // Zeroed because the defaults fill only the block and leave the marker byte after it
    // untouched.
    unsigned char values[ZDL_PARAMETER_COPY_SIZE] = {};
    std::memcpy(values, effect.defaults.bytes, ZDL_PARAMETER_BLOCK_SIZE);
    SendEffectValues(values);
    ok = CallEffect(ZDL_RUN);
  }
  Guarded(nullptr, ZDL_END);
  quiet_ = false;
  module_.Unload();
  effect.module = nullptr;
  effect.process = nullptr;
  sink_.NextGeneration();
  before.Free();
  doc_ = nullptr;
  return ok;
}

void P_wq_component::Deactivate(P_icon* next) {
  // The library stays loaded until its run has returned.
  if (running_) {
    endPending_ = true;
    pendingNext_ = next;
    StopRun();
    return;
  }
  EndActivation(next);
}

// Order matters: ZDL_END needs the library still loaded, and restoring needs doc_ and `before`,
// which are therefore released last.
void P_wq_component::EndActivation(P_icon*) {
  if (!Active()) {
    before.Free();
    return;
  }
  ZDLDSTR& effect = catalog_.Effect(effectIndex);
  Guarded(nullptr, ZDL_END);
  if (hasDialog) dialog_->Close();
  module_.Unload();
  effect.module = nullptr;
  effect.process = nullptr;
  sink_.NextGeneration();
  UDBuffer& doc = *doc_;
  if (!before.Empty() && accepted == 0) {
    RestoreFromBefore();
    if (effect.HasOption('S')) ui_.RebuildSelection(doc);
    ui_.RepaintImage(doc);
  } else {
    // Keeps the values for the effect's next activation; after a cancel they are discarded.
    std::memcpy(effect.current.bytes, EditedValues, ZDL_PARAMETER_BLOCK_SIZE);
  }
  before.Free();
  doc_ = nullptr;
  hasDialog = 0;
  ui_.UseProgramHelp();
}
