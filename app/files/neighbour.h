// The previous or next loadable image beside a file in its folder, in the order the
// folder scanner reports files.
#pragma once

#include <QString>
#include <functional>

// True when a registered format owns the file's extension and a format accepts its
// contents. A file that cannot be read is not loadable.
bool IsLoadableImage(const QString& fileName);

struct NeighbourFile {
  bool currentFound = false;  // the current file was among the folder's files
  QString file;               // empty: no loadable neighbour on that side
};

// Scans the folder of `current` (a full path): with `next`, the first loadable file after
// it, otherwise the last loadable file before it. When `take` is given, each loadable
// file, nearest first, is offered to it and the first one it takes is the neighbour.
NeighbourFile FindNeighbourFile(const QString& current, bool next,
                                const std::function<bool(const QString&)>& take = {});
