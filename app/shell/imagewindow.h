// The image windows as the main window knows them: frames in the workspace, each holding
// one document, registered in creation order; the current one and its document.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class UDBuffer;

// The image window form derives from this class and implements what the main window
// calls. A window registers itself when constructed and leaves the list when destroyed;
// the last one to leave posts WM_LASTIMAGECLOSED. Its close event asks about unsaved
// changes and sets CloseCancelled when the user cancels.
class ImageWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ImageWindow(QWidget* workspace);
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

  int ZoomPos = 1;  // the zoom control's position for this window
};

inline constexpr int kMaxImageWindows = 32;

extern QList<ImageWindow*> ImgForms;  // creation order
extern ImageWindow* ImageForm;        // the current image window
extern UDBuffer* ActiveBuffer;        // its document
extern bool AppInactive;
extern bool LayoutChanged;   // image windows moved or resized since the last link check
extern bool CloseCancelled;  // the user cancelled the last close question

// Creates an image window of width x height named `name` (empty: untitled) through the
// CreateImageWindow operation, registers it and makes it current. Null when no unit
// provides it, when kMaxImageWindows windows exist (reported as lack of memory) or when
// the creation fails (it reports why).
ImageWindow* NewImageWindow(int width, int height, const QString& name);

// Closes every image window, the last first. False when the user cancelled a close
// question or a window stayed open; the windows closed before that stay closed.
bool CloseAllImages();
