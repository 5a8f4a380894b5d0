// The text tool: writes lines of text into the current image through its dialog, with a
// live preview drawn into the image that presses and drags on the image move.
#pragma once

#include <QPointer>

#include "editing/tools.h"
#include "text/textvalues.h"

class Program;
class TTextForm;

class P_text : public P_icon, public TextToolValues {
 public:
  P_text(Program& program, ToolSwitch& tools);
  ~P_text() override;

  void Activate() override;
  void Deactivate(P_icon* next) override;
  void DrawFeedback() override;
  void EraseFeedback() override;
  void Click(const ToolClick& at) override;
  // The preview is drawn again in the new colours.
  bool ShowColorChange() override;
  // The clipboard and delete keys edit the text, not the image.
  bool TakesText() const override { return true; }

  ToolSwitch& Tools() { return tools_; }
  // The open dialog, or null.
  TTextForm* Form() const { return form_; }

 private:
  Program& program_;
  ToolSwitch& tools_;
  QPointer<TTextForm> form_;
};
