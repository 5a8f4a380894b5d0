/*
 * Moves the settings into the preferences dialog and, after OK, back into the program.
 * PrefsMenuClick fills the controls and keeps an Opening record of what they showed. The apply
 * functions then compare the controls with that record or with the current settings, so much of
 * the costly work, such as plug-in scans or a language load, runs only for a real change. Such a
 * comparison has to come before its setting is overwritten. After Cancel none of the apply
 * functions run.
 */
#include "prefs/prefsmenu.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <climits>

#include "filecmds/filecmdsinstall.h"
#include "filters/qt/filtersinstall.h"
#include "prefs/formatassociations.h"
#include "prefs/prefsfrm.h"
#include "rasterkit/gfxfiles.h"
#include "shell/displaysettings.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "undo/undofrm.h"
#include "window/imagefrm.h"
#include "window/mainfrm.h"

namespace {

// What the dialog showed at opening: the formats' extensions, row by row, and the undo
// budgets in whole MB, which stand for the stored KB only as long as nobody changes them.
struct Opening {
  QList<QStringList> formats;
  int undoMemMB = 0, undoDiskMB = 0;
};

// Brings folders to one form, so "/tmp/undo" and "/tmp/undo/" compare as equal. An empty folder
// stays empty, since a slash alone would name the root.
QString WithSlash(QString folder) {
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) &&
      !folder.endsWith(QLatin1Char('\\')))
    folder += QLatin1Char('/');
  return folder;
}

// A budget in KB as the spin shows it: whole MB, its range widened to hold the value.
int ShowBudget(QSpinBox& spin, int64_t kb) {
  // Rounds down, so 1536 KB shows as 1 MB, and is capped so that a huge budget still fits an int.
  const int mb = static_cast<int>(std::min<int64_t>(kb / 1024, INT_MAX));
  spin.setMaximum(std::max(spin.maximum(), mb));
  spin.setValue(mb);
  // Returns what the spin really holds, which its minimum may have raised above mb. The test for a
  // change after OK compares with this value.
  return spin.value();
}

// Each pass adds one entry to the two start vectors, the list box and opening.formats, so one row
// number serves for all four. No format may be skipped in one of them alone.
void FillExtensions(UnitHub& units, TPreferences& dialog, Opening& opening) {
  const bool available = AssociationsAvailable(units);
  for (const rasterkit::GFXFile* format = rasterkit::GFXFile::Formats(); format;
       format = format->next) {
    const QStringList extensions = FormatExtensions(format->extensions);
    // Without the unit nothing is asked and the boxes start unticked. The list is then disabled,
    // so the states can't be changed by the user and ApplyAssociation finds nothing to do.
    const Qt::CheckState state = available ? AssociationState(units, extensions) : Qt::Unchecked;
    dialog.ExtStartGrey.push_back(state == Qt::PartiallyChecked);
    dialog.ExtStartState.push_back(state);
    auto* line = new QListWidgetItem(QString::fromStdString(format->name));
    line->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
    // Set before the item joins the list, so the list sends no itemChanged for it.
    line->setCheckState(state);
    dialog.ExtensBox->addItem(line);
    opening.formats << extensions;
  }
  dialog.ExtensBox->setEnabled(available);
}

