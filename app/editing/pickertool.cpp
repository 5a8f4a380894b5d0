// The colour picker's readout and click.
#include "editing/pickertool.h"

#include <utility>

#include "shell/p_udbuf.h"

QString ColorReadout(uint32_t rgb, bool hex) {
  const auto part = [hex](uint32_t value) {
    return hex ? QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper() : QString::number(value);
  };
  return QStringLiteral("r:") + part((rgb >> 16) & 0xFF) + QStringLiteral(" g:") + part((rgb >> 8) & 0xFF) +
         QStringLiteral(" b:") + part(rgb & 0xFF);
}

P_get_col::P_get_col(ToolSwitch& tools, std::function<bool()> hex) : tools_(tools), hex_(std::move(hex)) {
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
  if (PixelAt(at.x, at.y, rgb)) tools_.Host().SetColor(at.rightButton, rgb);
}
