// The message sink the plug-ins know as their window. A sent message is handled at once
// on the calling (interface) thread; a posted one is queued with a copy of what its
// pointer pointed at and the activation it belongs to, and dropped when that activation's
// library has been unloaded by the time it comes up.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

#include "zdl.h"

class ZdlMessageSink {
 public:
  using Handler = std::function<intptr_t(uint32_t msg, uintptr_t wParam, intptr_t lParam)>;
  // What a posted message's lParam points at, by message and wParam.
  enum class Payload { None, Text, Real };
  using PayloadOf = std::function<Payload(uint32_t msg, uintptr_t wParam)>;

  // Posted messages are delivered through context's event queue.
  ZdlMessageSink(QObject& context, Handler handler, PayloadOf payloadOf);
  ZdlMessageSink(const ZdlMessageSink&) = delete;
  ZdlMessageSink& operator=(const ZdlMessageSink&) = delete;

  ZdlWindow* Window() { return &plug_.window; }
  // A new activation starts, or the library goes: messages posted before are dropped.
  void NextGeneration() { ++generation_; }

  intptr_t Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    return handler_(msg, wParam, lParam);
  }
  void Post(uint32_t msg, uintptr_t wParam, intptr_t lParam);

 private:
  struct Plug {
    ZdlWindow window;  // first, so that the plug-in's pointer leads back here
    ZdlMessageSink* sink;
  };
  static intptr_t SendThunk(ZdlWindow* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  static void PostThunk(ZdlWindow* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);

  QObject& context_;
  Handler handler_;
  PayloadOf payloadOf_;
  uint64_t generation_ = 0;
  Plug plug_;
};
