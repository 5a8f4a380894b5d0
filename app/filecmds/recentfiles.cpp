/*
 * Keeps the list in memory and mirrors it to the settings and the Reopen submenu. Changes made
 * through Add, Remove, Clear, SetMaximum and RemoveDeadEntries end in Store and RebuildMenu, Add
 * by way of SetMaximum. A click only emits ItemClicked with the entry; opening it is left to the
 * receiver.
 */
#include "filecmds/recentfiles.h"

#include <QFile>
#include <QMenu>
#include <QSettings>
#include <algorithm>

#include "files/loadimage.h"
#include "rasterkit/gfxfiles.h"
#include "shell/settings.h"

namespace {

const QString kGroup = QStringLiteral("MRU Items");
// The longest list the preferences allow.
constexpr int kMostEntries = 16;

QString ItemKey(int index) { return QStringLiteral("F%1").arg(index); }

}  // namespace

RecentFiles::RecentFiles(QObject* parent) : QObject(parent) {
  const auto store = OpenUserSettings();
  store->beginGroup(kGroup);
  // Empty keys are skipped and a repeated entry keeps its first place; the maximum is applied
  // later, by Add or SetMaximum.
  for (int i = 0; i < kMostEntries; ++i) {
    const QString entry = store->value(ItemKey(i)).toString();
    if (!entry.isEmpty() && !entries_.contains(entry)) entries_.append(entry);
  }
  store->endGroup();
}

void RecentFiles::Add(const QString& entry) {
  if (entry.isEmpty()) return;
  entries_.removeAll(entry);
  entries_.prepend(entry);
  SetMaximum(maximum_);
}

void RecentFiles::Remove(const QString& entry) {
  if (entries_.removeAll(entry) == 0) return;
  Store();
  RebuildMenu();
}

void RecentFiles::Clear() {
  entries_.clear();
  Store();
  RebuildMenu();
}

void RecentFiles::SetMaximum(int maximum) {
  maximum_ = std::clamp(maximum, 0, kMostEntries);
  if (entries_.size() > maximum_) entries_.resize(maximum_);
  Store();
  RebuildMenu();
}

void RecentFiles::RemoveDeadEntries() {
  // Going backwards, removeAt shifts only entries already checked.
  for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
    const QString file = ParseRecentFileEntry(entries_[i]).fileName;
    try {
      rasterkit::GFXFileDesc desc;
      rasterkit::GFXFile::Test(QFile::encodeName(file).toStdString(), &desc);
    } catch (...) {
      entries_.removeAt(i);
    }
  }
  Store();
  RebuildMenu();
}

void RecentFiles::AttachMenu(QMenu* menu) {
  menu_ = menu;
  RebuildMenu();
}

void RecentFiles::Store() const {
  const auto store = OpenUserSettings();
  // Clears the old keys first: a list cut from 8 to 5 would otherwise leave F5 to F7 to be read at
  // the next start.
  store->remove(kGroup);
  store->beginGroup(kGroup);
  for (int i = 0; i < entries_.size(); ++i) store->setValue(ItemKey(i), entries_[i]);
  store->endGroup();
}

void RecentFiles::RebuildMenu() {
  if (!menu_) return;
  menu_->clear();
  for (int i = 0; i < entries_.size(); ++i) {
    const QString entry = entries_[i];
    QString caption = entry;
    // A single & would be taken as a shortcut mark, so R&D.png must be given as R&&D.png.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* item = menu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(caption));
    // The entry is captured by value, since positions change when the list does.
    connect(item, &QAction::triggered, this, [this, entry] { emit ItemClicked(entry); });
  }
  menu_->menuAction()->setEnabled(!entries_.isEmpty());
}
