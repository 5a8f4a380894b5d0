// The tool switch and the click protocol, traced with recording tools and a recording
// host: selection, function tools, suspension, the feedback refresh, the click-or-drag
// decision, the axis lock, the mapping of view pixels to image pixels at every zoom, and
// the changed-area rectangle.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "document/p_udbuf.h"
#include "document/zoom.h"
#include "editing/toolinput.h"
#include "editing/tools.h"

namespace {

using Trace = std::vector<std::string>;

// Plays the window side of the tool switch. Each recorded request goes into the same trace that
// the recording tools write to, so one vector shows the order of calls across host and tools, and
// a test can compare the whole sequence with an expected one.
class RecordingHost : public ToolHost {
 public:
  explicit RecordingHost(Trace& trace) : trace_(trace) {}
  void CloseUndoList() override { trace_.push_back("host.CloseUndoList"); }
  void UndoStep() override { trace_.push_back("host.UndoStep"); }
  // Keeps panel 2 only. Text for another panel leaves no entry, so the exact traces below say
  // nothing about such updates.
  void SetStatusText(int panel, const QString& text) override {
    if (panel == 2) trace_.push_back("host.Status2(" + text.toStdString() + ")");
  }
  void SetHelpContext(int context) override {
    trace_.push_back("host.Help(" + std::to_string(context) + ")");
  }
  void SetViewCursors(int id, bool all) override {
    trace_.push_back("host.Cursor(" + std::to_string(id) + (all ? ",all)" : ",current)"));
  }
  void FitToToolbars() override { trace_.push_back("host.Fit"); }
  // A document of width 0 counts as no document, so a test runs without an image until it calls
  // doc.Alloc.
  UDBuffer* Document() override { return doc.Width() > 0 ? &doc : nullptr; }
  // The request is recorded even when startSucceeds is false, so a refused start still shows in
  // the trace.
  bool StartSequence(P_icon&) override {
    trace_.push_back("host.StartSequence");
    return startSucceeds;
  }

  UDBuffer doc;
  bool startSucceeds = true;

 private:
  // Refers to the fixture's vector, which has to outlive the host.
  Trace& trace_;
};

// Writes each call under its name, so that "A.Draw" and "B.Draw" stay apart in the shared trace.
// The two hooks let a test act from inside a switch.
class RecordingTool : public P_icon {
 public:
  RecordingTool(std::string name, Trace& trace, ToolSwitch* tools = nullptr)
      : name_(std::move(name)), trace_(trace), tools_(tools) {}
  void DrawFeedback() override { trace_.push_back(name_ + ".Draw"); }
  void EraseFeedback() override { trace_.push_back(name_ + ".Erase"); }
  // Writes the phase as it stands during the call, then the image position: "A.Click(3,20,0)" is a
  // click in phase 3 at x 20, y 0. Without a tool switch the phase reads -1.
  void Click(const ToolClick& at) override {
    trace_.push_back(name_ + ".Click(" + std::to_string(tools_ ? tools_->ToolPhase : -1) + "," +
                     std::to_string(at.x) + "," + std::to_string(at.y) +
                     (at.rightButton ? ",right)" : ")"));
  }
  // The entry is written before the hook runs, so whatever the hook causes follows it in the
  // trace.
  void Activate() override {
    trace_.push_back(name_ + ".Activate");
    if (onActivate) onActivate();
  }
  // Names the tool that takes over: "null" when there is none, "other" when it is not a recording
  // tool, such as NoTool.
  void Deactivate(P_icon* next) override {
    const auto* named = dynamic_cast<RecordingTool*>(next);
    trace_.push_back(name_ + ".Deactivate(" +
                     (next == nullptr ? "null"
                      : named         ? named->name_
                                      : "other") +
                     ")");
    if (onDeactivate) onDeactivate();
  }

  std::function<void()> onActivate, onDeactivate;

 private:
  std::string name_;
  Trace& trace_;
  ToolSwitch* tools_;
};

// The members are built in the order of their declaration: the trace first, because host and tools
// keep references to it, then the host that the switch is given, and last the tools that hold the
// switch's address.
class ToolSwitchTest : public ::testing::Test {
 protected:
  ToolSwitchTest()
      : host(trace),
        tools(host),
        a("A", trace, &tools),
        b("B", trace, &tools),
        f("F", trace, &tools) {
    // The value 4 makes f the function tool: selecting it runs it and brings back the tool before
    // it. Tools a and b keep their default kind unless a test changes it.
    f.kindFlags = 4;
    f.pushesUndo = 1;
    a.toolHelpContext = 200;
    a.cursorId = -46;
    b.toolHelpContext = 3100;
  }
  // Makes tool current and forgets the trace of doing so.
  void Start(P_icon& tool) {
    tools.SelectTool(tool, true);
    trace.clear();
  }

