#include "browser/browsefrm.h"

#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSizeGrip>
#include <QSplitter>
#include <QStorageInfo>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "browser/browsegrid.h"
#include "comps/marscap.h"
#include "comps/tbuffer.h"
#include "comps/treescan.h"
#include "effects/effecthost.h"
#include "effects/effectnames.h"
#include "files/loadimage.h"
#include "gallery/galleryinstall.h"
#include "help/helpinstall.h"
#include "rasterkit/gfxfiles.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagewindow.h"
#include "window/screencenter.h"

using rasterkit::GFXFile;
using rasterkit::Pair;

namespace {

constexpr int kImageHelpContext = 1130, kEffectHelpContext = 1320;
constexpr int kFrame = 4;
constexpr int kDefaultTreeWidth = 204;
constexpr int kPathRole = Qt::UserRole;  // a folder node's path; a category node's Browse item
// Cache hits are cheap: a tick takes them until this much time has passed or it had to
// decode, so that a cached screen appears at once and the window still stays responsive.
constexpr int kTickBudgetMs = 30;
const QString kStoreGroup = QStringLiteral("Browser");
const QString kTreeWidthKey = QStringLiteral("TreePanel.Width");

// A thumbnail display that reports double clicks.
class ThumbView : public TBuffer {
 public:
  ThumbView(QWidget* parent, std::function<void()> onDoubleClick)
      : TBuffer(parent), onDoubleClick_(std::move(onDoubleClick)) {}

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onDoubleClick_) onDoubleClick_();
  }

 private:
  std::function<void()> onDoubleClick_;
};

QPushButton* AddButton(QWidget& parent, QBoxLayout& row, const char* name, const char* text) {
  auto* button = new QPushButton(QString::fromLatin1(text), &parent);
  button->setObjectName(QLatin1String(name));
  row.addWidget(button);
  return button;
}

// A folder counts as having subfolders when one of its directories is not hidden.
bool HasSubfolders(const QString& folder) {
  QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot);
  return it.hasNext();
}

bool IsNetworkFs(const QByteArray& type) {
  return type.startsWith("nfs") || type.startsWith("cifs") || type.startsWith("smb") ||
         type == "fuse.sshfs" || type.startsWith("9p");
}

// The volumes a user browses: disks and network shares, not the system's own mounts.
bool IsUserVolume(const QStorageInfo& volume) {
  const QString root = volume.rootPath();
  if (!volume.isValid() || !volume.isReady() || root == QLatin1String("/")) return false;
  if (root.startsWith(QLatin1String("/run/media/"))) return true;
  for (const char* system : {"/proc", "/sys", "/dev", "/run", "/boot", "/snap", "/var", "/tmp"})
    if (root == QLatin1String(system) || root.startsWith(QLatin1String(system) + QLatin1Char('/')))
      return false;
  return volume.device().startsWith("/dev/") || IsNetworkFs(volume.fileSystemType());
}

QIcon VolumeIcon(const QStorageInfo& volume) {
  QStyle* style = QApplication::style();
  const QByteArray type = volume.fileSystemType();
  if (IsNetworkFs(type)) return style->standardIcon(QStyle::SP_DriveNetIcon);
  if (type == "iso9660" || type == "udf") return style->standardIcon(QStyle::SP_DriveCDIcon);
  const QString root = volume.rootPath();
  if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/")))
    return style->standardIcon(QStyle::SP_DriveFDIcon);
  return style->standardIcon(QStyle::SP_DriveHDIcon);
}

QString WithSlash(QString path) {
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

// A menu title as shown: without its accelerator "&", with "&&" back to "&".
QString ShownTitle(QString title) {
  QString shown;
  for (qsizetype i = 0; i < title.size(); ++i) {
    if (title[i] == QLatin1Char('&') && i + 1 < title.size())
      ++i;
    else if (title[i] == QLatin1Char('&'))
      continue;
    shown += title[i];
  }
  return shown;
}

bool StampOf(const QString& path, FileStamp& stamp) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return false;
  stamp.mtime = info.st_mtime;
  stamp.size = info.st_size;
  return true;
}

}  // namespace

