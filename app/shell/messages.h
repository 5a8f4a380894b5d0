// The program's numbered window messages and how they travel to the main window: posted
// ones as a queued event carrying copies of their values, sent ones as a direct call.
#pragma once

#include <QEvent>
#include <cstdint>

inline constexpr uint32_t WM_OPENEFFECTBROWSER = 6479;  // lParam: category menu item or 0
inline constexpr uint32_t WM_LASTIMAGECLOSED = 6480;
inline constexpr uint32_t WM_DISCARDBLANKIMAGES = 6481;
// The effect plug-ins' messages (ZDLM_PREVIEW .. ZDLM_LIVEOFF).
inline constexpr uint32_t kFirstEffectMessage = 5493;
inline constexpr uint32_t kLastEffectMessage = 5501;

class ProgramMessageEvent : public QEvent {
 public:
  ProgramMessageEvent(uint32_t msg, uintptr_t wParam, intptr_t lParam);
  static QEvent::Type EventType();

  const uint32_t msg;
  const uintptr_t wParam;
  const intptr_t lParam;
};

// The main window receives the messages and defines these two.
// Queues a message for the main window; handled after the caller returns to the event
// loop. Nothing happens while there is no main window.
void PostMainMessage(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
// Handles a message at once and returns its result (0 while there is no main window).
intptr_t SendMainMessage(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
