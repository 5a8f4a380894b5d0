// The Edit menu's clipboard commands: Copy, Paste, Paste as new, Delete and Cut, each
// with its undo step, and the menu's enabling and captions when it opens. `byUser` is
// false for Cut's calls of Copy and Delete.
#pragma once

class Program;
class TMainForm;

// Puts the selection rectangle (or the whole current image) on the clipboard; false when
// nothing was copied (no image, or no memory: the user was told).
bool Copy1Click(Program& program, bool byUser);
// Pastes the clipboard's picture into the current image: at the selection's corner (the
// selection goes) or at (0, 0), cut at the image's edges; transparent pixels leave the
// image as it is. An unreadable picture is reported and changes nothing.
void Paste1Click(Program& program);
// Opens the clipboard's picture, read once, as a new untitled image of its size.
void PasteAsNew1Click(Program& program);
// Fills the selected pixels (the selection stays) or the whole current image with the
// background colour.
void Delete1Click(Program& program, bool byUser);
// Copy, then Delete as one undo step; nothing is deleted when the copy failed.
void Cut1Click(Program& program);

// The Edit menu opens: Paste items follow the clipboard, Undo and Redo name their step.
void Edit1Click(Program& program, TMainForm& form);
