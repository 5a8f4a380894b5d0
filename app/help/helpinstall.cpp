#include "help/helpinstall.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <utility>

#include "shell/lang.h"
#include "shell/mainfrm.h"
#include "shell/programdir.h"
#include "shell/unitops.h"
#include "shell/units.h"

QUrl HelpPageUrl(const QString& helpFile, int context) {
  const QFileInfo file(helpFile);
  QString page = file.absoluteFilePath();
  if (file.suffix().compare(QLatin1String("html"), Qt::CaseInsensitive) != 0)
    page = file.dir().filePath(QStringLiteral("help/") + file.completeBaseName().toLower() +
                               QStringLiteral(".html"));
  QUrl url = QUrl::fromLocalFile(QDir::cleanPath(page));
  if (context != 0) url.setFragment(QString::number(context));
  return url;
}

void InstallHelp(UnitHub& units, UrlOpener open) {
  if (!open) open = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  units.Provide<op::ShowHelp>([&units, open = std::move(open)](int context) {
    // Without the effect host nothing switches help files: the program's stays.
    const QString file = units.Has<op::CurrentHelpFile>()
                             ? units.Call<op::CurrentHelpFile>()
                             : ProgramDir + Translate(QStringLiteral("HelpFile"));
    open(HelpPageUrl(file, context));
  });
  // The contents are the help file's page without a context.
  units.Command(Cmd::Contents1, [&units] { units.Call<op::ShowHelp>(0); });
  units.Command(Cmd::HelpBtn, [&units] { units.Call<op::ShowHelp>(TMainForm::kHelpContext); });
}
