// TSavePlus: the panel of Save As's dialog. It shows the options the chosen file type
// supports (colour depth, colour limit, dither, transparency, interlace or progressive,
// quality), preselects them from the image being saved, keeps the recent save folders
// and reads the options into the save parameters.
#pragma once

#include <QWidget>

#include "files/filedialogs.h"
#include "shell/unitops.h"

class Program;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class TSaveDialogEx;
class TSaveOptions;
namespace rasterkit {
struct GFXSaveParams;
}

class TSavePlus : public QWidget {
  Q_OBJECT

 public:
  // mainWindow: the dialog's parent window while it runs; the recent folders are read.
  explicit TSavePlus(Program& program, QWidget* mainWindow = nullptr);
  // Stores the recent folders.
  ~TSavePlus() override;

  // Runs the dialog (again while the typed extension and the type disagree, then with
  // the type of the typed extension); see op::SaveDialogChoice.
  bool Execute(op::SaveDialogChoice& choice);
  // The save parameters the options describe, for the format at filterIndex.
  rasterkit::GFXSaveParams ChosenParams(int filterIndex) const;
  void AddRecentFolder(const QString& path);

  // Event handlers. fromDialog: the dialog reported the change (the typed name takes
  // the new extension) rather than Execute preparing it (the proposed name does).
  void SavePicDlgTypeChange(bool fromDialog, int filterIndex);
  void SavePicDlgFileOk(bool& accept);
  void SelectDepthButton();
  void BPPClick(QRadioButton* sender);
  void LimitColsCBClick();
  void QualityChange(int position);
  // Runs the save optimizer; its accepted pane's settings become the options.
  void OptimizeBtnClick();
  void RecFoldersChange(int index);
  void SetAsDefaultClick();

  QWidget* Panel1 = nullptr;
  QGroupBox* Colors = nullptr;
  QRadioButton *TC24RB = nullptr, *HC16RB = nullptr, *HC15RB = nullptr, *B8RB = nullptr,
               *B4RB = nullptr, *GSRB = nullptr, *MCRB = nullptr, *ADRB = nullptr;
  TSaveOptions* Options = nullptr;  // holds LimitColsCB to QualityVal
  QCheckBox* LimitColsCB = nullptr;
  QSpinBox* LimitCols = nullptr;
  QCheckBox *Dither = nullptr, *Transparent = nullptr, *MultiPass = nullptr;
  QLabel* QualityLab = nullptr;
  QScrollBar* Quality = nullptr;
  QLabel* QualityVal = nullptr;
  QPushButton* OptimizeBtn = nullptr;
  QLabel* RecFoldersLab = nullptr;
  QComboBox* RecFolders = nullptr;
  QPushButton* SetAsDefault = nullptr;
  TSaveDialogEx* SavePicDlg = nullptr;

  const UDBuffer* SaveDocument = nullptr;  // whose save parameters preselect the options
  bool TypeMismatch = false;               // set by the dialog's OK check

 private:
  QList<QRadioButton*> DepthButtons() const;
  const rasterkit::GFXSaveParams& DocumentParams() const;
  Program& program_;
  QString proposedName_;  // the name Execute offers, before the dialog shows it
};
