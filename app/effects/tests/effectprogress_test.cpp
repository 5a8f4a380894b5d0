// The progress protocol with a fake clock and a view that records what it was asked:
// throttled bar updates and repaints, the elapsed-time text, held status texts, the stop
// answers of the two plug-in reports.
#include <gtest/gtest.h>

#include <vector>

#include "effects/progress.h"

namespace {

// The progress object under test draws nothing itself: it calls this view, which stores the latest
// state and counts the calls, while the tests move a clock by hand. A test therefore sets the
// time, reports steps and then reads the view. User input can arrive only through onPump, which
// runs inside PumpEvents.
class RecordingView : public ProgressView {
 public:
  void ShowBar(int32_t max) override { barMax = max, barShown = true; }
  void SetBarPosition(int32_t position) override { positions.push_back(position); }
  void SetBarMaximum(int32_t max) override { barMax = max; }
  void HideBar() override { barShown = false; }
  void RepaintImage() override { ++repaints; }
  void ShowStatus(const QString& text) override { status = text; }
  void SetBusy(bool on) override { busy = on, ++busyChanges; }
  bool CancelButtonVisible() override { return cancelVisible; }
  void PumpEvents() override {
    ++pumps;
    if (onPump) onPump();
  }
  // Keys other than these two come back unchanged.
  QString Translate(const QString& key) override {
    return key == "Sec" ? "s" : key == "Procin" ? "Processing" : key;
  }

  bool barShown = false, busy = false, cancelVisible = false;
  int32_t barMax = 0;
  std::vector<int32_t> positions;
  int repaints = 0, pumps = 0, busyChanges = 0;
  QString status;
  std::function<void()> onPump;
};

class ProgressTest : public ::testing::Test {
 protected:
  RecordingView view;
  // The lambda reads this field at each call, so changing now moves the clock in milliseconds.
  // progress is declared last because its initialiser uses view and now.
  uint64_t now = 1'000'000;
  ProgressProtocol progress{view, [this] { return now; }};
};

TEST_F(ProgressTest, TenThousandStepsInFiftyMillisecondsUpdateTheBarOnce) {
  progress.BeginProgress(10000);
  EXPECT_TRUE(view.barShown);
  EXPECT_EQ(view.barMax, 10000);
  EXPECT_FALSE(progress.ProgressIdle);
  for (int i = 1; i <= 10000; ++i) {
    // The clock moves 1 ms every 200 steps, 50 ms for all 10000, so the limit must come from
    // elapsed time and not from the number of steps.
    if (i % 200 == 0) ++now;
    progress.StepProgress(i);
  }
  EXPECT_LE(view.positions.size(), 1u);
  EXPECT_EQ(view.repaints, 0);
}

TEST_F(ProgressTest, FiveSecondOperationRepaintsAboutTwice) {
  progress.BeginProgress(500);
  for (int i = 1; i <= 500; ++i) {
    now += 10;
    progress.StepProgress(i);
  }
  EXPECT_EQ(view.repaints, 2);
  // The bar moves at most every 100 ms: 5 s give about 50 updates.
  EXPECT_GE(view.positions.size(), 45u);
  // The lower limit of 45 leaves room for updates that fall a step later than the exact 100 ms.
  EXPECT_LE(view.positions.size(), 50u);
}

TEST_F(ProgressTest, ElapsedTimeIsHeldFiveSeconds) {
  progress.SetOperationKey("Procin");
  progress.BeginProgress(10);
  now += 30;  // the time before the first step does not count
  progress.StepProgress(1);
  now += 2470;
  progress.EndProgress();
  // The time runs from the first step, 2470 ms, and not from BeginProgress, which would give 2.50.
  EXPECT_EQ(view.status, "Processing   2.47 s");
  EXPECT_FALSE(view.barShown);
  EXPECT_TRUE(progress.ProgressIdle);
  EXPECT_FALSE(view.busy);
  now += 1000;
  progress.SetStatusText("tool text", 0);
  EXPECT_EQ(view.status, "Processing   2.47 s");
  now += 5000;
  progress.SetStatusText("later text", 0);
  EXPECT_EQ(view.status, "later text");
  // A text with a hold of its own replaces one that is still held, whereas a text with hold 0 has
  // to wait for the hold to run out.
  progress.SetStatusText("held", 3);
  progress.SetStatusText("also held", 1);
  EXPECT_EQ(view.status, "also held");
}

TEST_F(ProgressTest, WithoutAStepTheTimeCountsFromTheBeginning) {
  progress.SetOperationKey("Procin");
  progress.BeginProgress(1);
  now += 123456;
  progress.EndProgress();
  EXPECT_EQ(view.status, "Processing 123.46 s");
}

TEST(ProgressText, ElapsedTextFormats) {
  // The seconds are rounded to two decimals, so 5 ms shows as 0.01, and right-aligned to six
  // characters after one space. Longer numbers such as 1234.57 widen the text and are not cut.
  EXPECT_EQ(ProgressProtocol::ElapsedText("Op", 0, "s"), "Op   0.00 s");
  EXPECT_EQ(ProgressProtocol::ElapsedText("Op", 5, "s"), "Op   0.01 s");
  EXPECT_EQ(ProgressProtocol::ElapsedText("Op", 1234567, "s"), "Op 1234.57 s");
}

TEST_F(ProgressTest, TextWithoutHoldIsShownAtOnceAtStart) {
  // With the clock at 0 and nothing shown before, the initial state must not count as a running
  // hold.
  now = 0;
  progress.SetStatusText("first", 0);
  EXPECT_EQ(view.status, "first");
}

TEST_F(ProgressTest, StopAnswersOfMessageServiceAndPoll) {
  progress.BeginProgress(100);
  // The answers have opposite senses: ProgressMessage returns 1 to stop, while ReportProgress and
  // PollProgress return 0 to stop.
  EXPECT_EQ(progress.ProgressMessage(1), 0);
  EXPECT_EQ(progress.ReportProgress(2), 1);
  EXPECT_EQ(progress.PollProgress(3), 1);
  EXPECT_EQ(view.pumps, 2);  // poll pumps only while the Cancel button shows
  // The stop is requested while events are pumped, and the same ReportProgress call must already
  // answer 0, so pumping has to come before the answer is taken. The request then persists for the
  // later calls.
  view.onPump = [this] { progress.RequestStop(); };
  EXPECT_EQ(progress.ReportProgress(4), 0);
  EXPECT_EQ(progress.ProgressMessage(5), 1);
  view.onPump = nullptr;
  view.cancelVisible = true;
  EXPECT_EQ(progress.PollProgress(6), 0);
  EXPECT_EQ(view.pumps, 5);
  progress.EndProgress();
  EXPECT_TRUE(progress.ProgressIdle);
}

// A second BeginProgress takes over the running operation with its new maximum and does not set
// busy again. One EndProgress then ends it, however many times it was begun.
TEST_F(ProgressTest, OperationsDoNotNest) {
  progress.BeginProgress(10);
  progress.BeginProgress(20);
  EXPECT_EQ(view.barMax, 20);
  EXPECT_EQ(view.busyChanges, 1);
  progress.EndProgress();
  EXPECT_EQ(view.busyChanges, 2);
  EXPECT_FALSE(progress.Running());
}

}  // namespace
