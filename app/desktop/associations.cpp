/*
 * Reads and edits the user's list of default applications so that a MIME type opens with this
 * program or goes back to its earlier opener. Extensions are first mapped to a type, so changing
 * one extension changes all that share its type. Associating saves the old value in the settings
 * before touching the list, and restoring reads it from there.
 */
#include "desktop/associations.h"

#include <QSettings>
#include <QStringList>
#include <memory>

#include "desktop/desktopfiles.h"
#include "desktop/mimeapps.h"
#include "desktop/mimetypes.h"
#include "shell/settings.h"

namespace {

// The openers we replaced, by MIME type: two extensions of one type share one entry.
QString KeptOpenerKey(const QString& type) { return QStringLiteral("Associations/") + type; }

const QString kOurEntry = QString::fromLatin1(kDesktopEntryName);

}  // namespace

QString PopExtension(QString& list) {
  const qsizetype separator = list.indexOf(QLatin1Char(';'));
  QString pattern;
  if (separator < 0) {
    pattern = list.mid(1, 259);
    list.clear();
  } else {
    pattern = list.left(separator).mid(1);
    list.remove(0, separator + 1);
  }
  return pattern;
}

bool IsAssociated(const QString& ext) {
  const QString type = MimeTypeOfExtension(ext);
  // Only the first opener in the user's own list counts; standing further back in it is not
  // enough.
  return !type.isEmpty() && DefaultApplication(ReadTextFile(UserMimeAppsPath()), type) == kOurEntry;
}

void AssociateExtension(const QString& ext, const QString& programFile, const ProgramRunner& run) {
  const QString type = MimeTypeOfExtension(ext);
  // Stopping when already associated keeps a second call from overwriting the kept opener with our
  // own entry.
  if (type.isEmpty() || IsAssociated(ext)) return;
  if (!InstallUserDesktopFiles(programFile, run)) return;
  const QString listPath = UserMimeAppsPath();
  const QString listText = ReadTextFile(listPath);
  const QString previous = DefaultApplications(listText, type);
  const std::unique_ptr<QSettings> store = OpenUserSettings();
  store->setValue(KeptOpenerKey(type), previous);
  // Syncing forces the write now, so that status() can report a failure while the list is still
  // untouched.
  store->sync();
  if (store->status() != QSettings::NoError) return;
  // The previous openers stay behind ours: the desktop falls back on them should this
  // program be removed.
  QStringList openers{kOurEntry};
  // "a.desktop;qob.desktop;" becomes "qob.desktop;a.desktop;", without naming us twice.
  for (const QString& opener : previous.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    if (opener.trimmed() != kOurEntry) openers.append(opener.trimmed());
  WriteTextFile(listPath,
                WithDefaultApplications(listText, type, openers.join(QLatin1Char(';')) + u';'));
}

void RestoreAssociation(const QString& ext) {
  const QString type = MimeTypeOfExtension(ext);
  if (type.isEmpty()) return;
  const std::unique_ptr<QSettings> store = OpenUserSettings();
  const QString kept = store->value(KeptOpenerKey(type)).toString();
  if (IsAssociated(ext)) {
    const QString listPath = UserMimeAppsPath();
    // An empty kept value removes the type's line. If writing fails, the kept opener stays for
    // another try.
    if (!WriteTextFile(listPath, WithDefaultApplications(ReadTextFile(listPath), type, kept)))
      return;
  }
  store->remove(KeptOpenerKey(type));
}
