// TFileLabel: splitting at separators and shortening to the width, measured with a
// fixed-width metric so that every case has an exact width.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "comps/filelbl.h"
#include "support/widget_app.h"

namespace {

constexpr int kCharWidth = 10;
int FixedWidth(const QString& text) { return int(text.size()) * kCharWidth; }

QString Shorten(const QString& name, const QString& separator, TDirection direction, int chars) {
  return ShortenedPath(name, SplitPath(name, separator), separator, direction, chars * kCharWidth,
                       FixedWidth);
}

TEST(TFileLabel, BreakApart) {
  struct Case {
    QString s, separator;
    QStringList parts;
  };
  const Case cases[] = {
      {"C:\\pics\\a.png", "\\", {"C:", "pics", "a.png"}},
      {"/home/pics/", "/", {"", "home", "pics", ""}},
      {"//server/share/a.png", "/", {"", "", "server", "share", "a.png"}},
      {"a.png", "/", {"a.png"}},
      {"", "/", {""}},
      {"a::b::c", "::", {"a", "b", "c"}},
      {"a/b", "", {"a/b"}},  // no separator: one part, and no endless loop
  };
  for (const Case& c : cases)
    EXPECT_EQ(sBreakApart(c.s, c.separator), c.parts) << c.s.toStdString();
}

TEST(TFileLabel, HeadOnlyForDriveOrRoot) {
  struct Case {
    QString name, separator;
    bool head;
  };
  for (const Case& c : {Case{"C:\\a\\b.png", "\\", true}, Case{"/a/b.png", "/", true},
                        Case{"//srv/a/b.png", "/", false}, Case{"a/b.png", "/", false},
                        Case{":\\a.png", "\\", false}, Case{"", "/", false}})
    EXPECT_EQ(SplitPath(c.name, c.separator).head, c.head) << c.name.toStdString();
}

TEST(TFileLabel, ShortensToTheWidth) {
  const QString drive = "C:\\Aaaa\\Bbb\\Cc\\file.txt";  // 23 characters
  const QString root = "/home/user/pics/photo.jpg";     // 25 characters
  const QString network = "//srv/share/dir/x.png";
  struct Case {
    QString name, separator;
    TDirection direction;
    int chars;
    QString caption;
  };
  const Case cases[] = {
      {drive, "\\", drFromRight, 23, drive},
      // Room for the drive, the first folder, "...", the separator and the file name ...
      {drive, "\\", drFromRight, 20, "C:\\Aaaa\\...\\file.txt"},
      // ... in which the last folder fits from the left and the first would not have.
      {drive, "\\", drFromLeft, 20, "C:\\...\\Cc\\file.txt"},
      {drive, "\\", drFromRight, 22, "C:\\Aaaa\\...\\file.txt"},
      {drive, "\\", drFromLeft, 22, "C:\\...\\Bbb\\Cc\\file.txt"},
      {drive, "\\", drFromLeft, 17, "C:\\...\\file.txt"},
      // Head, "...\" and the file name fill the width exactly: no head.
      {drive, "\\", drFromLeft, 15, "...\\file.txt"},
      // Not wider than "...\" and the file name: the bare file name.
      {drive, "\\", drFromLeft, 12, "file.txt"},
      {drive, "\\", drFromRight, 3, "file.txt"},
      {root, "/", drFromLeft, 20, "/.../pics/photo.jpg"},
      {root, "/", drFromRight, 20, "/home/.../photo.jpg"},
      {network, "/", drFromLeft, 16, ".../dir/x.png"},
      {network, "/", drFromRight, 16, "//srv/.../x.png"},
      {"", "/", drFromLeft, 0, ""},
      {"a/b/c", "", drFromLeft, 2, "a/b/c"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Shorten(c.name, c.separator, c.direction, c.chars), c.caption)
        << c.name.toStdString() << " in " << c.chars << " characters";
}

TEST(TFileLabel, CaptionFollowsWidthAndFont) {
  WidgetApp();
  TFileLabel label;
  label.show();  // a hidden widget gets its resize events only when shown
  EXPECT_EQ(label.Separator(), "/");
  const QString name = "/home/user/pictures/holiday/beach.jpg";
  label.SetFileName(name);
  const QFontMetrics metrics(label.font());
  label.resize(metrics.horizontalAdvance(name), 20);
  EXPECT_EQ(label.text(), name);
  int width = 2;  // leaves room for rounding of the measured widths
  for (const char* piece : {"/", ".../", "holiday/", "beach.jpg"})
    width += metrics.horizontalAdvance(piece);
  label.resize(width, 20);
  EXPECT_EQ(label.text(), "/.../holiday/beach.jpg");
  label.SetDirection(drFromRight);
  EXPECT_TRUE(label.text().startsWith("/home/")) << label.text().toStdString();
  EXPECT_TRUE(label.text().endsWith("/.../beach.jpg")) << label.text().toStdString();
  label.SetFileName("<b>x</b>");
  EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

}  // namespace
