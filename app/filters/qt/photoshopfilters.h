// The Photoshop-compatible filters of a program run: the folder scan with its description
// cache, the "&Adobe" submenu of the Image menu grouped by category, the registered
// filters and the modules that could not be read. One object owns all of it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "filters/plugindescs.h"

class QMenu;

struct FilterScanSettings {
  bool useAdobe = true;
  QString folder;     // AdobeLoc
  QString cacheFile;  // the description cache
  int workAreaHeight = 0;
  int menuItemHeight = 0;  // height of one menu item on screen
};

// A filter item starts a new menu column when its submenu already holds a multiple of
// the items that fit under each other in the work area.
bool StartsMenuColumn(int itemCount, int workAreaHeight, int itemHeight);

class PhotoshopFilters : public QObject {
 public:
  explicit PhotoshopFilters(QMenu* imageMenu, QObject* owner = nullptr);

  // Rescans the folder: the old submenu goes first; no submenu when nothing is found.
  void ScanPhotoshopPlugins(const FilterScanSettings& settings);
  // Registers one filter and adds its menu item (caption "&" + name, tag = its index).
  void AddPhotoshopFilter(const QString& key, const QString& category, const QString& name);

  QMenu* AdobeMenu() const { return adobeMenu_; }
  const QStringList& FailedFilterFiles() const { return failed_; }
  const PluginDescList& Descs() const { return descs_; }

  // Called with a filter's index when its menu item is chosen.
  std::function<void(int index)> onRun;

 private:
  QMenu* imageMenu_;
  QPointer<QMenu> adobeMenu_;
  PluginDescList descs_;
  QStringList failed_;
  bool firstFilter_ = false;
  FilterScanSettings settings_;
};
