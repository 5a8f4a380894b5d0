// TPreferences: the dialog that edits the settings on nine pages, with the gamma test
// patterns and the recent-files actions that act at once. Its driver (prefsmenu.h) fills
// it from the settings and applies them after OK.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "rasterkit/buffer.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TBuffer;
class TMarsCaption;
class Program;
class UnitHub;

// What the dialog remembers from one opening to the next: the page, the place (left -1:
// centred in the work area) and the folder of the last palette file chosen.
struct PrefsPlace {
  int page = 0;
  int left = -1, top = 0;
  QString paletteDir;
};

class TPreferences : public QDialog {
  Q_OBJECT

 public:
  TPreferences(Program& program, QWidget* owner, PrefsPlace& place);
  ~TPreferences() override;

  void FormDestroy();
  void HelpBtnClick();
  void BrowseForFile();
  void BrowseForDir(QLineEdit* edit, const QString& titleKey);
  void FileListLenChange();
  void ExtensBoxClickCheck(QListWidgetItem* item);
  void UndoDirEditChange();
  void ClrFListBtnClick();
  void RemEntriesBtnClick();
  void GammaBarChange();
  void GammaCorShow();
  void FixZoomChanged();

  TMarsCaption* Cap = nullptr;
  QTabWidget* PageControl = nullptr;
  // General
  QCheckBox *FixRefreshCB = nullptr, *Clipping = nullptr;
  // Interface
  QCheckBox *ResizeNeighCB = nullptr, *FlatIconsCB = nullptr, *MaxWQCB = nullptr,
            *AlwaysDockCB = nullptr, *MinToTaskbarCB = nullptr, *FixZoomCB = nullptr;
  QSpinBox* ZoomUpDown = nullptr;
  QLabel* ZoomValLab = nullptr;
  QGroupBox* Level = nullptr;
  QButtonGroup* LevelItems = nullptr;  // 0 Novice, 1 Expert
  // Files
  QCheckBox *BackupFiles = nullptr, *AutoLoadPalCB = nullptr, *AutoReloadCB = nullptr,
            *CacheThumbs = nullptr;
  QSpinBox* FileListLength = nullptr;
  QPushButton *ClrFListBtn = nullptr, *RemEntriesBtn = nullptr;
  // Undo
  QSpinBox *UndoMem = nullptr, *UndoDisk = nullptr;
  QLineEdit* UndoDirEdit = nullptr;
  QToolButton* UndoDirBtn = nullptr;
  QLabel *SpaceOnDisk = nullptr, *SpaceOnDiskNum = nullptr;
  // Plug-Ins
  QCheckBox *UseZDLCB = nullptr, *UseAdobeCB = nullptr;
  QLineEdit* AdobeLocEdit = nullptr;
  QToolButton* AdobeLocBtn = nullptr;
  QPlainTextEdit* PluginList = nullptr;
  // Language
  QListWidget* Langs = nullptr;
  // Extensions
  QListWidget* ExtensBox = nullptr;
  // Colors
  QCheckBox* ColorInHexCB = nullptr;
  QSpinBox* PalEntries = nullptr;
  QLineEdit* DefPalEdit = nullptr;
  QToolButton* DefPalBtn = nullptr;
  // Gamma
  QCheckBox *UseGamma = nullptr, *UseDefaults = nullptr;
  QSlider *GreyGammaBar = nullptr, *RedGammaBar = nullptr, *GreenGammaBar = nullptr,
          *BlueGammaBar = nullptr;
  TBuffer *GammaGrey = nullptr, *GammaRed = nullptr, *GammaGreen = nullptr, *GammaBlue = nullptr;
  QLabel *GammaGreyLab = nullptr, *GammaRedLab = nullptr, *GammaGreenLab = nullptr,
         *GammaBlueLab = nullptr;

  QPushButton *OkBtn = nullptr, *CancelBtn = nullptr, *HelpBtn = nullptr;

  // Per format of the Extensions page: its box started grayed; its state at opening.
  std::vector<uint8_t> ExtStartGrey;
  std::vector<int> ExtStartState;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* BuildGeneralPage();
  QWidget* BuildInterfacePage();
  QWidget* BuildFilesPage();
  QWidget* BuildUndoPage();
  QWidget* BuildPluginsPage();
  QWidget* BuildLanguagePage();
  QWidget* BuildExtensionsPage();
  QWidget* BuildColorsPage();
  QWidget* BuildGammaPage();

  UnitHub& units_;
  PrefsPlace& place_;
  QWidget* gammaSheet_ = nullptr;
  // The test patterns the gamma views show: grey, red, green, blue.
  std::array<rasterkit::Buffer, 4> GammaPatterns;
};
