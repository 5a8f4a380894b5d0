// Running a filter on the current document.
#include "filters/qt/filterrun.h"

#include <QColorDialog>
#include <vector>

#include "comps/tbuffer.h"
#include "document/p_udbuf.h"
#include "filters/filterhost.h"
#include "filters/filterkey.h"
#include "filters/filterscan.h"
#include "filters/plugindescs.h"
#include "filters/qt/displaycanvas.h"
#include "filters/qt/filterfeedback.h"
#include "filters/qt/winefilters.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/programtitle.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "undo/undofrm.h"
#include "window/imagefrm.h"
#include "window/imagewindow.h"

namespace {

using rasterkit::Buffer;

// Runs one registered filter against the current document and writes its result back only on
// success. RunPhotoshopFilter checks the module and the image size, copies the pixels, then hands
// the filter the document as source and the copy as destination. The filter runs in this process
// or through a bridge, and calls back for display, polling, progress and colours. Polling can let
// events through, so FilterRunning, held by RunningScope, keeps a second run from starting. After
// feedback.Begin, the exits go through finish, which closes the feedback and resumes the tool.
uint32_t BgrToRgb(uint32_t bgr) { return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF); }

void Refuse(const char* key) {
  ShowMessageByKey(QString::fromLatin1(key), QStringLiteral("Err"), MessageKind::Warning);
}

// Why a filter cannot run at all, as a message key; null when it can be tried.
const char* Unrunnable(const std::optional<ModuleInfo>& module, const UDBuffer& doc,
                       const WineBridges& bridges) {
  // This test comes first because the later ones read *module. The first reason found is the one
  // shown.
  if (!module) return "AdobeRun";
  if (!module->IsNative())
    if (const char* why = WindowsModuleRefusal(*module, bridges)) return why;
  if (doc.Width() > kFilterMaxDimension || doc.Height() > kFilterMaxDimension) return "AdobeBig";
  return nullptr;
}

HostImage HostView(const Buffer& b) { return {b.pixels, b.stride, b.Width(), b.Height()}; }

// Set while a filter runs: the run pumps events, and nothing they trigger may start another.
bool FilterRunning = false;

class RunningScope {
 public:
  RunningScope() { FilterRunning = true; }
  ~RunningScope() { FilterRunning = false; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;
};

// The program's report of an error nobody handled, for an exception out of a filter.
void ReportRaised(const QString& what) {
  ShowMessageText(what.isEmpty() ? Translate(QStringLiteral("AdobeRaised")) : what,
                  QString::fromLatin1(kProgramTitle), MessageKind::Error);
}

}  // namespace

uint32_t PickColorForPlugin(uint32_t color, const QString& prompt) {
  const QString caption = prompt.isEmpty() ? Translate(QStringLiteral("SelAdobeCol")) : prompt;
  const QColor chosen = QColorDialog::getColor(QColor::fromRgb(color & 0xFFFFFF), nullptr, caption);
  // rgb() carries an opaque alpha, so the mask brings the result back to 0x00RRGGBB; a cancelled
  // dialog gives an invalid colour.
  return chosen.isValid() ? chosen.rgb() & 0xFFFFFF : color & 0xFFFFFF;
}

