// Connects the file dialogs to the shell and the file commands: the open dialog with its
// preview and the save dialog with its format options (each created once for the whole
// run), and their recent folders.
#pragma once

class QWidget;
class Program;

namespace op {
// The open and save dialogs, each made once for the whole run.
struct CreateOpenPlus {
  using Signature = QWidget*();
};
struct CreateSavePlus {
  using Signature = QWidget*();
};
}  // namespace op

// The panels belong to owner (the main window; none in tests of the panels alone).
void InstallFileDialogs(Program& program, QWidget* owner);
