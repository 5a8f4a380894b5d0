// File > Save and File > Save As: saving the current image with its own parameters or
// under a name and type chosen in the save dialog, reading lossy saves back (AutoReload).
#pragma once

class Program;

// Saves the current document under its name with its save parameters. A document never
// saved, one that is a single image of a file holding several, or a save the format
// refuses goes on to Save As.
void SavePicture(Program& program);
// Asks for a name and type and saves the current document there. False when the user
// cancelled the dialog: a close that waits on the save stops.
bool SavePictureAs(Program& program);
