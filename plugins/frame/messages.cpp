// Delivery through the host's message sink.
#include "frame/messages.h"

#include "frame/effect.h"

namespace zdl {

// Both functions look the window up in the record at each call and go through its callback; a null
// window or callback drops the message.
intptr_t Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  ZdlWindow* window = Record().window;
  return window != nullptr && window->send != nullptr ? window->send(window, msg, wParam, lParam)
                                                      : 0;
}

void Post(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  ZdlWindow* window = Record().window;
  if (window != nullptr && window->post != nullptr) window->post(window, msg, wParam, lParam);
}

}  // namespace zdl
