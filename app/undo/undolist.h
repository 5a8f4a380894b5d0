// TUndoForm: the drop-down list of a document's undo or redo steps, newest first; a click
// on row i takes i + 1 steps.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <functional>

class QListWidget;
class Program;
class UDBuffer;
class UndoStore;

class TUndoForm : public QWidget {
 public:
  // Takes count steps back (redo false) or forward.
  using StepRunner = std::function<void(bool redo, int count)>;

  // Lists the steps of doc's undo list (redo false) or redo list; tag 0 undo, 1 redo, and
  // is store's open list until it closes. A click on a row closes the list and hands the
  // steps to runSteps, unless the tool is in a click sequence.
  TUndoForm(UndoStore& store, const UDBuffer& doc, bool redo, StepRunner runSteps);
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
  UndoStore& store_;
  StepRunner runSteps_;
};

// Closes the list form of program's undo store when it is open.
void CloseUndoList(Program& program);
// The form's place: at the cursor, moved left and up so that its right and bottom edges
// stay inside area.
QPoint UndoListPosition(QPoint cursor, QSize size, QRect area);
