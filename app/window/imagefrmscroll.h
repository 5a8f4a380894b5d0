// TEventScrollBox: the scroll box of an image window. It scrolls its one child by moving
// it, with ranges its owner sets, and reports resizes and scrolling to its owner.
#pragma once

#include <QAbstractScrollArea>
#include <functional>

class TEventScrollBox : public QAbstractScrollArea {
 public:
  explicit TEventScrollBox(QWidget* parent);

  // The child that scrolls; it lives in the viewport.
  void SetContent(QWidget* content);
  // The extent scrolled over; 0 (or no more than the client) hides the scroll bar.
  void SetRanges(int horizontal, int vertical);
  int HorzPosition() const;
  int VertPosition() const;
  // Moves the content by the change; clamped to the range.
  void SetPositions(int horizontal, int vertical);
  QSize ClientSize() const;

  std::function<void()> OnResize, OnScroll;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateBars();

  QWidget* content_ = nullptr;
  int rangeH_ = 0, rangeV_ = 0;
  bool updating_ = false;
  bool pending_ = false;  // the viewport changed while the ranges were being set
};
