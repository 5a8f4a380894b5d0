// Folder scan, cache and menu of the Photoshop-compatible filters.
#include "filters/qt/photoshopfilters.h"

#include <QAction>
#include <QMenu>

#include "comps/treescan.h"
#include "filters/filtercache.h"
#include "filters/filterscan.h"
#include "shell/lang.h"

// Fills the filter submenu of the Image menu from a folder scan. ScanPhotoshopPlugins removes the
// old menu and walks the folder; a description reported through found is put into the cache and
// passed to AddPhotoshopFilter. That method registers the filter in descs_, creates the menu when
// needed and files the item under its category. StartsMenuColumn only decides where a long menu
// breaks, and returns false when the count or a height gives no usable answer. A chosen item calls
// onRun with its index.
bool StartsMenuColumn(int itemCount, int workAreaHeight, int itemHeight) {
  if (itemCount <= 0 || itemHeight <= 0) return false;
  const int perColumn = workAreaHeight / itemHeight;
  return perColumn > 0 && itemCount % perColumn == 0;
}

PhotoshopFilters::PhotoshopFilters(QMenu* imageMenu, QObject* owner)
    : QObject(owner), imageMenu_(imageMenu) {}

void PhotoshopFilters::ScanPhotoshopPlugins(const FilterScanSettings& settings) {
  // Deletes the items and category submenus along with it, and the QPointer becomes null. descs_
  // is not cleared, so items of a rescan get new, higher indices.
  delete adobeMenu_;
  settings_ = settings;
  if (!settings.useAdobe) return;
  failed_.clear();
  TTreeScanner scanner;
  scanner.InitialDirectory = settings.folder;
  scanner.FileMask = QStringLiteral("*.8bf");
  scanner.Recursive = true;
  CacheFiles cache(settings.cacheFile.toStdString());
  std::vector<std::string> failed;
  const FilterFound found = [this, &cache](const std::string& key, const std::string& category,
                                           const std::string& name) {
    cache.AddEntry(key, category, name);
    AddPhotoshopFilter(QString::fromStdString(key), QString::fromStdString(category),
                       QString::fromStdString(name));
  };
  scanner.OnFileFound = [&](TTreeScanner& sender) {
    OnPluginFileFound(sender.FileFound().toStdString(), cache, found, failed);
  };
  firstFilter_ = true;
  if (!settings.folder.isEmpty()) scanner.ScanTree();
  for (const std::string& name : failed) failed_.append(QString::fromStdString(name));
}

void PhotoshopFilters::AddPhotoshopFilter(const QString& key, const QString& category,
                                          const QString& name) {
  // An empty category gets the caption "&Default" and so shares a submenu with a category named
  // Default.
  const QString caption =
      category.isEmpty() ? QStringLiteral("&Default") : QStringLiteral("&") + category;
  if (firstFilter_ || !adobeMenu_) {
    adobeMenu_ = new QMenu(Translate(QStringLiteral("&Adobe")), imageMenu_);
    adobeMenu_->setProperty("Tag", -1);
    // A null after appends the menu at the end, which happens without a separator or when the
    // first separator is the last action.
    QAction* after = nullptr;
    const QList<QAction*> actions = imageMenu_->actions();
    for (int i = 0; i < actions.size(); ++i)
      if (actions[i]->isSeparator()) {
        after = i + 1 < actions.size() ? actions[i + 1] : nullptr;
        break;
      }
    imageMenu_->insertMenu(after, adobeMenu_);
    firstFilter_ = false;
  }
  const int index = descs_.AddPluginDesc(key.toStdString(), name.toStdString());
  auto* item = new QAction(QStringLiteral("&") + name, adobeMenu_);
  item->setProperty("Tag", index);
  connect(item, &QAction::triggered, this, [this, index] {
    if (onRun) onRun(index);
  });
  QMenu* submenu = nullptr;
  for (QAction* a : adobeMenu_->actions())
    if (a->menu() && a->text() == caption) submenu = a->menu();
  if (submenu) {
    // The count is taken before the item is added: with a height of 600 and 22 per item, 27 fit,
    // so the 28th item starts a column.
    item->setProperty("StartsColumn",
                      StartsMenuColumn(int(submenu->actions().size()), settings_.workAreaHeight,
                                       settings_.menuItemHeight));
  } else {
    submenu = new QMenu(caption, adobeMenu_);
    submenu->menuAction()->setProperty(
        "StartsColumn", StartsMenuColumn(int(adobeMenu_->actions().size()),
                                         settings_.workAreaHeight, settings_.menuItemHeight));
    adobeMenu_->addMenu(submenu);
  }
  submenu->addAction(item);
}