  Trace trace;
  RecordingHost host;
  ToolSwitch tools;
  RecordingTool a, b, f;
};

// With pushesUndo set and the phase at 1, the sequence has begun but not ended. Its undo step must
// be taken back before A is deactivated. PreviousTool is already B while B is current, since an
// ordinary tool is noted as soon as it is selected.
TEST_F(ToolSwitchTest, OrdinaryToolTakesBackAnUnfinishedSequenceThenSwitches) {
  a.pushesUndo = 1;
  Start(a);
  tools.ToolPhase = 1;
  tools.SelectTool(b, true);
  EXPECT_EQ(trace,
            (Trace{"host.CloseUndoList", "host.Status2()", "host.UndoStep", "A.Deactivate(B)",
                   "host.Help(3100)", "B.Activate", "host.Cursor(-59,all)", "host.Fit"}));
  EXPECT_EQ(tools.CurrentTool(), &b);
  EXPECT_EQ(tools.PreviousTool(), &b);
  EXPECT_EQ(tools.ToolPhase, 0);
}

// One SelectTool call does the whole round trip: F is activated and deactivated within it, and
// F.Deactivate names A as the tool that follows. Help and cursor are set once, for A.
TEST_F(ToolSwitchTest, FunctionToolRunsOnceAndTheToolBeforeItComesBack) {
  Start(a);
  tools.SelectTool(f, true);
  EXPECT_EQ(trace, (Trace{"host.CloseUndoList", "A.Deactivate(F)", "F.Activate", "host.Status2()",
                          "F.Deactivate(A)", "host.Help(200)", "A.Activate", "host.Cursor(-46,all)",
                          "host.Fit"}));
  EXPECT_EQ(tools.CurrentTool(), &a);
  EXPECT_EQ(tools.PreviousTool(), &a);
}

// The empty trace shows that the refusal comes before any side effect: not even the undo list is
// closed. An ordinary tool selected in the same state does get through, as the first test shows.
TEST_F(ToolSwitchTest, FunctionToolIsRefusedWhileAClickSequenceIsUnderWay) {
  a.pushesUndo = 1;
  Start(a);
  tools.ToolPhase = 1;
  tools.SelectTool(f, true);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(tools.CurrentTool(), &a);
  EXPECT_EQ(tools.ToolPhase, 1);
}

TEST_F(ToolSwitchTest, ColourChangeRefreshesTheFeedbackUnlessTheToolShowsItItself) {
  host.doc.Alloc(rasterkit::Pair<int>(8, 8));
  // Position 3,3 lies inside the 8 x 8 image; outside it no feedback would be drawn and the trace
  // would stay empty.
  tools.MouseImageX = tools.MouseImageY = 3;
  Start(a);
  tools.ApplyColorToTool();
  EXPECT_EQ(trace, (Trace{"A.Erase", "A.Draw"}));

  // A tool with a preview of its own (the effect tool) draws it again instead.
  struct PreviewTool : RecordingTool {
    using RecordingTool::RecordingTool;
    // Returning true tells the switch that the tool has shown the change itself, so no erase and
    // draw follow.
    bool ShowColorChange() override {
      ++shown;
      return true;
    }
    int shown = 0;
  } preview("P", trace, &tools);
  Start(preview);
  tools.ApplyColorToTool();
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(preview.shown, 1);
}

// Suspensions do not nest: the second call leaves no trace, and a single resume undoes both. The
// resume sets the cursor for the current view only, where a selection sets it for all.
TEST_F(ToolSwitchTest, SuspendTwiceThenResumeOnceBringsTheToolBack) {
  Start(a);
  tools.ToolPhase = 2;
  tools.SuspendTool();
  tools.SuspendTool();
  EXPECT_EQ(tools.CurrentTool(), &tools.NoTool);
  EXPECT_EQ(tools.ToolPhase, 0);
  tools.ResumeTool();
  tools.ResumeTool();  // nothing is suspended any more
  EXPECT_EQ(trace, (Trace{"A.Deactivate(null)", "A.Activate", "host.Cursor(-46,current)"}));
  EXPECT_EQ(tools.CurrentTool(), &a);
  EXPECT_EQ(tools.PreviousTool(), &a);
}

TEST_F(ToolSwitchTest, ResumeWithNothingSuspendedDoesNothing) {
  tools.ResumeTool();
  EXPECT_EQ(tools.CurrentTool(), &tools.NoTool);
  Start(a);
  tools.ResumeTool();
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(tools.CurrentTool(), &a);
}

// Choosing a tool ends the suspension, so the later resume finds nothing to bring back and A stays
// inactive.
TEST_F(ToolSwitchTest, SelectingDuringASuspensionReplacesTheToolPutAside) {
  Start(a);
  tools.SuspendTool();
  tools.SelectTool(b, false);
  trace.clear();
  tools.ResumeTool();
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(tools.CurrentTool(), &b);
  // A function tool during a suspension returns to the tool put aside, now active again.
  tools.SuspendTool();
  trace.clear();
  tools.SelectTool(f, false);
  EXPECT_EQ(tools.CurrentTool(), &b);
  EXPECT_FALSE(tools.Suspended());
  EXPECT_EQ(trace.back(), "host.Fit");
  EXPECT_NE(std::find(trace.begin(), trace.end(), "B.Activate"), trace.end());
}

TEST_F(ToolSwitchTest, ToolsThatReturnAndNoToolNeverBecomeThePreviousTool) {
  Start(a);
  // Covers the bits 1 and 2 alone and together. A stays the previous tool throughout, and so
  // SelectPreviousTool can still find it after NoTool was selected.
  for (int flags : {1, 2, 3}) {
    b.kindFlags = static_cast<int16_t>(flags);
    tools.SelectTool(b, true);
    EXPECT_EQ(tools.PreviousTool(), &a) << flags;
  }
  tools.SelectTool(tools.NoTool, true);
  EXPECT_EQ(tools.PreviousTool(), &a);
  tools.SelectPreviousTool(true);
  EXPECT_EQ(tools.CurrentTool(), &a);
}

// The hook calls SelectTool while the outer SelectTool is still switching. The inner call must be
// dropped, so F never runs and the outer switch to B is completed.
TEST_F(ToolSwitchTest, SelectionFromInsideADeactivateIsIgnored) {
  Start(a);
  a.onDeactivate = [this] { tools.SelectTool(f, true); };
  tools.SelectTool(b, true);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "F.Activate"), 0);
  EXPECT_EQ(tools.CurrentTool(), &b);
  a.onDeactivate = nullptr;
}

