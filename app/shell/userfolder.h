// Where file dialogs start when nothing names a folder: a folder of the user's, never the
// program's (read-only once installed) or whatever folder the program was started in.
#pragma once

#include <QString>

// The user's pictures folder when it exists, else the home folder; ending in '/'.
QString UserPicturesFolder();
