// The recent-files list behind File > Reopen: entries "file" or "file: n" (image n of a
// multi-image file), newest first, kept in the user's settings as they change.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QMenu;
class QSettings;

class RecentFiles : public QObject {
  Q_OBJECT

 public:
  // Starts with the entries stored in the user's settings.
  explicit RecentFiles(QObject* parent = nullptr);

  const QStringList& Entries() const { return entries_; }
  int Maximum() const { return maximum_; }

  // Puts entry at the top (once: an earlier copy goes), dropping what falls past the
  // maximum.
  void Add(const QString& entry);
  void Remove(const QString& entry);
  void Clear();
  // A shorter list drops its oldest entries.
  void SetMaximum(int maximum);
  // Drops every entry whose file the image layer cannot test (deleted, unreadable),
  // checked from the last to the first.
  void RemoveDeadEntries();

  // The submenu that shows the entries; clicking an item emits ItemClicked.
  void AttachMenu(QMenu* menu);

 signals:
  void ItemClicked(const QString& entry);

 private:
  void Store() const;
  void RebuildMenu();

  QStringList entries_;
  int maximum_ = 8;
  QPointer<QMenu> menu_;
};