void RunPhotoshopFilter(Program& program, const PluginDescList& descs, int index,
                        FilterRunFeedback& feedback, const WineBridges& bridges) {
  UDBuffer* current = program.workspace.ActiveBuffer;
  // Must stay ahead of RunningScope: a nested call that built its own scope would clear the flag
  // on return while the outer run is still going.
  if (FilterRunning || !current || current->Empty()) return;
  const RunningScope running;
  UDBuffer& doc = *current;
  UnitHub& units = program.units;
  const std::string key = descs.GetPluginPath(index);
  const std::optional<ModuleInfo> module = ReadModuleFile(SplitFilterKey(key).module);
  if (const char* why = Unrunnable(module, doc, bridges)) {
    Refuse(why);
    return;
  }
  const BridgeSetup* bridge = module->IsNative() ? nullptr : BridgeFor(*module, bridges);
  if (bridge && !PrepareBridgePrefix(*bridge)) return;
  const int32_t width = doc.Width(), height = doc.Height();
  std::vector<uint32_t> copy;
  try {
    // The size is computed in size_t because a product of two int32_t could overflow. Running out
    // of memory is handled before the tool is suspended or feedback begins, so finish is not
    // needed.
    copy.resize(size_t(width) * size_t(height));
  } catch (const std::bad_alloc&) {
    Refuse("NoMem");
    units.Call<op::SelectPreviousTool>(1);
    return;
  }
  // Packs the rows without gaps, so the request below can give width as the copy's stride.
  for (int32_t y = 0; y < height; ++y)
    std::copy_n(doc.Row(doc.top + y), width, copy.begin() + ptrdiff_t(y) * width);

  units.Call<op::SuspendTool>();
  feedback.Begin();
  const bool selection = doc.outline != nullptr;
  // Corners are inclusive: a 19 by 13 image gives 0, 0, 18, 12. A selection takes precedence over
  // the visible area, and the whole image is the fallback.
  HostRect rect{0, 0, width - 1, height - 1};
  if (selection)
    rect = {doc.selLeft, doc.selTop, doc.selRight, doc.selBottom};
  else if (const UDBuffer& visible = Working(program).VisibleArea; !visible.Empty())
    rect = {visible.left, visible.top, visible.right, visible.bottom};

  TImageForm* form = CurrentImageForm(program.workspace);
  DisplayCanvas canvas(form ? form->ShowBuf : nullptr);
  HostCallbacks callbacks;
  callbacks.display = [&canvas](const DisplayChunk& chunk) { canvas.Draw(chunk); };
  callbacks.abort = [&feedback] { return feedback.AbortRequested(); };
  callbacks.progress = [&feedback](int32_t done, int32_t total) { feedback.Progress(done, total); };
  callbacks.pickColor = [](uint32_t color, const std::string& prompt, bool hasPrompt) {
    return PickColorForPlugin(color, hasPrompt ? QString::fromLatin1(prompt.c_str()) : QString());
  };
  const FilterRunRequest request{HostView(doc),
                                 {copy.data(), width, width, height},
                                 key,
                                 0,
                                 BgrToRgb(program.settings.BgndCol),
                                 BgrToRgb(program.settings.DrawCol),
                                 rect,
                                 selection ? kSelectedFlag : 0};
  auto finish = [&feedback, &units] {
    feedback.End();
    units.Call<op::ResumeTool>();
  };
  int result = kFilterFailed;
  FilterUnrunnable unrunnable = FilterUnrunnable::None;
  BridgeFailure failure = BridgeFailure::None;
  QString remarks;
  try {
    result = bridge ? RunBridgedFilter(request, callbacks, *bridge, &unrunnable, &failure, &remarks)
                    : RunPlugInFilter(request, callbacks, &unrunnable);
  } catch (const std::exception& error) {
    // finish runs before the report, so the run's feedback has ended when the message appears; the
    // copy is dropped unused.
    finish();
    ReportRaised(QString::fromLocal8Bit(error.what()));
    return;
  } catch (...) {
    finish();
    ReportRaised({});
    return;
  }
  if (result == kFilterDone) {
    // The step is recorded only now: a cancelled or failed filter leaves the undo and
    // redo lists as they were.
    PushUndo(*program.undo, doc, QString::fromStdString(descs.GetPluginName(index)), nullptr,
             rect.left, rect.top, rect.right, rect.bottom);
    // PushUndo has to come first, while the document still holds the pixels from before the
    // filter.
    for (int32_t y = 0; y < height; ++y)
      std::copy_n(copy.begin() + ptrdiff_t(y) * width, width, doc.Row(doc.top + y));
    ++doc.changeCount;
    if (form && form->ShowBuf) form->ShowBuf->update();
  }
  finish();
  // These two cases share the message of an unreadable module. Other outcomes, success included,
  // go to ReportBridgeFailure, with failure still None for a native run.
  if (unrunnable == FilterUnrunnable::NoModule || unrunnable == FilterUnrunnable::NoEntry)
    Refuse("AdobeRun");
  else
    ReportBridgeFailure(failure, remarks);
}
