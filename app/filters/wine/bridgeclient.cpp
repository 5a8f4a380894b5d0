// The program's end of the bridge.
#include "filters/wine/bridgeclient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <filesystem>

#include "filters/bridgeprotocol.h"
#include "filters/filterkey.h"
#include "filters/wine/sharedimagefile.h"
#include "filters/wine/wineprefix.h"

namespace {

// How long one wait for the bridge's output lasts before the user's Cancel is looked at.
constexpr int kPollMs = 20;
// A bridge that has answered gets this long to end by itself.
constexpr int kExitMs = 5000;
// How much of the bridge's and Wine's error output is kept for the failure log.
constexpr qsizetype kRemarkBytes = 16384;
constexpr qsizetype kRemarkLines = 60;
// What Wine says when a module asks for a window and there is no display.
constexpr char kNoDisplayRemark[] = "no driver could be loaded";

std::unique_ptr<SharedImageFile> MakeSharedFile(int32_t width, int32_t height) {
  if (auto file = SharedImageFile::Create(SharedImageBase(), width, height)) return file;
  // A full runtime folder (often small and in memory) still leaves the temporary folder.
  return SharedImageFile::Create(std::filesystem::temp_directory_path().string(), width, height);
}

void CopyRows(const HostImage& from, uint32_t* to) {
  for (int32_t y = 0; y < from.height; ++y)
    std::copy_n(&from.At(0, y), from.width, to + int64_t(y) * from.width);
}

void CopyRows(const uint32_t* from, const HostImage& to) {
  for (int32_t y = 0; y < to.height; ++y)
    std::copy_n(from + int64_t(y) * to.width, to.width, &to.At(0, y));
}

class BridgeRun {
 public:
  BridgeRun(const FilterRunRequest& q, const HostCallbacks& c, const BridgeSetup& s)
      : request_(q), callbacks_(c), setup_(s) {}

  int Run(SharedImageFile& shared, FilterUnrunnable& unrunnable, BridgeFailure& failure);
  // The last lines of the error output.
  QString Remarks() const;

 private:
  // Handles one message; false when it is not one the bridge may send now.
  bool Handle(const BridgeFrame& frame);
  void Send(const std::string& frame) { process_.write(frame.data(), qint64(frame.size())); }
  bool CancelSeen() {
    if (!cancelled_ && callbacks_.abort && callbacks_.abort()) {
      cancelled_ = true;
      cancelClock_.start();
    }
    return cancelled_;
  }
  void Stop() {
    process_.kill();
    process_.waitForFinished();
    KeepRemarks();
  }
  void KeepRemarks() {
    remarks_ += process_.readAllStandardError();
    if (remarks_.size() > kRemarkBytes) remarks_.remove(0, remarks_.size() - kRemarkBytes);
  }

  const FilterRunRequest& request_;
  const HostCallbacks& callbacks_;
  const BridgeSetup& setup_;
  BridgeRunCommand command_;
  QProcess process_;
  BridgeFrameSplitter splitter_;
  bool greeted_ = false, answered_ = false, cancelled_ = false;
  uint8_t status_ = 0;
  int result_ = kFilterFailed;
  FilterUnrunnable unrunnable_ = FilterUnrunnable::None;
  QElapsedTimer cancelClock_;
  QByteArray remarks_;
};

QString BridgeRun::Remarks() const {
  QStringList lines = QString::fromLocal8Bit(remarks_).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.size() > kRemarkLines) lines = lines.mid(lines.size() - kRemarkLines);
  return lines.join(QLatin1Char('\n'));
}

bool BridgeRun::Handle(const BridgeFrame& frame) {
  BridgeFrameReader in(frame.payload);
  if (!greeted_) {
    if (frame.type != BridgeMsg::Hello || in.U32() != kBridgeProtocolVersion || !in.Complete())
      return false;
    greeted_ = true;
    Send(EncodeRunCommand(command_));
    return true;
  }
  switch (frame.type) {
    case BridgeMsg::Progress: {
      const int32_t done = in.I32(), total = in.I32();
      if (!in.Complete()) return false;
      if (callbacks_.progress) callbacks_.progress(done, total);
      return true;
    }
    case BridgeMsg::AbortPoll:
      if (!in.Complete()) return false;
      Send(BridgeFrameWriter(BridgeMsg::AbortReply).U8(CancelSeen()).Frame());
      return true;
    case BridgeMsg::PickColor: {
      const uint32_t color = in.U32();
      const bool hasPrompt = in.U8() != 0;
      const std::string prompt = in.Text();
      if (!in.Complete()) return false;
      const uint32_t chosen =
          callbacks_.pickColor ? callbacks_.pickColor(color, prompt, hasPrompt) : color;
      Send(BridgeFrameWriter(BridgeMsg::ColorReply).U32(chosen).Frame());
      return true;
    }
    case BridgeMsg::Result: {
      result_ = in.I32();
      const uint8_t why = in.U8();
      status_ = in.U8();
      if (!in.Complete() || why > uint8_t(FilterUnrunnable::NoEntry) ||
          status_ > uint8_t(BridgeRunStatus::NoSharedFile))
        return false;
      if (result_ != kFilterDone && result_ != kFilterCancelled) result_ = kFilterFailed;
      unrunnable_ = FilterUnrunnable(why);
      answered_ = true;
      return true;
    }
    default:
      return false;
  }
}

