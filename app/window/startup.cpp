// The main window's two ends: the ordered start sequence and the close query that ends
// the program, with the settings they read and write.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include "shell/afterfirstpaint.h"
#include "shell/displaysettings.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"
#include "window/paintbufferprefault.h"
#include "window/screencenter.h"

namespace {
const QString kToolbarsGroup = QStringLiteral("Toolbars");
const QString kToolbarState = QStringLiteral("State");
}  // namespace

void TMainForm::LoadSettings() {
  const auto store = OpenUserSettings();
  const SettingsLoadResult result =
      ::LoadSettings(*store, program_.settings, program_.language, program_.programDir);
  ApplyDisplaySettings(program_.settings);
  ShowSwatchColor(DrawColSwatch, program_.settings.DrawCol);
  ShowSwatchColor(BackColSwatch, program_.settings.BgndCol);
  if (result.placementStored) {
    RestorePosition(*this, {result.placement.left, result.placement.top});
    if (result.placement.maximized) setWindowState(windowState() | Qt::WindowMaximized);
  } else {
    move(0, 0);
    Toolbar->hide();
  }
  if (!result.levelStored) program_.units.Call<op::AskLevel>();
}

void TMainForm::SaveSettings() {
  const auto store = OpenUserSettings();
  ::SaveSettings(*store, program_.settings, {x(), y(), isMaximized()});
  // The tools' bar may sit in an image window that will not exist at the next start.
  if (Toolbar->parentWidget() != this) {
    Toolbar->setParent(this);
    addToolBar(Qt::LeftToolBarArea, Toolbar);
  }
  store->beginGroup(kToolbarsGroup);
  store->setValue(kToolbarState, saveState());
  store->endGroup();
  Toolbar->hide();
}

void TMainForm::StartUp(const QStringList& files) {
  LoadSettings();                             // 1: from here on every text is translated
  program_.units.Call<op::UseProgramHelp>();  // 2
  // 3: the splash; guarded because the panel frees itself when it closes.
  QPointer<QWidget> splash = files.isEmpty() ? program_.units.Call<op::CreateSplash>() : nullptr;
  if (splash) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    splash->move((screen.width() - splash->width()) / 2, (screen.height() - splash->height()) / 2);
  }
  program_.workspace.WorkArea = WorkspaceWidget()->rect();  // 4
  Tag = MenuWidth();  // 5, 6: the bar's height follows its contents
  // 7: a caption and its border.
  program_.workspace.CascadeStep = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 1 + 4;
  if (splash) {  // 8
    splash->show();
    splash->repaint();
  }
  // 9: the desktop's highlight colours stand in for the gradient caption colours.
  const QPalette palette = QGuiApplication::palette();
  program_.workspace.ActiveCaptionColor = palette.color(QPalette::Active, QPalette::Highlight);
  program_.workspace.InactiveCaptionColor = palette.color(QPalette::Inactive, QPalette::Mid);
  program_.units.Call<op::InstallLoadProgress>();  // 10
  // 12, 13: the palette bar.
  if (program_.settings.DefPal.isEmpty()) {
    program_.units.Call<op::SetPaletteSize>(program_.settings.PaletteCount, true);
  } else if (program_.units.Has<op::LoadFastPalette>() &&
             !program_.units.Call<op::LoadFastPalette>(program_.settings.DefPal)) {
    program_.settings.DefPal.clear();
  }
  program_.units.Call<op::ScanEffectPlugins>();                      // 14
  program_.units.Call<op::ScanPhotoshopPlugins>();                   // 15
  for (QToolButton* button : Funcbar->findChildren<QToolButton*>())  // 16
    button->setAutoRaise(program_.settings.FlatIcons);
  Palettebar->setVisible(true);  // 17
  {                              // 18
    const auto store = OpenUserSettings();
    store->beginGroup(kToolbarsGroup);
    const QByteArray state = store->value(kToolbarState).toByteArray();
    store->endGroup();
    if (!state.isEmpty()) restoreState(state);
  }
  if (!Funcbar->isHidden()) FitToToolbars();  // 19
  Command(Cmd::PaletteVisib)->setChecked(!Palettebar->isHidden());
  Command(Cmd::StdFuncVisib)->setChecked(!Funcbar->isHidden());
  if (program_.settings.MaxWQ || isMaximized()) {  // 20
    showMaximized();
  } else {
    fitFrameToWorkArea_ = true;
    FitFrameToWorkArea();
    show();
  }
  bufferPrefault_ = std::make_unique<PaintBufferPrefault>(*this);
  windowHandle()->installEventFilter(this);  // its first expose comes before its first paint
  program_.workspace.WorkArea = WorkspaceWidget()->rect();
  FloatPaletteBar();      // at the workspace's corner now that it has its place on screen
  if (files.isEmpty()) {  // 21
    CreateBlankImage();
  } else {
    for (const QString& file : files)
      if (program_.units.Call<op::OpenImageFile>(file) != 0) break;
  }
  program_.units.Call<op::ApplyZoom>();  // 22
  if (program_.settings.AlwaysDock && program_.workspace.ImageForm)
    program_.units.Call<op::DockToolbars>(*program_.workspace.ImageForm);  // 23
  NewImageWidth = 384;                                                     // 24
  NewImageHeight = 288;
  program_.units.Call<op::SelectDefaultTool>();      // 25
  if (!program_.units.Call<op::TwainAvailable>()) {  // 26
    Command(Cmd::SelectSource1)->setEnabled(false);
    Command(Cmd::Acquire1)->setEnabled(false);
  }
  program_.units.Call<op::SetRecentFilesMaximum>(program_.settings.MRUFiles);  // 27
  // 28: the language files beside the program.
  for (const QFileInfo& file :
       QDir(program_.programDir).entryInfoList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name))
    AddLanguageName(program_.language, file.filePath());
  // 29: the window manager maps the splash in its own time, after the event loop has started;
  // closed here it would never be seen. It gives way once the main window has been painted, so
  // that the screen is never without one of them.
  if (splash)
    RunAfterFirstPaint(*this, [splash] {
      if (splash) splash->close();
    });
}

