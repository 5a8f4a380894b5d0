#include "colours/swatches.h"

#include <QVariant>
#include <QWidget>

#include "colours/hsv.h"
#include "shell/appglobals.h"
#include "shell/settings.h"
#include "window/mainfrm.h"

namespace {

QWidget* Swatch(bool background) {
  if (!MainForm) return nullptr;
  return background ? MainForm->BackColSwatch : MainForm->DrawColSwatch;
}

template <class S>
auto& Stored(S& settings, bool background) {
  return background ? settings.BgndCol : settings.DrawCol;
}

}  // namespace

uint32_t CurrentColor(const Settings& settings, bool background) {
  return SwapColorBytes(Stored(settings, background)) & 0xFFFFFF;
}

uint32_t CurrentColorTag(const Settings& settings, bool background) {
  const uint32_t rgb = CurrentColor(settings, background);
  const QWidget* swatch = Swatch(background);
  // The tag belongs to the colour it was stored with; whoever set the colour alone (the
  // settings at start) left a tag that no longer describes it.
  if (swatch && swatch->property("TagColor").isValid() &&
      swatch->property("TagColor").toUInt() == rgb)
    return swatch->property("Tag").toUInt();
  return HsvTag(RgbToHsv(rgb));
}

void SetCurrentColor(Settings& settings, bool background, uint32_t rgb) {
  SetCurrentColor(settings, background, rgb, HsvTag(RgbToHsv(rgb)));
}

void SetCurrentColor(Settings& settings, bool background, uint32_t rgb, uint32_t tag) {
  rgb &= 0xFFFFFF;
  Stored(settings, background) = SwapColorBytes(rgb);
  if (QWidget* swatch = Swatch(background)) {
    ShowSwatchColor(swatch, Stored(settings, background));
    swatch->setProperty("Tag", tag);
    swatch->setProperty("TagColor", rgb);
  }
}
