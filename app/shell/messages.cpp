/*
 * Registers one Qt event type on first use and gives it to each ProgramMessageEvent built.
 */
#include "shell/messages.h"

ProgramMessageEvent::ProgramMessageEvent(uint32_t msg, uintptr_t wParam, intptr_t lParam)
    : QEvent(EventType()), msg(msg), wParam(wParam), lParam(lParam) {}

QEvent::Type ProgramMessageEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}
