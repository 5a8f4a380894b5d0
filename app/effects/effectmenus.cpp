// Scanning and menu building.
#include "effects/effectmenus.h"

#include <QAction>
#include <QMenu>

#include "effects/effectnames.h"
#include "comps/treescan.h"

namespace {

// Feeds a recursive scan of a folder into the catalog and turns the catalog's menu tree into Qt
// actions. Added actions carry a marking property, and that mark alone separates them from the
// menu's own items when they are counted or removed. BuildEffectMenus clears the marked items
// first, so it can be called again after a new scan.
const char kEffectItem[] = "EffectItem";

QAction* AddItem(QMenu& menu, const EffectMenuItem& item, const std::function<void(int)>& onEffect,
                 const std::function<void(int)>& onBrowse) {
  QAction* action = nullptr;
  const QString caption = QString::fromStdString(item.caption);
  switch (item.kind) {
    case EffectMenuItem::Kind::Separator:
      action = menu.addSeparator();
      action->setProperty("Tag", -1);
      break;
    case EffectMenuItem::Kind::Effect: {
      action = menu.addAction(caption);
      const int tag = item.tag;
      // The lambda copies the callback and the tag, because the item and the references are gone
      // by the time of the click.
      QObject::connect(action, &QAction::triggered, &menu, [onEffect, tag] { onEffect(tag); });
      action->setProperty("Tag", tag);
      break;
    }
    case EffectMenuItem::Kind::Browse: {
      action = menu.addAction(caption);
      const int tag = item.tag;
      if (onBrowse)
        QObject::connect(action, &QAction::triggered, &menu, [onBrowse, tag] { onBrowse(tag); });
      else
        action->setEnabled(false);
      action->setProperty("Tag", tag);
      break;
    }
    case EffectMenuItem::Kind::Category: {
      // QMenu::addMenu takes no ownership, so the parent given here is what frees the submenu
      // along with menu.
      auto* submenu = new QMenu(caption, &menu);
      for (const EffectMenuItem& sub : item.items) AddItem(*submenu, sub, onEffect, onBrowse);
      action = menu.addMenu(submenu);
      action->setProperty("Tag", item.tag);
      break;
    }
  }
  action->setProperty("BarBreak", item.barBreak);
  action->setProperty(kEffectItem, true);
  return action;
}

}  // namespace

void ScanEffectFolder(EffectCatalog& catalog, const QString& root, EffectCatalog::MenuLayout layout,
                      EffectLibraryProbe& probe) {
  // Empties the catalog and hands it the probe, so it has to come before the first report.
  catalog.BeginScan(root.toStdString(), layout, {TranslateUtf8, TranslateNameUtf8}, probe);
  TTreeScanner scanner;
  scanner.InitialDirectory = root;
  scanner.FileMask = QStringLiteral("*.zdl");
  scanner.Recursive = true;
  scanner.OnDirectoryFound = [&catalog](TTreeScanner& sender) {
    catalog.FolderFound(sender.FileFound().toStdString());
  };
  scanner.OnFileFound = [&catalog](TTreeScanner& sender) {
    catalog.FileFound(sender.FileFound().toStdString());
  };
  scanner.ScanTree();
}

void RemoveEffectMenus(QMenu& menu) {
  // actions() returns a list by value, so removing actions does not disturb the loop.
  for (QAction* action : menu.actions()) {
    if (!action->property(kEffectItem).toBool()) continue;
    menu.removeAction(action);
    if (QMenu* submenu = action->menu())
      delete submenu;  // owns its items; its menu action goes with it
    else
      delete action;
  }
}

// Counts unmarked items, so with 12 of them and 5 effect items from an earlier build it returns
// 12, the same as before the first build.
int FixedMenuItems(const QMenu& menu) {
  int fixed = 0;
  for (const QAction* action : menu.actions())
    if (!action->property(kEffectItem).toBool()) ++fixed;
  return fixed;
}

void BuildEffectMenus(QMenu& menu, const EffectCatalog& catalog,
                      const std::function<void(int)>& onEffect,
                      const std::function<void(int)>& onBrowse) {
  RemoveEffectMenus(menu);
  for (const EffectMenuItem& item : catalog.MenuItems()) AddItem(menu, item, onEffect, onBrowse);
}

// Skips no entry, so position i in the list is the name of Effect(i).
QStringList TranslatedEffectNames(const EffectCatalog& catalog) {
  QStringList names;
  for (int i = 0; i < catalog.EffectCount(); ++i)
    names << TranslateName(DescriptorText(catalog.Effect(i).name));
  return names;
}

QStringList TranslatedCategoryNames(const EffectCatalog& catalog) {
  QStringList names;
  for (const std::string& name : catalog.CategoryNames())
    names << TranslateName(DescriptorText(name));
  return names;
}
