/*
 * Reads and sets the desktop's wallpaper by running the desktop's own command-line tool through
 * the ProgramRunner that the caller passes in. SetWallpaper turns a path into the form the desktop
 * stores, a URI or a plain path, quotes it for the tool and reports whether the writes succeeded.
 * CurrentWallpaper goes the other way: it takes the tool's printed text apart and returns a local
 * path, or an empty string when the query fails or no local file is named. No state is kept
 * between calls, so each answer comes from the tool.
 */
#include "desktop/wallpaper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QUrl>

namespace {

const QString kGsettings = QStringLiteral("gsettings");
const QString kDbusSend = QStringLiteral("dbus-send");
const QString kXfconf = QStringLiteral("xfconf-query");

// The gsettings key of a desktop's wallpaper; MATE's holds a path, the others a URI.
struct GsettingsKey {
  const char* schema;
  const char* key;
  bool uri;
};

// The default branch serves GNOME. Both callers come here just for the three gsettings desktops.
GsettingsKey KeyOf(DesktopKind desktop) {
  switch (desktop) {
    case DesktopKind::Cinnamon:
      return {"org.cinnamon.desktop.background", "picture-uri", true};
    case DesktopKind::Mate:
      return {"org.mate.background", "picture-filename", false};
    default:
      return {"org.gnome.desktop.background", "picture-uri", true};
  }
}

// A string in the text form gsettings parses and prints.
QString GVariantString(const QString& text) {
  QString quoted = text;
  // Backslashes must be doubled first; otherwise the ones added before apostrophes would be
  // doubled as well. The text it's becomes 'it\'s'.
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
      .replace(QLatin1Char('\''), QStringLiteral("\\'"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString ParseGVariantString(const QByteArray& output) {
  const QString text = QString::fromUtf8(output).trimmed();
  // gsettings prints double quotes when the text holds an apostrophe, so either kind is accepted
  // as long as both ends match. Other output gives an empty string.
  if (text.size() < 2 || (text.front() != u'\'' && text.front() != u'"') ||
      text.back() != text.front())
    return {};
  QString value;
  for (qsizetype i = 1; i + 1 < text.size(); ++i) {
    // Skips the backslash and takes the next character as it is. The bound keeps the closing quote
    // out of the value.
    if (text[i] == u'\\' && i + 2 < text.size()) ++i;
    value += text[i];
  }
  return value;
}

// Takes a file URI, whose percent codes are decoded, or an absolute path. Anything else, such as a
// web address, gives an empty string.
QString LocalFileOf(const QString& setting) {
  if (setting.startsWith(QLatin1String("file:"))) return QUrl(setting).toLocalFile();
  return setting.startsWith(QLatin1Char('/')) ? setting : QString();
}

// The Plasma shell runs a script over the session bus; its printed text is the reply.
ProgramResult RunPlasmaScript(const QString& script, const ProgramRunner& run) {
  return run(kDbusSend,
             {QStringLiteral("--session"), QStringLiteral("--dest=org.kde.plasmashell"),
              QStringLiteral("--type=method_call"), QStringLiteral("--print-reply"),
              QStringLiteral("/PlasmaShell"), QStringLiteral("org.kde.PlasmaShell.evaluateScript"),
              QStringLiteral("string:") + script});
}

// A script literal of text: JSON's string form, which the script language reads as it is.
QString ScriptString(const QString& text) {
  // The text is wrapped in an array to get JSON's quoting, and the brackets are then cut off:
  // ["a"] gives "a".
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Every desktop of the Plasma shell gets the picture; the first one's is read back.
const QString kPlasmaSetScript = QStringLiteral(
    "var uri = %1; var all = desktops(); for (var i = 0; i < all.length; i++) { var d = all[i]; "
    "d.wallpaperPlugin = \"org.kde.image\"; %2 d.writeConfig(\"Image\", uri); }");
const QString kPlasmaGetScript =
    QStringLiteral("var d = desktops()[0]; %1 print(d.readConfig(\"Image\"));");
// Selects the group that holds the picture's settings, so both scripts run it before they read or
// write Image.
const QString kPlasmaImageGroup =
    QStringLiteral("d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];");

// The wallpaper properties of every monitor and workspace xfdesktop keeps.
QStringList XfceImageProperties(const ProgramRunner& run, bool& listed) {
  const ProgramResult list =
      run(kXfconf, {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-l")});
  // Lets the caller tell a failed query from a desktop that has no such property yet.
  listed = list.Succeeded();
  QStringList properties;
  for (const QString& line : QString::fromUtf8(list.output).split(QLatin1Char('\n')))
    if (line.trimmed().endsWith(QLatin1String("/last-image"))) properties.append(line.trimmed());
  return properties;
}

}  // namespace

QString WallpaperSettingProgram(DesktopKind desktop) {
  switch (desktop) {
    case DesktopKind::Gnome:
    case DesktopKind::Cinnamon:
    case DesktopKind::Mate:
      return kGsettings;
    case DesktopKind::Kde:
      return kDbusSend;
    case DesktopKind::Xfce:
      return kXfconf;
    case DesktopKind::None:
      break;
  }
  return {};
}

bool SetWallpaper(DesktopKind desktop, const QString& file, const ProgramRunner& run) {
  const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
  switch (desktop) {
    case DesktopKind::Gnome:
    case DesktopKind::Cinnamon:
    case DesktopKind::Mate: {
      const GsettingsKey key = KeyOf(desktop);
      const QString schema = QLatin1String(key.schema);
      const bool set = run(kGsettings, {QStringLiteral("set"), schema, QLatin1String(key.key),
                                        GVariantString(key.uri ? uri : file)})
                           .Succeeded();
      // GNOME shows a second picture in its dark style; older versions lack the key.
      if (set && desktop == DesktopKind::Gnome)
        run(kGsettings, {QStringLiteral("set"), schema, QStringLiteral("picture-uri-dark"),
                         GVariantString(uri)});
      // The dark key's result does not count, so a desktop without that key still reports success.
      return set;
    }
    case DesktopKind::Kde:
      // Both texts go in with one arg call. Percent codes in the URI, such as %20, are then not
      // taken for place markers, as a second call might do.
      return RunPlasmaScript(kPlasmaSetScript.arg(ScriptString(uri), kPlasmaImageGroup), run)
          .Succeeded();
    case DesktopKind::Xfce: {
      bool listed = false;
      QStringList properties = XfceImageProperties(run, listed);
      // Without this a failed listing would look like a desktop without a wallpaper, and a
      // property would be created.
      if (!listed) return false;
      // A desktop that never had a wallpaper gets the first monitor's property made.
      QStringList create;
      if (properties.isEmpty()) {
        properties.append(QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image"));
        create = {QStringLiteral("-n"), QStringLiteral("-t"), QStringLiteral("string")};
      }
      bool set = true;
      for (const QString& property : properties) {
        const QStringList arguments =
            QStringList{QStringLiteral("-c"), QStringLiteral("xfce4-desktop"), QStringLiteral("-p"),
                        property} +
            create + QStringList{QStringLiteral("-s"), file};
        // One failure makes the result false, but the remaining monitors and workspaces still get
        // the picture.
        if (!run(kXfconf, arguments).Succeeded()) set = false;
      }
      return set;
    }
    case DesktopKind::None:
      break;
  }
  return false;
}

QString CurrentWallpaper(DesktopKind desktop, const ProgramRunner& run) {
  switch (desktop) {
    case DesktopKind::Gnome:
    case DesktopKind::Cinnamon:
    case DesktopKind::Mate: {
      const GsettingsKey key = KeyOf(desktop);
      const ProgramResult got = run(
          kGsettings, {QStringLiteral("get"), QLatin1String(key.schema), QLatin1String(key.key)});
      return got.Succeeded() ? LocalFileOf(ParseGVariantString(got.output)) : QString();
    }
    case DesktopKind::Kde: {
      const ProgramResult got = RunPlasmaScript(kPlasmaGetScript.arg(kPlasmaImageGroup), run);
      // dbus-send prints the reply as: string "<the script's output>"
      const QString reply = QString::fromUtf8(got.output);
      const qsizetype begin = reply.indexOf(QLatin1String("string \""));
      const qsizetype end = reply.lastIndexOf(QLatin1Char('"'));
      // The 8 is the length of string and the space and quote after it. If that opening quote is
      // the only one, end is begin + 7 and the reply is refused.
      if (!got.Succeeded() || begin < 0 || end < begin + 8) return {};
      return LocalFileOf(reply.mid(begin + 8, end - begin - 8).trimmed());
    }
    case DesktopKind::Xfce: {
      bool listed = false;
      const QStringList properties = XfceImageProperties(run, listed);
      // Also covers a failed listing that printed no property. Otherwise the first property listed
      // speaks for the whole desktop.
      if (properties.isEmpty()) return {};
      const ProgramResult got = run(kXfconf, {QStringLiteral("-c"), QStringLiteral("xfce4-desktop"),
                                              QStringLiteral("-p"), properties.first()});
      return got.Succeeded() ? LocalFileOf(QString::fromUtf8(got.output).trimmed()) : QString();
    }
    case DesktopKind::None:
      break;
  }
  return {};
}
