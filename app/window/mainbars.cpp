// The tool bars of the main window: the function bar with the zoom control and the colour
// swatches, the palette bar, the tools' bar and the dock for the tools' option bars.
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QSpinBox>
#include <QStyle>
#include <QtMath>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "shell/program.h"
#include "shell/settings.h"
#include "window/barglyphcache.h"
#include "window/barglyphs.h"
#include "window/mainfrm.h"

namespace {

QWidget* Swatch(QWidget* parent, const char* name, const char* hint, uint32_t bgr, int x) {
  auto* swatch = new QLabel(parent);
  swatch->setObjectName(QLatin1String(name));
  swatch->setToolTip(QLatin1String(hint));
  // Its own roles: inherited ones would be the bar's.
  swatch->setBackgroundRole(QPalette::Window);
  swatch->setForegroundRole(QPalette::WindowText);
  swatch->setAutoFillBackground(true);
  swatch->setFrameStyle(QFrame::Box | QFrame::Plain);
  ShowSwatchColor(swatch, bgr);
  swatch->setGeometry(x, 4, 11, 14);
  return swatch;
}

// A button's glyph with a disabled form that is plainly faded: the style's own greying
// leaves dark single-colour glyphs looking as if they could be pressed.
GlyphPictures FadedGlyph(const QIcon& standard) {
  QList<QSize> sizes = standard.availableSizes();
  if (sizes.isEmpty()) sizes = {QSize(16, 16), QSize(24, 24), QSize(32, 32)};
  GlyphPictures pictures;
  for (const QSize& size : sizes) {
    const QImage normal = standard.pixmap(size).toImage();
    QImage faded = normal.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < faded.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(faded.scanLine(y));
      for (int x = 0; x < faded.width(); ++x) {
        const int grey = qGray(row[x]);
        row[x] = qRgba(grey, grey, grey, qAlpha(row[x]) * 3 / 10);
      }
    }
    pictures.push_back({normal, faded});
  }
  return pictures;
}

// Buttons: name, the command it triggers (a menu item's, or one of its own), hint, the
// desktop theme's icon and the fallback when the theme has none: the style's glyph, or
// one of ours where the style has none that shows the command.
struct ButtonSpec {
  const char* name;
  Cmd command;
  const char* hint;
  const char* themeIcon;
  QStyle::StandardPixmap standard;
  std::optional<BarGlyph> own;
};
const ButtonSpec kButtons[] = {
    {nullptr, {}, nullptr, nullptr, {}, {}},
    {"NewBtn", Cmd::New1, "New Picture", "document-new", QStyle::SP_FileIcon, {}},
    {"OpenBtn", Cmd::OpenImage1, "Open Image", "document-open", QStyle::SP_DialogOpenButton, {}},
    {"SaveBtn", Cmd::Save1, "Save Image", "document-save", QStyle::SP_DialogSaveButton, {}},
    {"CloseAllBtn", Cmd::CloseAll1, "Close All Images", "window-close", {}, BarGlyph::CloseAll},
    {"AcquireBtn", Cmd::Acquire1, "Acquire from Scanner", "scanner", {}, BarGlyph::Scanner},
    {"PrintBtn", Cmd::Print1, "Print Image", "document-print", {}, BarGlyph::Printer},
    {"OpenPrevBtn", Cmd::OpenPrevBtn, "Open Previous Image in Folder", "go-previous",
     QStyle::SP_ArrowLeft, {}},
    {"OpenNextBtn", Cmd::OpenNextBtn, "Open Next Image in Folder", "go-next", QStyle::SP_ArrowRight, {}},
    {nullptr, {}, nullptr, nullptr, {}, {}},
    {"UndoBtn", Cmd::Undo1, "Undo", "edit-undo", QStyle::SP_ArrowBack, {}},
    {"RedoBtn", Cmd::Redo1, "Redo", "edit-redo", QStyle::SP_ArrowForward, {}},
    {"CopyBtn", Cmd::Copy1, "Copy", "edit-copy", QStyle::SP_FileLinkIcon, {}},
    {"PasteBtn", Cmd::Paste1, "Paste", "edit-paste", QStyle::SP_DialogApplyButton, {}},
    {"PasteAsNewBtn", Cmd::PasteAsNew1, "Paste as New Image", "window-new",
     QStyle::SP_FileDialogNewFolder, {}},
    {"DeleteBtn", Cmd::DeleteBtn, "Clear Image", "edit-clear", QStyle::SP_TrashIcon, {}},
    {nullptr, {}, nullptr, nullptr, {}, {}},
    {"InfoBtn", Cmd::Info1, "Image Information", "dialog-information",
     QStyle::SP_MessageBoxInformation, {}},
    {"QOBTextBtn", Cmd::QOBTextBtn, "Write Text", "insert-text", QStyle::SP_FileDialogDetailedView, {}},
    {nullptr, {}, nullptr, nullptr, {}, {}},
    {"HelpBtn", Cmd::HelpBtn, "Help", "help-browser", QStyle::SP_DialogHelpButton, {}},
    {"PrefsBtn", Cmd::PrefsMenu, "Preferences", "preferences-system",
     QStyle::SP_FileDialogListView, {}},
    {"CascadeBtn", Cmd::Cascade1, "Cascade Windows", "window-restore",
     QStyle::SP_TitleBarNormalButton, {}},
    {nullptr, {}, nullptr, nullptr, {}, {}},
    {"HomePageBtn", Cmd::Homepage1, "Visit Home Page", "web-browser", {}, BarGlyph::WebPage},
    {"ContentsBtn", Cmd::Contents1, "Help Contents", "help-contents",
     QStyle::SP_FileDialogInfoView, {}},
};

