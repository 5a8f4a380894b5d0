// The effect menus as Qt menus: the scan of the plug-in folder tree into the catalog, and
// the catalog's menu model turned into items of the Image menu.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "effects/effectcatalog.h"

class QMenu;

// Scans root (ending in '/') and everything below it for "*.zdl" files.
void ScanEffectFolder(EffectCatalog& catalog, const QString& root, EffectCatalog::MenuLayout layout,
                      EffectLibraryProbe& probe);

// Replaces the effect items an earlier build added to menu with the catalog's model.
// Items carry the property "Tag" (effect index, category number, or -1 for separators)
// and "BarBreak" where a new column starts. onBrowse empty leaves the Browse items disabled.
void BuildEffectMenus(QMenu& menu, const EffectCatalog& catalog,
                      const std::function<void(int tag)>& onEffect,
                      const std::function<void(int tag)>& onBrowse);
// Removes every item BuildEffectMenus added.
void RemoveEffectMenus(QMenu& menu);
// Items of the menu before the effects.
int FixedMenuItems(const QMenu& menu);

// The table's names and the category list, translated, in their order.
QStringList TranslatedEffectNames(const EffectCatalog& catalog);
QStringList TranslatedCategoryNames(const EffectCatalog& catalog);
