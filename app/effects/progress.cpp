// Progress protocol: throttling, stop flag, elapsed time and held status texts.
#include "effects/progress.h"

#include <chrono>
#include <charconv>

// Shows a long operation's bar, passes stop requests to the code doing the work and reports the
// time taken. Between BeginProgress and EndProgress, each step may move the bar and repaint, and
// pumped events may call RequestStop. ProgressIdle carries that request to the next answer.
MonotonicClock SteadyClock() {
  return [] {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
  };
}

ProgressProtocol::ProgressProtocol(ProgressView& view, MonotonicClock clock)
    : view_(view), clock_(std::move(clock)) {}

void ProgressProtocol::BeginProgress(int32_t max) {
  // Time counts from the first step; beginTick_ serves when none comes.
  startTick_.reset();
  beginTick_ = lastRepaint_ = clock_();
  view_.ShowBar(max);
  ProgressIdle = false;
  if (!running_) view_.SetBusy(true);
  running_ = true;
}

void ProgressProtocol::StepProgress(int32_t position) {
  const uint64_t now = clock_();
  if (!startTick_) startTick_ = now;
  // Strictly greater: after an update at 1000 ms, a step at 1100 is skipped and one at 1101 moves
  // the bar.
  if (now - lastBarUpdate_ > kBarInterval) {
    lastBarUpdate_ = now;
    view_.SetBarPosition(position);
  }
  if (now - lastRepaint_ > kRepaintInterval) {
    lastRepaint_ = now;
    view_.RepaintImage();
  }
}

int32_t ProgressProtocol::PollProgress(int32_t position) {
  StepProgress(position);
  if (view_.CancelButtonVisible()) view_.PumpEvents();
  // Read after pumping, so a stop requested in that pass is answered at once.
  return ProgressIdle ? 0 : 1;
}

int32_t ProgressProtocol::ProgressMessage(int32_t rows) {
  StepProgress(rows);
  view_.PumpEvents();
  return ProgressIdle ? 1 : 0;
}

int32_t ProgressProtocol::ReportProgress(int32_t rows) {
  return ProgressMessage(rows) != 0 ? 0 : 1;
}

QString ProgressProtocol::ElapsedText(const QString& operation, uint64_t milliseconds,
                                      const QString& unit) {
  // Formatted without the user's locale: the decimal point is always '.'.
  char digits[32];
  // 1234 ms becomes "1.23", padded to six characters below.
  const auto result =
      std::to_chars(digits, digits + sizeof digits, static_cast<double>(milliseconds) / 1000.0,
                    std::chars_format::fixed, 2);
  QString number = QString::fromLatin1(digits, result.ptr - digits);
  number = number.rightJustified(6, QLatin1Char(' '));
  return operation + QLatin1Char(' ') + number + QLatin1Char(' ') + unit;
}

void ProgressProtocol::EndProgress() {
  view_.HideBar();
  const uint64_t now = clock_();
  const uint64_t from = startTick_.value_or(beginTick_);
  SetStatusText(ElapsedText(view_.Translate(operationKey_), now - from,
                            view_.Translate(QStringLiteral("Sec"))),
                5);
  ProgressIdle = true;
  if (running_) view_.SetBusy(false);
  running_ = false;
}

void ProgressProtocol::SetStatusText(const QString& text, int32_t holdSeconds) {
  const uint64_t now = clock_();
  // A text held 5 seconds from 10000 ms blocks plain texts through 15000; they are dropped, not
  // queued. Another held text replaces it at once.
  if (!statusHeldUntil_ || now > *statusHeldUntil_ || holdSeconds != 0) view_.ShowStatus(text);
  if (holdSeconds != 0) statusHeldUntil_ = now + static_cast<uint64_t>(holdSeconds) * 1000;
}