int BridgeRun::Run(SharedImageFile& shared, FilterUnrunnable& unrunnable, BridgeFailure& failure) {
  const FilterKey key = SplitFilterKey(request_.key);
  command_ = {WineDrivePath(shared.Path()),
              WineDrivePath(key.module),
              key.entryPoint,
              request_.image.width,
              request_.image.height,
              request_.background,
              request_.foreground,
              request_.rect,
              request_.maskBit};
  if (command_.module.empty()) {
    unrunnable = FilterUnrunnable::NoModule;
    return kFilterFailed;
  }
  CopyRows(request_.image, shared.Image());

  process_.setProcessEnvironment(WineEnvironment(setup_.prefix, setup_.win32));
  // The bridge's and Wine's remarks are kept for the failure log, not shown on the
  // user's terminal.
  process_.start(setup_.wine, {setup_.bridge});
  if (!process_.waitForStarted()) {
    failure = BridgeFailure::NotStarted;
    return kFilterFailed;
  }
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const bool running = process_.state() != QProcess::NotRunning;
    const QByteArray bytes = process_.readAllStandardOutput();
    splitter_.Feed(bytes.constData(), size_t(bytes.size()));
    while (!answered_) {
      std::optional<BridgeFrame> frame = splitter_.Next();
      if (!frame) break;
      if (!Handle(*frame)) {
        Stop();
        failure = BridgeFailure::Crashed;
        return kFilterFailed;
      }
    }
    if (answered_ || splitter_.Broken() || !running) break;
    if (!greeted_ && clock.elapsed() > setup_.startMs) {
      Stop();
      failure = BridgeFailure::NotStarted;
      return kFilterFailed;
    }
    // Until the bridge greets, Wine is starting and no filter runs yet: the start timeout
    // watches that; the user's Cancel counts once a filter may be working.
    if (!greeted_) {
      QCoreApplication::processEvents();
    } else if (CancelSeen() && cancelClock_.elapsed() > setup_.cancelGraceMs) {
      Stop();
      failure = BridgeFailure::Unresponsive;
      return kFilterCancelled;
    }
    process_.waitForReadyRead(kPollMs);
    KeepRemarks();
  }
  if (!answered_) {
    Stop();
    failure = remarks_.contains(kNoDisplayRemark) ? BridgeFailure::NoDisplay : BridgeFailure::Crashed;
    return kFilterFailed;
  }
  if (!process_.waitForFinished(kExitMs)) Stop();
  KeepRemarks();
  unrunnable = unrunnable_;
  if (status_ == uint8_t(BridgeRunStatus::Raised)) failure = BridgeFailure::Raised;
  if (status_ == uint8_t(BridgeRunStatus::NoSharedFile)) failure = BridgeFailure::Unreachable;
  if (result_ != kFilterDone && failure == BridgeFailure::None && remarks_.contains(kNoDisplayRemark))
    failure = BridgeFailure::NoDisplay;
  if (result_ == kFilterDone) {
    // The bridge has ended: the file can no longer change under the copy.
    if (!shared.Intact()) {
      failure = BridgeFailure::Crashed;
      return kFilterFailed;
    }
    CopyRows(shared.Copy(), request_.copy);
  }
  return result_;
}

}  // namespace

int RunBridgedFilter(const FilterRunRequest& request, const HostCallbacks& callbacks,
                     const BridgeSetup& setup, FilterUnrunnable* unrunnable,
                     BridgeFailure* failure, QString* remarks) {
  FilterUnrunnable why = FilterUnrunnable::None;
  BridgeFailure how = BridgeFailure::None;
  int result = kFilterFailed;
  if (request.image.width <= 0 || request.image.height <= 0 ||
      request.image.width > kFilterMaxDimension || request.image.height > kFilterMaxDimension ||
      request.copy.width != request.image.width || request.copy.height != request.image.height) {
    why = FilterUnrunnable::TooLarge;
  } else if (auto shared = MakeSharedFile(request.image.width, request.image.height)) {
    BridgeRun run(request, callbacks, setup);
    result = run.Run(*shared, why, how);
    if (remarks) *remarks = run.Remarks();
  } else {
    how = BridgeFailure::NoSharedFile;
  }
  if (unrunnable) *unrunnable = why;
  if (failure) *failure = how;
  return result;
}
