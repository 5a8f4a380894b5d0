#include "desktop/mimeapps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace {

const QString kDefaultGroup = QStringLiteral("[Default Applications]");

bool IsGroupHeader(const QString& line) {
  const QString trimmed = line.trimmed();
  return trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'));
}

// The key of a "key=value" line (blanks around '=' do not count); empty for other lines.
QString KeyOf(const QString& line) {
  const QString trimmed = line.trimmed();
  if (trimmed.startsWith(QLatin1Char('#'))) return {};
  const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
  return equals > 0 ? trimmed.left(equals).trimmed() : QString();
}

// Where [Default Applications] starts and ends in lines: [begin, end) are its entries;
// begin is -1 when the file has no such group.
struct GroupSpan {
  qsizetype begin = -1, end = -1;
};

GroupSpan DefaultGroup(const QStringList& lines) {
  GroupSpan span;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!IsGroupHeader(lines[i])) continue;
    if (span.begin >= 0) {
      span.end = i;
      return span;
    }
    if (lines[i].trimmed() == kDefaultGroup) span.begin = i + 1;
  }
  if (span.begin >= 0) span.end = lines.size();
  return span;
}

}  // namespace

QString DefaultApplications(const QString& listText, const QString& type) {
  const QStringList lines = listText.split(QLatin1Char('\n'));
  const GroupSpan span = DefaultGroup(lines);
  for (qsizetype i = span.begin; i >= 0 && i < span.end; ++i) {
    if (KeyOf(lines[i]) != type) continue;
    const QString& line = lines[i];
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
  }
  return {};
}

QString DefaultApplication(const QString& listText, const QString& type) {
  for (const QString& entry : DefaultApplications(listText, type).split(QLatin1Char(';')))
    if (!entry.trimmed().isEmpty()) return entry.trimmed();
  return {};
}

QString WithDefaultApplications(const QString& listText, const QString& type,
                                const QString& value) {
  QStringList lines = listText.split(QLatin1Char('\n'));
  // A file that ends with a line break splits into a last empty piece: keep it last.
  const bool endsWithBreak = listText.endsWith(QLatin1Char('\n'));
  if (endsWithBreak || listText.isEmpty()) lines.removeLast();
  const QString newLine = type + QLatin1Char('=') + value;
  GroupSpan span = DefaultGroup(lines);
  if (span.begin < 0) {
    if (value.isEmpty()) return listText;
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
    lines.append(kDefaultGroup);
    span = {lines.size(), lines.size()};
  }
  bool written = value.isEmpty();
  for (qsizetype i = span.begin; i < span.end;) {
    if (KeyOf(lines[i]) != type) {
      ++i;
    } else if (!written) {
      lines[i++] = newLine;
      written = true;
    } else {
      lines.removeAt(i);
      --span.end;
    }
  }
  if (!written) {
    // After the group's last entry, before the blank lines that part it from the next group.
    qsizetype at = span.end;
    while (at > span.begin && lines[at - 1].trimmed().isEmpty()) --at;
    lines.insert(at, newLine);
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString UserMimeAppsPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/mimeapps.list");
}

QString ReadTextFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

bool WriteTextFile(const QString& path, const QString& text) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = text.toUtf8();
  return file.write(bytes) == bytes.size() && file.commit();
}
