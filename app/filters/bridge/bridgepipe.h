// The bridge's end of the pipe to the program: its standard input and output, taken over
// at start so that nothing a filter prints can reach the program as a message.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "filters/bridgeprotocol.h"

class BridgePipe {
 public:
  // Keeps private copies of the standard handles and points the process's own standard
  // input and output at the null device.
  BridgePipe();
  bool Send(const std::string& frame);
  // The next frame; nothing when the program closed the pipe or sent no frame of ours.
  std::optional<BridgeFrame> Receive();

 private:
  bool ReadExactly(void* buffer, size_t count);

  HANDLE in_ = INVALID_HANDLE_VALUE, out_ = INVALID_HANDLE_VALUE;
};
