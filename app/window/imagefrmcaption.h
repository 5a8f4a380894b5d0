// The caption bar of an image window's frame: the gradient caption component showing the
// window's caption text, coloured by whether it is the current image window, with its
// buttons and system menu acting on the frame.
#pragma once

#include "comps/marscap.h"

class QWidget;
struct ImageWorkspace;

// What the caption bar acts on and asks about: the frame it sits in.
class CaptionedFrame {
 public:
  virtual void BringFrameToFront() = 0;  // make it the current window and raise it
  virtual bool CaptionActive() const = 0;
  virtual bool IsMinimized() const = 0;
  virtual bool IsMaximized() const = 0;
  virtual void Minimize() = 0;
  virtual void Maximize() = 0;
  virtual void Restore() = 0;
  virtual void CloseFrame() = 0;

 protected:
  ~CaptionedFrame() = default;
};

class ImageFrameCaption : public TMarsCaption {
 public:
  // A caption bar on frameWidget acting on frame (the same window), coloured like the
  // captions of workspace.
  ImageFrameCaption(QWidget* frameWidget, CaptionedFrame& frame, const ImageWorkspace& workspace);

  // Takes the gradient's end colours from the workspace's caption colours.
  void UpdateColors();

  void BringToFront() override;
  bool WindowIsActive() const override;
  bool IsIconic() const override;
  bool IsZoomed() const override;
  void SystemCommand(SysCommand command) override;

 private:
  CaptionedFrame& form_;
  const ImageWorkspace& workspace_;
};
