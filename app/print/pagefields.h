// The fields of the page header and footer texts: "&f" the image's file name, "&d" the
// date, "&t" the time, "&p" the page number, "&n" the page count, "&&" one ampersand.
#pragma once

#include <QDateTime>
#include <QString>

struct PageFieldValues {
  QString fileName;
  QDateTime when;
  int page = 1, pages = 1;
};

// Any other character after "&" stands for itself, a lone trailing "&" too.
QString ExpandPageFields(const QString& text, const PageFieldValues& values);
