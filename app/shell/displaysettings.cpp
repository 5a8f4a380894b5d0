#include "shell/displaysettings.h"

#include <QApplication>

#include "comps/tbuffer.h"
#include "shell/settings.h"

void ApplyDisplaySettings() {
  const Settings& settings = Prefs();
  const auto gamma = [&settings](int fine) {
    return static_cast<uint32_t>(GammaFixed(settings.GreyGamma, fine));
  };
  TBuffer::ApplySettings({settings.FixRefresh, settings.UseGamma, settings.UseDefGamma,
                          gamma(settings.RedGamma), gamma(settings.GreenGamma),
                          gamma(settings.BlueGamma)});
  for (QWidget* widget : QApplication::allWidgets())
    if (auto* view = qobject_cast<TBuffer*>(widget)) view->update();
}
