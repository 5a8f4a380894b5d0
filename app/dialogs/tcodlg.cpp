#include "dialogs/tcodlg.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <climits>

TCustomDialog::TCustomDialog(QWidget* panel) : QFileDialog(nullptr), panel_(panel) {
  // Qt's own dialog: it takes a panel into its layout, and it matches the file patterns
  // without regard to case.
  setOption(QFileDialog::DontUseNativeDialog);
  connect(this, &QFileDialog::currentChanged, this, &TCustomDialog::SelectionChanged);
  connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
    if (OnTypeChange) OnTypeChange(static_cast<int>(nameFilters().indexOf(filter)) + 1);
  });
  connect(this, &QFileDialog::directoryEntered, this, [this] {
    if (ClearFileNameOnFolderChange && FileNameBox()) FileNameBox()->clear();
  });
}

int TCustomDialog::Execute() {
  if (owner) setParent(owner, windowFlags());
  // Each run starts without a selection: the panel shows nothing it has not been told.
  for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
    if (view->window() != this) continue;  // the drop-down lists of the combo boxes
    view->clearSelection();
    view->setCurrentIndex(QModelIndex());
  }
  selection_.clear();
  Embed();
  const int result = exec();
  GiveBack();
  if (owner) setParent(nullptr, windowFlags());
  return result;
}

void TCustomDialog::Embed() {
  auto* grid = qobject_cast<QGridLayout*>(layout());
  if (!panel_ || !grid) return;
  panelForm_ = panel_->parentWidget();
  panelPos_ = panel_->pos();
  grid->addWidget(panel_, grid->rowCount(), 0, 1, grid->columnCount());
  panel_->show();
}

void TCustomDialog::GiveBack() {
  if (!panel_) return;
  if (layout()) layout()->removeWidget(panel_);
  panel_->setParent(panelForm_);
  panel_->move(panelPos_);
  panel_->show();
}

QLineEdit* TCustomDialog::FileNameBox() const {
  // The name Qt's own dialog gives its file-name box.
  return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

QString TCustomDialog::GetSelFileName() const {
  const QLineEdit* box = FileNameBox();
  return box ? box->text() : QString();
}

void TCustomDialog::SetSelFileName(const QString& name) {
  selectFile(name);
  // Qt leaves the box as it is while it has the focus.
  if (QLineEdit* box = FileNameBox())
    box->setText(QFileInfo(name).isAbsolute() ? QFileInfo(name).fileName() : name);
}

int TCustomDialog::GetSelFilterIndex() const {
  return static_cast<int>(nameFilters().indexOf(selectedNameFilter())) + 1;
}

void TCustomDialog::SetSelFilterIndex(int index) {
  const QStringList filters = nameFilters();
  if (index < 1 || index > filters.size()) return;
  selectNameFilter(filters[index - 1]);
  if (OnTypeChange) OnTypeChange(index);
}

void TCustomDialog::SetSelFolder(const QString& folder) {
  const QString typed = GetSelFileName();
  setDirectory(folder);
  if (FileNameBox()) FileNameBox()->setText(ClearFileNameOnFolderChange ? QString() : typed);
}

void TCustomDialog::SelectionChanged(const QString& path) {
  const QFileInfo info(path);
  const bool usable = !path.isEmpty() && !info.isDir() && QFile::encodeName(path).size() < PATH_MAX;
  selection_ = usable ? info.absoluteFilePath() : QString();
  if (OnSelChange) OnSelChange();
}

void TCustomDialog::accept() {
  const QStringList files = selectedFiles();
  // A folder is entered rather than chosen, and a missing file to open is refused with
  // the dialog's own message: neither reaches the owner.
  const bool file = files.size() == 1 && !QFileInfo(files.first()).isDir() &&
                    (fileMode() != QFileDialog::ExistingFile || QFileInfo::exists(files.first()));
  if (file && OnFileOk) {
    bool allowed = false;
    OnFileOk(allowed);
    if (!allowed) return;
  }
  QFileDialog::accept();
}

void TCustomDialog::done(int result) {
  if (QLineEdit* box = FileNameBox(); box && box->completer() && box->completer()->popup())
    box->completer()->popup()->hide();
  QFileDialog::done(result);
}

void TCustomDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && helpContext != 0 && ShowHelp) {
    ShowHelp(helpContext);
    return;
  }
  QFileDialog::keyPressEvent(event);
}

TCustomOpenDialog::TCustomOpenDialog(QWidget* panel) : TCustomDialog(panel) {
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::ExistingFile);
}

TSaveDialogEx::TSaveDialogEx(QWidget* panel) : TCustomDialog(panel) {
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
}
