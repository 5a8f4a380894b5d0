// Test support: for tests that run the main window with image windows, letting the windows
// settle (deferred deletions and pending paints) and ending the program state afterwards.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <memory>

#include "shell/lang.h"
#include "shell/program.h"
#include "shell/units.h"
#include "window/imagefrm.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

// A shown 1000 x 800 main window whose workspace is the work area, with the image windows
// installed, for program.
inline std::unique_ptr<TMainForm> ShowMainWindowWithImageWindows(Program& program) {
  auto form = std::make_unique<TMainForm>(program);
  form->resize(1000, 800);
  form->show();
  program.workspace.WorkArea = form->WorkspaceWidget()->rect();
  program.workspace.CascadeStep = 24;
  InstallImageWindows(program, *form);
  return form;
}

inline void SettleWindows() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

// Closes every image window of program and the main window, then clears the program's
// units.
inline void EndProgramWindows(Program& program, std::unique_ptr<TMainForm>& mainForm) {
  qDeleteAll(QList<ImageWindow*>(program.workspace.ImgForms));
  mainForm.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  program.units.Clear();
}
