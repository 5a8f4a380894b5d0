// The main window's construction, commands, message dispatch, key and wheel routing,
// image window activation (the image windows' host) and the Undo/Redo button upkeep.
#include "window/mainfrm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWindow>
#include <algorithm>

#include "document/p_udbuf.h"
#include "shell/cursors.h"
#include "shell/lang.h"
#include "shell/messages.h"
#include "shell/program.h"
#include "shell/programtitle.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagewindow.h"
#include "window/paintbufferprefault.h"
#include "window/windowmenu.h"

namespace {
constexpr char kHomePage[] = "https://www.vintoma.example/";
}  // namespace

// The order matters: workspace_ must exist before BuildBars, since FloatPaletteBar measures it,
// and the menu comes before the bars because the function bar's buttons connect to the actions
// that Command() returns and read their enabled state at once.
TMainForm::TMainForm(Program& program) : program_(program) {
  program_.mainForm = this;
  program_.workspace.host = this;
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QString::fromLatin1(kProgramTitle));
  setProperty("HelpContext", kHelpContext);
  workspace_ = new QWidget(this);
  workspace_->setObjectName(QStringLiteral("Workspace"));
  workspace_->setBackgroundRole(QPalette::Dark);
  workspace_->setAutoFillBackground(true);
  workspace_->installEventFilter(this);
  setCentralWidget(workspace_);

  BuildMainMenu();
  BuildBars();
  InstallProgramCursors();

  // Twenty ticks a second drive the Undo and Redo buttons, the moving selection outline and the
  // relinking of windows.
  ActivityTimer.setInterval(50);
  connect(&ActivityTimer, &QTimer::timeout, this, &TMainForm::ActivateIconFunc);
  ActivityTimer.start();
  // The image windows connect their handlers; both timers switch themselves off.
  DragTimer.setInterval(100);
  DragTimer.setSingleShot(true);
  ImageChangeTimer.setInterval(100);
  ImageChangeTimer.setSingleShot(true);

  // A selection trace switches the timer off until the rescaling that follows it.
  program_.units.Provide<op::ActivityTimer>([this](bool on) {
    if (on)
      ActivityTimer.start();
    else
      ActivityTimer.stop();
  });
  // Qt keeps override cursors on a stack, so each call with true needs its own call with false, or
  // the wait cursor stays.
  program_.units.Provide<op::BusyCursor>([](bool busy) {
    if (busy)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  });

  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          &TMainForm::ApplicationStateChanged);
  // From here on, commands bound by the units end up in InstallCommand, which needs the actions
  // built above.
  program_.units.AttachCommandBinder(
      [this](Cmd command, const UnitHub::Handler& handler) { InstallCommand(command, handler); });
}

TMainForm::~TMainForm() {
  // Image windows destroyed with the workspace must not post to a dying window.
  if (program_.mainForm == this) program_.mainForm = nullptr;
  // The pointers are cleared only if they still name this window, so another window registered
  // since keeps its place.
  if (program_.workspace.host == this) program_.workspace.host = nullptr;
  // The binder and the ActivityTimer operation captured this and would call into a destroyed
  // window; the BusyCursor operation captures nothing and may stay.
  program_.units.AttachCommandBinder(nullptr);
  program_.units.Withdraw<op::ActivityTimer>();
}

QToolButton* TMainForm::Button(const QString& name) const { return findChild<QToolButton*>(name); }

// Connecting adds to what is there: a second call for the same command would leave both handlers
// running on one trigger. The bool that triggered() carries is dropped.
void TMainForm::InstallCommand(Cmd command, std::function<void()> handler) {
  QAction* action = Command(command);
  connect(action, &QAction::triggered, this, [handler] { handler(); });
  action->setEnabled(true);
  handled_[static_cast<size_t>(command)] = true;
}

// Messages posted by PostProgramMessage arrive here from the event loop. Dispatch's result has no
// receiver on this path; only direct callers of Dispatch see it.
bool TMainForm::event(QEvent* event) {
  if (event->type() == ProgramMessageEvent::EventType()) {
    const auto& message = static_cast<const ProgramMessageEvent&>(*event);
    Dispatch(message.msg, message.wParam, message.lParam);
    return true;
  }
  const bool handled = QMainWindow::event(event);
  // The border may become known with any event the window manager's framing brings.
  RefitFrameToBorder();
  return handled;
}

