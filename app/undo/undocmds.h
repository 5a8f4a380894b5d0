// The Undo and Redo commands of the main window: the menu items and buttons, the buttons'
// hints naming the step, and their drop-down list of steps.
#pragma once

#include <QString>

class Program;
class TMainForm;
struct ImageWorkspace;

// Takes count steps back (redo false) or forward on the current document, unless a tool's
// click sequence is under way; stops early when a step cannot be taken.
void RunUndoSteps(Program& program, bool redo, int count);
void Undo1Click(Program& program);
void Redo1Click(Program& program);
// "Undo" or "Redo", followed by the name of the step the current document would take.
QString UndoButtonHint(const ImageWorkspace& workspace, bool redo);
// Opens the drop-down list of the undo steps (redo false) or redo steps at the mouse.
void DummyPopupPopup(Program& program, bool redo);

// Gives the main window its Undo and Redo commands, the buttons' hints and the drop-down.
void InstallUndoCommands(Program& program, TMainForm& form);
