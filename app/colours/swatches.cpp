/*
 * Keeps each current colour in the settings with its bytes swapped, and on its swatch widget a tag
 * together with the colour that tag was stored for. SetCurrentColor writes them in one go.
 * CurrentColorTag uses the stored tag only while its colour still matches the settings, and
 * otherwise computes one from the colour.
 */
#include "colours/swatches.h"

#include <QVariant>
#include <QWidget>

#include "colours/hsv.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "window/mainfrm.h"

namespace {

QWidget* Swatch(const Program& program, bool background) {
  if (!program.mainForm) return nullptr;
  return background ? program.mainForm->BackColSwatch : program.mainForm->DrawColSwatch;
}

// A template so that const settings give a const reference, and others one that SetCurrentColor
// can assign through.
template <class S>
auto& Stored(S& settings, bool background) {
  return background ? settings.BgndCol : settings.DrawCol;
}

}  // namespace

uint32_t CurrentColor(const Settings& settings, bool background) {
  return SwapColorBytes(Stored(settings, background)) & 0xFFFFFF;
}

uint32_t CurrentColorTag(const Program& program, bool background) {
  const uint32_t rgb = CurrentColor(program.settings, background);
  const QWidget* swatch = Swatch(program, background);
  // The tag belongs to the colour it was stored with; whoever set the colour alone (the
  // settings at start) left a tag that no longer describes it.
  if (swatch && swatch->property("TagColor").isValid() &&
      swatch->property("TagColor").toUInt() == rgb)
    return swatch->property("Tag").toUInt();
  return HsvTag(RgbToHsv(rgb));
}

void SetCurrentColor(Program& program, bool background, uint32_t rgb) {
  SetCurrentColor(program, background, rgb, HsvTag(RgbToHsv(rgb)));
}

void SetCurrentColor(Program& program, bool background, uint32_t rgb, uint32_t tag) {
  // Masked first, so that TagColor can equal what CurrentColor returns, which has no top byte
  // either.
  rgb &= 0xFFFFFF;
  Stored(program.settings, background) = SwapColorBytes(rgb);
  if (QWidget* swatch = Swatch(program, background)) {
    ShowSwatchColor(swatch, Stored(program.settings, background));
    swatch->setProperty("Tag", tag);
    swatch->setProperty("TagColor", rgb);
  }
}
