// The colour picker's readout and click.
#include "editing/pickertool.h"

#include <utility>

#include "document/p_udbuf.h"
#include "shell/colorreadout.h"

P_get_col::P_get_col(ToolSwitch& tools, std::function<bool()> hex)
    : tools_(tools), hex_(std::move(hex)) {
  kindFlags = 1;
  deselectsFirst = 0;
  toolHelpContext = 200;
  clickCount = 1;
  iconName = QStringLiteral("GetColIcon");
  cursorId = -46;
}

void P_get_col::Activate() { SetDisplayName(*this, QStringLiteral("GetColor")); }

bool P_get_col::PixelAt(int32_t x, int32_t y, uint32_t& rgb) const {
  const UDBuffer* doc = tools_.Host().Document();
  if (doc == nullptr || x < 0 || y < 0 || x >= doc->Width() || y >= doc->Height()) return false;
  rgb = doc->At(x, y) & 0xFFFFFF;
  return true;
}

void P_get_col::DrawFeedback() {
  uint32_t rgb = 0;
  if (PixelAt(tools_.LastDrawnX, tools_.LastDrawnY, rgb))
    tools_.Host().SetStatusText(2, ColorReadout(rgb, hex_ && hex_()));
}

void P_get_col::Click(const ToolClick& at) {
  uint32_t rgb = 0;
  // A press on the margin of a reduced view lies outside the image: nothing to take.
  if (!PixelAt(at.x, at.y, rgb)) return;
  tools_.Host().SetColor(at.rightButton, rgb);
  tools_.ApplyColorToTool();
}
