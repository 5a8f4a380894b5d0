// While a long operation runs the program takes no input except what stops it: an
// application-wide filter lets paint events, timers and queued calls through, and user
// input only to the widgets that act as Stop and to message boxes.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class BusyFilter : public QObject {
 public:
  // stopWidgets: the widgets whose input still counts (each with its children).
  explicit BusyFilter(std::function<QList<QWidget*>()> stopWidgets);
  ~BusyFilter() override;

  void SetBusy(bool busy);
  bool Busy() const { return busy_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Allowed(QObject* receiver) const;

  std::function<QList<QWidget*>()> stopWidgets_;
  bool busy_ = false;
};
