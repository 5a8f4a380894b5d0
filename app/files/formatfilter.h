// File names and formats: the filter text of the open and save dialogs and its Qt form,
// the writable formats by position, and the writable format that owns a file's extension.
#pragma once

#include <QString>
#include <QStringList>

namespace rasterkit {
class GFXFile;
}

// Writes into target one entry per format, "Name (*.a,*.b)|*.a;*.b|", in list order:
// for saving only the writable formats (non-zero colourMask); for opening every format
// and then an entry for all of them, named Translate("All"). Returns 1 + the number of
// format entries, which for opening is the 1-based index of the "All" entry.
int BuildFormatFilter(QString& target, bool save);

// The filter text in the form Qt's file dialogs take, one "Name (*.a *.b)" per entry.
// The non-native dialogs match these patterns without regard to case.
QStringList DialogFilters(const QString& filterText);

// The writable format at a 1-based filter index of the save filter, or null.
rasterkit::GFXFile* WritableFormat(int filterIndex);

struct FormatMatch {
  rasterkit::GFXFile* format = nullptr;
  int filterIndex = 0;  // 1-based among the writable formats; 0 with no format
};
// The writable format of a format list (by default the library's) whose extension list
// names the file's extension as a whole pattern, compared without regard to case.
FormatMatch FindFormatForFile(const QString& fileName, rasterkit::GFXFile* formats);
FormatMatch FindFormatForFile(const QString& fileName);

// The file's extension with its dot (".png"), or empty when the name has none.
QString FileExtension(const QString& fileName);
// A format's first pattern without "*." ("*.JPG;*.JPEG" gives "JPG").
QString DefaultExtension(const rasterkit::GFXFile& format);
