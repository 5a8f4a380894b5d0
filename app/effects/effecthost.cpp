// Wiring of the effect host's parts.
#include "effects/effecthost.h"

// Wires the effect parts together, passes menu picks to the tool and tells the sink what kind of
// payload a message carries. The members are built in header order, so the sink exists when the
// record asks it for its window.
EffectHost::EffectHost(QObject& context, Program& owner, ToolSwitch& toolSwitch, EffectUi& ui,
                       ProgressView& view, MonotonicClock clock, ZdlMessageSink::Handler send)
    : program(owner),
      tools(toolSwitch),
      progress(view, std::move(clock)),
      sink(context, std::move(send),
           [this](uint32_t msg, uintptr_t wParam) { return PayloadOf(msg, wParam); }),
      record(sink.Window(), progress),
      tool(catalog, progress, record, sink, toolSwitch, ui, owner) {}

void EffectHost::EffectMenuClick(int tag) {
  if (Busy()) return;
  catalog.CurrentEffect = tag;
  tools.SelectTool(tool, true);
}

ZdlMessageSink::Payload EffectHost::PayloadOf(uint32_t msg, uintptr_t wParam) const {
  if (msg != ZDLM_SETCONTROL || !tool.Active()) return ZdlMessageSink::Payload::None;
  // The low 16 bits are the 1-based parameter, the next 16 the sub-command: 0x00010003 gives e 3
  // and sub 1, and parameter 3 is types[2].
  const auto e = static_cast<int>(wParam & 0xFFFF), sub = static_cast<int>((wParam >> 16) & 0xFFFF);
  if (sub == ZDLS_TEXT) return ZdlMessageSink::Payload::Text;
  if (e < 1 || e > kMaxEffectParams || sub > ZDLS_STEP) return ZdlMessageSink::Payload::None;
  const bool real = catalog.Effect(tool.effectIndex).types[static_cast<size_t>(e - 1)] == ParFloat;
  return real ? ZdlMessageSink::Payload::Real : ZdlMessageSink::Payload::None;
}
