// New images: a window of a given size filled with the background colour (File > New and
// scanned images), and File > New's size question.
#pragma once

class ImageWindow;
class Program;
class TMainForm;

// A new current image window of width x height, filled with the background colour,
// zoomed, maximised and holding the docked tool bars when the previous window was
// maximised, shown and fitted to its image. Null when it could not be made (reported).
ImageWindow* CreateNewImage(Program& program, int width, int height);

// Asks for the size of a new image, starting from the main window's NewImageWidth and
// NewImageHeight, stores the answer there and creates the image.
void New1Click(Program& program, TMainForm& mainForm);
