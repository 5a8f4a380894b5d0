// The arithmetic of the gradient caption bar: where the bar, its icon, title and system
// buttons lie for a window's border style and icons, the colours of the gradient bands,
// and which items of the system menu are available.
#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <array>
#include <cstdint>
#include <vector>

enum TMarsCaptionSystemButtonKind { sbClose = 0, sbMinimize = 1, sbMaximize = 2, sbHelp = 3 };

enum TFormBorderStyle : uint8_t {
  bsNone,
  bsSingle,
  bsSizeable,
  bsDialog,
  bsToolWindow,
  bsSizeToolWin
};

// Border icons and shown buttons share this bit layout; biSystemMenu stands for the close
// button among the shown buttons.
enum TBorderIcon : uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

// The frame and caption sizes the layout is made from, in pixels. The caption height is
// the full bar height; the bar drawn is one pixel lower.
struct CaptionMetrics {
  int dlgFrameX = 3, dlgFrameY = 3;    // thin frames (dialogs, single and tool windows)
  int sizeFrameX = 4, sizeFrameY = 4;  // sizing frames
  int captionHeight = 19, smallCaptionHeight = 15;
  int buttonWidth = 18, buttonHeight = 18;  // a caption button cell
  int smallButtonWidth = 15;                // a tool window's close button cell
};

struct CaptionButtonPlace {
  bool visible = false;
  bool enabled = true;
  int DLeft = 0, DTop = 0, DWidth = 0, DHeight = 0;  // window coordinates
};

struct CaptionLayout {
  int frameX = 0, frameY = 0;  // top and left insets of the bar
  int captionHeight = 0;
  QRect caption, icon, buttons, title;  // window coordinates; icon empty when none
  uint8_t shownButtons = 0;
  std::array<CaptionButtonPlace, 4> button;  // by TMarsCaptionSystemButtonKind
};

// The caption of a window of the given size (frame included).
CaptionLayout CalculateCaption(QSize window, TFormBorderStyle style, uint8_t borderIcons,
                               bool iconic, const CaptionMetrics& metrics);

// Where a press counts as on a button: two pixels above and below it, and for the close
// button two more to the right.
QRect ButtonHitRect(TMarsCaptionSystemButtonKind kind, const CaptionButtonPlace& place);

// a * b / c rounded to the nearest integer, halves away from zero, without overflow of
// the product; -1 when c is 0.
int MulDiv(int a, int b, int c);

struct GradientBand {
  int x0, x1;  // columns relative to the bar's left edge, x1 exclusive
  QRgb color;
};
// The bands of a bar width pixels wide running from begin to end colour; none when
// numColors is below 1, one band of the begin colour when it is 1.
std::vector<GradientBand> GradientBands(int width, int numColors, QColor begin, QColor end);

enum class SysCommand { Size, Move, Minimize, Maximize, Close, Restore, ContextHelp };

struct SystemMenuState {
  bool restore = true, move = true, size = true, minimize = true, maximize = true;
  SysCommand defaultItem = SysCommand::Close;
};
// The enabled items of the system menu; canMinimize and canMaximize say whether those
// caption buttons are shown and enabled.
SystemMenuState SystemMenuItems(bool zoomed, bool iconic, bool canMinimize, bool canMaximize);
