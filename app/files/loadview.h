// The image windows' side of the loading and saving roads: new windows, showing a loaded
// document, its caption and the swatches, and the status note of a stopped save.
#pragma once

class LoadImageView;
class SaveImageView;

// The view the program installs into the loading road.
LoadImageView& ImageWindowLoadView();
// The view the program installs into the saving road.
SaveImageView& ImageWindowSaveView();
