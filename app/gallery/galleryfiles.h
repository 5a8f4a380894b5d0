// File-system steps of a gallery that must never harm the user's files: what counts as the
// same file, and copying that replaces a target only by a completely written copy.
#pragma once

#include <QString>
#include <QStringList>

// Whether two names (links followed) are one file or folder: same device and inode, so
// that other spellings of a path (links, a case-insensitive file system) are caught.
bool SameFile(const QString& a, const QString& b);
// Whether two regular files hold the same bytes.
bool SameContents(const QString& a, const QString& b);
// Whether a name (links followed) is a regular file, not a folder, pipe or device.
bool IsRegularFile(const QString& path);

// Copies source to target through a temporary file beside the target, which then takes
// the target's place; the source is only read. False when nothing was replaced.
bool CopyReplacing(const QString& source, const QString& target);

// Creates a folder and any missing parents; failures are left to the caller to notice.
void CreateFolderPath(const QString& path);

// The images of a folder, as full paths in folder order: regular files (links followed),
// not thumbnails, whose extension belongs to a format and whose contents that format
// recognises. Names with such an extension that are not valid UTF-8 cannot be opened by
// their spelling; they are listed apart (sorted), bad bytes shown as replacement characters.
struct GalleryImageList {
  QStringList images;
  QStringList unreadable;
};
GalleryImageList ListGalleryImages(const QString& folder);
