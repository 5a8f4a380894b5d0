// The plug-ins' window messages as the effect tool carries them out.
#include <new>

#include "effects/effectcatalog.h"
#include "effects/effectrecord.h"
#include "effects/effecttool.h"
#include "effects/progress.h"
#include "shell/lang.h"

using rasterkit::Buffer;
using rasterkit::ImageSizeAllowed;
using rasterkit::kMaxImageSide;
using rasterkit::Pair;

intptr_t P_wq_component::NewCanvas(int32_t width, int32_t height) {
  // Thumbnail runs and calls outside a run never touch the edited image.
  if (!running_ || record_.record.thumbnail != 0) return 0;
  auto fresh = std::make_unique<Buffer>();
  try {
    if (!ImageSizeAllowed(width, height)) throw std::bad_alloc();
    fresh->Alloc(Pair<int>(width, height));
  } catch (const std::bad_alloc&) {
    progress_.SetStatusText(Translate(QStringLiteral("NoMem")), 5);
    return 0;
  }
  fresh->Box(fresh->Bounds(), ui_.BackColor());
  // The old pixels stay valid until the run returns: the plug-in may still read them.
  auto old = std::make_unique<Buffer>();
  *old = static_cast<Buffer&>(*doc_);
  static_cast<Buffer&>(*doc_) = *fresh;
  retired_.push_back(std::move(old));
  ui_.ShowImage(*doc_);
  EffectRecord& r = record_.record;
  r.canvas = doc_->pixels;
  r.canvas_width = width;
  r.canvas_height = height;
  return reinterpret_cast<intptr_t>(r.canvas);
}

intptr_t P_wq_component::HandleEffectMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (tools_.CurrentTool() != this || !Active()) return 0;
  const int32_t e = static_cast<int32_t>(wParam & 0xFFFF);
  const int32_t sub = static_cast<int32_t>((wParam >> 16) & 0xFFFF);
  // A plug-in that asks for Preview, OK or Cancel from inside a call other than a run is
  // not called again before it has returned.
  const bool buttonsReachable = hasDialog != 0 && (callDepth_ == 0 || running_);
  switch (msg) {
    case ZDLM_PREVIEW:
      if (buttonsReachable) PreviewBtnClick();
      return 0;
    case ZDLM_OK:
      if (buttonsReachable) OkBtnClick();
      return 0;
    case ZDLM_CANCEL:
      if (buttonsReachable) CancelBtnClick();
      return 0;
    case ZDLM_NEWCANVAS:
      if (lParam < 1 || lParam > kMaxImageSide) {
        if (running_) progress_.SetStatusText(Translate(QStringLiteral("NoMem")), 5);
        return 0;
      }
      return NewCanvas(e, static_cast<int32_t>(lParam));
    case ZDLM_SETCONTROL:
      if (hasDialog == 0 || e < 1 || e > kMaxEffectParams || sub > ZDLS_ENABLED) return 0;
      if (catalog_.Effect(effectIndex).types[static_cast<size_t>(e - 1)] == ParNone) return 0;
      dialog_->SetControl(e, sub, lParam);
      if (sub == ZDLS_VALUE) dialog_->ReadValues(EditedValues);
      return 0;
    case ZDLM_PROGRESS:
      return running_ ? progress_.ProgressMessage(e) : 0;
    case ZDLM_PROGRESSMAX:
      progress_.SetProgressMax(e);
      return 0;
    case ZDLM_LIVEON:
      LivePreview = 1;
      return 0;
    case ZDLM_LIVEOFF:
      LivePreview = 0;
      return 0;
    default:
      return 0;
  }
}
