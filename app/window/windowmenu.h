// The Window menu's rules: item captions, the neighbours Prev and Next reach, and the
// positions cascading walks through.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

// Menu text showing `text` as it stands: '&' would otherwise mark an accelerator.
QString EscapeMenuText(const QString& text);
// "[ 9] title" for index 8, "[10] title" for index 9.
QString WindowItemCaption(int index, const QString& title);
// The window before / after `current` among `count`, wrapping around.
int PrevWindowIndex(int current, int count);
int NextWindowIndex(int current, int count);
// The cascade position after `position`; back at `start` once it leaves `work`.
QPoint NextCascadePosition(QPoint position, QPoint start, const QRect& work, int step);
