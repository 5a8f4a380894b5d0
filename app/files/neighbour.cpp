/*
 * Lists one folder without its subfolders, finds the current file in that list and walks outward
 * from it until a file proves loadable and the caller accepts it.
 */
#include "files/neighbour.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "comps/treescan.h"
#include "rasterkit/gfxfiles.h"

using rasterkit::GFXFile;

bool IsLoadableImage(const QString& fileName) {
  const std::string name = QFile::encodeName(fileName).toStdString();
  try {
    // The name is checked first, so a file whose extension has no format is not tested further.
    return GFXFile::GetDefaultFormat(name) != nullptr && GFXFile::Test(name, nullptr);
  } catch (const std::exception&) {
    return false;
  }
}

NeighbourFile FindNeighbourFile(const QString& current, bool next,
                                const std::function<bool(const QString&)>& take) {
  QStringList files;
  TTreeScanner scanner;
  scanner.InitialDirectory = QFileInfo(current).path();
  scanner.FileMask = QStringLiteral("*.*");
  scanner.Recursive = false;
  scanner.OnFileFound = [&files](TTreeScanner& s) { files << s.FileFound(); };
  scanner.ScanTree();

  NeighbourFile found;
  // An exact text match: current must be spelled as the scanner reports it, or the search ends
  // here.
  const qsizetype at = files.indexOf(current);
  found.currentFound = at >= 0;
  if (!found.currentFound) return found;
  // Nearest first: the files further away need not be opened.
  const qsizetype step = next ? 1 : -1;
  // The signed index lets a backward walk end at -1.
  for (qsizetype i = at + step; i >= 0 && i < files.size(); i += step) {
    if (IsLoadableImage(files[i]) && (!take || take(files[i]))) {
      found.file = files[i];
      break;
    }
  }
  return found;
}