TBrowseForm::TBrowseForm(Program& program, int browseMode, intptr_t browseCategory,
                         BrowserState& state, EffectHost* effects, QMenu* imageMenu, QWidget* owner)
    : QDialog(owner),
      mode_(browseMode),
      program_(program),
      state_(state),
      effects_(effects),
      imageMenu_(imageMenu) {
  setObjectName(QStringLiteral("BrowseForm"));
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setModal(true);
  setProperty("HelpContext", mode_ == kEffectBrowser ? kEffectHelpContext : kImageHelpContext);
  BuildControls();
  ApplySection(program_.language, QStringLiteral("[BrowseForm]"));
  setWindowTitle(
      Translate(mode_ == kEffectBrowser ? QStringLiteral("EffBr") : QStringLiteral("ImgBr")));
  Cap->SetApplicationName(windowTitle());

  resize(620, 418);
  move(RememberedOrCentred(program_.workspace, state_.position.x(), state_.position.y(), size()));

  if (mode_ == kEffectBrowser) {
    CreateHTMLBtn->hide();
    AddCategoryNodes(browseCategory);
  } else {
    // Loads in the browser are quiet: no progress display of the library's own.
    savedPrStart_ = GFXFile::PrStart;
    savedPrStep_ = GFXFile::PrStep;
    savedPrEnd_ = GFXFile::PrEnd;
    GFXFile::SetProgFunc(nullptr, nullptr, nullptr);
    CreateHTMLBtn->setVisible(program_.units.Has<op::CreateHtmlGallery>());
    AddVolumeNodes();
    // The first time it starts where the open dialog would.
    QString start = state_.BrowseFolder;
    if (start.isEmpty())
      start = QFileInfo(program_.settings.ImageDir).isDir() ? program_.settings.ImageDir
                                                            : QDir::homePath();
    SelectFolder(start);
  }
  FitButtons();
  // The remembered tree width, once the window has its size.
  layout()->activate();
  const auto store = OpenUserSettings();
  const int treeWidth = std::clamp(
      store->value(kStoreGroup + QLatin1Char('/') + kTreeWidthKey, kDefaultTreeWidth).toInt(),
      TreePanel->minimumWidth(), std::max(TreePanel->minimumWidth(), Splitter->width() - 168));
  Splitter->setSizes({treeWidth, Splitter->width() - treeWidth});
  ThumbTimer->start();
}

void TBrowseForm::FitButtons() {
  // As wide as their texts need, so that the tree panel keeps its narrow width.
  int width = 10;
  for (QPushButton* button : {HelpBtn, CreateHTMLBtn, CloseBtn}) {
    const QString text = QString(button->text()).remove(QLatin1Char('&'));
    button->setFixedWidth(std::max(56, button->fontMetrics().horizontalAdvance(text) + 20));
    if (!button->isHidden()) width += button->width() + 6;
  }
  TreePanel->setMinimumWidth(width);
}

TBrowseForm::~TBrowseForm() {
  state_.position = pos();
  ThumbTimer->stop();
  CloseCache();
  const auto store = OpenUserSettings();
  store->setValue(kStoreGroup + QLatin1Char('/') + kTreeWidthKey, TreePanel->width());
  if (mode_ == kImageBrowser) {
    GFXFile::SetProgFunc(savedPrStart_, savedPrStep_, savedPrEnd_);
    if (!state_.BrowseFolder.isEmpty()) program_.settings.ImageDir = state_.BrowseFolder;
  }
}

