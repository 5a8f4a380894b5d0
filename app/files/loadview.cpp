#include "files/loadview.h"

#include "colours/swatches.h"
#include "comps/tbuffer.h"
#include "files/filedialogs.h"
#include "files/loadimage.h"
#include "files/saveimage.h"
#include "files/statustext.h"
#include "shell/appglobals.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagefrm.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

namespace {

class WindowLoadView : public LoadImageView {
 public:
  UDBuffer* NewWindow(const QString& name) override {
    ImageWindow* window = NewImageWindow(Workspace(), Units(), 1, 1, name);
    return window ? &window->Document() : nullptr;
  }
  int WindowCount() const override { return static_cast<int>(Workspace().ImgForms.size()); }
  void ReleaseCurrentWindow() override {
    if (Workspace().ImageForm) Workspace().ImageForm->deleteLater();
  }
  int UntitledCounter() const override { return Workspace().UntitledCounter; }
  void ShowCurrent() override {
    TImageForm* form = CurrentImageForm(Workspace());
    if (!form) return;
    form->ShowBuf->SetBuffer(Workspace().ActiveBuffer);
    Units().Call<op::UpdateVisibleArea>();
    form->update();
    form->show();
  }
  void FitCurrent() override {
    if (Workspace().ImageForm) Workspace().ImageForm->FitWindowToImage();
  }
  void RefreshCaption() override {
    if (Workspace().ImageForm) Workspace().ImageForm->UpdateCaption();
  }
  void SetSwatches(uint32_t drawing, uint32_t background) override {
    SetCurrentColor(Prefs(), false, drawing);
    SetCurrentColor(Prefs(), true, background);
  }
  void AddRecent(const QString& entry) override {
    Units().Call<op::AddRecentFile>(entry);
    Units().Call<op::AddRecentOpenFolder>(entry);
  }
};

class WindowSaveView : public SaveImageView {
 public:
  void AddRecent(const QString& fileName) override { Units().Call<op::AddRecentFile>(fileName); }
  void ShowStatusText(const QString& text) override { ::ShowStatusText(text, 0); }
};

}  // namespace

LoadImageView& ImageWindowLoadView() {
  static WindowLoadView view;
  return view;
}

SaveImageView& ImageWindowSaveView() {
  static WindowSaveView view;
  return view;
}
