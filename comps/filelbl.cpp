// TFileLabel: splitting a path at its separators and shortening it to the label's width.
#include "comps/filelbl.h"

#include <QEvent>
#include <QFontMetrics>

QStringList sBreakApart(const QString& s, const QString& separator) {
  if (separator.isEmpty()) return {s};
  return s.split(separator, Qt::KeepEmptyParts);
}

PathParts SplitPath(const QString& fileName, const QString& separator) {
  PathParts path{sBreakApart(fileName, separator), false};
  const QString& first = path.parts.front();
  const bool drive = first.size() > 1 && first.endsWith(QLatin1Char(':'));
  // "/usr/lib" splits into "", "usr", "lib" and has a root; "//host/share" has an empty second
  // part and does not. The size test must come first, as an empty path has just one part.
  const bool root = first.isEmpty() && path.parts.size() > 1 && !path.parts[1].isEmpty();
  path.head = drive || root;
  return path;
}

// With every character 1 wide and width 17, "/home/pics/docs/a.txt" uses 5 + 4 + 1 = 10 for name,
// dots and head. drFromLeft adds "docs/" (15) but not "pics/" (20), giving "/.../docs/a.txt";
// drFromRight gives "/home/.../a.txt".
QString ShortenedPath(const QString& fileName, const PathParts& path, const QString& separator,
                      TDirection direction, int width,
                      const std::function<int(const QString&)>& textWidth) {
  if (fileName.isEmpty() || textWidth(fileName) <= width) return fileName;
  const QString& last = path.parts.back();
  const QString ell = QStringLiteral("...") + separator;
  // With no room for the dots beside it, the file name is returned alone and uncut, even if it is
  // wider than the label.
  if (textWidth(last) + textWidth(ell) >= width) return last;
  const QString head = path.head ? path.parts.front() + separator : QString();
  // A path of one part makes lastFolder -1, so neither loop runs.
  const qsizetype firstFolder = path.head ? 1 : 0, lastFolder = path.parts.size() - 2;
  const int used = textWidth(last) + textWidth(ell) + textWidth(head);
  if (used >= width) return ell + last;
  QString taken;
  if (direction == drFromLeft) {
    for (qsizetype i = lastFolder; i >= firstFolder; --i) {
      const QString candidate = path.parts[i] + separator + taken;
      // Stopping at the first folder that does not fit, rather than trying shorter ones beyond it,
      // keeps the shown folders adjacent and leaves a single gap.
      if (used + textWidth(candidate) > width) break;
      taken = candidate;
    }
    return head + ell + taken + last;
  }
  for (qsizetype i = firstFolder; i <= lastFolder; ++i) {
    const QString candidate = taken + path.parts[i] + separator;
    if (used + textWidth(candidate) > width) break;
    taken = candidate;
  }
  return head + taken + ell + last;
}

TFileLabel::TFileLabel(QWidget* parent) : QLabel(parent) {
  // A path is shown as it is, never as markup.
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  // The label keeps the width it is given instead of growing to its text.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Even an empty name yields one empty part, so front() and back() have something to return.
  FillParts();
}

void TFileLabel::SetFileName(const QString& fileName) {
  if (fileName == fileName_) return;
  fileName_ = fileName;
  // The parts must be renewed first, because AdjustCaption builds the text from path_ as well as
  // from fileName_.
  FillParts();
  AdjustCaption();
}

void TFileLabel::SetSeparator(const QString& separator) {
  if (separator == separator_) return;
  separator_ = separator;
  FillParts();
  AdjustCaption();
}

void TFileLabel::SetDirection(TDirection direction) {
  if (direction == direction_) return;
  direction_ = direction;
  AdjustCaption();
}

void TFileLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  AdjustCaption();
}

void TFileLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) AdjustCaption();
}

void TFileLabel::FillParts() { path_ = SplitPath(fileName_, separator_); }

void TFileLabel::AdjustCaption() {
  const QFontMetrics metrics(font());
  setText(
      ShortenedPath(fileName_, path_, separator_, direction_, width(),
                    [&metrics](const QString& text) { return metrics.horizontalAdvance(text); }));
}
