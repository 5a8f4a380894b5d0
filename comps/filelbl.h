// TFileLabel: a label that shows a file path, shortened with "..." in the middle so that
// it fits the label's width.
#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>
#include <functional>

enum TDirection { drFromLeft = 0, drFromRight = 1 };

// The parts of s between separators, the remainder last (also when empty). An empty
// separator gives s as the only part.
QStringList sBreakApart(const QString& s, const QString& separator);

// A path split into parts. The head (the first part and the separator) stays in front
// of a shortened path when the first part is a drive ("C:") or when the path starts with
// one separator (the root of an absolute path); a path starting with two separators (a
// network path) has no head.
struct PathParts {
  QStringList parts;
  bool head = false;
};
PathParts SplitPath(const QString& fileName, const QString& separator);

// The caption that shows fileName in width pixels, widths measured by textWidth. The
// folders are dropped from the left (drFromLeft) or the right (drFromRight) end of the
// folder list and replaced by "..." and the separator.
QString ShortenedPath(const QString& fileName, const PathParts& path, const QString& separator,
                      TDirection direction, int width,
                      const std::function<int(const QString&)>& textWidth);

class TFileLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TFileLabel(QWidget* parent = nullptr);

  QString FileName() const { return fileName_; }
  void SetFileName(const QString& fileName);
  QString Separator() const { return separator_; }
  void SetSeparator(const QString& separator);
  TDirection Direction() const { return direction_; }
  void SetDirection(TDirection direction);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void FillParts();
  void AdjustCaption();

  PathParts path_;
  QString fileName_;
  QString separator_ = QStringLiteral("/");
  TDirection direction_ = drFromLeft;
};
