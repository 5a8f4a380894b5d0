// The globals fixed at program start and read everywhere: the four windows that live for
// the whole run, the work area, the cascade step, the caption colours and the text font.
#pragma once

#include <QColor>
#include <QRect>
#include <memory>

class QFont;
class QWidget;
class TMainForm;

extern TMainForm* MainForm;
// Colour dialog and the open and save dialogs; null until their units install them.
extern QWidget* ColorSel;
extern QWidget* OpenPlus;
extern QWidget* SavePlus;

// The workspace rectangle in which image windows live, in workspace coordinates.
extern QRect WorkArea;
// Offset between cascaded image windows.
extern int CascadeStep;
// End colours of the gradient captions.
extern QColor ActiveCaptionColor, InactiveCaptionColor;
// The font shared with the text tool.
extern std::unique_ptr<QFont> TextFont;

// The program's title: the application title and the caption of the display-depth warning.
inline constexpr char kProgramTitle[] = "Tessaline";
