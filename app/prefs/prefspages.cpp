// The nine pages of the preferences: their controls, ranges and the handlers they call.
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "comps/tbuffer.h"
#include "document/zoom.h"
#include "filters/qt/filtersinstall.h"
#include "prefs/gammapatterns.h"
#include "prefs/prefsfrm.h"
#include "shell/namedwidgets.h"
#include "shell/unitops.h"
#include "shell/units.h"

namespace {

// The page is the box's parent, so Qt deletes the box together with the page. The caption is read
// as Latin-1, so a character outside that set would come out wrong.
QCheckBox* Check(QWidget* page, const char* name, const char* caption) {
  return Named(new QCheckBox(QString::fromLatin1(caption), page), name);
}

// The step binds the arrows, not the keyboard: a user can still type a value between two steps, so
// whoever reads the box has to round it where that matters.
QSpinBox* Spin(QWidget* page, const char* name, int low, int high, int step = 1) {
  auto* spin = Named(new QSpinBox(page), name);
  spin->setRange(low, high);
  spin->setSingleStep(step);
  spin->setMaximumWidth(120);  // numbers, not text: no need to stretch across the page
  return spin;
}

// The "&" in a caption works as an Alt key only when a buddy is given, since that is the control
// which gets the focus. The buddy must exist already, so the pages create their controls before
// their labels.
QLabel* Label(QWidget* page, const char* name, const char* caption, QWidget* buddy = nullptr) {
  auto* label = Named(new QLabel(QString::fromLatin1(caption), page), name);
  if (buddy) label->setBuddy(buddy);
  return label;
}

QToolButton* FolderButton(QWidget* page, const char* name) {
  auto* button = Named(new QToolButton(page), name);
  button->setText(QStringLiteral("..."));
  return button;
}

// An edit with its browse button on one row.
QHBoxLayout* EditRow(QLineEdit* edit, QToolButton* button) {
  // The row has no parent yet; it gets one when the caller adds it to the page's layout. The edit
  // and the button already belong to the page.
  auto* row = new QHBoxLayout;
  row->addWidget(edit);
  row->addWidget(button);
  return row;
}

// A page whose controls stand under each other from the top.
QVBoxLayout* Column(QWidget* page) {
  // Passing the page to the constructor installs this as its layout. A widget takes one such
  // layout, so each page calls this once and adds its other rows and forms to the result.
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(12, 12, 12, 12);
  return column;
}

}  // namespace

// Like the other pages, this one is returned without a parent, so the caller has to take it over.
// The members point at children of the page and are valid as long as it lives.
QWidget* TPreferences::BuildGeneralPage() {
  auto* page = new QWidget;
  FixRefreshCB = Check(page, "FixRefreshCB", "&Smooth zoomed views (pre-scale the image)");
  Clipping = Check(page, "Clipping", "&Tools and effects work on the visible part only");
  QVBoxLayout* column = Column(page);
  column->addWidget(FixRefreshCB);
  column->addWidget(Clipping);
  column->addStretch();
  return page;
}

