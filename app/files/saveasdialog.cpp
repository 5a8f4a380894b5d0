/*
 * Works out names and filter indexes for Save As from the document's name and the settings.
 * StartSaveAs picks the type first, because WithTypeExtension needs it to build the proposed name.
 * Filter indexes count the writable formats from 1, whereas DefFileExt is a position from 0 among
 * the formats of the library.
 */
#include "files/saveasdialog.h"

#include <QFileInfo>

#include "files/formatfilter.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/settings.h"

using rasterkit::GFXFile;

namespace {

// The save filter index of the format DefFileExt names (a position in the whole list);
// 1 when that format cannot be written or the list is shorter.
int DefaultFilterIndex(int defFileExt) {
  // With formats writable, read-only, writable, DefFileExt 2 stops at position 2 with one writable
  // passed and gives 2; DefFileExt 1 gives 1.
  int position = 0, writablePassed = 0;
  for (GFXFile* format = GFXFile::Formats(); format; format = format->next, ++position) {
    if (position == defFileExt) return format->colourMask != 0 ? writablePassed + 1 : 1;
    if (format->colourMask != 0) ++writablePassed;
  }
  return 1;
}

QString TypeExtension(int filterIndex) {
  const GFXFile* format = WritableFormat(filterIndex);
  return format ? DefaultExtension(*format).toLower() : QString();
}

}  // namespace

QString WithTypeExtension(const QString& fileName, int filterIndex) {
  if (fileName.isEmpty()) return fileName;
  const QString extension = TypeExtension(filterIndex);
  // The dot has to be part of what FileExtension returns, since one is added back below.
  const QString base = fileName.left(fileName.size() - FileExtension(fileName).size());
  return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
}

SaveAsChoice StartSaveAs(const Settings& settings, const QString& documentName) {
  SaveAsChoice choice;
  const FormatMatch match = FindFormatForFile(documentName);
  choice.filterIndex = match.format ? match.filterIndex : DefaultFilterIndex(settings.DefFileExt);
  if (documentName.isEmpty()) {
    choice.folder = settings.ImageDir;
    return choice;
  }
  const QFileInfo info(documentName);
  choice.folder = info.absolutePath();
  choice.fileName = WithTypeExtension(info.fileName(), choice.filterIndex);
  return choice;
}

bool TypeMismatch(const QString& fileName, int filterIndex) {
  // The folder is stripped first so that a dot in its name cannot count as an extension.
  if (FileExtension(QFileInfo(fileName).fileName()).isEmpty()) return false;
  const FormatMatch match = FindFormatForFile(fileName);
  return !match.format || match.filterIndex != filterIndex;
}
