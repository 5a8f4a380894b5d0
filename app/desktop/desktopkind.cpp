/*
 * Turns the desktop names found in the environment into one of the kinds whose wallpaper setting
 * is supported. The list of current desktops is tried name by name, and the session name is
 * consulted only when none of those is known.
 */
#include "desktop/desktopkind.h"

#include <QStringList>
#include <QtGlobal>

namespace {

// Desktop names as XDG_CURRENT_DESKTOP and DESKTOP_SESSION spell them (any letter case);
// the GNOME-based shells keep GNOME's background setting.
DesktopKind KindOfName(const QString& name) {
  // Names here must be lower case, since the input is lowered before comparing. Whole names are
  // compared, so a new variant needs its own row.
  static const struct {
    const char* name;
    DesktopKind kind;
  } kNames[] = {{"gnome", DesktopKind::Gnome},
                {"gnome-classic", DesktopKind::Gnome},
                {"gnome-flashback", DesktopKind::Gnome},
                {"ubuntu", DesktopKind::Gnome},
                {"unity", DesktopKind::Gnome},
                {"budgie", DesktopKind::Gnome},
                {"budgie-desktop", DesktopKind::Gnome},
                {"x-cinnamon", DesktopKind::Cinnamon},
                {"cinnamon", DesktopKind::Cinnamon},
                {"mate", DesktopKind::Mate},
                {"kde", DesktopKind::Kde},
                {"plasma", DesktopKind::Kde},
                {"plasmawayland", DesktopKind::Kde},
                {"xfce", DesktopKind::Xfce},
                {"xubuntu", DesktopKind::Xfce}};
  const QString lower = name.trimmed().toLower();
  for (const auto& entry : kNames)
    if (lower == QLatin1String(entry.name)) return entry.kind;
  return DesktopKind::None;
}

}  // namespace

DesktopKind DetectDesktop(const QString& currentDesktop, const QString& session) {
  // "Other:KDE" passes over the unknown first name and gives Kde.
  for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (const DesktopKind kind = KindOfName(name); kind != DesktopKind::None) return kind;
  // The session is taken as a single name, not split at ':'.
  return KindOfName(session);
}

DesktopKind DetectDesktop() {
  // An unset variable reads as an empty string, which matches no name.
  return DetectDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                       qEnvironmentVariable("DESKTOP_SESSION"));
}
