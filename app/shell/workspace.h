// The image windows of the run as plain data: the list of windows, the current one and its
// document, and what the workspace remembers between events.
#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <cstdint>

class ImageWindow;
class ImageWindowHost;
class UDBuffer;

// The image windows of the workspace and which of them is current.
struct ImageWorkspace {
  ImageWindowHost* host = nullptr;   // the main window while it exists
  QList<ImageWindow*> ImgForms;      // creation order
  ImageWindow* ImageForm = nullptr;  // the current image window
  UDBuffer* ActiveBuffer = nullptr;  // its document
  bool AppInactive = false;
  bool LayoutChanged = false;  // image windows moved or resized since the last link check
  int UntitledCounter = 1;     // the number the next untitled picture gets
  // The last mouse position over the current view, in the view's pixels; -1 when the mouse
  // is not over it, and then zooming keeps the centre of the window in place.
  int ZoomAnchorX = -1, ZoomAnchorY = -1;
  int32_t AntsPhase = 0;  // step of the marching selection outline, 0..11
  int DetachedZoomPos = 1;  // the zoom position before the main window has its control
  // The rectangle in which image windows live, in the coordinates of the main window's
  // workspace widget, and the offset between cascaded windows.
  QRect WorkArea;
  int CascadeStep = 0;
  // End colours of the gradient captions, from the palette at start; invalid before.
  QColor ActiveCaptionColor, InactiveCaptionColor;
};
