/*
 * Builds the group of save options from the caller's layout and enables what the chosen file type
 * supports. The constructor first stretches the group over the union of the control places, then
 * creates the controls inside it. OfferFormat and ShowQuality later change those controls; no
 * signal is connected here, so both take effect only when called.
 */
#include "saveoptim/saveoptions.h"

#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>

#include "rasterkit/gfxfiles.h"
#include "shell/namedwidgets.h"

using rasterkit::GFXFile;

namespace {

// A control of group at its place in the dialog.
template <class Widget>
Widget* Add(QWidget& group, const TSaveOptions::Control& control) {
  // Layout places are in dialog coordinates while a child is placed relative to the group: with
  // the group at (10, 200), a control at (15, 220) goes to (5, 20).
  return AddControl<Widget>(group, control.name, control.caption,
                            control.place.translated(-group.pos()));
}

}  // namespace

TSaveOptions::TSaveOptions(QWidget& parent, const Layout& layout) : QWidget(&parent) {
  setObjectName(QStringLiteral("SaveOptions"));
  QRect bounds;
  for (const Control* control :
       {&layout.limit, &layout.limitValue, &layout.dither, &layout.transparent, &layout.interlaced,
        &layout.qualityLabel, &layout.quality, &layout.qualityValue})
    bounds |= control->place;
  // Must precede the first Add, which subtracts this position; otherwise the controls would be
  // shifted by the group's offset.
  setGeometry(bounds);
  Limit = Add<QCheckBox>(*this, layout.limit);
  LimitValue = Add<QSpinBox>(*this, layout.limitValue);
  LimitValue->setRange(2, 256);
  Dither = Add<QCheckBox>(*this, layout.dither);
  Transparent = Add<QCheckBox>(*this, layout.transparent);
  Interlaced = Add<QCheckBox>(*this, layout.interlaced);
  QualityLabel = Add<QLabel>(*this, layout.qualityLabel);
  Quality = Add<QScrollBar>(*this, layout.quality);
  Quality->setOrientation(Qt::Horizontal);
  Quality->setRange(1, 100);
  Quality->setPageStep(10);
  QualityValue = Add<QLabel>(*this, layout.qualityValue);
  QualityValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TSaveOptions::OfferFormat(const GFXFile* format) {
  Interlaced->setEnabled(format && format->interlace);
  // A null format or a quality of 0 disables the label, the bar and the value together.
  const bool quality = format && format->quality > 0;
  for (QWidget* control : {static_cast<QWidget*>(QualityLabel), static_cast<QWidget*>(Quality),
                           static_cast<QWidget*>(QualityValue)})
    control->setEnabled(quality);
}

void TSaveOptions::ShowQuality(int position) { QualityValue->setText(QString::number(position)); }
