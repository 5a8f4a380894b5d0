// Framed reads and writes on the bridge's standard handles.
#include "bridge/bridgepipe.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

// Takes private duplicates of the standard handles, points the process's standard input and output
// at the null device for both Win32 and the C library, and moves frames over the duplicates.
// Receive reads the fixed-size header first, because only that tells how many payload bytes
// follow. Sending and reading both loop, since one system call may move fewer bytes than asked.
HANDLE KeepPrivately(DWORD which) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  DuplicateHandle(GetCurrentProcess(), GetStdHandle(which), GetCurrentProcess(), &copy, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  return copy;
}

}  // namespace

BridgePipe::BridgePipe()
    : in_(KeepPrivately(STD_INPUT_HANDLE)), out_(KeepPrivately(STD_OUTPUT_HANDLE)) {
  const HANDLE null =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, 0, nullptr);
  // The duplicates in the initialiser list have to exist by now: from here on GetStdHandle returns
  // the null device.
  SetStdHandle(STD_INPUT_HANDLE, null);
  SetStdHandle(STD_OUTPUT_HANDLE, null);
  // The C library's descriptors too: filters that print use them.
  const int nullFd = _open("NUL", _O_RDWR);
  if (nullFd >= 0) {
    _dup2(nullFd, 0);
    _dup2(nullFd, 1);
    _close(nullFd);
  }
}

bool BridgePipe::Send(const std::string& frame) {
  size_t sent = 0;
  while (sent < frame.size()) {
    DWORD n = 0;
    if (!WriteFile(out_, frame.data() + sent, DWORD(frame.size() - sent), &n, nullptr) || n == 0)
      return false;
    sent += n;
  }
  return true;
}

bool BridgePipe::ReadExactly(void* buffer, size_t count) {
  auto* at = static_cast<char*>(buffer);
  while (count > 0) {
    DWORD n = 0;
    // A closed pipe ends the read by failure or by zero bytes; either way the buffer may be partly
    // filled and must not be used.
    if (!ReadFile(in_, at, DWORD(count), &n, nullptr) || n == 0) return false;
    at += n;
    count -= n;
  }
  return true;
}

std::optional<BridgeFrame> BridgePipe::Receive() {
  uint8_t header[kBridgeHeaderBytes];
  if (!ReadExactly(header, sizeof header)) return std::nullopt;
  const auto parsed = ParseBridgeHeader(header);
  if (!parsed) return std::nullopt;
  BridgeFrame frame{parsed->second, std::string(parsed->first, '\0')};
  if (!ReadExactly(frame.payload.data(), frame.payload.size())) return std::nullopt;
  return frame;
}
