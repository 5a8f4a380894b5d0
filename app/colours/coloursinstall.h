// The colours unit joins the shell: the palette bar's contents and mouse, the colour
// dialog behind the swatches and the colour keys, and the floating palette bar's
// snapping.
#pragma once

class TMainForm;
class UnitHub;

// Installs the unit for as long as form lives; its operations go with it.
void InstallColours(UnitHub& units, TMainForm& form);