intptr_t TMainForm::Dispatch(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  // The whole range, both ends included, belongs to the effects unit, and its result is passed on;
  // the messages handled below all return 0.
  if (msg >= kFirstEffectMessage && msg <= kLastEffectMessage)
    return program_.units.Call<op::EffectMessage>(msg, wParam, lParam);
  switch (msg) {
    case WM_OPENEFFECTBROWSER:
      program_.units.Call<op::SelectPreviousTool>(1);
      program_.units.Call<op::EffectBrowse>(lParam);
      break;
    case WM_LASTIMAGECLOSED:
      // The workspace gets a blank image in place of the last one, except while Closing is set. If
      // no window could be made, the tool is not resumed.
      if (!Closing && CreateBlankImage()) program_.units.Call<op::ResumeTool>();
      break;
    case WM_DISCARDBLANKIMAGES:
      // A long operation lets events through while it runs (its Cancel button): the blank
      // images go once it has ended.
      if (program_.units.Call<op::OperationRunning>())
        PostProgramMessage(WM_DISCARDBLANKIMAGES, 0, 0);
      else
        DiscardBlankImages();
      break;
    default:
      break;
  }
  return 0;
}

// Returns null when no window could be created. The blankStart mark is what later lets
// DiscardBlankImages tell this image from one the user opened or made.
ImageWindow* TMainForm::CreateBlankImage() {
  ImageWindow* window = NewImageWindow(program_.workspace, program_.units, 384, 288, QString());
  if (!window) return nullptr;
  window->Document().blankStart = true;
  window->UpdateCaption();
  window->show();
  window->FitWindowToImage();
  return window;
}

void TMainForm::DiscardBlankImages() {
  // A single window stays even if it is an untouched blank.
  if (program_.workspace.ImgForms.size() == 1) return;
  // The loop walks a copy, so a window leaving ImgForms as it is deleted cannot upset the
  // iteration. A blank whose changeCount is no longer 0 is kept.
  const QList<ImageWindow*> windows = program_.workspace.ImgForms;
  for (ImageWindow* window : windows)
    if (window->Document().blankStart && window->Document().changeCount == 0) delete window;
}

// Watches three objects: the native window until its frame is settled, the workspace for its size,
// and the palette bar for its position. It only observes; the events still go on to their targets.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && watched == static_cast<QObject*>(windowHandle())) {
    // Before the window paints: its buffer is ready, and the first paint is at the
    // window's final size.
    bufferPrefault_.reset();
    RefitFrameToBorder();
    // Once the frame no longer needs fitting there is nothing left to watch on the native window,
    // so the filter takes itself off.
    if (!fitFrameToWorkArea_) windowHandle()->removeEventFilter(this);
  }
  if (watched == workspace_ && event->type() == QEvent::Resize)
    program_.workspace.WorkArea = workspace_->rect();
  // Moves inside an image window or while hidden are not recorded, so FloatPaletteBar can put the
  // bar back where it last floated in view.
  if (watched == Palettebar && event->type() == QEvent::Move && Palettebar->isWindow() &&
      Palettebar->isVisible())
    paletteFloatsAt_ = Palettebar->pos();
  return QMainWindow::eventFilter(watched, event);
}

// ShutDownRequest has the last word: on false the event is ignored and the window stays open with
// nothing changed here.
void TMainForm::closeEvent(QCloseEvent* event) {
  if (!ShutDownRequest()) {
    event->ignore();
    return;
  }
  // A floating palette is a window of its own and would keep the program running; the
  // image windows closing after this give it back, so it stays hidden from now on.
  closing_ = true;
  if (Palettebar && Palettebar->isWindow()) Palettebar->hide();
  event->accept();
}

void TMainForm::ApplicationStateChanged(Qt::ApplicationState state) {
  // Every state other than active counts as inactive, including hidden and suspended.
  program_.workspace.AppInactive = state != Qt::ApplicationActive;
  if (program_.workspace.ImageForm) program_.workspace.ImageForm->UpdateCaptionColors();
}

void TMainForm::ImageWindowChosen(int index) {
  // Starting a running single-shot timer restarts it, so several choices in quick succession give
  // one timeout, 100 ms after the last.
  ImageChangeTimer.start();
  ActivateImageWindow(index);
}

