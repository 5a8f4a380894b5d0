/*
 * Carries out the window steps of loading and saving on the program's image windows, swatches and
 * recent lists. Callers receive the two view classes only as shared pointers to their base
 * classes. Each view keeps a reference to the Program, which must outlive it, and looks up the
 * current form or buffer at every call, so windows may come and go in between.
 */
#include "files/loadview.h"

#include "colours/swatches.h"
#include "comps/tbuffer.h"
#include "files/filedialogs.h"
#include "files/loadimage.h"
#include "files/saveimage.h"
#include "files/statustext.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagefrm.h"
#include "window/imagefrm.h"
#include "window/imagewindow.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"
#include "window/mainfrm.h"

namespace {

class WindowLoadView : public LoadImageView {
 public:
  explicit WindowLoadView(Program& program) : program_(program) {}

  UDBuffer* NewWindow(const QString& name) override {
    ImageWindow* window = NewImageWindow(program_.workspace, program_.units, 1, 1, name);
    // The document belongs to its window, so the pointer is good only while that window exists.
    return window ? &window->Document() : nullptr;
  }
  int WindowCount() const override { return static_cast<int>(program_.workspace.ImgForms.size()); }
  void ReleaseCurrentWindow() override {
    // Deletion waits for the event loop, so a caller still holding the window's document can
    // finish with it first.
    if (program_.workspace.ImageForm) program_.workspace.ImageForm->deleteLater();
  }
  int UntitledCounter() const override { return program_.workspace.UntitledCounter; }
  void ShowCurrent() override {
    TImageForm* form = CurrentImageForm(program_.workspace);
    if (!form) return;
    form->ShowBuf->SetBuffer(program_.workspace.ActiveBuffer);
    program_.units.Call<op::UpdateVisibleArea>();
    form->update();
    form->show();
  }
  void FitCurrent() override {
    if (program_.workspace.ImageForm) program_.workspace.ImageForm->FitWindowToImage();
  }
  void RefreshCaption() override {
    if (program_.workspace.ImageForm) program_.workspace.ImageForm->UpdateCaption();
  }
  void SetSwatches(uint32_t drawing, uint32_t background) override {
    // The flag picks the swatch: false for drawing, true for background.
    SetCurrentColor(program_, false, drawing);
    SetCurrentColor(program_, true, background);
  }
  void AddRecent(const QString& entry) override {
    program_.units.Call<op::AddRecentFile>(entry);
    program_.units.Call<op::AddRecentOpenFolder>(entry);
  }

 private:
  Program& program_;
};

class WindowSaveView : public SaveImageView {
 public:
  explicit WindowSaveView(Program& program) : program_(program) {}

  void AddRecent(const QString& fileName) override {
    program_.units.Call<op::AddRecentFile>(fileName);
  }
  // The leading :: is needed, since the plain name would find this one-argument method and hide
  // the free function.
  void ShowStatusText(const QString& text) override {
    ::ShowStatusText(program_.workspace, text, 0);
  }

 private:
  Program& program_;
};

}  // namespace

std::shared_ptr<LoadImageView> MakeImageWindowLoadView(Program& program) {
  return std::make_shared<WindowLoadView>(program);
}

std::shared_ptr<SaveImageView> MakeImageWindowSaveView(Program& program) {
  return std::make_shared<WindowSaveView>(program);
}