void FillControls(Program& program, TPreferences& dialog, Opening& opening) {
  const Settings& prefs = program.settings;
  dialog.Langs->addItems(program.language.names);
  // A stored language missing from the names gives -1, which selects no line.
  dialog.Langs->setCurrentRow(static_cast<int>(program.language.names.indexOf(prefs.Language)));

  dialog.FixRefreshCB->setChecked(prefs.FixRefresh);
  dialog.Clipping->setChecked(prefs.Clipping);
  dialog.ResizeNeighCB->setChecked(prefs.ResizeNeigh);
  dialog.FlatIconsCB->setChecked(prefs.FlatIcons);
  dialog.MaxWQCB->setChecked(prefs.MaxWQ);
  dialog.AlwaysDockCB->setChecked(prefs.AlwaysDock);
  dialog.MinToTaskbarCB->setChecked(prefs.MinToTaskbarNext);
  dialog.FixZoomCB->setChecked(prefs.FixZoom);
  dialog.ZoomUpDown->setValue(prefs.FixZoomVal);
  // A level other than 0 shows as Expert, whose button has id 1.
  dialog.LevelItems->button(prefs.Level != 0 ? 1 : 0)->setChecked(true);
  dialog.BackupFiles->setChecked(prefs.BackupFiles);
  dialog.AutoLoadPalCB->setChecked(prefs.AutoLoadPalette);
  dialog.AutoReloadCB->setChecked(prefs.AutoReload);
  dialog.CacheThumbs->setChecked(prefs.CacheThumbs);
  {
    // Showing the length is no change of the recent-files list.
    const QSignalBlocker quiet(dialog.FileListLength);
    dialog.FileListLength->setValue(prefs.MRUFiles);
  }
  const bool recentFiles = program.units.Has<op::SetRecentFilesMaximum>();
  dialog.FileListLength->setEnabled(recentFiles);
  dialog.ClrFListBtn->setEnabled(program.units.Has<op::ClearRecentFiles>());
  dialog.RemEntriesBtn->setEnabled(program.units.Has<op::RemoveDeadRecentFiles>());
  // The returned values are what the spins show, kept to tell after OK whether the user changed
  // them.
  opening.undoMemMB = ShowBudget(*dialog.UndoMem, prefs.UndoMem);
  opening.undoDiskMB = ShowBudget(*dialog.UndoDisk, prefs.UndoDisk);
  dialog.UndoDirEdit->setText(prefs.UndoDir);
  // Called directly because setText emits nothing when the text stays the same, for instance
  // empty, and the free space would then stay blank.
  dialog.UndoDirEditChange();
  dialog.UseZDLCB->setChecked(prefs.UseZDL);
  dialog.UseAdobeCB->setChecked(prefs.UseAdobe);
  dialog.AdobeLocEdit->setText(prefs.AdobeLoc);
  dialog.ColorInHexCB->setChecked(prefs.ColorInHex);
  dialog.PalEntries->setValue(prefs.PaletteCount);
  dialog.DefPalEdit->setText(prefs.DefPal);
  dialog.UseGamma->setChecked(prefs.UseGamma);
  // The box shows the opposite of UseDefGamma, and ApplyPreferences inverts it again when storing.
  // The two places must change together.
  dialog.UseDefaults->setChecked(!prefs.UseDefGamma);
  dialog.GreyGammaBar->setValue(prefs.GreyGamma);
  dialog.RedGammaBar->setValue(prefs.RedGamma);
  dialog.GreenGammaBar->setValue(prefs.GreenGamma);
  dialog.BlueGammaBar->setValue(prefs.BlueGamma);
  // These two read the controls, so they come after the values are in place: GammaCorShow needs
  // both gamma boxes and FixZoomChanged needs the zoom spin.
  dialog.GammaCorShow();
  dialog.FixZoomChanged();
}

// Finds the effect entries by position: they follow the first separator of the image menu, after
// the filter submenu if that comes first. For A, B, separator, filter submenu, E1, E2 the result
// is E1 and E2.
QList<QAction*> EffectMenuItems(const QMenu& imageMenu, const QMenu* filterMenu) {
  const QList<QAction*> items = imageMenu.actions();
  qsizetype first = 0;
  while (first < items.size() && !items[first]->isSeparator()) ++first;
  // Steps over the separator. If there was none, first is now past size(), both tests below fail
  // and the list is empty.
  ++first;
  // The null test matters because a plain action's menu() is null too; without it a missing filter
  // menu would match the first effect and drop it.
  if (filterMenu && first < items.size() && items[first]->menu() == filterMenu) ++first;
  return first < items.size() ? items.mid(first) : QList<QAction*>();
}

void ApplyPluginSettings(Program& program, const TPreferences& dialog, TMainForm& form) {
  if (dialog.UseZDLCB->isChecked() != program.settings.UseZDL) {
    program.settings.UseZDL = dialog.UseZDLCB->isChecked();
    const QMenu* filters = program.units.Call<op::PhotoshopFilterMenu>();
    // An empty list leads to a scan first. The loop below asks for the items again instead of
    // reusing this result, so entries added by the scan are included.
    if (EffectMenuItems(*form.Image1, filters).isEmpty())
      program.units.Call<op::ScanEffectPlugins>();
    for (QAction* item : EffectMenuItems(*form.Image1, filters))
      item->setVisible(program.settings.UseZDL);
  }
  if (dialog.UseAdobeCB->isChecked() != program.settings.UseAdobe) {
    program.settings.UseAdobe = dialog.UseAdobeCB->isChecked();
    // An existing submenu is just shown or hidden. The scan is needed only when there is no
    // submenu yet and the option has been turned on.
    if (QMenu* filters = program.units.Call<op::PhotoshopFilterMenu>())
      filters->menuAction()->setVisible(program.settings.UseAdobe);
    else if (program.settings.UseAdobe)
      program.units.Call<op::ScanPhotoshopPlugins>();
  }
  // Given its slash before the comparison, so a missing final slash alone does not count as a new
  // folder.
  const QString adobeLoc = WithSlash(dialog.AdobeLocEdit->text());
  if (adobeLoc != program.settings.AdobeLoc) {
    program.settings.AdobeLoc = adobeLoc;
    // The scan replaces the submenu of the old folder.
    if (program.settings.UseAdobe) program.units.Call<op::ScanPhotoshopPlugins>();
  }
}

