/*
 * Turns a help file name and a context number into a local page URL and hands it to the opener.
 * The current help file is asked for at each request rather than at installation, so a
 * CurrentHelpFile provider that arrives or changes later takes effect. The Help button goes
 * through ShowHelp, while Contents builds its own URL ending in the contents anchor.
 */
#include "help/helpinstall.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <utility>

#include "shell/lang.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/mainfrm.h"

QUrl HelpPageUrl(const QString& helpFile, int context) {
  const QFileInfo file(helpFile);
  QString page = file.absoluteFilePath();
  if (file.suffix().compare(QLatin1String("html"), Qt::CaseInsensitive) != 0)
    page = file.dir().filePath(QStringLiteral("help/") + file.completeBaseName().toLower() +
                               QStringLiteral(".html"));
  QUrl url = QUrl::fromLocalFile(QDir::cleanPath(page));
  // Context 0 leaves the URL without a fragment, so the page opens at its top.
  if (context != 0) url.setFragment(QString::number(context));
  return url;
}

void InstallHelp(Program& program, UrlOpener open) {
  UnitHub& units = program.units;
  // The default must be in place before the lambdas below copy open.
  if (!open) open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  const auto currentFile = [&program] {
    // Without the effect host nothing switches help files: the program's stays.
    return program.units.Has<op::CurrentHelpFile>()
               ? program.units.Call<op::CurrentHelpFile>()
               : program.programDir + Translate(QStringLiteral("HelpFile"));
  };
  units.Provide<op::ShowHelp>(
      [currentFile, open](int context) { open(HelpPageUrl(currentFile(), context)); });
  units.Command(Cmd::Contents1, [currentFile, open] {
    QUrl url = HelpPageUrl(currentFile(), 0);
    url.setFragment(QLatin1String(kHelpContentsAnchor));
    open(url);
  });
  units.Command(Cmd::HelpBtn, [&units] { units.Call<op::ShowHelp>(TMainForm::kHelpContext); });
}