QWidget* TPreferences::BuildInterfacePage() {
  auto* page = new QWidget;
  ResizeNeighCB = Check(page, "ResizeNeighCB", "&Resize linked image windows together");
  FlatIconsCB = Check(page, "FlatIconsCB", "&Flat tool buttons");
  MaxWQCB = Check(page, "MaxWQCB", "&Maximize the main window at start");
  AlwaysDockCB = Check(page, "AlwaysDockCB", "Tool bars follow the current image &window");
  MinToTaskbarCB = Check(page, "MinToTaskbarCB", "Minimize images to the &taskbar");

  // The zoom's label stands left of its arrows and is placed by FixZoomChanged.
  auto* zoomRow = Named(new QWidget(page), "ZoomRow");
  // The children of this row are placed by hand instead of by a layout, which lets the number sit
  // between the box and a spin box cut down to its arrows.
  FixZoomCB = Check(zoomRow, "FixZoomCB", "Open new images at a fi&xed zoom");
  // No layout sizes this box, so its width has to be settled here; the arrows are placed from it a
  // few lines below.
  FixZoomCB->adjustSize();
  ZoomUpDown = Spin(zoomRow, "ZoomUpDown", kMinZoomPos, kMaxZoomPos);
  ZoomUpDown->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  // A width of 17 leaves room for the arrows but not for a number, and the 64 pixels before them
  // are for ZoomValLab. With a check box 200 wide, the arrows cover 264 to 280.
  ZoomUpDown->setGeometry(FixZoomCB->width() + 64, 0, 17, 22);
  ZoomValLab = Label(zoomRow, "ZoomValLab", "1");
  // Centres the box in the row's 22 pixels: a box 18 high starts at y = 2.
  FixZoomCB->move(0, (22 - FixZoomCB->height()) / 2);
  // right() is the last pixel inside the arrows, hence the + 1: in the example above the row is
  // 281 wide. Without a layout the row has no size of its own to report, so the column needs a
  // fixed one.
  zoomRow->setFixedSize(ZoomUpDown->geometry().right() + 1, 22);
  // Connected last, because setRange can change the value and send the signal, and the handler
  // also needs ZoomValLab to exist.
  connect(ZoomUpDown, &QSpinBox::valueChanged, this, &TPreferences::FixZoomChanged);

  Level = Named(new QGroupBox(QStringLiteral("User level"), page), "Level");
  // The group holds the ids; the frame around the buttons is Level, which also owns the group.
  LevelItems = new QButtonGroup(Level);
  auto* levelColumn = new QVBoxLayout(Level);
  int id = 0;
  for (const char* caption : {"&Novice", "&Expert"}) {
    auto* item = new QRadioButton(QString::fromLatin1(caption), Level);
    // The ids are given explicitly, 0 for Novice and 1 for Expert, because they stand for the
    // level in the settings. Left to itself, Qt would hand out negative ids. A new level belongs
    // at the end, or stored levels change their meaning.
    LevelItems->addButton(item, id++);
    levelColumn->addWidget(item);
  }

  QVBoxLayout* column = Column(page);
  // The casts give the braced list one element type; the list on the files page needs none, as its
  // controls are all check boxes.
  for (QWidget* control : {static_cast<QWidget*>(ResizeNeighCB), static_cast<QWidget*>(FlatIconsCB),
                           static_cast<QWidget*>(MaxWQCB), static_cast<QWidget*>(AlwaysDockCB),
                           static_cast<QWidget*>(MinToTaskbarCB), zoomRow})
    column->addWidget(control);
  // Left alignment keeps the frame at its natural width instead of stretching it across the page.
  column->addWidget(Level, 0, Qt::AlignLeft);
  column->addStretch();
  return page;
}

// The check boxes here have no handler, but the length and both buttons of the recent files act as
// soon as they are used, so Cancel does not take them back.
QWidget* TPreferences::BuildFilesPage() {
  auto* page = new QWidget;
  BackupFiles = Check(page, "BackupFiles", "&Keep a backup of a file before overwriting it");
  AutoLoadPalCB = Check(page, "AutoLoadPalCB", "Use the &palette of loaded images");
  AutoReloadCB = Check(page, "AutoReloadCB", "&Reload images after saving them with fewer colours");
  CacheThumbs = Check(page, "CacheThumbs", "Keep the browser's &thumbnails");
  FileListLength = Spin(page, "FileListLength", 0, 16);
  connect(FileListLength, &QSpinBox::valueChanged, this, &TPreferences::FileListLenChange);
  ClrFListBtn = Named(new QPushButton(QStringLiteral("C&lear List"), page), "ClrFListBtn");
  RemEntriesBtn =
      Named(new QPushButton(QStringLiteral("Remove &Missing Files"), page), "RemEntriesBtn");
  connect(ClrFListBtn, &QPushButton::clicked, this, &TPreferences::ClrFListBtnClick);
  connect(RemEntriesBtn, &QPushButton::clicked, this, &TPreferences::RemEntriesBtnClick);

  auto* recent = Named(new QGroupBox(QStringLiteral("Recent files"), page), "RecentGroup");
  auto* recentRows = new QGridLayout(recent);
  // These controls were created as children of the page; adding them to the group's grid makes the
  // group their parent. The member pointers stay valid.
  recentRows->addWidget(Label(recent, "FileListLab", "List &length", FileListLength), 0, 0);
  recentRows->addWidget(FileListLength, 0, 1);
  recentRows->addWidget(ClrFListBtn, 1, 0);
  recentRows->addWidget(RemEntriesBtn, 1, 1);

  QVBoxLayout* column = Column(page);
  for (QWidget* control : {BackupFiles, AutoLoadPalCB, AutoReloadCB, CacheThumbs})
    column->addWidget(control);
  column->addWidget(recent, 0, Qt::AlignLeft);
  column->addStretch();
  return page;
}

