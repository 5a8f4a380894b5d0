#include "desktop/desktopfiles.h"

#include <QStandardPaths>
#include <algorithm>

#include "desktop/desktopdata.h"
#include "desktop/mimeapps.h"

namespace {

const QString kPlaceholder = QStringLiteral("@QOB_EXECUTABLE@");

// A value of an entry keeps its backslashes as "\\".
QString EscapeValue(QString text) {
  return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

// One argument of an Exec line: quoted, with the characters the quotes do not protect
// escaped, and '%' doubled so that it is no field code.
QString QuoteExecArgument(const QString& argument) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : argument) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += QLatin1Char('\\');
    quoted += c;
    if (c == u'%') quoted += c;
  }
  return EscapeValue(quoted + QLatin1Char('"'));
}

}  // namespace

QString DesktopEntryText(const QString& executable) {
  const bool unwritable = executable.isEmpty() || std::any_of(executable.begin(), executable.end(),
                                                              [](QChar c) { return c < u' '; });
  if (unwritable) return {};
  QString text = QString::fromUtf8(kDesktopEntryTemplate);
  // The template's Exec line quotes its placeholder; TryExec names the bare path.
  text.replace(QLatin1Char('"') + kPlaceholder + QLatin1Char('"'), QuoteExecArgument(executable));
  return text.replace(kPlaceholder, EscapeValue(executable));
}

bool InstallUserDesktopFiles(const QString& executable, const ProgramRunner& run) {
  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString entry = QStringLiteral("applications/") + QLatin1String(kDesktopEntryName);
  if (QStandardPaths::locate(QStandardPaths::GenericDataLocation, entry).isEmpty()) {
    const QString text = DesktopEntryText(executable);
    if (text.isEmpty() || !WriteTextFile(dataHome + QLatin1Char('/') + entry, text)) return false;
  }
  const QString package = dataHome + QStringLiteral("/mime/packages/qob.xml");
  const QString packageText = QString::fromUtf8(kMimePackage);
  if (ReadTextFile(package) != packageText && WriteTextFile(package, packageText))
    run(QStringLiteral("update-mime-database"), {dataHome + QStringLiteral("/mime")});
  return true;
}
