// Image windows snap to each other and resize along with their neighbours: connects the
// frames' drags and resizes and the main window's relinking to the snapping geometry.
#pragma once

class Program;

void InstallWindowSnapping(Program& program);
