// The caption bar of an image window's frame: the gradient caption component showing the
// window's caption text, coloured by whether it is the current image window, with its
// buttons and system menu acting on the frame.
#pragma once

#include "comps/marscap.h"

class TImageForm;

class ImageFrameCaption : public TMarsCaption {
 public:
  explicit ImageFrameCaption(TImageForm& form);

  // Takes the gradient's end colours from the caption colour settings.
  void UpdateColors();

  void BringToFront() override;
  bool WindowIsActive() const override;
  bool IsIconic() const override;
  bool IsZoomed() const override;
  void SystemCommand(SysCommand command) override;

 private:
  TImageForm& form_;
};
