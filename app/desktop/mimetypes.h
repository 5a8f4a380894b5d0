// Which MIME type an image file extension stands for on the desktop: our own MIME package
// first (the types the shared database lacks or gives to another format), then the shared
// database as Qt reads it.
#pragma once

#include <QString>

// The type of ext (".jpg", any letter case); empty when the desktop knows no type for it.
QString MimeTypeOfExtension(const QString& ext);
