// Everything of the effect host that lives as long as the program: the effect table and
// menu model, the progress protocol, the message sink, the process record and the effect
// tool, wired to each other.
#pragma once

#include <QObject>

#include "effects/effectcatalog.h"
#include "effects/effectrecord.h"
#include "effects/effecttool.h"
#include "effects/progress.h"
#include "effects/zdlwindow.h"

class Program;

class EffectHost {
 public:
  // context carries the posted plug-in messages and must outlive the host's queue;
  // send delivers a message to the program's dispatch (it reaches HandleEffectMessage).
  EffectHost(QObject& context, Program& program, ToolSwitch& tools, EffectUi& ui,
             ProgressView& view, MonotonicClock clock, ZdlMessageSink::Handler send);
  EffectHost(const EffectHost&) = delete;
  EffectHost& operator=(const EffectHost&) = delete;

  // EffectMenuClick: makes the effect of the item with tag current and starts it.
  void EffectMenuClick(int tag);
  // A long operation (an effect run) is under way: image windows refuse to close.
  bool Busy() const { return tool.Running() || progress.Running(); }

  Program& program;
  ToolSwitch& tools;
  EffectCatalog catalog;
  ProgressProtocol progress;
  ZdlMessageSink sink;
  EffectRecordHost record;
  P_wq_component tool;

 private:
  ZdlMessageSink::Payload PayloadOf(uint32_t msg, uintptr_t wParam) const;
};
