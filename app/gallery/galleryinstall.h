// The gallery unit: the image browser's "Create HTML..." dialog.
#pragma once

class UnitHub;

// Provides CreateHtmlGallery: the gallery dialog of a folder, modal over the browser,
// which comes back to the top afterwards. The gallery counts the folder's images itself,
// at the moment it is built.
void InstallGallery(UnitHub& units);
