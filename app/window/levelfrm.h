// TAskLevelForm: the question asked at the first start, whether the user is a novice
// (advanced controls hidden) or an expert; the answer goes into the setting Level.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TMarsCaption;
class Program;
struct Settings;

class TAskLevelForm : public QDialog {
  Q_OBJECT

 public:
  // A modal tool window centred on the screen, texts from the language section
  // "[AskLevelForm]"; it deletes itself when it closes. The answer goes to the setting Level.
  explicit TAskLevelForm(Program& program);

  void NoviceBtnClick();
  void ExpertBtnClick();

  TMarsCaption* Cap = nullptr;
  QLabel* Info = nullptr;
  QPushButton *NoviceBtn = nullptr, *ExpertBtn = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Settings& settings_;
};

// Shows the question modally until it is answered or closed; closing it without an
// answer leaves Level as it is.
void AskLevel(Program& program);
