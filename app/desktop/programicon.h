// The program's icon, the one its desktop entry names, for every window of the program.
#pragma once

#include <QIcon>

// The icon in the sizes drawn from app/desktop/tessaline.svg (built into the program, so that
// it shows without the SVG image plug-in and before the icon theme knows it). Every window
// hands the window manager the sizes it lists, so it lists those title bars and window
// switchers draw (up to 64 pixels); a larger size asked for is still drawn from its own
// picture. Each picture is read when first asked for.
QIcon ProgramIcon();
