// The arithmetic of the effect dialog, free of widgets: row heights and tops, the size of
// the instant-preview thumbnail and of image-choice thumbnails, the dialog's size with the
// places of its fixed controls, and where the dialog goes on the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <array>
#include <string>

#include "effects/descriptor.h"

inline constexpr int kRowWidth = 259;           // a parameter row
inline constexpr int kDialogClientWidth = 264;  // the dialog without its thumbnail
inline constexpr int kFirstRowTop = 4;
inline constexpr QSize kThumbnailMax{120, 90};

// Height of a row of the type; 0 for an entry that is no parameter.
int ParameterRowHeight(int type);

// Type and visibility of each of the twelve entries at the user level (0 novice, 1
// expert). Entries that are empty or do not parse are ParNone.
struct DialogRowKind {
  int type = ParNone;
  bool shown = false;
};
std::array<DialogRowKind, kMaxEffectParams> DialogRowKinds(
    const std::array<std::string, kMaxEffectParams>& parText, int level);

// The summed heights of the shown rows.
int ParameterRowsHeight(const std::array<DialogRowKind, kMaxEffectParams>& rows);
// The top of each row; a row that is not shown gets the top the next shown row takes.
std::array<int, kMaxEffectParams> ParameterRowTops(
    const std::array<DialogRowKind, kMaxEffectParams>& rows);

// The instant-preview thumbnail of an image: the scale is taken in single precision,
// each side at least 1 (small images are enlarged).
QSize EffectThumbnailSize(int width, int height);
// The thumbnail of an image choice: the scale in double precision, each side at least 1.
QSize ImageChoiceSize(int width, int height);

// Outer size of the dialog and the places of its fixed controls (client coordinates).
struct EffectDialogGeometry {
  QSize size;
  bool thumbnail = false;
  QRect thumbnailBounds;  // the instant-preview display
  int buttonsTop = 0;     // Preview, Browse, Preset and Help
  int copyrightTop = 0, instPreviewTop = 0, okCancelTop = 0;
};
// nonClient: outer height less client height; image: the edited image's size.
EffectDialogGeometry LayoutEffectDialogGeometry(int nonClient, int rowsHeight, bool withThumbnail,
                                                QSize image);

// The dialog's top-left corner: a quarter of the spare room of the view (screen
// coordinates) from its corner, kept inside area, the available part of the view's screen.
QPoint PlaceEffectDialog(const QRect& view, QSize dialog, const QRect& area);
