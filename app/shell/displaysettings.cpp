#include "shell/displaysettings.h"

#include <QApplication>

#include "comps/tbuffer.h"
#include "shell/settings.h"

void ApplyDisplaySettings(const Settings& settings) {
  const auto gamma = [&settings](int fine) {
    return static_cast<uint32_t>(GammaFixed(settings.GreyGamma, fine));
  };
  TBuffer::ApplySettings({settings.FixRefresh, settings.UseGamma, settings.UseDefGamma,
                          gamma(settings.RedGamma), gamma(settings.GreenGamma),
                          gamma(settings.BlueGamma)});
  // Whole windows, not their views one by one: a view of a window further back, drawn on
  // its own, would be drawn over the windows in front of it.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) window->update();
}
