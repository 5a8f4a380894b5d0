// TPrintForm: the print dialog. One page with the current image on it in a live preview,
// with orientation, copies, zoom or stretch to fit, position, header and footer.
#pragma once

#include <QDialog>
#include <QPoint>

#include "print/printpage.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TMarsCaption;
class UDBuffer;
class Program;
class UnitHub;

// Where the dialog was when it last closed; x -1 means centred in the work area.
struct PrintFormPosition {
  QPoint at{-1, 0};
};

class TPrintForm : public QDialog {
  Q_OBJECT

 public:
  TPrintForm(Program& program, UDBuffer& document, QPrinter& printer, PrintFormPosition& position,
             QWidget* owner = nullptr);
  ~TPrintForm() override;

  void CopiesChange();
  void OrientationClick();
  void HeaderChange();
  void FooterChange();
  void ParamsChanged();
  void HdrFontBtnClick();
  void FtrFontBtnClick();
  void ZoomChange();
  void Stretch2FitClick();
  void PrintBtnClick();
  void CancelBtnClick();
  void HelpBtnClick();
  void RenderPrintPage();

  const PageSetup& Setup() const { return setup_; }

  TMarsCaption* Cap = nullptr;
  QPrintPreviewWidget* PagePrinter1 = nullptr;
  QGroupBox *Orientation = nullptr, *HorizPos = nullptr, *VertPos = nullptr;
  QButtonGroup *OrientationItems = nullptr, *HorizItems = nullptr, *VertItems = nullptr;
  QSpinBox *Copies = nullptr, *ImgZoom = nullptr, *Zoom = nullptr;
  QLabel* ImgZoomLabel = nullptr;
  QCheckBox* Stretch2Fit = nullptr;
  QLineEdit *Header = nullptr, *Footer = nullptr;
  QPushButton *HdrFontBtn = nullptr, *FtrFontBtn = nullptr, *PrintBtn = nullptr, *HelpBtn = nullptr,
              *CancelBtn = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void BuildControls();
  void PaintPage(QPrinter* printer);
  // Asks for the PDF file when the output is one, proposing the last; false when cancelled.
  bool ChooseOutputFile();

  UnitHub& units_;
  UDBuffer& document_;
  QPrinter& printer_;
  PrintFormPosition& position_;
  PageSetup setup_;
};