// The glyph of the index-th button (separators left out), from the desktop theme or the
// fallback.
GlyphPictures ButtonGlyph(int index) {
  for (const ButtonSpec& spec : kButtons) {
    if (!spec.name || index-- > 0) continue;
    const QIcon fallback = spec.own ? DrawBarGlyph(*spec.own)
                                    : QApplication::style()->standardIcon(spec.standard);
    return FadedGlyph(QIcon::fromTheme(QLatin1String(spec.themeIcon), fallback));
  }
  return {};
}

int GlyphedButtons() {
  return static_cast<int>(
      std::count_if(std::begin(kButtons), std::end(kButtons), [](const ButtonSpec& spec) { return spec.name; }));
}

}  // namespace

void ShowSwatchColor(QWidget* swatch, uint32_t bgr) {
  // The colour fills the swatch inside its black line (a style sheet would do the same,
  // but the first one the program sets costs the start a style of its own).
  QPalette palette = swatch->palette();
  palette.setColor(QPalette::Window, QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
  palette.setColor(QPalette::WindowText, Qt::black);
  swatch->setPalette(palette);
}

void TMainForm::BuildFuncbar() {
  Funcbar = new QToolBar(QStringLiteral("Standard"), this);
  Funcbar->setObjectName(QStringLiteral("Funcbar"));
  Funcbar->setMovable(false);
  Funcbar->setFloatable(false);
  Funcbar->setAllowedAreas(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, Funcbar);

  auto* panel = new QWidget(Funcbar);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFixedSize(98, 22);
  auto* zoomIcon = new QLabel(panel);
  zoomIcon->setObjectName(QStringLiteral("ZoomIcon"));
  zoomIcon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(14, 14));
  zoomIcon->setGeometry(3, 4, 14, 14);
  auto* zoomLabel = new QLabel(panel);
  zoomLabel->setObjectName(QStringLiteral("ZoomLabel"));
  zoomLabel->setGeometry(18, 3, 29, 16);
  zoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Zoom = new QSpinBox(panel);
  Zoom->setObjectName(QStringLiteral("Zoom"));
  Zoom->setRange(-8, 32);
  Zoom->setValue(1);
  Zoom->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  Zoom->setGeometry(47, 1, 17, 20);
  // The zoom keys and typing belong to the image window: the arrows are for the mouse.
  Zoom->setFocusPolicy(Qt::NoFocus);
  BackColSwatch = Swatch(panel, "BackCol", "Background Color", program_.settings.BgndCol, 65);
  DrawColSwatch = Swatch(panel, "DrawCol", "Drawing Color", program_.settings.DrawCol, 77);
  Funcbar->addWidget(panel);

  const QSize iconSize = Funcbar->iconSize();
  const int shown =
      qCeil(std::max(iconSize.width(), iconSize.height()) * qApp->devicePixelRatio());
  const std::vector<QIcon> glyphs = CachedBarGlyphs(
      BarGlyphCacheFile(), QApplication::style()->name(), shown, GlyphedButtons(), ButtonGlyph);
  size_t glyph = 0;
  for (const ButtonSpec& spec : kButtons) {
    if (!spec.name) {
      Funcbar->addSeparator();
      continue;
    }
    auto* button = new QToolButton(Funcbar);
    button->setObjectName(QLatin1String(spec.name));
    button->setFixedSize(23, 22);
    button->setToolTip(QLatin1String(spec.hint));
    button->setIcon(glyphs[glyph++]);
    QAction* shared = Command(spec.command);
    button->setEnabled(shared->isEnabled());
    connect(shared, &QAction::changed, button,
            [button, shared] { button->setEnabled(shared->isEnabled()); });
    connect(button, &QToolButton::clicked, shared, &QAction::trigger);
    Funcbar->addWidget(button);
  }

  UndoBtn = Button(QStringLiteral("UndoBtn"));
  RedoBtn = Button(QStringLiteral("RedoBtn"));
  ContentsBtn = Button(QStringLiteral("ContentsBtn"));
  DummyPopup = new QMenu(this);
  DummyPopup->setObjectName(QStringLiteral("DummyPopup"));
  for (QToolButton* button : {UndoBtn, RedoBtn}) {
    // Their enabling follows the current document's lists (ActivateIconFunc).
    disconnect(Command(button == UndoBtn ? Cmd::Undo1 : Cmd::Redo1), &QAction::changed, button,
               nullptr);
    button->setFixedSize(30, 22);
    button->setAutoRepeat(true);
    button->setMenu(DummyPopup);
    button->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

void TMainForm::BuildBars() {
  BuildFuncbar();

  // The palette bar floats above the workspace or docks into an image window, never into
  // the main window's own edges.
  Palettebar = new QToolBar(QStringLiteral("Palette"), this);
  Palettebar->setObjectName(QStringLiteral("Palettebar"));
  Palettebar->setMovable(false);
  Palettebar->setOrientation(Qt::Vertical);
  // Hidden until the start shows it: shown now, it would get a window of its own for nothing.
  Palettebar->hide();
  FloatPaletteBar();
  Palettebar->installEventFilter(this);
  connect(Palettebar, &QToolBar::visibilityChanged, this, [this](bool visible) {
    // The bar closed by itself: the menu item loses its tick (and docking, which hides
    // and shows it again, keeps it).
    if (!isMinimized()) Command(Cmd::PaletteVisib)->setChecked(visible);
  });

  Toolbar = new QToolBar(QStringLiteral("Toolbar"), this);
  Toolbar->setObjectName(QStringLiteral("Toolbar"));
  Toolbar->setAllowedAreas(Qt::LeftToolBarArea);
  addToolBar(Qt::LeftToolBarArea, Toolbar);
  Toolbar->hide();
}

void TMainForm::FloatPaletteBar() {
  const bool visible = !Palettebar->isHidden();
  // A floating palette never takes the keyboard: the main window's keys and menu
  // shortcuts stay with the main window while it floats.
  constexpr Qt::WindowFlags kFloating = Qt::Tool | Qt::WindowDoesNotAcceptFocus;
  // Made a window again only when it is not one of this window's: each time makes a new
  // native window.
  if (Palettebar->parentWidget() != this || (Palettebar->windowFlags() & kFloating) != kFloating ||
      toolBarArea(Palettebar) != Qt::NoToolBarArea) {
    removeToolBar(Palettebar);  // a stored layout of an older run may have docked it here
    Palettebar->setParent(this, kFloating);
    Palettebar->setAttribute(Qt::WA_ShowWithoutActivating);
  }
  Palettebar->setOrientation(Qt::Vertical);
  Palettebar->adjustSize();
  // Where it floated last, or at the workspace's top right corner.
  const QPoint corner =
      workspace_->mapToGlobal(QPoint(workspace_->width() - Palettebar->width(), 0));
  Palettebar->move(paletteFloatsAt_.value_or(corner));
  Palettebar->setVisible(visible && !closing_);
}

void TMainForm::AddOptionBar(QToolBar* bar) {
  addToolBarBreak(Qt::TopToolBarArea);
  bar->setMovable(false);
  addToolBar(Qt::TopToolBarArea, bar);
}
