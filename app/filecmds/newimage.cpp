/*
 * Makes new image windows and asks for their size. New1Click suspends the tool, lets
 * AskNewImageSize update the main window's remembered size, passes that to CreateNewImage and
 * resumes the tool.
 */
#include "filecmds/newimage.h"

#include <QSpinBox>

#include "filecmds/newfrm.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"
#include "window/screencenter.h"

ImageWindow* CreateNewImage(Program& program, int width, int height) {
  // Read first, because NewImageWindow makes the new window the current one.
  const ImageWindow* previous = program.workspace.ImageForm;
  const bool previousMaximized = previous && previous->IsMaximized();
  ImageWindow* window = NewImageWindow(program.workspace, program.units, width, height, QString());
  if (!window) return nullptr;
  program.units.Call<op::ApplyZoom>();
  if (previousMaximized) {
    window->Maximize();
    program.units.Call<op::DockToolbars>(*window);
  }
  window->UpdateCaption();
  window->show();
  window->FitWindowToImage();
  return window;
}

namespace {

bool AskNewImageSize(Program& program, TMainForm& mainForm, int32_t& width, int32_t& height) {
  TNewForm form(program, &mainForm);
  form.SizeX->setValue(width);
  form.SizeY->setValue(height);
  form.SizeX->selectAll();
  form.move(RememberedOrCentred(program.workspace, mainForm.NewFormLeft, mainForm.NewFormTop,
                                form.size()));
  const int result = form.exec();
  // The position is kept after Cancel too; the size only after Ok.
  mainForm.NewFormLeft = form.x();
  mainForm.NewFormTop = form.y();
  if (result != QDialog::Accepted) return false;
  width = form.SizeX->value();
  height = form.SizeY->value();
  return true;
}

}  // namespace

void New1Click(Program& program, TMainForm& mainForm) {
  program.units.Call<op::SuspendTool>();
  // Both sizes go in by reference, so an accepted answer is also what the next dialog starts from.
  if (AskNewImageSize(program, mainForm, mainForm.NewImageWidth, mainForm.NewImageHeight)) {
    try {
      CreateNewImage(program, mainForm.NewImageWidth, mainForm.NewImageHeight);
    } catch (...) {
      // A window that cannot be made has said why; nothing else is to be done.
    }
  }
  // Reached after Cancel and after an exception caught above as well, so the SuspendTool call is
  // matched in these cases too.
  program.units.Call<op::ResumeTool>();
}
