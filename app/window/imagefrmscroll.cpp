#include "window/imagefrmscroll.h"

#include <QScrollBar>
#include <algorithm>

TEventScrollBox::TEventScrollBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // The margin around a view smaller than the box is plain panel, so that a white image
  // keeps its edges.
  viewport()->setBackgroundRole(QPalette::Window);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void TEventScrollBox::SetContent(QWidget* content) {
  content_ = content;
  content_->setParent(viewport());
}

void TEventScrollBox::SetRanges(int horizontal, int vertical) {
  rangeH_ = std::max(horizontal, 0);
  rangeV_ = std::max(vertical, 0);
  UpdateBars();
}

int TEventScrollBox::HorzPosition() const { return horizontalScrollBar()->value(); }

int TEventScrollBox::VertPosition() const { return verticalScrollBar()->value(); }

void TEventScrollBox::SetPositions(int horizontal, int vertical) {
  horizontalScrollBar()->setValue(horizontal);
  verticalScrollBar()->setValue(vertical);
}

QSize TEventScrollBox::ClientSize() const { return viewport()->size(); }

void TEventScrollBox::UpdateBars() {
  // Showing or hiding a bar resizes the viewport, which comes back here: the ranges are
  // worked out again on the new client until the bars settle (a bar can only appear once
  // for each direction).
  if (updating_) {
    pending_ = true;
    return;
  }
  updating_ = true;
  for (int pass = 0; pass < 3; ++pass) {
    pending_ = false;
    // Content that fits the box without bars needs none, also where bars shown for an
    // earlier, smaller box still take their room from the viewport.
    const QSize whole = maximumViewportSize();
    const bool fits = rangeH_ <= whole.width() && rangeV_ <= whole.height();
    const QSize client = fits ? whole : viewport()->size();
    horizontalScrollBar()->setPageStep(std::max(client.width(), 1));
    verticalScrollBar()->setPageStep(std::max(client.height(), 1));
    horizontalScrollBar()->setRange(0, std::max(rangeH_ - client.width(), 0));
    verticalScrollBar()->setRange(0, std::max(rangeV_ - client.height(), 0));
    if (!pending_) break;
  }
  updating_ = false;
}

void TEventScrollBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateBars();
  if (OnResize) OnResize();
}

void TEventScrollBox::scrollContentsBy(int dx, int dy) {
  if (content_) content_->move(content_->pos() + QPoint(dx, dy));
  if (OnScroll) OnScroll();
}
