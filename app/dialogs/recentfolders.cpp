/*
 * Keeps a list of recently used folders in a combo box and copies it to and from a settings group.
 * Entries are compared as exact text, so each one added goes through FolderOfPath for a uniform
 * form.
 */
#include "dialogs/recentfolders.h"

#include <QComboBox>
#include <QFileInfo>
#include <QSettings>

#include "shell/settings.h"

QString FolderOfPath(const QString& path) {
  QString folder = QFileInfo(path).absolutePath();
  // "/a/b.png" gives "/a" and gets its slash here; the root folder already ends with one.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

void AddRecentFolder(QComboBox& box, const QString& path) {
  const QString folder = FolderOfPath(path);
  // Going backwards keeps the indices still to be visited valid after a removal. Equal entries go
  // before the list is trimmed, so adding a folder already listed pushes no other out.
  for (int i = box.count() - 1; i >= 0; --i)
    if (box.itemText(i) == folder) box.removeItem(i);
  while (box.count() >= kRecentFolderCount) box.removeItem(box.count() - 1);
  box.insertItem(0, folder);
  box.setCurrentIndex(-1);
}

QStringList ReadRecentFolders(const QString& group) {
  const auto store = OpenUserSettings();
  store->beginGroup(group);
  QStringList folders;
  for (int i = 0; i < kRecentFolderCount; ++i) {
    const QString folder = store->value(QStringLiteral("F%1").arg(i)).toString();
    if (!folder.isEmpty()) folders << folder;
  }
  return folders;
}

void WriteRecentFolders(const QString& group, const QStringList& folders) {
  const auto store = OpenUserSettings();
  store->beginGroup(group);
  for (int i = 0; i < folders.size() && i < kRecentFolderCount; ++i)
    store->setValue(QStringLiteral("F%1").arg(i), folders[i]);
}
