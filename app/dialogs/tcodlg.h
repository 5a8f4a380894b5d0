// File dialogs with a panel of their own: Qt's own (non-native) file dialog that takes
// an owner form's panel into its layout while it runs and passes on selection changes,
// type changes, folder changes and a file OK that its owner may refuse.
#pragma once

#include <QFileDialog>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class TCustomDialog : public QFileDialog {
  Q_OBJECT

 public:
  // panel: the owner form's panel, embedded below the dialog's own controls while the
  // dialog runs and given back to its form, at its old place, when it closes.
  explicit TCustomDialog(QWidget* panel);

  // Runs the dialog modally with owner (when set) as its parent window; the dialog's
  // result.
  int Execute();

  // The full path of the file selected in the list; empty when none is, when a folder
  // is, or when the path is longer than the system allows.
  QString Selection() const { return selection_; }
  // The text of the file-name box, and setting it (a path moves to its folder).
  QString GetSelFileName() const;
  void SetSelFileName(const QString& name);
  // The 1-based index of the file type; choosing one applies it and reports the change.
  int GetSelFilterIndex() const;
  void SetSelFilterIndex(int index);
  // Moves to folder; the file-name box keeps its text unless ClearFileNameOnFolderChange.
  void SetSelFolder(const QString& folder);

  QWidget* owner = nullptr;  // the parent window while the dialog runs
  int helpContext = 0;       // F1 shows it through ShowHelp when not 0
  std::function<void(int context)> ShowHelp;
  bool ClearFileNameOnFolderChange = false;
  // Runs before the dialog closes with a file; the dialog stays open unless accept is set.
  std::function<void(bool& accept)> OnFileOk;
  std::function<void()> OnSelChange;
  std::function<void(int filterIndex)> OnTypeChange;

 public slots:
  void accept() override;
  // Closes the file-name box's completion list with the dialog: left open, it would stay
  // on the screen over the picture and take the next click.
  void done(int result) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SelectionChanged(const QString& path);
  void Embed();
  void GiveBack();
  class QLineEdit* FileNameBox() const;

  QPointer<QWidget> panel_;
  QPointer<QWidget> panelForm_;  // where the panel lives while the dialog is closed
  QPoint panelPos_;
  QString selection_;
};

// The open dialog: an existing file must be chosen.
class TCustomOpenDialog : public TCustomDialog {
  Q_OBJECT

 public:
  explicit TCustomOpenDialog(QWidget* panel);
};

// The save dialog: any name may be chosen; an existing file is replaced only after asking.
class TSaveDialogEx : public TCustomDialog {
  Q_OBJECT

 public:
  explicit TSaveDialogEx(QWidget* panel);
};
