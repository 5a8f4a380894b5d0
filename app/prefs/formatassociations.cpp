/*
 * Bridges a format's file patterns and the desktop's associations. The patterns become extensions,
 * the count of associated ones becomes a box state, and a changed box goes back through the unit
 * hub, one call per extension.
 */
#include "prefs/formatassociations.h"

#include <QString>

#include "desktop/desktopinstall.h"
#include "shell/unitops.h"
#include "shell/units.h"

QStringList FormatExtensions(const std::string& patterns) {
  QStringList extensions;
  for (QString pattern :
       QString::fromStdString(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    pattern = pattern.trimmed();
    if (pattern.startsWith(QLatin1Char('*'))) pattern.remove(0, 1);
    // "*.BMP; *.RLE" gives ".bmp" and ".rle"; a lone "*" or "*." leaves nothing after the dot and
    // is dropped.
    if (pattern.size() > 1 && pattern.startsWith(QLatin1Char('.'))) extensions << pattern.toLower();
  }
  return extensions;
}

bool AssociationsAvailable(UnitHub& units) {
  return units.Has<op::IsAssociated>() && units.Has<op::AssociateExtension>() &&
         units.Has<op::RestoreAssociation>();
}

Qt::CheckState AssociationState(UnitHub& units, const QStringList& extensions) {
  qsizetype associated = 0;
  for (const QString& extension : extensions)
    if (units.Call<op::IsAssociated>(extension)) ++associated;
  // Tested before the comparison with size(), so an empty list gives unticked although 0 equals
  // its size.
  if (associated == 0) return Qt::Unchecked;
  return associated == extensions.size() ? Qt::Checked : Qt::PartiallyChecked;
}

void ApplyAssociation(UnitHub& units, const QStringList& extensions, Qt::CheckState now,
                      Qt::CheckState start) {
  if (now == start || now == Qt::PartiallyChecked) return;
  for (const QString& extension : extensions) {
    if (now == Qt::Checked)
      units.Call<op::AssociateExtension>(extension);
    else
      units.Call<op::RestoreAssociation>(extension);
  }
}
