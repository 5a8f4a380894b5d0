// The per-user list of default applications (mimeapps.list): reading one type's default and
// changing it while every other line of the file stays as it was.
#pragma once

#include <QString>

// The value of `type` in the [Default Applications] group of the list's text (a ';'-separated
// list of desktop entry names); empty when the type has none.
QString DefaultApplications(const QString& listText, const QString& type);
// The first desktop entry of that value.
QString DefaultApplication(const QString& listText, const QString& type);
// The list's text with `type` set to `value` in [Default Applications] (the group is made when
// missing), or without the type's lines when value is empty.
QString WithDefaultApplications(const QString& listText, const QString& type, const QString& value);

// The user's list: XDG_CONFIG_HOME/mimeapps.list.
QString UserMimeAppsPath();
// The text of a file; empty when it cannot be read.
QString ReadTextFile(const QString& path);
// Replaces a file with text as a whole (its folder is made when missing); false on failure,
// leaving the old file.
bool WriteTextFile(const QString& path, const QString& text);
