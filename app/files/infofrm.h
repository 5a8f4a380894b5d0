// TInfoForm: the panel of Image > Info about the current image (name, dimensions, file
// size and date) that counts the image's distinct colours on request; and the Info
// command that shows it.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>

class Program;
class QLabel;
class QPushButton;
class TFileLabel;
class TMarsCaption;
class UDBuffer;
class UnitHub;

// Where the panel was when it was last deactivated; left -1 means centred. The Info
// command keeps one for the run.
struct InfoFormPlace {
  int32_t left = -1, top = 0;
};

class TInfoForm : public QDialog {
  Q_OBJECT

 public:
  // Fills the fields for document and places the panel at place, or centred in the work
  // area; place follows the panel when it is deactivated. Help asks units for the help
  // window.
  TInfoForm(Program& program, UDBuffer& document, InfoFormPlace& place, QWidget* owner = nullptr);

  void ImgColCntClick();
  void FormDeactivate();
  void FormKeyDown(QKeyEvent& event);
  void HelpBtnClick();

  TMarsCaption* Cap = nullptr;
  QWidget* Client = nullptr;  // the 262-pixel-wide area under the caption bar
  QLabel *ImgHeader = nullptr, *Name = nullptr, *ImageDim = nullptr, *ImageCol = nullptr,
         *ImageSize = nullptr, *ImageDate = nullptr;
  TFileLabel* ImageName = nullptr;
  // The section about a second buffer is part of the panel but never shown.
  QLabel *BrshHeader = nullptr, *BrushDim = nullptr, *BrushCol = nullptr;
  QPushButton *ImgColCnt = nullptr, *BrshColCnt = nullptr, *OkBtn = nullptr, *HelpBtn = nullptr;

 protected:
  bool event(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void FillFileFields();

  UnitHub& units_;
  UDBuffer& document_;
  InfoFormPlace& place_;
};

// The handler of Image > Info and the info button: the panel about the current image,
// modal, at place.
void Info1Click(Program& program, InfoFormPlace& place);
// Gives the main window's Info command its handler.
void InstallInfoCommand(Program& program);
