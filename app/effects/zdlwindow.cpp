// Sending and posting plug-in messages.
#include "effects/zdlwindow.h"

#include <QMetaObject>
#include <QPointer>
#include <memory>
#include <string>

// The window handed to plug-ins lies inside this object and plug_.sink points back at it; a copied
// plug_ would still lead to the first sink, which the deleted copy operations rule out.
ZdlMessageSink::ZdlMessageSink(QObject& context, Handler handler, PayloadOf payloadOf)
    : context_(context), handler_(std::move(handler)), payloadOf_(std::move(payloadOf)) {
  plug_.window.send = &ZdlMessageSink::SendThunk;
  plug_.window.post = &ZdlMessageSink::PostThunk;
  plug_.sink = this;
}

intptr_t ZdlMessageSink::SendThunk(ZdlWindow* window, uint32_t msg, uintptr_t wParam,
                                   intptr_t lParam) {
  // The cast holds because window is Plug's first member, so both have the same address.
  return reinterpret_cast<Plug*>(window)->sink->Send(msg, wParam, lParam);
}

void ZdlMessageSink::PostThunk(ZdlWindow* window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  reinterpret_cast<Plug*>(window)->sink->Post(msg, wParam, lParam);
}

void ZdlMessageSink::Post(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  // The pointer may lead into the library, which can be gone when the message comes up.
  struct Copy {
    std::string text;
    double real = 0;
  };
  auto copy = std::make_shared<Copy>();
  // Without a payloadOf_, lParam travels as a bare number and nothing is copied.
  const Payload payload = payloadOf_ ? payloadOf_(msg, wParam) : Payload::None;
  if (payload == Payload::Text && lParam != 0) copy->text = reinterpret_cast<const char*>(lParam);
  if (payload == Payload::Real && lParam != 0)
    copy->real = *reinterpret_cast<const double*>(lParam);
  const uint64_t generation = generation_;
  QMetaObject::invokeMethod(
      &context_,
      [this, msg, wParam, lParam, payload, copy, generation] {
        // A message posted at generation 3 that comes up after NextGeneration has made it 4 is
        // dropped before handler_ sees it.
        if (generation != generation_) return;
        intptr_t value = lParam;
        // The pointer handed on leads into the copy the queued call owns, so it must not be kept
        // after handler_ returns; a null lParam stays null.
        if (payload == Payload::Text && lParam != 0)
          value = reinterpret_cast<intptr_t>(copy->text.c_str());
        if (payload == Payload::Real && lParam != 0)
          value = reinterpret_cast<intptr_t>(&copy->real);
        handler_(msg, wParam, value);
      },
      Qt::QueuedConnection);
}