void TMainForm::TakeBackToolbar(QToolBar* bar, Qt::ToolBarArea area) {
  if (bar->parentWidget() == this) return;
  if (bar == Palettebar) {
    FloatPaletteBar();
    return;
  }
  // Read before setParent, which hides the widget. isHidden() reports only an explicit hide, so a
  // bar inside a parent that is itself not shown still counts as shown.
  const bool visible = !bar->isHidden();
  bar->setParent(this);
  addToolBar(area, bar);
  bar->setVisible(visible);
}

void TMainForm::ShowZoomLabel(const QString& text) {
  if (auto* label = findChild<QLabel*>(QStringLiteral("ZoomLabel"))) label->setText(text);
}

// Returns at once; Dispatch runs later from the event loop. Qt owns the event after postEvent and
// drops it if the window is destroyed first.
void TMainForm::PostProgramMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  QCoreApplication::postEvent(this, new ProgramMessageEvent(msg, wParam, lParam));
}

// Switches the active image in a fixed order: the tool is suspended while the old image is still
// current, then ImageForm and ActiveBuffer move to the new one, and only then is the tool resumed.
// An index out of range or the window already active changes nothing.
void TMainForm::ActivateImageWindow(int index) {
  if (index < 0 || index >= program_.workspace.ImgForms.size() ||
      program_.workspace.ImgForms[index] == program_.workspace.ImageForm)
    return;
  ImageWindow* const next = program_.workspace.ImgForms[index];
  // ImageForm and ActiveBuffer change at different steps, so the periodic upkeep pauses until both
  // agree again.
  ActivityTimer.stop();
  program_.units.Call<op::SuspendTool>();
  program_.units.Call<op::ForgetMousePosition>();
  ImageWindow* const previous = program_.workspace.ImageForm;
  // Taken before the switch: a maximised view carries over to the next window, which also gets the
  // toolbars docked, whatever AlwaysDock says.
  const bool wasMaximized = previous && previous->IsMaximized();
  if (program_.settings.AlwaysDock) program_.units.Call<op::DockToolbars>(*next);
  if (previous) previous->ClearStatusPanel();
  program_.workspace.ImageForm = next;
  next->ClearStatusPanel();
  Zoom->setValue(next->ZoomPos);
  program_.workspace.ActiveBuffer = &next->Document();
  program_.units.Call<op::UpdateVisibleArea>();
  program_.units.Call<op::ApplyZoom>();
  if (wasMaximized) {
    next->Maximize();
    program_.units.Call<op::DockToolbars>(*next);
  } else if (next->IsMinimized()) {
    next->Restore();
  }
  next->raise();
  next->activateWindow();
  program_.units.Call<op::ResumeTool>();
  if (program_.workspace.ActiveBuffer->outline) program_.units.Call<op::ZoomSelectionOutline>();
  ActivityTimer.start();
  next->UpdateCaptionColors();
}

void TMainForm::ActivateIconFunc() {
  const UDBuffer* current =
      program_.workspace.ImageForm ? &program_.workspace.ImageForm->Document() : nullptr;
  // The two differ in the middle of a switch, and the tick is skipped. With no image both are
  // null; the tick goes on and disables both buttons.
  if (current != program_.workspace.ActiveBuffer) return;
  const bool toolIdle = program_.units.Call<op::ToolPhase>() == 0;
  const bool usable = !program_.workspace.ImgForms.isEmpty() && current && toolIdle;
  // The flag picks the list: false asks for an undo step, true for a redo step. Neither is offered
  // while a tool is in a phase other than 0.
  const bool canUndo = usable && program_.units.Call<op::HasUndoStep>(*current, false);
  const bool canRedo = usable && program_.units.Call<op::HasUndoStep>(*current, true);
  if (UndoBtn->isEnabled() != canUndo) UndoBtn->setEnabled(canUndo);
  if (RedoBtn->isEnabled() != canRedo) RedoBtn->setEnabled(canRedo);
  if (program_.workspace.ImageForm) program_.workspace.ImageForm->MarchOutline();
  if (program_.workspace.LayoutChanged) {
    // Cleared before the call, so a change raised during the linking is picked up on the next
    // tick. Several changes between two ticks cost one linking.
    program_.workspace.LayoutChanged = false;
    program_.units.Call<op::LinkAdjacentWindows>();
  }
}

