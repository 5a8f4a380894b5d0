// The progress protocol of long operations: the bar on the current image window's status
// bar, throttled updates and repaints, the stop flag, the elapsed-time text at the end and
// status texts that hold for a while. What it shows goes through a view, and time comes
// from an injectable monotonic clock.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// Milliseconds from a monotonic origin.
using MonotonicClock = std::function<uint64_t()>;
MonotonicClock SteadyClock();

// What the protocol shows and asks of the windows.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  virtual void ShowBar(int32_t max) = 0;  // at position 0
  virtual void SetBarPosition(int32_t position) = 0;
  virtual void SetBarMaximum(int32_t max) = 0;
  virtual void HideBar() = 0;
  virtual void RepaintImage() = 0;
  virtual void ShowStatus(const QString& text) = 0;  // the message panel
  // Busy: the program takes no input but Stop and Cancel while an operation runs.
  virtual void SetBusy(bool busy) = 0;
  virtual bool CancelButtonVisible() = 0;
  virtual void PumpEvents() = 0;  // one pass of the event queue
  virtual QString Translate(const QString& key) = 0;
};

class ProgressProtocol {
 public:
  static constexpr uint64_t kBarInterval = 100, kRepaintInterval = 2000;  // ms

  ProgressProtocol(ProgressView& view, MonotonicClock clock);

  void BeginProgress(int32_t max);
  void BeginPercentProgress() { BeginProgress(100); }
  void StepProgress(int32_t position);
  // Steps, then pumps the events while the Cancel button shows; 1 to go on, 0 to stop.
  int32_t PollProgress(int32_t position);
  void SetOperationKey(const QString& key) { operationKey_ = key; }
  void EndProgress();
  // A text with holdSeconds > 0 is not replaced by texts without hold time until then.
  void SetStatusText(const QString& text, int32_t holdSeconds);
  void SetProgressMax(int32_t max) { view_.SetBarMaximum(max); }

  // The plug-ins' two ways of reporting a row: both step and pump the events. The message
  // answers 1 when a stop was asked for; the service answers 0 then (and 1 to go on).
  int32_t ProgressMessage(int32_t rows);
  int32_t ReportProgress(int32_t rows);

  // Asks the running operation to stop.
  void RequestStop() { ProgressIdle = true; }
  bool Running() const { return running_; }

  // "<operation> <seconds, 6.2> <unit>"
  static QString ElapsedText(const QString& operation, uint64_t milliseconds, const QString& unit);

  bool ProgressIdle = true;  // false while an operation runs and no stop was asked for

 private:
  ProgressView& view_;
  MonotonicClock clock_;
  uint64_t beginTick_ = 0;
  std::optional<uint64_t> startTick_;
  uint64_t lastBarUpdate_ = 0, lastRepaint_ = 0;
  std::optional<uint64_t> statusHeldUntil_;  // nothing held at start
  QString operationKey_;
  bool running_ = false;
};
