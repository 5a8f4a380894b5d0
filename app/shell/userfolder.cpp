/*
 * Asks the platform for the pictures folder and checks it on disk.
 */
#include "shell/userfolder.h"

#include <QDir>
#include <QStandardPaths>

QString UserPicturesFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  // A root such as "/" already ends in one.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}