// Adds one pixel per menu item, the window frame's width and 32 spare. Items of 40, 45 and 50 with
// a frame of 8 give 41 + 46 + 51 + 8 + 32 = 178.
int TMainForm::MenuWidth() const {
  QMenuBar* bar = menuBar();
  bar->adjustSize();
  int sum = 0;
  const QList<QAction*> items = bar->actions();
  for (auto it = items.crbegin(); it != items.crend(); ++it)
    sum += bar->actionGeometry(*it).width() + 1;
  return sum + (frameGeometry().width() - width()) + 32;
}

void TMainForm::FitToToolbars() {
  // ContentsBtn is the last button of the function bar, so its right edge stands for that bar,
  // which the loop leaves out. With right() at 600 and Tag at 550 the start is 605; an option bar
  // wanting 640 raises it to 640.
  int least = std::max(ContentsBtn->geometry().right() + 1 + 4, Tag);
  for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
    if (bar != Funcbar && toolBarArea(bar) == Qt::TopToolBarArea && bar->isVisible())
      least = std::max(least, bar->sizeHint().width());
  // The height follows the docked bars by itself; the width only while not maximised.
  if (!isMaximized()) setMinimumWidth(least);
}

void TMainForm::ApplyLanguage() {
  // Only measures the menu anew; the minimum width follows at the next FitToToolbars.
  Tag = MenuWidth();
  for (ImageWindow* window : program_.workspace.ImgForms) {
    window->UpdateCaption();
    if (auto* antiAlias = window->findChild<QWidget*>(QStringLiteral("AntiAliasBtn")))
      antiAlias->setToolTip(Translate(QStringLiteral("AABtn")));
  }
  ApplyEffectMenuLanguage();
  program_.units.Call<op::UseProgramHelp>();
  program_.units.Call<op::SelectPreviousTool>(1);
}

// Names are matched to menu items purely by position, so the Image menu must list categories and
// effects in the same order as the two name lists. Items tagged -1 are passed over without using
// up a name.
void TMainForm::ApplyEffectMenuLanguage() {
  const QStringList effects = program_.units.Call<op::TranslatedEffectNames>();
  const QStringList categories = program_.units.Call<op::TranslatedCategoryNames>();
  qsizetype nextEffect = 0, nextCategory = 0;
  // The ampersand goes in front after the escaping, so it still marks the first letter as the
  // shortcut: "Blur" becomes "&Blur". When the names run out, the item's text becomes empty.
  const auto translated = [](const QStringList& names, qsizetype& next) {
    return next < names.size() ? QStringLiteral("&") + EscapeMenuText(names[next++]) : QString();
  };
  for (QAction* item : Image1->actions()) {
    if (item->property("Tag").toInt() == -1) continue;
    if (QMenu* category = item->menu()) {
      const QList<QAction*> subItems = category->actions();
      if (!subItems.isEmpty()) subItems[0]->setText(Translate(QStringLiteral("Browse")));
      item->setText(translated(categories, nextCategory));
      // Entry 0 is the Browse item and entry 1 keeps its text, so a category of five entries uses
      // three effect names and the next category continues from there.
      for (qsizetype i = 2; i < subItems.size(); ++i)
        subItems[i]->setText(translated(effects, nextEffect));
    } else {
      item->setText(translated(effects, nextEffect));
    }
  }
}

// Goes through closeEvent, so the shutdown can still be refused.
void TMainForm::Exit1Click() { close(); }

void TMainForm::PaletteVisibClick() {
  // Decided before the bar may be undocked. A bar visible inside an image window is first made
  // floating and then hidden, so the next click shows it as a floating window.
  const bool show = !Palettebar->isVisible();
  if (!Palettebar->isWindow()) FloatPaletteBar();
  Palettebar->setVisible(show);
  Command(Cmd::PaletteVisib)->setChecked(show);
}

void TMainForm::StdFuncVisibClick() {
  const bool show = !Funcbar->isVisible();
  Funcbar->setVisible(show);
  // Sets the tick from the bar's real state instead of relying on the action's own toggling.
  Command(Cmd::StdFuncVisib)->setChecked(show);
  FitToToolbars();
}

void TMainForm::HomepageClick() {
  if (!QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHomePage))))
    ShowMessageByKey(QStringLiteral("CantOpenBrowser"), QStringLiteral("Err"),
                     MessageKind::Warning);
}
