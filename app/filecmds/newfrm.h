// The New Picture dialog: the width and height (1..16384) of a new image.
#pragma once

#include <QDialog>

class QPushButton;
class QSpinBox;
class Program;

class TNewForm : public QDialog {
 public:
  TNewForm(Program& program, QWidget* parent);

  QSpinBox* SizeX = nullptr;
  QSpinBox* SizeY = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* HelpBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};
