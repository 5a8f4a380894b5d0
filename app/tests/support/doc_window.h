// An image window for tests that is nothing but its document: it registers with the
// window list like a real one and counts the caption updates it is asked for.
#pragma once

#include <QWidget>

#include "document/p_udbuf.h"
#include "window/imagewindow.h"

class DocWindow : public ImageWindow {
 public:
  explicit DocWindow(ImageWorkspace& windows, QWidget* workspace = nullptr)
      : ImageWindow(windows, workspace) {}
  UDBuffer& Document() override { return doc; }
  void UpdateCaption() override { ++captionUpdates; }
  void FitWindowToImage() override {}
  void UpdateCaptionColors() override {}
  void ClearStatusPanel() override {}
  bool IsMaximized() const override { return false; }
  bool IsMinimized() const override { return false; }
  void Maximize() override {}
  void Restore() override {}

  UDBuffer doc;
  int captionUpdates = 0;
};
