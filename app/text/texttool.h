// The text tool: writes lines of text into the current image through its dialog, with a
// live preview drawn into the image that presses and drags on the image move.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>

#include "editing/tools.h"

class TTextForm;

class P_text : public P_icon {
 public:
  explicit P_text(ToolSwitch& tools);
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

  // The dialog's values, kept from one opening to the next (stored when it closes).
  QString text;                     // lines separated by '\n'
  int32_t textX = 0, textY = 0;     // anchor in image pixels
  int32_t fontIndex = -1;           // in the dialog's font list; -1 until the first opening
  int32_t fontSize = 16;            // points
  int32_t lineSpacing = 0;          // pixels from one line's top to the next
  int32_t styleBits = 0;            // 1 bold, 2 italic, 4 underline, 8 outline, 16 shadow
  uint32_t shadowColor = 0x808080;  // 0x00RRGGBB
  int32_t shadowDepth = 2;
  float sizeX = 100.0f, sizeY = 100.0f;  // stretch in percent
  int32_t handle = 4;                    // anchor on the block, 0..8; 4 the centre
  int32_t alignment = 1;                 // 1 left, 2 centred, 3 right, 4 justified
  bool updating = false;                 // the program itself sets the dialog's controls
  int32_t placed = 0;  // 0: the next press picks the shadow colour; 1: presses move the text
  // Where the dialog was when it closed; formLeft -1 means centred in the work area.
  int32_t formLeft = -1, formTop = 0;

 private:
  ToolSwitch& tools_;
  QPointer<TTextForm> form_;
};