// True when the language changed.
bool ApplyLanguageChoice(Program& program, const TPreferences& dialog, TMainForm& form) {
  Settings& prefs = program.settings;
  const QListWidgetItem* line = dialog.Langs->currentItem();
  if (!line) return false;
  const QString name = line->text();
  QFile file(LanguageFilePath(program.programDir, name));
  // The file is opened only to see that it can be read, and closes with the QFile object. This
  // comes before the test for a change, so an unreadable file is reported even when the language
  // stays the same.
  if (!IsLanguageName(name) || !file.open(QIODevice::ReadOnly)) {
    ShowMessageByKey(QStringLiteral("CantFindLngFile"), QStringLiteral("Err"),
                     MessageKind::Warning);
    return false;
  }
  if (name == prefs.Language) return false;
  prefs.Language = name;
  // The new texts must be loaded before the form applies the language.
  LoadLanguage(program.language, program.programDir, name);
  form.ApplyLanguage();
  // The language is written to the user settings at once, and sync() pushes it to storage without
  // waiting. The other values are only put into program.settings here.
  const auto store = OpenUserSettings();
  store->beginGroup(QStringLiteral("Preferences"));
  store->setValue(QStringLiteral("Language"), name);
  store->endGroup();
  store->sync();
  return true;
}

void ApplyLevel(Program& program, int level, bool languageChanged, TMainForm& form) {
  const bool levelChanged = level != program.settings.Level;
  // The image windows get the new level as an argument, because program.settings.Level still holds
  // the old one at this point. Windows that are not a TImageForm are skipped by the cast.
  if (levelChanged)
    for (ImageWindow* window : program.workspace.ImgForms)
      if (auto* imageForm = qobject_cast<TImageForm*>(window)) imageForm->ApplyLevel(level != 0);
  // A language change alone still needs the toolbars fitted again. This return has to stay ahead
  // of SuspendTool, so that each suspend is matched by a resume.
  if (!levelChanged && !languageChanged) return;
  program.units.Call<op::SuspendTool>();
  program.settings.Level = level;
  form.FitToToolbars();
  program.units.Call<op::ResumeTool>();
}

void ApplyUndoSettings(Program& program, const TPreferences& dialog, const Opening& opening) {
  const QString text = dialog.UndoDirEdit->text();
  // An empty edit stands for the system's temporary folder. A folder that does not exist brings a
  // message and leaves the setting as it was.
  if (text.isEmpty()) {
    program.settings.UndoDir = WithSlash(QDir::tempPath());
  } else if (const QString folder = WithSlash(text); !QDir(folder).exists()) {
    ShowMessageByKey(QStringLiteral("NoSuchDir"), QStringLiteral("Err"), MessageKind::Warning);
  } else if (folder != program.settings.UndoDir) {
    // MoveUndoFiles is given no folder, so the setting must hold the new one before the call.
    program.settings.UndoDir = folder;
    program.units.Call<op::MoveUndoFiles>();
  }
  // An untouched spin must not write back its rounded value: a stored 1536 KB shows as 1 MB and
  // would shrink to 1024. The product is taken in 64 bits, since 3000000 MB in KB is already too
  // large for an int.
  if (dialog.UndoMem->value() != opening.undoMemMB)
    program.settings.UndoMem = int64_t{dialog.UndoMem->value()} * 1024;
  if (dialog.UndoDisk->value() != opening.undoDiskMB)
    program.settings.UndoDisk = int64_t{dialog.UndoDisk->value()} * 1024;
  // Runs after both budgets are stored, and also when neither has changed.
  program.units.Call<op::FitUndoBudgets>();
}