// The boxes count in MB while the settings hold KB, so 2 here is stored as 2048. The upper limit
// of 512 is a starting point: a larger stored amount widens the range when the dialog opens.
QWidget* TPreferences::BuildUndoPage() {
  auto* page = new QWidget;
  UndoMem = Spin(page, "UndoMem", 1, 512);
  UndoDisk = Spin(page, "UndoDisk", 1, 512);
  UndoMem->setSuffix(QStringLiteral(" MB"));
  UndoDisk->setSuffix(QStringLiteral(" MB"));
  UndoDirEdit = Named(new QLineEdit(page), "UndoDirEdit");
  UndoDirBtn = FolderButton(page, "UndoDirBtn");
  connect(UndoDirBtn, &QToolButton::clicked, this,
          [this] { BrowseForDir(UndoDirEdit, QStringLiteral("BrowseUndoDir")); });
  // textChanged also comes when code sets the text, for example after browsing; editingFinished
  // comes on Return or when the edit loses the focus. The palette edit on the colours page shares
  // this slot.
  connect(UndoDirEdit, &QLineEdit::textChanged, this, &TPreferences::UndoDirEditChange);
  connect(UndoDirEdit, &QLineEdit::editingFinished, this, &TPreferences::UndoDirEditChange);
  SpaceOnDisk = Label(page, "SpaceOnDisk", "Free space:");
  SpaceOnDiskNum = Label(page, "SpaceOnDiskNum", "");

  auto* form = new QFormLayout;
  form->addRow(Label(page, "UndoMemLab", "&Memory for undo", UndoMem), UndoMem);
  form->addRow(Label(page, "UndoDiskLab", "&Disk space for undo", UndoDisk), UndoDisk);
  form->addRow(Label(page, "UndoDirLab", "Undo &folder", UndoDirEdit),
               EditRow(UndoDirEdit, UndoDirBtn));
  auto* space = new QHBoxLayout;
  space->setSpacing(8);
  space->addWidget(SpaceOnDisk);
  space->addWidget(SpaceOnDiskNum);
  space->addStretch();
  // The empty label puts the free space in the field column, right under the folder.
  form->addRow(QString(), space);
  QVBoxLayout* column = Column(page);
  column->addLayout(form);
  column->addStretch();
  return page;
}

QWidget* TPreferences::BuildPluginsPage() {
  auto* page = new QWidget;
  UseZDLCB = Check(page, "UseZDLCB", "Use the &effect plug-ins");
  UseAdobeCB = Check(page, "UseAdobeCB", "Use &Photoshop-compatible filters");
  AdobeLocEdit = Named(new QLineEdit(page), "AdobeLocEdit");
  AdobeLocBtn = FolderButton(page, "AdobeLocBtn");
  connect(AdobeLocBtn, &QToolButton::clicked, this,
          [this] { BrowseForDir(AdobeLocEdit, QStringLiteral("BrowseAdobeDir")); });
  PluginList = Named(new QPlainTextEdit(page), "PluginList");
  PluginList->setReadOnly(true);
  // The operation may have no provider, and then the list stays empty. The names are read once,
  // while the page is built, and stand one to a line.
  if (units_.Has<op::FailedFilterFiles>())
    PluginList->setPlainText(units_.Call<op::FailedFilterFiles>().join(QLatin1Char('\n')));

  QVBoxLayout* column = Column(page);
  column->addWidget(UseZDLCB);
  column->addWidget(UseAdobeCB);
  column->addWidget(Label(page, "AdobeLocLab", "Filter &folder", AdobeLocEdit));
  column->addLayout(EditRow(AdobeLocEdit, AdobeLocBtn));
  column->addWidget(Label(page, "PluginListLab", "Plug-ins that could not be loaded"));
  column->addWidget(PluginList);
  return page;
}

// The list starts without rows. Its row numbers match the positions in the program's language
// names, so row 1 is the second name.
QWidget* TPreferences::BuildLanguagePage() {
  auto* page = new QWidget;
  Langs = Named(new QListWidget(page), "Langs");
  QVBoxLayout* column = Column(page);
  column->addWidget(Label(page, "LangsLab", "&Language of the program", Langs));
  column->addWidget(Langs);
  return page;
}

QWidget* TPreferences::BuildExtensionsPage() {
  auto* page = new QWidget;
  ExtensBox = Named(new QListWidget(page), "ExtensBox");
  // itemChanged comes for changes made by code as well as for clicks, so filling the list or
  // setting a tick from the handler itself sends it again.
  connect(ExtensBox, &QListWidget::itemChanged, this, &TPreferences::ExtensBoxClickCheck);
  QVBoxLayout* column = Column(page);
  column->addWidget(
      Label(page, "ExtensLab", "&Open these file types with this program", ExtensBox));
  column->addWidget(ExtensBox);
  return page;
}

