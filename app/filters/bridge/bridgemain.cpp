// qob-8bf-bridge.exe: runs one filter of a Windows module for the program, which starts it
// under Wine. It says Hello, takes the run command, maps the shared image file, runs the
// filter with the same host core the program uses and answers with the result; the
// filter's progress, abort polls and colour requests go to the program as messages.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "bridge/bridgepipe.h"
#include "filters/bridgeprotocol.h"
#include "filters/dynlib.h"
#include "filters/filterhost.h"

namespace {

void Remark(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, DWORD(std::strlen(text)), &written, nullptr);
}

// A crashing filter ends the bridge at once, without the system's error dialog or
// debugger; the program sees the exit and keeps its image. The exception code and where
// it happened (module and offset in it) go to the error output, which the program keeps.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* e = info ? info->ExceptionRecord : nullptr;
  const void* address = e ? e->ExceptionAddress : nullptr;
  HMODULE module = nullptr;
  char name[MAX_PATH] = "?";
  if (address && GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                        GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                    static_cast<LPCSTR>(address), &module))
    GetModuleFileNameA(module, name, sizeof name);
  char text[MAX_PATH + 96];
  std::snprintf(text, sizeof text, "qob-8bf-bridge: exception %08lx at %s+0x%llx\n",
                e ? static_cast<unsigned long>(e->ExceptionCode) : 0ul, name,
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address) -
                                                reinterpret_cast<uintptr_t>(module)));
  Remark(text);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

// The program closed the pipe or answered out of turn: nothing sensible is left to do.
[[noreturn]] void Lost() { ExitProcess(2); }

class SharedImage {
 public:
  explicit SharedImage(const BridgeRunCommand& c) {
    file_ = CreateFileW(WidePath(c.sharedFile).c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER size{};
    if (file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &size) ||
        uint64_t(size.QuadPart) != BridgeSharedFileBytes(c.width, c.height))
      return;
    mapping_ = CreateFileMappingW(file_, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    if (mapping_) view_ = static_cast<uint32_t*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0));
  }
  ~SharedImage() {
    if (view_) {
      FlushViewOfFile(view_, 0);
      UnmapViewOfFile(view_);
    }
    if (mapping_) CloseHandle(mapping_);
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  }
  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  uint32_t* Pixels() const { return view_; }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE, mapping_ = nullptr;
  uint32_t* view_ = nullptr;
};

BridgeFrame Ask(BridgePipe& pipe, const std::string& frame, BridgeMsg answer) {
  if (!pipe.Send(frame)) Lost();
  std::optional<BridgeFrame> reply = pipe.Receive();
  if (!reply || reply->type != answer) Lost();
  return *reply;
}

// Draws a preview chunk into the device context the filter passed (its own dialog's).
void DrawChunk(const DisplayChunk& chunk) {
  const HDC dc = static_cast<HDC>(chunk.platformContext);
  if (!dc) return;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = chunk.width;
  info.bmiHeader.biHeight = -chunk.rows;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  const int previous = SetICMMode(dc, ICM_OFF);
  SetDIBitsToDevice(dc, chunk.dstCol, chunk.dstRow, DWORD(chunk.width), DWORD(chunk.rows), 0, 0, 0,
                    UINT(chunk.rows), chunk.bits, &info, DIB_RGB_COLORS);
  if (previous) SetICMMode(dc, previous);
}

HostCallbacks PipeCallbacks(BridgePipe& pipe) {
  HostCallbacks callbacks;
  callbacks.abort = [&pipe] {
    BridgeFrame reply =
        Ask(pipe, BridgeFrameWriter(BridgeMsg::AbortPoll).Frame(), BridgeMsg::AbortReply);
    return BridgeFrameReader(reply.payload).U8() != 0;
  };
  // Reports that would not move the bar by a thousandth are not worth a message.
  callbacks.progress = [&pipe, last = int64_t(-1)](int32_t done, int32_t total) mutable {
    const int64_t step = total > 0 ? int64_t(done) * 1000 / total : done;
    if (step == last && done != total) return;
    last = step;
    if (!pipe.Send(BridgeFrameWriter(BridgeMsg::Progress).I32(done).I32(total).Frame())) Lost();
  };
  callbacks.pickColor = [&pipe](uint32_t color, const std::string& prompt, bool hasPrompt) {
    BridgeFrame reply = Ask(
        pipe, BridgeFrameWriter(BridgeMsg::PickColor).U32(color).U8(hasPrompt).Text(prompt).Frame(),
        BridgeMsg::ColorReply);
    return BridgeFrameReader(reply.payload).U32();
  };
  callbacks.display = DrawChunk;
  return callbacks;
}

}  // namespace

int main() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnCrash);
  BridgePipe pipe;
  if (!pipe.Send(BridgeFrameWriter(BridgeMsg::Hello).U32(kBridgeProtocolVersion).Frame())) return 2;
  const std::optional<BridgeFrame> frame = pipe.Receive();
  if (!frame || frame->type != BridgeMsg::Run) return 2;
  const std::optional<BridgeRunCommand> command = DecodeRunCommand(frame->payload);
  if (!command) return 2;

  int result = kFilterFailed;
  FilterUnrunnable unrunnable = FilterUnrunnable::None;
  BridgeRunStatus status = BridgeRunStatus::NoSharedFile;
  {
    const SharedImage shared(*command);
    if (uint32_t* image = shared.Pixels()) {
      status = BridgeRunStatus::Ran;
      const size_t pixels = size_t(command->width) * size_t(command->height);
      uint32_t* copy = image + pixels;
      std::memcpy(copy, image, pixels * 4);
      const FilterRunRequest request{{image, command->width, command->width, command->height},
                                     {copy, command->width, command->width, command->height},
                                     command->module + "#" + command->entryPoint,
                                     0,
                                     command->background,
                                     command->foreground,
                                     command->rect,
                                     command->maskBit};
      try {
        result = RunPlugInFilter(request, PipeCallbacks(pipe), &unrunnable);
      } catch (const std::exception& error) {
        status = BridgeRunStatus::Raised;
        result = kFilterFailed;
        Remark("qob-8bf-bridge: the filter raised: ");
        Remark(error.what());
        Remark("\n");
      } catch (...) {
        status = BridgeRunStatus::Raised;
        result = kFilterFailed;
        Remark("qob-8bf-bridge: the filter raised an exception\n");
      }
    }
  }
  const std::string answer = BridgeFrameWriter(BridgeMsg::Result)
                                 .I32(result)
                                 .U8(uint8_t(unrunnable))
                                 .U8(uint8_t(status))
                                 .Frame();
  return pipe.Send(answer) ? 0 : 2;
}
