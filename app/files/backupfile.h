// Backup files on save: the old file keeps its contents under the name whose extension is
// "._" and the first two characters of the old one ("photo.jpeg" -> "photo._jp").
#pragma once

#include <QString>

struct Settings;

// The backup name of a file: same folder and base name, extension "._" + the first two
// characters of the old extension ("._" alone when there is none).
QString BackupFileName(const QString& fileName);

// With the setting BackupFiles on and the file present, gives its present contents the
// backup name without moving the file itself: a second name for the same file (or, where
// the file system has none, a copy). A backup that exists already is kept, so the first
// backup of a file survives later saves. True when this call created the backup.
bool MakeBackupFile(const Settings& settings, const QString& fileName);

// Removes a backup that MakeBackupFile created for a save that did not happen.
void DropBackupFile(const QString& fileName);
