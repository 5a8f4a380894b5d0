// Maps the pages of a shown window's paint buffer on a helper thread while the start goes
// on, so that the window's first paint writes to memory that is already there.
#pragma once

#include <thread>

class QWidget;

class PaintBufferPrefault {
 public:
  // window is a top-level window that has been shown and has not painted yet.
  explicit PaintBufferPrefault(QWidget& window);
  // Waits for the helper. Destroyed before the window first paints, which may give the
  // buffer new memory.
  ~PaintBufferPrefault();
  PaintBufferPrefault(const PaintBufferPrefault&) = delete;
  PaintBufferPrefault& operator=(const PaintBufferPrefault&) = delete;

 private:
  std::thread helper_;
};
