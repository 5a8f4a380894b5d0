// The colours unit joins the shell: the palette bar's contents and mouse, the colour
// dialog behind the swatches and the colour keys, and the floating palette bar's
// snapping.
#pragma once

class Program;
class TMainForm;

// Installs the unit for as long as form lives; its operations go with it.
void InstallColours(Program& program, TMainForm& form);
