#include "shell/messages.h"

#include <QCoreApplication>

#include "shell/appglobals.h"
#include "shell/mainfrm.h"

ProgramMessageEvent::ProgramMessageEvent(uint32_t msg, uintptr_t wParam, intptr_t lParam)
    : QEvent(EventType()), msg(msg), wParam(wParam), lParam(lParam) {}

QEvent::Type ProgramMessageEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void PostMainMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (MainForm) QCoreApplication::postEvent(MainForm, new ProgramMessageEvent(msg, wParam, lParam));
}

intptr_t SendMainMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  return MainForm ? MainForm->Dispatch(msg, wParam, lParam) : 0;
}
