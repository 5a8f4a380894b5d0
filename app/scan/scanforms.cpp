/*
 * Builds the two scanner dialogs in code and turns what the user picked back into a device name or
 * scan settings. Each constructor copies its input, because the reading methods need it after the
 * dialog closes: Chosen maps the selected row to the copied device list, and Settings checks the
 * copied choices to see which options the device has. The fields' ranges hold single values within
 * the device's limits, while Settings enforces the limits that depend on two fields together.
 */
#include "scan/scanforms.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "shell/lang.h"

namespace {

// The ampersand in text marks the Alt shortcut, which moves the focus to buddy; a null buddy suits
// a label that only informs.
QLabel* NamedLabel(QWidget* parent, const char* name, const char* text, QWidget* buddy) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setObjectName(QLatin1String(name));
  label->setBuddy(buddy);
  return label;
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* ok = buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  // TSelectSourceForm looks the button up by this object name, so the two must stay the same.
  ok->setObjectName(QStringLiteral("OkBtn"));
  cancel->setObjectName(QStringLiteral("CancelBtn"));
  ok->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

QDoubleSpinBox* Millimetres(QWidget* parent, const char* name, double low, double high,
                            double value) {
  auto* field = new QDoubleSpinBox(parent);
  field->setObjectName(QLatin1String(name));
  // The order matters: setRange rounds its bounds to the decimals in force, and setValue clamps to
  // the range. Set before the range, a value of 215.9 would be cut to the spin box's default
  // maximum of 99.99.
  field->setDecimals(1);
  field->setRange(low, high);
  field->setSuffix(QStringLiteral(" mm"));
  field->setValue(value);
  return field;
}

}  // namespace