QWidget* TPreferences::BuildColorsPage() {
  auto* page = new QWidget;
  ColorInHexCB = Check(page, "ColorInHexCB", "Show colour values in &hexadecimal");
  // The arrows move in fours from 8, but 14 can be typed; applying the dialog takes that down to
  // 12.
  PalEntries = Spin(page, "PalEntries", 8, 256, 4);
  DefPalEdit = Named(new QLineEdit(page), "DefPalEdit");
  DefPalBtn = FolderButton(page, "DefPalBtn");
  connect(DefPalBtn, &QToolButton::clicked, this, &TPreferences::BrowseForFile);
  connect(DefPalEdit, &QLineEdit::textChanged, this, &TPreferences::UndoDirEditChange);
  connect(DefPalEdit, &QLineEdit::editingFinished, this, &TPreferences::UndoDirEditChange);

  auto* form = new QFormLayout;
  form->addRow(Label(page, "PalEntriesLab", "&Colours in the palette bar", PalEntries), PalEntries);
  form->addRow(Label(page, "DefPalLab", "&Palette file at start", DefPalEdit),
               EditRow(DefPalEdit, DefPalBtn));
  QVBoxLayout* column = Column(page);
  column->addWidget(ColorInHexCB);
  column->addLayout(form);
  column->addStretch();
  return page;
}

QWidget* TPreferences::BuildGammaPage() {
  auto* page = new QWidget;
  // Kept beside the single controls so that the handlers can reach the page as a whole.
  gammaSheet_ = page;
  UseGamma = Check(page, "UseGamma", "&Correct the gamma of the image views");
  UseDefaults = Check(page, "UseDefaults", "Use the system &defaults");
  // clicked comes from the user or from click(), not from setChecked, so code that sets these
  // boxes has to bring the page's enabled state up to date itself.
  connect(UseGamma, &QCheckBox::clicked, this, &TPreferences::GammaCorShow);
  connect(UseDefaults, &QCheckBox::clicked, this, &TPreferences::GammaCorShow);

  // Each row holds the addresses of three members, so that one loop can create the controls and
  // store them. Grey is a gamma in hundredths and the colours are offsets to it: grey 180 with red
  // -20 gives red 1.60. The last number is the slider's page step, not the widget.
  const struct {
    QSlider** bar;
    TBuffer** view;
    QLabel** label;
    const char *barName, *viewName, *labelName, *caption;
    int low, high, page;
  } kChannels[] = {
      {&GreyGammaBar, &GammaGrey, &GammaGreyLab, "GreyGammaBar", "GammaGrey", "GammaGreyLab",
       "Grey", 90, 400, 10},
      {&RedGammaBar, &GammaRed, &GammaRedLab, "RedGammaBar", "GammaRed", "GammaRedLab", "Red", -20,
       20, 5},
      {&GreenGammaBar, &GammaGreen, &GammaGreenLab, "GreenGammaBar", "GammaGreen", "GammaGreenLab",
       "Green", -20, 20, 5},
      {&BlueGammaBar, &GammaBlue, &GammaBlueLab, "BlueGammaBar", "GammaBlue", "GammaBlueLab",
       "Blue", -20, 20, 5},
  };
  auto* grid = new QGridLayout;
  int row = 0;
  for (const auto& channel : kChannels) {
    auto* bar = Named(new QSlider(Qt::Horizontal, page), channel.barName);
    bar->setRange(channel.low, channel.high);
    bar->setPageStep(channel.page);
    // Connected after setRange on purpose: a new slider stands at 0, so the grey one jumps to 90
    // there and would call the handler before the members below are set.
    connect(bar, &QSlider::valueChanged, this, &TPreferences::GammaBarChange);
    auto* view = Named(new TBuffer(page), channel.viewName);
    // The view has exactly the size of the test pattern, so the pattern is neither scaled nor cut.
    view->setFixedSize(kGammaPatternWidth, kGammaPatternHeight);
    auto* label = Label(page, channel.labelName, "");
    // Room for the number is kept from the start, since the label is still empty and the bars
    // would otherwise shift once it gets a text.
    label->setMinimumWidth(36);
    grid->addWidget(new QLabel(QString::fromLatin1(channel.caption), page), row, 0);
    grid->addWidget(bar, row, 1);
    grid->addWidget(label, row, 2);
    grid->addWidget(view, row, 3);
    *channel.bar = bar;
    *channel.view = view;
    *channel.label = label;
    ++row;
  }
  QVBoxLayout* column = Column(page);
  column->addWidget(UseGamma);
  column->addWidget(UseDefaults);
  column->addLayout(grid);
  column->addStretch();
  return page;
}
