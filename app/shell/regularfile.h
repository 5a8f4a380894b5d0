// Reading a file that a setting names: only a regular file is read, and opening it never
// blocks, so that a FIFO or a device in its place cannot hang the program.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// At most limit bytes from the start of the file; nothing when path is no regular file
// or cannot be read.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 limit);
