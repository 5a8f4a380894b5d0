// The image windows as the main window knows them: frames in the workspace, each holding
// one document, registered in creation order; the current one and its document.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "shell/workspace.h"

class QSpinBox;
class QToolBar;
class UDBuffer;
class UnitHub;

// What a request to close an image window came to.
enum class CloseDecision {
  Closed,
  Cancelled,  // the user cancelled the question about unsaved changes
  Refused,    // the window stayed open without asking (a long operation runs)
};

// The image window form derives from this class and implements what the main window
// calls. A window registers itself in its workspace's list when constructed and leaves it
// when destroyed; the last one to leave posts WM_LASTIMAGECLOSED. Its close event asks about
// unsaved changes and calls CancelClose when the user cancels.
class ImageWindow : public QWidget {
  Q_OBJECT

 public:
  // windows: the list the window joins; workspace: the widget it lives in.
  ImageWindow(ImageWorkspace& windows, QWidget* workspace);
  ~ImageWindow() override;

  virtual UDBuffer& Document() = 0;
  virtual void UpdateCaption() = 0;
  virtual void FitWindowToImage() = 0;
  virtual void UpdateCaptionColors() = 0;
  virtual void ClearStatusPanel() = 0;  // status panel 0
  virtual bool IsMaximized() const = 0;
  virtual bool IsMinimized() const = 0;
  virtual void Maximize() = 0;
  virtual void Restore() = 0;
  // Moves the dotted line of the document's selection outline one step on.
  virtual void MarchOutline() {}

  // Closes the window as the user's close would and says what was decided; a closed
  // window is deleted once control returns to the event loop.
  CloseDecision RequestClose();

  int ZoomPos = 1;  // the zoom control's position for this window

 protected:
  // The close event under way was cancelled by the user.
  void CancelClose() { closeCancelled_ = true; }

 private:
  ImageWorkspace& windows_;
  bool closeCancelled_ = false;
};

// What the image windows and the zoom ask of the window that holds the workspace: the one
// way they reach the main window, which implements it.
class ImageWindowHost {
 public:
  // Where the image windows live; its window parents their questions.
  virtual QWidget* WorkspaceWidget() const = 0;
  // Makes window index of ImgForms the current one.
  virtual void ActivateImageWindow(int index) = 0;
  // The user brought window index to the front.
  virtual void ImageWindowChosen(int index) = 0;
  // The tools' bar (palette false) or the palette bar; null before they exist.
  virtual QToolBar* MainToolbar(bool palette) const = 0;
  // A tool bar an image window held goes back to the main window's edge area.
  virtual void TakeBackToolbar(QToolBar* bar, Qt::ToolBarArea area) = 0;
  // The zoom control (null before it exists) and the label beside it.
  virtual QSpinBox* ZoomControl() const = 0;
  virtual void ShowZoomLabel(const QString& text) = 0;
  // Queues a program message (shell/messages.h); handled after the caller returns to the
  // event loop.
  virtual void PostProgramMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) = 0;

 protected:
  ~ImageWindowHost() = default;
};

inline constexpr int kMaxImageWindows = 32;

// Creates an image window of width x height named `name` (empty: untitled) in workspace
// through the CreateImageWindow operation of units, registers it and makes it current. Null when no
// unit provides it, when kMaxImageWindows windows exist (reported as lack of memory) or when the
// creation fails (it reports why).
ImageWindow* NewImageWindow(ImageWorkspace& workspace, UnitHub& units, int width, int height,
                            const QString& name);

// Closes every image window, the last first. False when the user cancelled a close
// question or a window stayed open; the windows closed before that stay closed.
bool CloseAllImages(const ImageWorkspace& workspace);