void TBrowseForm::BuildControls() {
  Cap = new TMarsCaption(this);
  Cap->setObjectName(QStringLiteral("Cap"));
  Cap->SetBorderIcons(0);
  const ImageWorkspace& workspace = program_.workspace;
  if (workspace.ActiveCaptionColor.isValid()) Cap->SetActiveEndColor(workspace.ActiveCaptionColor);
  if (workspace.InactiveCaptionColor.isValid())
    Cap->SetInactiveEndColor(workspace.InactiveCaptionColor);

  TreePanel = new QWidget;
  TreePanel->setObjectName(QStringLiteral("TreePanel"));
  // Made once: a style's icon is decoded anew for every request.
  folderIcon_ = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
  TreeView = new QTreeWidget(TreePanel);
  TreeView->setObjectName(QStringLiteral("TreeView"));
  TreeView->setHeaderHidden(true);
  TreeView->setIconSize(QSize(16, 16));
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(6);
  HelpBtn = AddButton(*TreePanel, *buttons, "HelpBtn", "&Help");
  CreateHTMLBtn = AddButton(*TreePanel, *buttons, "CreateHTMLBtn", "C&reate HTML...");
  CloseBtn = AddButton(*TreePanel, *buttons, "CloseBtn", "&Close");
  buttons->addStretch();
  HelpBtn->setEnabled(program_.units.Has<op::ShowHelp>());
  auto* treeLayout = new QVBoxLayout(TreePanel);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  treeLayout->addWidget(TreeView);
  treeLayout->addLayout(buttons);

  ScrollBox = new QScrollArea;
  ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
  ScrollBox->setMinimumWidth(168);
  ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ThumbPanel = new QWidget;
  ThumbPanel->setObjectName(QStringLiteral("ThumbPanel"));
  ScrollBox->setWidget(ThumbPanel);
  ScrollBox->viewport()->installEventFilter(this);

  Splitter = new QSplitter(Qt::Horizontal);
  Splitter->setObjectName(QStringLiteral("Splitter"));
  Splitter->addWidget(TreePanel);
  Splitter->addWidget(ScrollBox);
  Splitter->setChildrenCollapsible(false);
  Splitter->setStretchFactor(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kFrame, Cap->Layout().caption.bottom() + 1 + kFrame, kFrame, kFrame);
  layout->addWidget(Splitter, 1);
  // Without a window manager's frame the corner grip resizes the window.
  layout->addWidget(new QSizeGrip(this), 0, Qt::AlignBottom | Qt::AlignRight);
  layout->setSpacing(0);

  for (size_t i = 0; i < cells_.size(); ++i) {
    Cell& cell = cells_[i];
    cell.caption = new QLabel(ThumbPanel);
    cell.caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    cell.caption->hide();
    cell.view = new ThumbView(ThumbPanel, [this, i] { CellDblClick(static_cast<int>(i)); });
    cell.view->hide();
  }

  ThumbTimer = new QTimer(this);
  ThumbTimer->setInterval(40);
  treeScanner_ = new TTreeScanner(this);
  treeScanner_->Recursive = false;

  connect(TreeView, &QTreeWidget::itemExpanded, this, &TBrowseForm::TreeViewExpanding);
  connect(TreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node) { TreeViewChanging(node); });
  connect(ThumbTimer, &QTimer::timeout, this, &TBrowseForm::ThumbTimerTimer);
  connect(HelpBtn, &QPushButton::clicked, this, &TBrowseForm::HelpBtnClick);
  connect(CreateHTMLBtn, &QPushButton::clicked, this, &TBrowseForm::CreateHTMLBtnClick);
  connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QTreeWidgetItem* TBrowseForm::AddNode(QTreeWidgetItem* parent, const QString& text,
                                      const QString& path) {
  auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView);
  node->setText(0, text);
  node->setData(0, kPathRole, path);
  node->setIcon(0, folderIcon_);
  if (HasSubfolders(path)) new QTreeWidgetItem(node);  // expandable until it is expanded
  return node;
}

void TBrowseForm::AddVolumeNodes() {
  QStyle* style = QApplication::style();
  AddNode(nullptr, QStringLiteral("/"), QStringLiteral("/"))
      ->setIcon(0, style->standardIcon(QStyle::SP_ComputerIcon));
  AddNode(nullptr, QDir::home().dirName(), WithSlash(QDir::homePath()))
      ->setIcon(0, style->standardIcon(QStyle::SP_DirHomeIcon));
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    if (IsUserVolume(volume))
      AddNode(nullptr, volume.displayName(), WithSlash(volume.rootPath()))
          ->setIcon(0, VolumeIcon(volume));
}