TEST_F(ToolSwitchTest, FeedbackIsDrawnOnlyInsideTheImage) {
  host.doc.Alloc(rasterkit::Pair<int>(4, 3));
  Start(a);
  struct Case {
    int x, y;
    bool inside;
  };
  // In a 4 x 3 image the last pixel is 3,2, so x 4 and y 3 are the first positions outside. The
  // value -32768 is what MouseLeave puts into MouseImageX.
  for (const Case c : {Case{0, 0, true}, Case{3, 2, true}, Case{4, 0, false}, Case{0, 3, false},
                       Case{-1, 1, false}, Case{-32768, -32768, false}}) {
    trace.clear();
    tools.MouseImageX = c.x;
    tools.MouseImageY = c.y;
    tools.DrawToolFeedback();
    tools.EraseToolFeedback();
    EXPECT_EQ(tools.MouseOutside, !c.inside) << c.x << "," << c.y;
    EXPECT_EQ(trace, c.inside ? (Trace{"A.Draw", "A.Erase"}) : Trace{}) << c.x << "," << c.y;
  }
}

TEST(DirtyRectTest, StartsEmptyAndGrowsByOrderedCornersEvenOnWideImages) {
  ToolSwitch tools;
  EXPECT_TRUE(tools.Dirty.Empty());
  // The corners come in reverse order and must be sorted into minimum and maximum. The x values
  // exceed 65535, so 16-bit storage would fail here.
  tools.ExtendDirtyRect(70000, 5, 69990, 2);
  EXPECT_FALSE(tools.Dirty.Empty());
  EXPECT_EQ(tools.Dirty.minX, 69990);
  EXPECT_EQ(tools.Dirty.maxX, 70000);
  EXPECT_EQ(tools.Dirty.minY, 2);
  EXPECT_EQ(tools.Dirty.maxY, 5);
  // A single row, y 100 to 100, still extends the rectangle.
  tools.ExtendDirtyRect(0, 100, 1, 100);
  EXPECT_EQ(tools.Dirty.minX, 0);
  EXPECT_EQ(tools.Dirty.maxY, 100);
  tools.ResetDirtyRect();
  EXPECT_TRUE(tools.Dirty.Empty());
}

