// The save optimizer's view rules: the zoom an image opens at, the zoom keys' steps, and
// where a zoomed image sits in its pane.
#pragma once

inline constexpr int kMinOptimZoom = 10, kMaxOptimZoom = 3200;  // percent
inline constexpr int kPaneWidth4 = 178, kPaneWidth2 = 358, kPaneHeight = 189;

// The zoom that fits a width x height image into a four-pane pane: truncated, within
// 10..3200, below 100 % a multiple of 10, above it a multiple of 100.
int InitialOptimZoom(int width, int height);
// The zoom keys: steps of 10 up to 100 %, of 100 above; unchanged at the ends.
int ZoomedIn(int zoom);
int ZoomedOut(int zoom);
// The zoom a width x height image is shown at: images under 4 pixels in either direction
// at least at 100 %.
int ShownZoom(int zoom, int width, int height);
// The position in its pane (`pane` pixels long) of an image `shown` pixels long,
// wanted at offset: a smaller image is centred, a larger one covers the pane.
int PanOffset(int offset, int shown, int pane);
