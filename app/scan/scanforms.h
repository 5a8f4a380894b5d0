// Our scanner dialogs: the choice of the device (File > Select Source) and the scan's
// options (mode, resolution, area), which stand for a scanner's own dialog.
#pragma once

#include <QDialog>
#include <vector>

#include "scan/sanedevice.h"

class QComboBox;
class QDoubleSpinBox;
class QListWidget;
class QSpinBox;
class TLang;

class TSelectSourceForm : public QDialog {
  Q_OBJECT

 public:
  // Lists devices with the one named current selected.
  TSelectSourceForm(const std::vector<SaneLibrary::Device>& devices, const QString& current,
                    TLang& language, QWidget* parent);
  // The device chosen; empty when there is none.
  QString Chosen() const;

  QListWidget* Sources = nullptr;

 private:
  std::vector<SaneLibrary::Device> devices_;
};

class TScanOptionsForm : public QDialog {
  Q_OBJECT

 public:
  // The device's choices, preset with the values of the previous scan where they fit.
  TScanOptionsForm(const ScanChoices& choices, const ScanSettings& previous, TLang& language,
                   QWidget* parent);
  // The values to set; the options the device lacks stay unset.
  ScanSettings Settings() const;

  QComboBox* Mode = nullptr;
  QSpinBox* Resolution = nullptr;
  QDoubleSpinBox *AreaLeft = nullptr, *AreaTop = nullptr, *AreaWidth = nullptr,
                 *AreaHeight = nullptr;

 private:
  ScanChoices choices_;
};
