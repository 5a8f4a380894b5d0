// The program's icon, the one its desktop entry names, for every window of the program.
#pragma once

#include <QIcon>

// The icon in the sizes drawn from app/desktop/tessaline.svg (built into the program, so that
// it shows without the SVG image plug-in and before the icon theme knows it).
QIcon ProgramIcon();
