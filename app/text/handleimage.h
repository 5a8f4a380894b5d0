// The text dialog's handle picture: 3 x 3 cells of 16 pixels, one marker per cell for the
// point of the text block that sits at the anchor, the chosen one filled.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class HandleImage : public QWidget {
 public:
  explicit HandleImage(QWidget* parent = nullptr);

  void SetHandle(int32_t cell);
  int32_t Handle() const { return handle_; }
  // Called with the picture coordinates of a left press.
  std::function<void(int x, int y)> OnMouseDown;

  // The cell 0..8 under picture position (x, y); -1 outside the picture.
  static int32_t CellAt(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int32_t handle_ = 4;
};
