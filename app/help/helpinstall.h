// Help: shows the page of a help context in the desktop's browser, taken from the
// application's current help file (the program's, or an effect's while its dialog is active).
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class Program;

namespace op {
// Opens the application's help at a help context (provided by this unit).
struct ShowHelp {
  using Signature = void(int context);
};
// What this unit asks of the unit showing effect dialogs: the application's help file now,
// the program's or the effect's while an effect dialog is active.
struct CurrentHelpFile {
  using Signature = QString();
};
}  // namespace op

// Opens a URL outside the program.
using UrlOpener = std::function<void(const QUrl&)>;

// The page of helpFile at context: a help file that is no HTML page (an effect names its
// help file as the effect libraries always did, "ZDL2.HLP") stands for
// help/<its base name in lower case>.html in the same folder.
QUrl HelpPageUrl(const QString& helpFile, int context);

// The anchor of a help page's list of its sections.
inline constexpr char kHelpContentsAnchor[] = "contents";

// Provides ShowHelp and binds Help > Contents (the current help file's contents) and the
// function bar's Help button, opening pages through open (the desktop's browser by default).
void InstallHelp(Program& program, UrlOpener open = {});
