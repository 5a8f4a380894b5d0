// TBrowseForm: the image browser (a folder tree and a grid of the folder's images as
// cached thumbnails) and the effect browser (the effect categories and the current image
// as each effect of the chosen category changes it). Modal; a double click opens the
// image or the effect. Thumbnails are made one per timer tick, only for visible cells.
#pragma once

#include <QDialog>
#include <QIcon>
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include "browser/cachefile.h"
#include "browser/thumbcache.h"
#include "document/p_udbuf.h"

class EffectHost;
class Program;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TBuffer;
class TMarsCaption;
class TTreeScanner;

// What the browser keeps for the program's run.
struct BrowserState {
  QString BrowseFolder;     // the last folder shown, ending in "/"; empty: not yet browsed
  QPoint position{-1, -1};  // where the window was last; (-1, -1): centred next time
};

class TBrowseForm : public QDialog {
 public:
  enum BrowseMode { kImageBrowser = 0, kEffectBrowser = 1 };

  struct Cell {
    QLabel* caption = nullptr;
    TBuffer* view = nullptr;
    UDBuffer picture;
    QString text;  // the caption, before it is shortened to fit
    int tag = -1;  // the item shown, or -1 when free
  };

  // The effect browser needs effects and the Image menu holding the category submenus;
  // browseCategory is the Browse item (a QAction*) of the category to start with.
  TBrowseForm(Program& program, int browseMode, intptr_t browseCategory, BrowserState& state,
              EffectHost* effects = nullptr, QMenu* imageMenu = nullptr, QWidget* owner = nullptr);
  ~TBrowseForm() override;

  TMarsCaption* Cap = nullptr;
  QWidget* TreePanel = nullptr;
  QTreeWidget* TreeView = nullptr;
  QPushButton* HelpBtn = nullptr;
  QPushButton* CreateHTMLBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  QSplitter* Splitter = nullptr;
  QScrollArea* ScrollBox = nullptr;
  QWidget* ThumbPanel = nullptr;
  QTimer* ThumbTimer = nullptr;

  // The handlers.
  void TreeViewExpanding(QTreeWidgetItem* node);
  void TreeViewChanging(QTreeWidgetItem* node);
  void ThumbTimerTimer();
  void ScrollBoxResize();
  void CellDblClick(int cell);
  void HelpBtnClick();
  void CreateHTMLBtnClick();

  // Selects the node of a folder (image browser), expanding the tree down to it; false
  // when no node leads there.
  bool SelectFolder(const QString& folder);
  const std::array<Cell, 60>& Cells() const { return cells_; }
  const QStringList& Items() const { return items_; }
  int Columns() const;
  // The effect a double click chose (the dialog then closes accepted), or -1.
  int ChosenEffect() const { return chosenEffect_; }
  // Thumbnails made from the image files (not found in the cache) since the browser opened.
  int DecodedThumbnails() const { return decoded_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void FitButtons();
  void AddVolumeNodes();
  void AddCategoryNodes(intptr_t browseCategory);
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, const QString& path);
  void FreeCell(Cell& cell);
  void OpenCache();
  void CloseCache();
  void ListItems(QTreeWidgetItem* node);
  // Produces the thumbnail of item p in the cell; true when that took a decode or an
  // effect run, false when it was cheap (the cache, an unreadable file).
  bool RenderCell(Cell& cell, int p);
  bool RenderImageCell(Cell& cell, int p);
  void RenderEffectCell(Cell& cell, int p);
  void PlaceCell(Cell& cell, int p, int columns);

  int mode_;
  Program& program_;
  BrowserState& state_;
  EffectHost* effects_;
  QMenu* imageMenu_;
  TTreeScanner* treeScanner_ = nullptr;
  QIcon folderIcon_;
  std::array<Cell, 60> cells_;
  QStringList items_;
  QTreeWidgetItem* shownNode_ = nullptr;
  CacheFile cacheFile_;
  ThumbCache cache_;
  bool cacheChecked_ = false;
  int firstEffect_ = 0;
  UDBuffer scaledImage_;  // the current image reduced to fit 120 x 90 (effect browser)
  int chosenEffect_ = -1;
  int decoded_ = 0;
  void (*savedPrStart_)() = nullptr;
  bool (*savedPrStep_)(int) = nullptr;
  void (*savedPrEnd_)() = nullptr;
};
