// The save optimizer's named presets in the user settings: group "SaveOptim Items", one
// subgroup per preset holding the values "1".."4", one per pane (see PresetPane).
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QSettings;

// A preset name as a settings key: '%', '/' and '\' would otherwise split or alias keys,
// so they are written as %25, %2F and %5C.
QString PresetKey(const QString& name);
QString PresetName(const QString& key);

// The names of the stored presets, sorted.
QStringList PresetNames(QSettings& store);
bool PresetExists(QSettings& store, const QString& name);
void WritePreset(QSettings& store, const QString& name, const std::array<QString, 4>& panes);
// The stored pane values; a missing value is null.
std::array<std::optional<QString>, 4> ReadPreset(QSettings& store, const QString& name);
void DeletePreset(QSettings& store, const QString& name);

// The preset name as typed, rewritten: a letter at the start or after a blank becomes upper
// case and the first '@' goes; caret (a position in the text) keeps its place.
QString TidyPresetName(const QString& typed, int& caret);
