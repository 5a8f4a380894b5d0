// TSaveOptimForm: the save optimizer. Up to four panes show the active image as it comes
// back from a file written with each pane's settings, with the file's size; all panes
// zoom and pan together, and Accept hands a pane's settings to the save dialog.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QTemporaryDir>
#include <array>

#include "document/p_udbuf.h"
#include "saveoptim/optimpane.h"
#include "saveoptim/saveoptimops.h"
#include "shell/unitops.h"

class Program;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QTabBar;
class TBuffer;
class TDSProgress;
class TMarsCaption;
class TSaveOptions;

namespace rasterkit {
class GFXFile;
}

// What the optimizer keeps from one opening to the next, for the whole run.
struct SaveOptimMemory {
  std::array<OptimPane, kOptimPanes> panes;
  QPoint position{-1, 0};  // x -1: centred on the work area
};

class TSaveOptimForm : public QDialog {
  Q_OBJECT

 public:
  enum PreviewState { kIdle = 0, kSaving = 1, kPreviewed = 2 };

  // Shows image, which must outlive the form. Panes never set up start from their
  // defaults in memory, which takes the panes' settings and the position when it closes.
  TSaveOptimForm(Program& program, QWidget* parent, UDBuffer& image, SaveOptimMemory& memory);
  ~TSaveOptimForm() override;

  // The accepted pane's settings; meaningful after the dialog was accepted.
  op::SaveOptimChoice Result() const { return result_; }
  PreviewState State(int pane) const { return panes_[pane].state; }
  int64_t FileSize(int pane) const { return panes_[pane].fileSize; }
  QString TempFolder() const { return tempDir_.path(); }
  int CurrentPane() const { return current_; }
  int Zoom() const { return zoom_; }
  QPoint PanePosition(int pane) const;

  // Event handlers.
  void PageChange(int tab);
  void TypeComboChange();
  void SetDitherAndLimitCols();
  void ParamChange();
  void QualityChange(int position);
  void PreviewBtnClick();
  void Add4BtnClick();
  void Del4BtnClick();
  void Ret4BtnClick();
  void Config4ComboChange(const QString& typed);
  void ExpandBtnClick();
  void HelpBtnClick();
  void FormKeyDown(QKeyEvent& event);

  TMarsCaption* Cap = nullptr;
  std::array<QFrame*, kOptimPanes> SBox{};
  std::array<TBuffer*, kOptimPanes> PreviewBuf{};
  QTabBar* TabControl = nullptr;
  QWidget* TabPage = nullptr;
  QComboBox* Type = nullptr;
  QComboBox* CDepth = nullptr;
  TSaveOptions* Options = nullptr;  // holds LimitCB to QValue
  QCheckBox* LimitCB = nullptr;
  QSpinBox* LimitED = nullptr;
  QCheckBox *DitherCB = nullptr, *TranspCB = nullptr, *InterlCB = nullptr;
  QLabel* QualityLabel = nullptr;  // the "Quality" caption
  QScrollBar* QScbar = nullptr;
  QLabel *QValue = nullptr, *SizeValue = nullptr;
  QPushButton* PrevBtn = nullptr;
  QFrame* ProgPanel = nullptr;
  TDSProgress* ProgressBar = nullptr;
  QLabel* ZoomLab = nullptr;
  QComboBox* Config4Combo = nullptr;
  QPushButton *Add4Btn = nullptr, *Del4Btn = nullptr, *Ret4Btn = nullptr;
  QPushButton *ExpandBtn = nullptr, *HelpBtn = nullptr, *CancelBtn = nullptr;

  // While a preview is written, the dialog's progress display and stop request.
  static void OptimProgressStart();
  static bool OptimProgressStep(int percent);
  static void OptimProgressEnd();

 public slots:
  // Refused while a preview is being written.
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct PaneView {
    UDBuffer image;
    PreviewState state = kIdle;
    int64_t fileSize = 0;
    QString tempFile;
  };

  void BuildControls();
  void StorePane(int pane);
  void LoadPane(int pane);
  void ShowPaneState();
  int PaneDepthCode(const OptimPane& settings) const;
  // The depth code of the depth list's selected entry.
  int SelectedDepthCode() const;
  const rasterkit::GFXFile* TypeFormat(int typeIndex) const;
  // Disables everything a running preview must not change, or enables what the current
  // pane's type offers.
  void EnableControls(bool enable);
  void RunPreview(int pane);
  void SetZoom(int zoom);
  void Layout();
  void Pan(QPoint by);
  int PaneWidth() const;
  int VisiblePanes() const { return fourPanes_ ? 4 : 2; }
  void RefreshPresetList();
  void FormClose(int result);

  Program& program_;
  UDBuffer& image_;
  SaveOptimMemory& memory_;
  std::array<PaneView, kOptimPanes> panes_;
  QTemporaryDir tempDir_;
  op::SaveOptimChoice result_;
  int current_ = -1;
  int running_ = -1;  // the pane whose preview is being written
  int acceptedPane_ = -1;
  bool loading_ = false;  // controls are being filled from a pane: no change of settings
  bool stopRequested_ = false;
  int zoom_ = 100;
  QPoint offset_;  // of the images in their panes
  bool fourPanes_ = true;
  bool dragging_ = false;
  QPoint dragStart_;
  int jpegIndex_ = 0;
  qint64 lastStepTick_ = 0;

  static TSaveOptimForm* saving_;  // the form whose preview the library is writing
};