void TBrowseForm::AddCategoryNodes(intptr_t browseCategory) {
  if (!imageMenu_) return;
  QStyle* style = QApplication::style();
  QTreeWidgetItem* start = nullptr;
  for (QAction* item : imageMenu_->actions()) {
    QMenu* category = item->menu();
    if (!item->property("EffectItem").toBool() || !category || category->actions().size() < 2)
      continue;
    QAction* browse = category->actions().first();
    auto* node = new QTreeWidgetItem(TreeView);
    node->setText(0, ShownTitle(category->title()));
    node->setData(0, kPathRole, QVariant::fromValue(reinterpret_cast<quintptr>(browse)));
    node->setIcon(0, style->standardIcon(QStyle::SP_DirClosedIcon));
    if (reinterpret_cast<intptr_t>(browse) == browseCategory || !start) start = node;
  }
  if (start) TreeView->setCurrentItem(start);
}

void TBrowseForm::TreeViewExpanding(QTreeWidgetItem* node) {
  if (mode_ != kImageBrowser || !node) return;
  // Read once per opening from closed: a folder read already keeps its children (the
  // shown folder may be among them).
  if (node->childCount() > 0 && node->child(0)->data(0, kPathRole).isValid()) return;
  const QString folder = node->data(0, kPathRole).toString();
  qDeleteAll(node->takeChildren());
  treeScanner_->InitialDirectory = folder;
  treeScanner_->OnDirectoryFound = [this, node, folder](TTreeScanner& scanner) {
    const QString path = scanner.FileFound();
    if (path == folder) return;  // the folder itself
    const QString name = QFileInfo(path.chopped(1)).fileName();
    if (!name.startsWith(QLatin1Char('.'))) AddNode(node, name, path);
  };
  treeScanner_->ScanTree();
}

bool TBrowseForm::SelectFolder(const QString& folder) {
  const QString target = WithSlash(QFileInfo(folder).absoluteFilePath());
  // The top node that holds the folder most closely, then one level after the other.
  QTreeWidgetItem* node = nullptr;
  qsizetype best = -1;
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* top = TreeView->topLevelItem(i);
    const QString path = top->data(0, kPathRole).toString();
    if (target.startsWith(path) && path.size() > best) node = top, best = path.size();
  }
  if (!node) return false;
  for (;;) {
    const QString path = node->data(0, kPathRole).toString();
    if (path == target) break;
    const QString next = path + target.mid(path.size()).section(QLatin1Char('/'), 0, 0) + '/';
    node->setExpanded(true);
    QTreeWidgetItem* child = nullptr;
    for (int i = 0; i < node->childCount() && !child; ++i)
      if (node->child(i)->data(0, kPathRole).toString() == next) child = node->child(i);
    if (!child) break;
    node = child;
  }
  TreeView->setCurrentItem(node);
  TreeView->scrollToItem(node);
  return node->data(0, kPathRole).toString() == target;
}

void TBrowseForm::FreeCell(Cell& cell) {
  cell.tag = -1;
  cell.view->hide();
  cell.caption->hide();
  cell.view->SetBuffer(nullptr);
  cell.picture.Free();
}

void TBrowseForm::TreeViewChanging(QTreeWidgetItem* node) {
  // A folder left closed gives its subtree back; it is read again when opened.
  bool below = false;
  for (QTreeWidgetItem* up = node; up && !below; up = up->parent()) below = up == shownNode_;
  if (shownNode_ && !below && mode_ == kImageBrowser && !shownNode_->isExpanded() &&
      shownNode_->childCount() > 0) {
    qDeleteAll(shownNode_->takeChildren());
    new QTreeWidgetItem(shownNode_);
  }
  shownNode_ = node;
  CloseCache();
  for (Cell& cell : cells_) FreeCell(cell);
  items_.clear();
  if (node) ListItems(node);
  ScrollBox->verticalScrollBar()->setValue(0);
  ScrollBoxResize();
}