// View to image: golden values, truncation toward zero, and at every zoom position each
// view pixel lies in the image pixel it maps to; the last view pixel of the zoomed image
// is inside, the first one after it is not.
TEST(ViewToImageTest, MapsViewPixelsToImagePixelsAtEveryZoom) {
  EXPECT_EQ(ViewToImage(10, ZoomFactorAt(3)), 3);
  EXPECT_EQ(ViewToImage(10, 0.5), 20);
  // -2 / 3 is about -0.67 and gives 0, where rounding down would give -1. Likewise -7 / 3 gives
  // -2, not -3.
  EXPECT_EQ(ViewToImage(-2, 3.0), 0);
  EXPECT_EQ(ViewToImage(-7, 3.0), -2);
  constexpr int32_t kWidth = 97;
  for (int position = kMinZoomPos; position <= kMaxZoomPos; ++position) {
    const double z = ZoomFactorAt(position);
    // The small amount taken off keeps a product that lands just above a whole number from being
    // rounded up by a pixel. At zoom 0.5 the width is 48.5, so 49: view pixel 48 maps to 96, still
    // inside, and 49 maps to 98, outside.
    const auto viewWidth = static_cast<int32_t>(std::ceil(kWidth * z - 1e-9));
    for (int32_t v = -40; v <= viewWidth + 40; ++v) {
      const int32_t image = ViewToImage(v, z);
      EXPECT_EQ(ViewToImage(-v, z), -image) << position << " " << v;
      if (v >= 0) {
        // Image pixel i covers the view from i * z up to (i + 1) * z. At zoom 3, view pixel 10
        // maps to 3, which covers 9 to 12. The 1e-9 allows for rounding.
        EXPECT_LE(image * z, v + 1e-9) << position << " " << v;
        EXPECT_GT((image + 1) * z, v - 1e-9) << position << " " << v;
      }
    }
    EXPECT_LT(ViewToImage(viewWidth - 1, z), kWidth) << position;
    EXPECT_GE(ViewToImage(viewWidth, z), kWidth) << position;
  }
}

class ToolInputTest : public ToolSwitchTest {
 protected:
  // The input reads its time from now through this function, so a test sets how long a button is
  // held by adding to now, without sleeping.
  ToolInputTest() : input(tools, [this] { return now; }) {
    host.doc.Alloc(rasterkit::Pair<int>(200, 100));
  }
  ToolInput input;
  int64_t now = 1000;
};

TEST_F(ToolInputTest, TwoClickToolTellsAClickFromADrag) {
  struct Case {
    int releaseX;
    int64_t heldMs;
    Trace clicks;
    int phaseAfter;
  };
  const Case cases[] = {
      {10, 100, {"A.Click(0,0,0)"}, 1},                     // a click: waits for the next one
      {20, 100, {"A.Click(0,0,0)", "A.Click(3,20,0)"}, 0},  // moved 16 pixels or more: a drag
      {10, 300, {"A.Click(0,0,0)", "A.Click(3,10,0)"}, 0},  // held 300 ms: a drag
  };
  for (const Case& c : cases) {
    // The first case leaves A waiting in phase 1. Selecting A again must bring the phase back to
    // 0, or the next press would be recorded as a second click.
    Start(a);
    tools.MouseOutside = true;
    input.MouseDown(false, false, 0, 0, 1.0);
    // Phase 3 lasts while the button is down and click or drag is undecided. The release settles
    // it: a click goes to phase 1, a drag sends a second Click, still in phase 3, and ends at 0.
    EXPECT_EQ(tools.ToolPhase, 3);
    now += c.heldMs;
    input.MouseMove(false, c.releaseX, 0, 1.0);
    input.MouseUp();
    Trace clicks;
    for (const auto& step : trace)
      if (step.find(".Click") != std::string::npos) clicks.push_back(step);
    EXPECT_EQ(clicks, c.clicks) << c.releaseX << " " << c.heldMs;
    EXPECT_EQ(tools.ToolPhase, c.phaseAfter) << c.releaseX << " " << c.heldMs;
    EXPECT_FALSE(tools.ButtonDown);
  }
}

