// The Limit Colors dialog: the colour limit, keeping the background colour, dithering and
// the operation; OK runs the choice on the current image.
#pragma once

#include <QDialog>

#include "limitnew/limitcolours.h"

class QCheckBox;
class Program;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TLimitColorsForm : public QDialog {
 public:
  // Starts from choice; OK stores the new choice there.
  TLimitColorsForm(Program& program, QWidget* parent, LimitColorsChoice& choice);

  QSpinBox* ColorLimit = nullptr;
  QCheckBox* SaveBgndCB = nullptr;
  QCheckBox* DitherCB = nullptr;
  QRadioButton* OperationItems[3] = {};
  QPushButton* OkBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

  void OkBtnClick();

 private:
  Program& program_;
  LimitColorsChoice& choice_;
};

// Color > Limit Colors on the current image; the dialog opens where it was last closed
// (LimitFormLeft -1: centred in the work area).
void LimitColors1Click(Program& program, LimitColorsChoice& choice, int32_t& LimitFormLeft,
                       int32_t& LimitFormTop);
