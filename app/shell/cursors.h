// The program's 16 cursors, by the indexes the tools and windows ask for (-59 .. -44).
#pragma once

#include <QCursor>

inline constexpr int crCross = -59, crCrossPlus = -58, crCrossMinus = -57, crCrossOk = -56,
                     crFill = -55, crHand = -54, crMoveHand = -53, crRotate = -52, crSpray = -51,
                     crAirbrush = -50, crWand = -49, crWandPlus = -48, crWandMinus = -47,
                     crPipette = -46, crOpenHand = -45, crClosedHand = -44;

// Builds the cursor table; called once by the main window's constructor.
void InstallProgramCursors();
// The cursor of an index of the table; the arrow for any other index.
QCursor ProgramCursor(int index);