QMargins TMainForm::FrameBorder() const {
  // None until the window manager has framed the window. A frame never lies inside its
  // client: a side that does comes from a frame and a client position of different
  // moments, and fitting to it would make the window larger than the screen.
  const QRect frame = frameGeometry(), client = geometry();
  const QMargins border{client.left() - frame.left(), client.top() - frame.top(),
                        frame.right() - client.right(), frame.bottom() - client.bottom()};
  const bool consistent =
      border.left() >= 0 && border.top() >= 0 && border.right() >= 0 && border.bottom() >= 0;
  return consistent ? border : QMargins();
}

void TMainForm::FitFrameToWorkArea() {
  const QRect frame = frameGeometry();
  const QScreen* screen = QGuiApplication::screenAt(QPoint(frame.center().x(), frame.top()));
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  frameMargins_ = FrameBorder();
  const QRect area = screen->availableGeometry();
  // Placed by its frame's corner. Before the window is framed its client leaves room for
  // a title bar: a client as large as the screen would be taken for a full-screen window
  // and left without a frame.
  const QMargins border = frameMargins_.isNull()
                              ? QMargins(0, style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0)
                              : frameMargins_;
  move(area.topLeft());
  resize(area.size().shrunkBy(border));
}

void TMainForm::RefitFrameToBorder() {
  if (!fitFrameToWorkArea_) return;
  const QMargins border = FrameBorder();
  if (border == frameMargins_) return;
  FitFrameToWorkArea();
  if (!border.isNull()) fitFrameToWorkArea_ = false;
}

bool TMainForm::ShutDownRequest() {
  if (Closing) return true;  // agreed once already: the settings are written
  if (!CloseAllImages(program_.workspace)) return false;
  try {
    SaveSettings();
  } catch (...) {
    // Settings that cannot be written must not keep the program from ending.
  }
  program_.language.Clear();
  program_.units.Call<op::FreeEffectCategories>();
  Closing = true;
  return true;
}
