// The gallery dialog's stored settings: one value per control, named after it, and the
// paths of the two navigation images.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <algorithm>

#include "gallery/createhtmlfrm.h"
#include "shell/settings.h"

namespace {

const QString kGroup = QStringLiteral("HTMLForm");

// A control's object name is half of its storage key, so a spin box named X is kept under
// "X.Position"; changing the object name loses sight of the value stored before.
QString Key(const QObject* control, const char* property) {
  return control->objectName() + QLatin1Char('.') + QLatin1String(property);
}

void Restore(QSettings& store, QSpinBox* spin) {
  const QVariant value = store.value(Key(spin, "Position"));
  bool ok = false;
  const int number = value.toInt(&ok);
  // A missing or non-numeric value leaves ok false and the spin box at its present value; a number
  // outside the control's range is pulled to the nearer limit.
  if (ok) spin->setValue(std::clamp(number, spin->minimum(), spin->maximum()));
}

void Restore(QSettings& store, QCheckBox* box) {
  const QVariant value = store.value(Key(box, "Checked"));
  // A missing key gives an invalid QVariant, which toBool would read as false, so without this
  // test a first run would untick boxes that start ticked.
  if (value.isValid()) box->setChecked(value.toBool());
}

void Restore(QSettings& store, QLineEdit* edit) {
  const QVariant value = store.value(Key(edit, "Text"));
  // Text stored as empty is still valid and clears the edit; only a missing key keeps what the
  // edit shows.
  if (value.isValid()) edit->setText(value.toString());
}

// A list keeps its choice unless the stored text is one of its items.
void Restore(QSettings& store, QComboBox* combo) {
  const int index = combo->findText(store.value(Key(combo, "Text")).toString());
  if (index >= 0) combo->setCurrentIndex(index);
}

}  // namespace

void TCreateHTMLForm::RestoreSettings() {
  const auto store = OpenUserSettings();
  store->beginGroup(kGroup);
  for (QSpinBox* spin : {PageWidthUD, ThumbnailWidthUD, ThumbnailHeightUD, HorizontalGapUD,
                         VerticalGapUD, LimitRowsToUD})
    Restore(*store, spin);
  for (QCheckBox* box :
       {ShowImageNameCB, LinkToOriginalImageCB, FullFitCB, LimitRowsToCB, PreviousCB, NextCB})
    Restore(*store, box);
  for (QLineEdit* edit : {BaseNameEdit, DestinationFolderEdit, ImageSubfolderEdit})
    Restore(*store, edit);
  Restore(*store, AlignmentCombo);
  Restore(*store, ExtCombo);
  // The present path is the fallback, so a store without the key changes nothing.
  prevImagePath_ = store->value(QStringLiteral("PrevImage"), prevImagePath_).toString();
  nextImagePath_ = store->value(QStringLiteral("NextImage"), nextImagePath_).toString();
  store->endGroup();
  // The previews are loaded only now because they depend on the two paths just read;
  // LimitRowsToCBClick likewise follows the restoring of its check box, since setChecked emits no
  // clicked signal.
  ShowNavigationImage(false);
  ShowNavigationImage(true);
  LimitRowsToCBClick();
}

// Writes the same keys that RestoreSettings reads, so a control added to one list belongs in the
// other too. Lists are stored by text rather than index, which keeps a choice right when items are
// reordered.
void TCreateHTMLForm::StoreSettings() const {
  const auto store = OpenUserSettings();
  store->beginGroup(kGroup);
  for (const QSpinBox* spin : {PageWidthUD, ThumbnailWidthUD, ThumbnailHeightUD, HorizontalGapUD,
                               VerticalGapUD, LimitRowsToUD})
    store->setValue(Key(spin, "Position"), spin->value());
  for (const QCheckBox* box :
       {ShowImageNameCB, LinkToOriginalImageCB, FullFitCB, LimitRowsToCB, PreviousCB, NextCB})
    store->setValue(Key(box, "Checked"), box->isChecked());
  for (const QLineEdit* edit : {BaseNameEdit, DestinationFolderEdit, ImageSubfolderEdit})
    store->setValue(Key(edit, "Text"), edit->text());
  for (const QComboBox* combo : {AlignmentCombo, ExtCombo})
    store->setValue(Key(combo, "Text"), combo->currentText());
  store->setValue(QStringLiteral("PrevImage"), prevImagePath_);
  store->setValue(QStringLiteral("NextImage"), nextImagePath_);
  store->endGroup();
}
