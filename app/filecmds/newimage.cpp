#include "filecmds/newimage.h"

#include <QSpinBox>

#include "filecmds/newfrm.h"
#include "shell/appglobals.h"
#include "shell/imagewindow.h"
#include "shell/mainfrm.h"
#include "shell/screencenter.h"
#include "shell/unitops.h"
#include "shell/units.h"

ImageWindow* CreateNewImage(int width, int height) {
  const bool previousMaximized = Workspace().ImageForm && Workspace().ImageForm->IsMaximized();
  ImageWindow* window = NewImageWindow(Workspace(), Units(), width, height, QString());
  if (!window) return nullptr;
  Units().Call<op::ApplyZoom>();
  if (previousMaximized) {
    window->Maximize();
    Units().Call<op::DockToolbars>(*window);
  }
  window->UpdateCaption();
  window->show();
  window->FitWindowToImage();
  return window;
}

namespace {

bool AskNewImageSize(int32_t& width, int32_t& height) {
  TNewForm form(MainForm);
  form.SizeX->setValue(width);
  form.SizeY->setValue(height);
  form.SizeX->selectAll();
  form.move(RememberedOrCentred(MainForm->NewFormLeft, MainForm->NewFormTop, form.size()));
  const int result = form.exec();
  MainForm->NewFormLeft = form.x();
  MainForm->NewFormTop = form.y();
  if (result != QDialog::Accepted) return false;
  width = form.SizeX->value();
  height = form.SizeY->value();
  return true;
}

}  // namespace

void New1Click() {
  if (!MainForm) return;
  Units().Call<op::SuspendTool>();
  if (AskNewImageSize(MainForm->NewImageWidth, MainForm->NewImageHeight)) {
    try {
      CreateNewImage(MainForm->NewImageWidth, MainForm->NewImageHeight);
    } catch (...) {
      // A window that cannot be made has said why; nothing else is to be done.
    }
  }
  Units().Call<op::ResumeTool>();
}