TEST_F(ToolInputTest, SecondPressAfterAClickEndsTheSequence) {
  Start(a);
  input.MouseDown(false, false, 4, 4, 1.0);
  input.MouseUp();
  ASSERT_EQ(tools.ToolPhase, 1);
  trace.clear();
  // At zoom 2 the view position 30,8 becomes image position 15,4. The sequence was started by the
  // first press, whose trace is cleared above, so this press must not ask for StartSequence again.
  input.MouseDown(true, false, 30, 8, 2.0);
  EXPECT_NE(std::find(trace.begin(), trace.end(), "A.Click(1,15,4,right)"), trace.end());
  EXPECT_EQ(tools.ToolPhase, 0);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "host.StartSequence"), 0);
}

// A returns after its use, so B remains the previous tool while A is current. The switch back
// follows the press itself, without waiting for MouseUp.
TEST_F(ToolInputTest, OneClickToolThatReturnsSelectsThePreviousToolAfterItsPress) {
  Start(b);
  a.clickCount = 1;
  a.kindFlags = 1;
  tools.SelectTool(a, true);
  input.MouseDown(false, false, 6, 7, 1.0);
  EXPECT_EQ(tools.CurrentTool(), &b);
}

TEST_F(ToolInputTest, PressWhoseUndoStepFailsNeverReachesTheTool) {
  Start(a);
  host.startSucceeds = false;
  input.MouseDown(false, false, 5, 5, 1.0);
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                          [](const std::string& s) { return s.find("Click") != s.npos; }),
            0);
  EXPECT_FALSE(tools.ButtonDown);
  EXPECT_EQ(tools.ToolPhase, 0);
}

TEST_F(ToolInputTest, ShiftLocksTheAxisTheMouseMovesAlongFirst) {
  Start(a);
  input.MouseMove(false, 50, 40, 1.0);
  input.KeyDown(Qt::Key_Shift, true, false, false, nullptr);
  ASSERT_TRUE(input.AxisLock);
  input.MouseMove(true, 53, 41, 1.0);  // within 4 pixels: undecided, the position is used as it is
  EXPECT_EQ(input.LockAxis, -1);
  EXPECT_EQ(tools.MouseImageY, 41);
  // From the start at 50,40 the mouse is now 5 pixels away in x and 2 in y, so x wins and y is
  // held at 40, its value when Shift went down, not at the 41 seen since.
  input.MouseMove(true, 55, 42, 1.0);
  EXPECT_EQ(input.LockAxis, 1);
  EXPECT_EQ(tools.MouseImageY, 40);
  input.MouseMove(true, 90, 70, 1.0);
  EXPECT_EQ(tools.MouseImageX, 90);
  EXPECT_EQ(tools.MouseImageY, 40);
  input.KeyUp();
  // The first argument is still true, yet the lock stays off: KeyUp ended it, and a move alone
  // does not start it again.
  input.MouseMove(true, 90, 70, 1.0);
  EXPECT_EQ(tools.MouseImageY, 70);
  EXPECT_EQ(input.LockAxis, -1);
}

TEST_F(ToolInputTest, EscapeReturnsToThePreviousToolAndF1AsksForTheToolsHelp) {
  Start(a);
  b.kindFlags = 2;
  tools.SelectTool(b, true);
  int help = 0;
  EXPECT_TRUE(
      input.KeyDown(Qt::Key_F1, false, false, false, [&help](int context) { help = context; }));
  EXPECT_EQ(help, 3100);
  // Escape goes back to A because B, with kindFlags 2, never became the previous tool.
  EXPECT_TRUE(input.KeyDown(Qt::Key_Escape, false, false, false, nullptr));
  EXPECT_EQ(tools.CurrentTool(), &a);
  EXPECT_FALSE(input.KeyDown(Qt::Key_A, false, false, false, nullptr));
}

TEST_F(ToolInputTest, LeavingTheViewErasesTheFeedbackAndClearsTheReadout) {
  Start(a);
  input.MouseMove(false, 10, 10, 1.0);
  ASSERT_FALSE(tools.MouseOutside);
  trace.clear();
  // The feedback has to be erased while the mouse still counts as inside, because
  // EraseToolFeedback does nothing for a position outside the image.
  input.MouseLeave();
  EXPECT_EQ(trace, (Trace{"A.Erase", "host.Status2()"}));
  EXPECT_TRUE(tools.MouseOutside);
  EXPECT_EQ(tools.MouseImageX, -32768);
}

}  // namespace
