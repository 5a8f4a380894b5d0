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