TSelectSourceForm::TSelectSourceForm(const std::vector<SaneLibrary::Device>& devices,
                                     const QString& current, TLang& language, QWidget* parent)
    : QDialog(parent), devices_(devices) {
  setObjectName(QStringLiteral("SelectSourceForm"));
  setWindowTitle(QStringLiteral("Select Source"));
  auto* layout = new QVBoxLayout(this);
  Sources = new QListWidget(this);
  Sources->setObjectName(QStringLiteral("Sources"));
  auto* label = NamedLabel(this, "SourcesLab", "&Sources:", Sources);
  layout->addWidget(label);
  layout->addWidget(Sources);
  // Rows are added in the order of devices_, one for each device, so that Chosen can use the row
  // number as an index. The list must therefore not be sorted or filtered.
  for (const SaneLibrary::Device& device : devices_) {
    Sources->addItem(device.description.isEmpty()
                         ? device.name
                         : device.name + QStringLiteral("  -  ") + device.description);
    if (device.name == current) Sources->setCurrentRow(Sources->count() - 1);
  }
  // No row was selected above when the stored device is absent or none was stored; the first
  // device is then offered.
  if (Sources->currentRow() < 0 && Sources->count() > 0) Sources->setCurrentRow(0);
  auto* none = NamedLabel(this, "NoSourceLab", "No scanner was found.", nullptr);
  none->setVisible(devices_.empty());
  layout->addWidget(none);
  layout->addWidget(OkCancel(this));
  // The lookup works only after OkCancel has created the button. With no devices there is nothing
  // to accept.
  findChild<QPushButton*>(QStringLiteral("OkBtn"))->setEnabled(!devices_.empty());
  connect(Sources, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  ApplySection(language, QStringLiteral("[SelectSourceForm]"));
  resize(420, 240);
}

QString TSelectSourceForm::Chosen() const {
  // The row is -1 when nothing is selected.
  const int row = Sources->currentRow();
  return row >= 0 && row < static_cast<int>(devices_.size())
             ? devices_[static_cast<size_t>(row)].name
             : QString();
}

TScanOptionsForm::TScanOptionsForm(const ScanChoices& choices, const ScanSettings& previous,
                                   TLang& language, QWidget* parent)
    : QDialog(parent), choices_(choices) {
  setObjectName(QStringLiteral("ScanOptionsForm"));
  setWindowTitle(QStringLiteral("Scan"));
  auto* layout = new QFormLayout(this);

  Mode = new QComboBox(this);
  Mode->setObjectName(QStringLiteral("Mode"));
  Mode->addItems(choices.modes);
  // The previous scan may have used another device, so its mode counts only if this device offers
  // it too.
  const QString mode =
      previous.mode && choices.modes.contains(*previous.mode) ? *previous.mode : choices.mode;
  // indexOf gives -1 for a mode that is not in the list; max turns that into the first entry.
  Mode->setCurrentIndex(std::max<int>(0, static_cast<int>(choices.modes.indexOf(mode))));
  Mode->setEnabled(!choices.modes.isEmpty());
  layout->addRow(NamedLabel(this, "ModeLab", "&Mode:", Mode), Mode);

  Resolution = new QSpinBox(this);
  Resolution->setObjectName(QStringLiteral("Resolution"));
  Resolution->setSuffix(QStringLiteral(" dpi"));
  // Rounded inwards, so that no whole number in the range lies outside the device's limits: 74.5
  // to 1200.7 becomes 75 to 1200.
  Resolution->setRange(static_cast<int>(std::ceil(choices.resolutionMin)),
                       static_cast<int>(std::floor(choices.resolutionMax)));
  // Comes after setRange, which brings a previous resolution beyond this device's limits to the
  // nearest one it takes.
  Resolution->setValue(
      static_cast<int>(std::lround(previous.resolution.value_or(choices.resolution))));
  Resolution->setEnabled(choices.hasResolution);
  layout->addRow(NamedLabel(this, "ResolutionLab", "&Resolution:", Resolution), Resolution);

  const ScanArea& limits = choices.areaLimits;
  const ScanArea area = previous.area.value_or(choices.area);
  AreaLeft = Millimetres(this, "AreaLeft", limits.left, limits.right, area.left);
  AreaTop = Millimetres(this, "AreaTop", limits.top, limits.bottom, area.top);
  // The maximum is the full span whatever the left edge is, so left and width together can pass
  // the right limit; Settings cuts that off.
  AreaWidth = Millimetres(this, "AreaWidth", 0, limits.right - limits.left, area.right - area.left);
  AreaHeight =
      Millimetres(this, "AreaHeight", 0, limits.bottom - limits.top, area.bottom - area.top);
  for (QDoubleSpinBox* field : {AreaLeft, AreaTop, AreaWidth, AreaHeight})
    field->setEnabled(choices.hasArea);
  layout->addRow(NamedLabel(this, "AreaLeftLab", "&Left:", AreaLeft), AreaLeft);
  layout->addRow(NamedLabel(this, "AreaTopLab", "&Top:", AreaTop), AreaTop);
  layout->addRow(NamedLabel(this, "AreaWidthLab", "&Width:", AreaWidth), AreaWidth);
  layout->addRow(NamedLabel(this, "AreaHeightLab", "&Height:", AreaHeight), AreaHeight);
  layout->addRow(OkCancel(this));
  ApplySection(language, QStringLiteral("[ScanOptionsForm]"));
  // Wide enough for the caption with the program's name.
  resize(std::max(sizeHint().width(), 300), sizeHint().height());
}

ScanSettings TScanOptionsForm::Settings() const {
  ScanSettings settings;
  if (!choices_.modes.isEmpty()) settings.mode = Mode->currentText();
  if (choices_.hasResolution) settings.resolution = Resolution->value();
  if (choices_.hasArea) {
    const double left = AreaLeft->value(), top = AreaTop->value();
    // Width and height become right and bottom edges, held to the exact limits. With a right limit
    // of 215.9, left 100 and width 200 give min(300, 215.9) = 215.9. This also takes back what the
    // fields' rounding to one decimal may add.
    settings.area =
        ScanArea{left, top, std::min(left + AreaWidth->value(), choices_.areaLimits.right),
                 std::min(top + AreaHeight->value(), choices_.areaLimits.bottom)};
  }
  return settings;
}
