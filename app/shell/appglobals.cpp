/*
 * Defines the program-wide globals, which start null, zero, empty or invalid until something
 * assigns them.
 */
#include "shell/appglobals.h"

#include <QFont>

TMainForm* MainForm = nullptr;
QWidget* ColorSel = nullptr;
QWidget* OpenPlus = nullptr;
QWidget* SavePlus = nullptr;
QRect WorkArea;
int CascadeStep = 0;
QColor ActiveCaptionColor, InactiveCaptionColor;
std::unique_ptr<QFont> TextFont;