void TBrowseForm::ListItems(QTreeWidgetItem* node) {
  if (mode_ == kEffectBrowser) {
    auto* browse = reinterpret_cast<QAction*>(node->data(0, kPathRole).value<quintptr>());
    QMenu* category = browse ? qobject_cast<QMenu*>(browse->parent()) : nullptr;
    if (!category || !effects_) return;
    firstEffect_ = browse->property("Tag").toInt();
    const auto count = static_cast<int>(category->actions().size()) - 2;
    for (int i = 0; i < count; ++i)
      if (firstEffect_ + i < effects_->catalog.EffectCount())
        items_ << QString::fromStdString(effects_->catalog.Effect(firstEffect_ + i).path);
    scaledImage_.Free();
    if (UDBuffer* doc = program_.workspace.ActiveBuffer; doc && !doc->Empty())
      ScaleToThumbnail(scaledImage_, *doc, browsegrid::kBoxWidth, browsegrid::kBoxHeight, true,
                       false);
    return;
  }
  const QString folder = node->data(0, kPathRole).toString();
  if (folder.isEmpty()) return;  // the stand-in child of a folder not read yet
  state_.BrowseFolder = folder;
  treeScanner_->InitialDirectory = state_.BrowseFolder;
  treeScanner_->FileMask = QStringLiteral("*.*");
  treeScanner_->OnDirectoryFound = nullptr;
  treeScanner_->OnFileFound = [this](TTreeScanner& scanner) {
    if (GFXFile::GetDefaultFormat(QFile::encodeName(scanner.FileFound()).toStdString()))
      items_ << scanner.FileFound();
  };
  treeScanner_->ScanTree();
  treeScanner_->OnFileFound = nullptr;
  treeScanner_->FileMask.clear();
  OpenCache();
}

void TBrowseForm::OpenCache() {
  cacheChecked_ = false;
  if (mode_ != kImageBrowser || !program_.settings.CacheThumbs) return;
  // Without a cache file the thumbnails are made each time.
  if (cacheFile_.Open(CacheFilePath(state_.BrowseFolder)) && !cache_.Open(cacheFile_))
    cacheFile_.Close();
}

void TBrowseForm::CloseCache() {
  if (!cache_.IsOpen()) return;
  if (cache_.Close())
    cacheFile_.Remove();
  else
    cacheFile_.Close();
}

int TBrowseForm::Columns() const { return browsegrid::Columns(ScrollBox->viewport()->width()); }

void TBrowseForm::ScrollBoxResize() {
  const int columns = Columns();
  ThumbPanel->setFixedSize(ScrollBox->viewport()->width(),
                           browsegrid::PanelHeight(static_cast<int>(items_.size()), columns));
  for (Cell& cell : cells_)
    if (cell.tag >= 0) PlaceCell(cell, cell.tag, columns);
}

void TBrowseForm::PlaceCell(Cell& cell, int p, int columns) {
  const QSize size = cell.picture.Empty() ? QSize(browsegrid::kBoxWidth, browsegrid::kBoxHeight)
                                          : QSize(cell.picture.Width(), cell.picture.Height());
  cell.view->setGeometry(browsegrid::CentredThumb(p, columns, size));
  const QRect label = browsegrid::CaptionRect(p, columns);
  cell.caption->setGeometry(label);
  cell.caption->setText(
      cell.caption->fontMetrics().elidedText(cell.text, Qt::ElideMiddle, label.width()));
}

void TBrowseForm::ThumbTimerTimer() {
  ThumbTimer->stop();
  const int columns = Columns();
  const browsegrid::Range range = browsegrid::VisibleItems(
      ScrollBox->verticalScrollBar()->value(), ScrollBox->viewport()->height(), columns);
  const int last = std::min(range.last, static_cast<int>(items_.size()) - 1);
  for (Cell& cell : cells_)
    if (cell.tag >= 0 && (cell.tag < range.first || cell.tag > last)) FreeCell(cell);
  QElapsedTimer spent;
  spent.start();
  bool complete = true;
  for (int p = range.first; p <= last; ++p) {
    if (std::any_of(cells_.begin(), cells_.end(), [p](const Cell& c) { return c.tag == p; }))
      continue;
    const auto free =
        std::find_if(cells_.begin(), cells_.end(), [](const Cell& c) { return c.tag < 0; });
    if (free == cells_.end()) {
      complete = false;
      continue;
    }
    Cell& cell = *free;
    const bool costly = RenderCell(cell, p);
    cell.tag = p;
    cell.view->SetBuffer(cell.picture.Empty() ? nullptr : &cell.picture);
    PlaceCell(cell, p, columns);
    cell.view->show();
    cell.caption->show();
    if (costly || spent.elapsed() >= kTickBudgetMs) {
      complete = p == last;
      break;
    }
  }
  if (complete && !cacheChecked_ && cache_.IsOpen()) {
    const QString folder = state_.BrowseFolder;
    cache_.Sweep([&folder](const std::string& name) {
      return QFileInfo::exists(folder + QFile::decodeName(QByteArray::fromStdString(name)));
    });
    cacheChecked_ = true;
  }
  ThumbTimer->start();
}

