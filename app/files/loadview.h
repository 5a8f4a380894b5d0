// The image windows' side of the loading road: new windows, showing a loaded document,
// its caption and the swatches.
#pragma once

class LoadImageView;

// The view the program installs into the loading road.
LoadImageView& ImageWindowLoadView();