void ApplyPreferences(Program& program, const TPreferences& dialog, const Opening& opening,
                      TMainForm& form) {
  Settings& prefs = program.settings;
  // The rows of the list, opening.formats and ExtStartState were filled together, so row picks the
  // same format in each.
  for (int row = 0; row < dialog.ExtensBox->count(); ++row)
    ApplyAssociation(program.units, opening.formats.at(row),
                     dialog.ExtensBox->item(row)->checkState(),
                     static_cast<Qt::CheckState>(dialog.ExtStartState.at(row)));
  ApplyPluginSettings(program, dialog, form);
  const bool languageChanged = ApplyLanguageChoice(program, dialog, form);
  // checkedId() is -1 when no button is checked; max turns that into level 0. The language has to
  // be applied first, because ApplyLevel needs to know whether it changed.
  ApplyLevel(program, std::max(dialog.LevelItems->checkedId(), 0), languageChanged, form);

  prefs.Clipping = dialog.Clipping->isChecked();
  prefs.FixRefresh = dialog.FixRefreshCB->isChecked();
  prefs.ResizeNeigh = dialog.ResizeNeighCB->isChecked();
  prefs.AlwaysDock = dialog.AlwaysDockCB->isChecked();
  // Windows are maximized only when the option goes from off to on, so this reads the old value
  // and must stay above the assignment to MaxWQ.
  if (!prefs.MaxWQ && dialog.MaxWQCB->isChecked()) {
    form.showMaximized();
    if (ImageWindow* current = program.workspace.ImageForm) current->Maximize();
  }
  prefs.MaxWQ = dialog.MaxWQCB->isChecked();
  if (dialog.MinToTaskbarCB->isChecked() != prefs.MinToTaskbarNext) {
    prefs.MinToTaskbarNext = dialog.MinToTaskbarCB->isChecked();
    ShowMessageByKey(QStringLiteral("SettingsNextTime"), QStringLiteral("Warn"),
                     MessageKind::Warning);
  }
  prefs.ColorInHex = dialog.ColorInHexCB->isChecked();
  prefs.AutoLoadPalette = dialog.AutoLoadPalCB->isChecked();
  prefs.BackupFiles = dialog.BackupFiles->isChecked();
  prefs.AutoReload = dialog.AutoReloadCB->isChecked();
  prefs.CacheThumbs = dialog.CacheThumbs->isChecked();
  prefs.MRUFiles = dialog.FileListLength->value();
  prefs.FixZoom = dialog.FixZoomCB->isChecked();
  prefs.FixZoomVal = dialog.ZoomUpDown->value();
  // A typed count keeps to the bar's steps of four, as a stored one does.
  if (const int count = dialog.PalEntries->value() / 4 * 4; count != prefs.PaletteCount) {
    // The count was rounded before it was compared: 255 typed over a stored 252 becomes 252 again,
    // and this block is skipped.
    prefs.PaletteCount = count;
    program.units.Call<op::SetPaletteSize>(prefs.PaletteCount, false);
  }
  prefs.DefPal = dialog.DefPalEdit->text();
  ApplyUndoSettings(program, dialog, opening);
  if (dialog.FlatIconsCB->isChecked() != prefs.FlatIcons) {
    prefs.FlatIcons = dialog.FlatIconsCB->isChecked();
    // The undo and redo buttons are listed by name next to the tool buttons found in the function
    // bar. Either pointer may be null, which the loop checks.
    QList<QToolButton*> buttons{form.UndoBtn, form.RedoBtn};
    if (form.Funcbar) buttons << form.Funcbar->findChildren<QToolButton*>();
    for (QToolButton* button : buttons)
      if (button) button->setAutoRaise(prefs.FlatIcons);
  }
  prefs.UseGamma = dialog.UseGamma->isChecked();
  prefs.UseDefGamma = !dialog.UseDefaults->isChecked();
  prefs.GreyGamma = dialog.GreyGammaBar->value();
  prefs.RedGamma = dialog.RedGammaBar->value();
  prefs.GreenGamma = dialog.GreenGammaBar->value();
  prefs.BlueGamma = dialog.BlueGammaBar->value();
  // Takes the gamma values from prefs, so it comes after they are stored.
  ApplyDisplaySettings(prefs);
}

// Cancel: the windows' anti-aliasing switches and the text tool's preview agree with the
// setting again.
void CancelPreferences(Program& program) {
  for (ImageWindow* window : program.workspace.ImgForms)
    if (auto* imageForm = qobject_cast<TImageForm*>(window))
      imageForm->AntiAliasBtn->setChecked(program.settings.AntiAlias);
  program.units.Call<op::AntiAliasChanged>();
}

}  // namespace

// The dialog lives on the stack until this function returns, and only then does its destructor
// write page and position to place. exec() merely hides it, so ApplyPreferences can still read the
// controls.
void PrefsMenuClick(Program& program, TMainForm& form, PrefsPlace& place) {
  program.units.Call<op::SelectPreviousTool>(1);
  TPreferences dialog(program, &form, place);
  Opening opening;
  // Filling comes before exec(), so opening describes the state the user first sees.
  FillExtensions(program.units, dialog, opening);
  FillControls(program, dialog, opening);
  if (dialog.exec() != QDialog::Accepted) {
    CancelPreferences(program);
    return;
  }
  // The wait cursor is pushed on a stack in Qt, so it needs exactly one restore after the work.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ApplyPreferences(program, dialog, opening, form);
  QApplication::restoreOverrideCursor();
}