bool TBrowseForm::RenderCell(Cell& cell, int p) {
  cell.picture.Free();
  cell.view->setToolTip(QString());
  if (mode_ == kEffectBrowser) {
    RenderEffectCell(cell, p);
    return true;
  }
  return RenderImageCell(cell, p);
}

bool TBrowseForm::RenderImageCell(Cell& cell, int p) {
  const QString path = items_[p];
  const QFileInfo file(path);
  cell.text = file.fileName();
  FileStamp stamp;
  const bool known = StampOf(path, stamp);
  const std::string name = QFile::encodeName(file.fileName()).toStdString();
  int imageWidth = 0, imageHeight = 0;
  bool costly = false;
  if (!known || !cache_.IsOpen() ||
      !cache_.Lookup(name, stamp, cell.picture, imageWidth, imageHeight)) {
    cell.picture.Free();
    UDBuffer image;
    costly = true;
    ++decoded_;
    const LoadImageResult result = LoadImageFile(program_, &image, path, 0, true);
    if ((result == kImageLoaded || result == kImageLoadedPartly || result == kImageReadError) &&
        !image.Empty()) {
      imageWidth = image.Width();
      imageHeight = image.Height();
      if (ScaleToThumbnail(cell.picture, image, browsegrid::kBoxWidth, browsegrid::kBoxHeight, true,
                           false) != 0)
        cell.picture.Free();
      else if (known && cache_.IsOpen())
        cache_.Store(name, stamp, cell.picture, imageWidth, imageHeight);
    }
  }
  if (!cell.picture.Empty())
    cell.view->setToolTip(QString::number(imageWidth) + QStringLiteral(" x ") +
                          QString::number(imageHeight) + QLatin1Char(' ') +
                          Translate(QStringLiteral("Pixels")) + QLatin1Char('\n') +
                          QString::number((stamp.size + 1023) / 1024) + QLatin1Char(' ') +
                          Translate(QStringLiteral("KBytes")));
  return costly;
}

void TBrowseForm::RenderEffectCell(Cell& cell, int p) {
  cell.text.clear();
  const int index = firstEffect_ + p;
  if (!effects_ || scaledImage_.Empty()) return;
  cell.picture.Alloc(Pair<int>(scaledImage_.Width(), scaledImage_.Height()));
  cell.picture.Copy(scaledImage_, Pair<int>(0, 0), 0xFFFFFFFFu);
  if (!effects_->tool.RenderPreview(index, scaledImage_, cell.picture)) {
    cell.picture.Free();
    return;
  }
  cell.text = TranslateName(DescriptorText(effects_->catalog.Effect(index).name));
}

void TBrowseForm::CellDblClick(int index) {
  const int p = cells_[static_cast<size_t>(index)].tag;
  if (p < 0 || p >= items_.size()) return;
  if (mode_ == kEffectBrowser) {
    chosenEffect_ = firstEffect_ + p;
  } else {
    LoadImageFile(program_, nullptr, items_[p], 0, false);
  }
  accept();
}

void TBrowseForm::HelpBtnClick() {
  program_.units.Call<op::ShowHelp>(property("HelpContext").toInt());
}

void TBrowseForm::CreateHTMLBtnClick() {
  program_.units.Call<op::CreateHtmlGallery>(this, state_.BrowseFolder,
                                             static_cast<int>(items_.size()));
  raise();
  activateWindow();
}

void TBrowseForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    CloseBtn->click();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TBrowseForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize) ScrollBoxResize();
  return QDialog::eventFilter(watched, event);
}
