#include "effects/libraryprogress.h"

#include <utility>

#include "effects/progress.h"
#include "rasterkit/gfxfiles.h"

namespace {

using rasterkit::GFXFile;

// The library takes plain functions: they reach the protocol through these. Hooks that
// quiet work put back after the protocol went do nothing.
ProgressProtocol* installed = nullptr;
std::function<void(bool)>& CancelButton() {
  static std::function<void(bool)> showCancel;
  return showCancel;
}

void Start() {
  if (!installed) return;
  // Shown first: the bar is placed beside a visible Cancel button.
  if (CancelButton()) CancelButton()(true);
  installed->BeginPercentProgress();
}

bool Step(int percent) { return !installed || installed->PollProgress(percent) != 0; }

void End() {
  if (!installed) return;
  installed->EndProgress();
  if (CancelButton()) CancelButton()(false);
}

}  // namespace

void InstallLibraryProgress(ProgressProtocol& progress, std::function<void(bool show)> showCancel) {
  installed = &progress;
  CancelButton() = std::move(showCancel);
  GFXFile::SetProgFunc(Start, Step, End);
}

void RemoveLibraryProgress(const ProgressProtocol& progress) {
  if (installed != &progress) return;
  if (GFXFile::PrStart == Start) GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
  installed = nullptr;
  CancelButton() = nullptr;
}
