// TUndoForm: the drop-down list of a document's undo or redo steps, newest first; a click
// on row i takes i + 1 steps.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <functional>

class QListWidget;
class UDBuffer;
class UnitHub;

class TUndoForm : public QWidget {
 public:
  // Takes count steps back (redo false) or forward.
  using StepRunner = std::function<void(bool redo, int count)>;

  // Lists the steps of doc's undo list (redo false) or redo list; tag 0 undo, 1 redo. A
  // click on a row closes the list and hands the steps to runSteps, unless the tool of
  // units is in a click sequence.
  TUndoForm(const UnitHub& units, const UDBuffer& doc, bool redo, StepRunner runSteps);
  ~TUndoForm() override;

  static constexpr int kItemHeight = 13, kMaxRows = 8;

  void UndoListClick(int index);
  void MouseTrack(QPoint at);  // at in the list's coordinates

  QListWidget* UndoList = nullptr;
  int Tag = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override;  // FormKeyDown
  void hideEvent(QHideEvent* event) override;     // CloseForm

 private:
  const UnitHub& units_;
  StepRunner runSteps_;
};

// 1 while the list form exists.
extern uint8_t UndoListOpen;
// Closes the list form when it is open.
void CloseUndoList();
// The form's place: at the cursor, moved left and up so that its right and bottom edges
// stay inside area.
QPoint UndoListPosition(QPoint cursor, QSize size, QRect area);
// The open form, or null.
TUndoForm* OpenUndoForm();
