// The recent-folders lists of the open and save dialogs: at most eight folders, newest
// first, each ending with '/', kept in a drop-down list and stored as the values F0..F7
// of a settings group.
#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

inline constexpr int kRecentFolderCount = 8;

// The folder of a file's path (or of a recent-files entry "file: n"), ending with '/'.
// Its case is kept: names on Linux differ by case.
QString FolderOfPath(const QString& path);

// Puts the folder of path at the top of box: an equal entry moves there, and the oldest
// entry goes when the list is full. The box is left without a selection.
void AddRecentFolder(QComboBox& box, const QString& path);

// The stored folders of group in order (values that are missing or empty are left out);
// writing stores one value per folder and leaves later values as they were.
QStringList ReadRecentFolders(const QString& group);
void WriteRecentFolders(const QString& group, const QStringList& folders);
