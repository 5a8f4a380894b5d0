// Image windows snap to each other and resize along with their neighbours: connects the
// frames' drags and resizes and the main window's relinking to the snapping geometry.
#pragma once

#include <vector>

class SnapWindow;

// The image windows in creation order, as the snapping geometry sees them.
std::vector<SnapWindow*> SnapWindows();
void InstallWindowSnapping();
