// The main window's Window menu: the list of image windows, previous and next, cascading
// and fitting the current window to its image.
#include <QMenu>

#include "document/p_udbuf.h"
#include "shell/program.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"
#include "window/windowmenu.h"

void TMainForm::WindowMenuClick() {
  // Deleting a QAction also takes it out of the menu, so only the list is left to clear.
  for (QAction* item : windowItems_) delete item;
  windowItems_.clear();
  // Read after the old items are gone, or it could point at a deleted one. In an empty menu it is
  // null, and insertAction then appends.
  QAction* first = Window1->actions().value(0);
  for (int i = 0; i < program_.workspace.ImgForms.size(); ++i) {
    auto* item = new QAction(
        WindowItemCaption(i, DocumentTitle(program_.workspace.ImgForms[i]->Document())), Window1);
    item->setObjectName(QStringLiteral("N%1").arg(i + 1));
    item->setCheckable(true);
    item->setChecked(program_.workspace.ImgForms[i] == program_.workspace.ImageForm);
    // The tag is the zero-based index, so the first window is N1 with tag 0. It matches ImgForms
    // only until that list changes, hence the full rebuild.
    item->setProperty("Tag", i);
    connect(item, &QAction::triggered, this,
            [this, item] { ActivateImageWindow(item->property("Tag").toInt()); });
    Window1->insertAction(first, item);
    windowItems_.append(item);
  }
}

void TMainForm::PrevImage1Click() {
  // With no current window in the list, indexOf gives -1, and stepping back from that lands on the
  // last window.
  if (!program_.workspace.ImgForms.isEmpty())
    ActivateImageWindow(PrevWindowIndex(
        static_cast<int>(program_.workspace.ImgForms.indexOf(program_.workspace.ImageForm)),
        static_cast<int>(program_.workspace.ImgForms.size())));
}

void TMainForm::NextImage1Click() {
  // Here -1 steps on to index 0, the first window.
  if (!program_.workspace.ImgForms.isEmpty())
    ActivateImageWindow(NextWindowIndex(
        static_cast<int>(program_.workspace.ImgForms.indexOf(program_.workspace.ImageForm)),
        static_cast<int>(program_.workspace.ImgForms.size())));
}

void TMainForm::Cascade1Click() {
  ImageWindow* const formerlyCurrent = program_.workspace.ImageForm;
  const ImageWorkspace& workspace = program_.workspace;
  const QPoint start = workspace.WorkArea.topLeft();
  QPoint position = start;
  // The loop walks a copy, so activation may change ImgForms without disturbing it; the index
  // passed on is looked up in the live list.
  const QList<ImageWindow*> windows = program_.workspace.ImgForms;
  for (ImageWindow* window : windows) {
    // Skipped windows use up no cascade step. The formerly current one is held back for the end.
    if (window->IsMinimized() || window == formerlyCurrent) continue;
    window->move(position);
    ActivateImageWindow(static_cast<int>(program_.workspace.ImgForms.indexOf(window)));
    position = NextCascadePosition(position, start, workspace.WorkArea, workspace.CascadeStep);
  }
  // Placed and activated last, it takes the next free position and is current again after the loop
  // made each moved window current in turn.
  if (formerlyCurrent) {
    ActivateImageWindow(static_cast<int>(program_.workspace.ImgForms.indexOf(formerlyCurrent)));
    formerlyCurrent->move(position);
  }
}

void TMainForm::FitToImage1Click() {
  if (program_.workspace.ImageForm) program_.workspace.ImageForm->FitWindowToImage();
}
