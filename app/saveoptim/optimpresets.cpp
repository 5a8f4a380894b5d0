/*
 * Stores each preset as a settings subgroup whose key is the escaped name, with one text value per
 * pane. Every access by name goes through PresetKey, and listing reverses it with PresetName, so
 * the two must stay exact inverses. Each function closes the group it opens, leaving the caller's
 * store at the group it came with.
 */
#include "saveoptim/optimpresets.h"

#include <QSettings>
#include <algorithm>

namespace {

const QString kPresetsGroup = QStringLiteral("SaveOptim Items");

QString PaneKey(int pane) { return QString::number(pane + 1); }

}  // namespace

QString PresetKey(const QString& name) {
  QString key;
  for (QChar c : name) {
    if (c == QLatin1Char('%'))
      key += QStringLiteral("%25");
    else if (c == QLatin1Char('/'))
      key += QStringLiteral("%2F");
    else if (c == QLatin1Char('\\'))
      key += QStringLiteral("%5C");
    else
      key += c;
  }
  return key;
}

QString PresetName(const QString& key) {
  QString name = key;
  name.replace(QStringLiteral("%2F"), QStringLiteral("/"));
  name.replace(QStringLiteral("%5C"), QStringLiteral("\\"));
  // Must come last: the name "%2F" is stored as "%252F", and undoing %25 first would turn it into
  // "/".
  return name.replace(QStringLiteral("%25"), QStringLiteral("%"));
}

QStringList PresetNames(QSettings& store) {
  store.beginGroup(kPresetsGroup);
  QStringList names;
  for (const QString& key : store.childGroups()) names << PresetName(key);
  store.endGroup();
  // Sorted after decoding, so the order follows the names users see and not their escapes.
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  return names;
}

bool PresetExists(QSettings& store, const QString& name) {
  store.beginGroup(kPresetsGroup);
  const bool exists = store.childGroups().contains(PresetKey(name));
  store.endGroup();
  return exists;
}

void WritePreset(QSettings& store, const QString& name, const std::array<QString, 4>& panes) {
  store.beginGroup(kPresetsGroup + QLatin1Char('/') + PresetKey(name));
  for (int i = 0; i < 4; ++i) store.setValue(PaneKey(i), panes[i]);
  store.endGroup();
}

std::array<std::optional<QString>, 4> ReadPreset(QSettings& store, const QString& name) {
  std::array<std::optional<QString>, 4> panes;
  store.beginGroup(kPresetsGroup + QLatin1Char('/') + PresetKey(name));
  for (int i = 0; i < 4; ++i) {
    const QVariant value = store.value(PaneKey(i));
    // An invalid variant means the key is absent; the pane then stays null instead of becoming
    // empty text.
    if (value.isValid()) panes[i] = value.toString();
  }
  store.endGroup();
  return panes;
}

void DeletePreset(QSettings& store, const QString& name) {
  store.beginGroup(kPresetsGroup);
  store.remove(PresetKey(name));
  store.endGroup();
}

QString TidyPresetName(const QString& typed, int& caret) {
  QString name = typed;
  const qsizetype at = name.indexOf(QLatin1Char('@'));
  if (at >= 0) {
    name.remove(at, 1);
    // Only a caret behind the removed character moves: in "ab@c" position 3 becomes 2, while 2
    // stays.
    if (caret > at) --caret;
  }
  // Runs after the removal, so "@web" becomes "Web"; replacing single characters keeps the length
  // and thus the caret valid.
  for (qsizetype i = 0; i < name.size(); ++i)
    if (name[i].isLetter() && (i == 0 || name[i - 1] == QLatin1Char(' ')))
      name[i] = name[i].toUpper();
  return name;
}
