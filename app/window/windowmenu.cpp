/*
 * Builds menu captions and steps through window indexes and cascade positions, without keeping
 * state.
 */
#include "window/windowmenu.h"

QString EscapeMenuText(const QString& text) {
  QString escaped = text;
  return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString WindowItemCaption(int index, const QString& title) {
  const int number = index + 1;
  // The title is filled in last, so a "%1" inside it stays as text.
  return QStringLiteral("[%1%2] %3")
      .arg(number < 10 ? QStringLiteral(" ") : QString())
      .arg(number)
      .arg(EscapeMenuText(title));
}

int PrevWindowIndex(int current, int count) { return current - 1 < 0 ? count - 1 : current - 1; }

int NextWindowIndex(int current, int count) { return current + 1 >= count ? 0 : current + 1; }

// With work.right() 999, x may reach 904; 905 goes back to start.
QPoint NextCascadePosition(QPoint position, QPoint start, const QRect& work, int step) {
  position += QPoint(step, step);
  // work.right() is inclusive; the work area's right edge lies one beyond it.
  if (position.x() > work.right() + 1 - 96 || position.y() > work.bottom() + 1 - step) return start;
  return position;
}
