#include "filecmds/newimage.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include "shell/appglobals.h"
#include "shell/imagewindow.h"
#include "shell/mainfrm.h"
#include "shell/unitops.h"
#include "shell/units.h"

ImageWindow* CreateNewImage(int width, int height) {
  const bool previousMaximized = Workspace().ImageForm && Workspace().ImageForm->IsMaximized();
  ImageWindow* window = NewImageWindow(width, height, QString());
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

// The size question: two fields of 1..16384 pixels, OK and Cancel.
bool AskNewImageSize(int32_t& width, int32_t& height) {
  QDialog dialog(MainForm);
  dialog.setObjectName(QStringLiteral("NewForm"));
  dialog.setWindowTitle(QStringLiteral("New Picture"));
  auto* layout = new QFormLayout(&dialog);
  auto* sizeX = new QSpinBox(&dialog);
  auto* sizeY = new QSpinBox(&dialog);
  for (QSpinBox* field : {sizeX, sizeY}) field->setRange(1, 16384);
  sizeX->setObjectName(QStringLiteral("SizeX"));
  sizeY->setObjectName(QStringLiteral("SizeY"));
  sizeX->setValue(width);
  sizeY->setValue(height);
  layout->addRow(QStringLiteral("Size &X"), sizeX);
  layout->addRow(QStringLiteral("Size &Y"), sizeY);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addRow(buttons);
  sizeX->setFocus();
  sizeX->selectAll();
  if (dialog.exec() != QDialog::Accepted) return false;
  width = sizeX->value();
  height = sizeY->value();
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
