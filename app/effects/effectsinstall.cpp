// The one place where the effects unit meets the shell: the shell's seams and commands,
// its image windows' status bars, views and settings.
#include "effects/effectsinstall.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "colours/colourops.h"
#include "comps/dsprogrs.h"
#include "comps/tbuffer.h"
#include "document/selection.h"
#include "document/zoom.h"
#include "effects/busyfilter.h"
#include "effects/compform.h"
#include "effects/effecthost.h"
#include "effects/effectmenus.h"
#include "effects/libraryprogress.h"
#include "effects/progresskeys.h"
#include "effects/zdlmodule.h"
#include "shell/afterfirstpaint.h"
#include "help/helpinstall.h"
#include "shell/lang.h"
#include "shell/messages.h"
#include "shell/program.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagefrm.h"
#include "window/imagefrmscroll.h"
#include "window/mainfrm.h"

namespace {

// Joins the effect host to the main window: one object, a child of that window, owns the host, its
// dialog, the display adapters and the library probe, and the shell reaches them through the
// operations registered at the end. A scan requested before the main window is visible waits for
// its first paint, unless the Image menu or a request for the names needs it sooner; a busy host
// delays it further. A scan drops the old effect items, refills the catalog and rebuilds the menu.
// The progress adapter looks up the current image window at each call, since there may be none.
TImageForm* FormOf(const ImageWorkspace& workspace, const UDBuffer& doc) {
  for (ImageWindow* window : workspace.ImgForms)
    if (&window->Document() == &doc) return qobject_cast<TImageForm*>(window);
  return nullptr;
}

class ShellEffectUi : public EffectUi {
 public:
  ShellEffectUi(Program& program, TMainForm& form) : program_(program), form_(form) {}

  void ShowError(const QString& text) override {
    QMessageBox box(QMessageBox::Warning, Translate(QStringLiteral("Err")), text, QMessageBox::Ok,
                    MessageOwner());
    box.exec();
  }
  void ShowImage(UDBuffer& doc) override {
    // NewCanvas calls this after swapping in pixels of another size, so the visible area is
    // updated before the zoom. RepaintImage leaves that step out. Both steps concern the active
    // buffer; another document just has its own window repainted.
    if (&doc == program_.workspace.ActiveBuffer) {
      program_.units.Call<op::UpdateVisibleArea>();
      program_.units.Call<op::ApplyZoom>();
    }
    RepaintView(doc);
  }
  void RepaintImage(UDBuffer& doc) override {
    if (&doc == program_.workspace.ActiveBuffer) program_.units.Call<op::ApplyZoom>();
    RepaintView(doc);
  }
  void RebuildSelection(UDBuffer& doc) override {
    ComputeSelectionBounds(doc);
    TraceSelectionOutline(program_.units, doc, true);
    ZoomSelectionOutline(program_.units, doc);
  }
  void SetBusyCursor(bool busy) override {
    // Qt keeps override cursors on a stack, so each call with true needs one with false, or the
    // busy cursor stays.
    if (busy)
      QApplication::setOverrideCursor(Qt::BusyCursor);
    else
      QApplication::restoreOverrideCursor();
  }
  void SetActivityTimer(bool on) override {
    if (on)
      form_.ActivityTimer.start();
    else
      form_.ActivityTimer.stop();
  }
  void UseProgramHelp() override {
    helpFile = program_.programDir + Translate(QStringLiteral("HelpFile"));
  }
  void UseEffectHelp(const QString& file) override { helpFile = program_.programDir + file; }
  std::vector<int32_t> PaletteColors() override {
    if (program_.units.Has<op::PaletteColors>()) return program_.units.Call<op::PaletteColors>();
    // Without the palette bar a grey ramp of its size stands in.
    std::vector<int32_t> colours(static_cast<size_t>(program_.settings.PaletteCount));
    for (size_t i = 0; i < colours.size(); ++i) {
      // Spreads 0 to 255 over the palette: with 16 colours, entry 1 is 255 / 15 = 17, giving
      // 0x111111, and entry 15 is white. The max avoids a division by zero for a palette of one
      // colour, which becomes black.
      const auto grey = static_cast<int32_t>(i * 255 / std::max<size_t>(colours.size() - 1, 1));
      colours[i] = grey << 16 | grey << 8 | grey;
    }
    return colours;
  }
  uint32_t ForeColor() override { return SwapColorBytes(program_.settings.DrawCol); }
  uint32_t BackColor() override { return SwapColorBytes(program_.settings.BgndCol); }

  QString helpFile;  // the application's help file

 private:
  // Does nothing when no image window shows the document.
  void RepaintView(UDBuffer& doc) {
    if (TImageForm* window = FormOf(program_.workspace, doc)) window->ShowBuf->repaint();
  }
  Program& program_;
  TMainForm& form_;
};

// The progress display of the current image window.
class StatusBarProgress : public ProgressView {
 public:
  StatusBarProgress(ImageWorkspace& workspace, TMainForm& form, BusyFilter& busy)
      : workspace_(workspace), form_(form), busy_(busy) {}

  void ShowBar(int32_t max) override {
    TImageForm* window = CurrentImageForm(workspace_);
    if (!window) return;
    // The bar fills the status bar from its Tag position, moved right by a visible Cancel button:
    // Tag 200, a button 60 wide and a status bar 500 wide give left 260 and width 240. The width
    // is kept at 1 or more in a narrow window.
    int left = window->ProgressBar->property("Tag").toInt();
    if (window->CancelProgressBtn->isVisible()) left += window->CancelProgressBtn->width();
    window->ProgressBar->setGeometry(left, window->ProgressBar->y(),
                                     std::max(window->StatusBar->width() - left, 1),
                                     window->ProgressBar->height());
    window->ProgressBar->SetMax(max);
    window->ProgressBar->SetPosition(0);
    window->ProgressBar->show();
  }
  void SetBarPosition(int32_t position) override {
    if (TImageForm* window = CurrentImageForm(workspace_))
      window->ProgressBar->SetPosition(position);
  }
  void SetBarMaximum(int32_t max) override {
    if (TImageForm* window = CurrentImageForm(workspace_)) window->ProgressBar->SetMax(max);
  }
  void HideBar() override {
    if (TImageForm* window = CurrentImageForm(workspace_)) window->ProgressBar->hide();
  }
  void RepaintImage() override {
    if (TImageForm* window = CurrentImageForm(workspace_)) window->ShowBuf->repaint();
  }
  void ShowStatus(const QString& text) override {
    if (TImageForm* window = CurrentImageForm(workspace_)) {
      window->SetPanelText(3, text);
      // repaint() draws at once, whereas update() would wait for the event loop, which gets no
      // turn while an effect is computing.
      window->StatusBar->repaint();
    }
  }
  void SetBusy(bool busy) override {
    busy_.SetBusy(busy);
    if (form_.Palettebar) form_.Palettebar->setEnabled(!busy);
  }
  bool CancelButtonVisible() override {
    TImageForm* window = CurrentImageForm(workspace_);
    return window && window->CancelProgressBtn->isVisible();
  }
  // Lets other handlers run in the middle of an operation, so code they can reach has to test
  // Busy() first, as ScanNow and EffectMenuClick do.
  void PumpEvents() override { QCoreApplication::processEvents(); }
  // The leading :: is needed, as without it the method would call itself.
  QString Translate(const QString& key) override { return ::Translate(key); }

 private:
  ImageWorkspace& workspace_;
  TMainForm& form_;
  BusyFilter& busy_;
};

// Owns the unit's objects for the main window's life.
class EffectsUnit : public QObject {
 public:
  // The members are built in declaration order: the host needs ui and view, and the box needs the
  // host. The busy filter's callback refers to box, which is built last, so it must not be called
  // during construction. The QObject base serves as message context and outlives the members.
  EffectsUnit(Program& program, TMainForm& form, ToolSwitch& tools)
      : QObject(&form),
        ui(program, form),
        busy([this] { return StopWidgets(); }),
        view(program.workspace, form, busy),
        host(*this, program, tools, ui, view, SteadyClock(),
             [&form](uint32_t msg, uintptr_t wParam, intptr_t lParam) {
               return form.Dispatch(msg, wParam, lParam);
             }),
        box(host, ui, DialogHooks(program, form)) {
    // The dialog can be attached only here, because the tool is built inside the host and the box
    // is built after it.
    host.tool.SetDialog(&box);
    connect(form.Image1, &QMenu::aboutToShow, this, [this, &form] { EnsureScanned(form); });
  }
  ~EffectsUnit() override {
    // The destructor's body runs before the members are destroyed, so the host's progress still
    // exists here. The program's pointer is cleared only if it still names this host.
    RemoveLibraryProgress(host.progress);
    if (host.program.effects == &host) host.program.effects = nullptr;
  }

  static CompFormHooks DialogHooks(Program& program, TMainForm& form) {
    CompFormHooks hooks;
    // The hooks look up the current image window when they are called, not when they are made.
    // Without one, this hook returns an empty rectangle.
    hooks.viewOnScreen = [&program] {
      TImageForm* window = CurrentImageForm(program.workspace);
      if (!window) return QRect();
      return QRect(window->MaxSize->mapToGlobal(QPoint(0, 0)), window->MaxSize->size());
    };
    hooks.screenArea = [&program, &form] {
      TImageForm* window = CurrentImageForm(program.workspace);
      // Prefers the screen that shows the image and falls back to that of the main window.
      const QScreen* screen = window ? window->screen() : form.screen();
      return screen ? screen->availableGeometry() : QRect();
    };
    hooks.hotKeys = [&program](int key, Qt::KeyboardModifiers modifiers) {
      // The main window's key map hands keys to the current image window.
      if (TImageForm* window = CurrentImageForm(program.workspace)) {
        // sendEvent delivers before it returns, so the event can live on the stack; a posted event
        // would have to be on the heap.
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(window, &event);
      }
    };
    hooks.focusMainWindow = [&form] { form.activateWindow(); };
    hooks.editColor = [&program](const QString& caption, QColor colour,
                                 const std::function<void(const QColor&)>& changed) {
      ShapeColor shape;
      shape.caption = caption;
      // Drops the alpha byte, so 0xFF336699 is handed over as 0x336699; QColor::fromRgb makes the
      // changed colour opaque again.
      shape.rgb = colour.rgb() & 0xFFFFFFu;
      shape.apply = [changed](uint32_t rgb, uint32_t) { changed(QColor::fromRgb(rgb)); };
      program.units.Call<op::EditShapeColor>(shape);
    };
    hooks.openBrowser = [&form](intptr_t item) {
      form.PostProgramMessage(WM_OPENEFFECTBROWSER, 0, item);
    };
    hooks.imageMenu = form.Image1;
    return hooks;
  }

  // Each category's Browse item opens the effect browser on that category.
  static void ConnectBrowseItems(TMainForm& form) {
    for (QAction* item : form.Image1->actions()) {
      QMenu* category = item->menu();
      if (!category || category->actions().isEmpty() || !item->property("EffectItem").toBool())
        continue;
      // Relies on the catalog putting the Browse item first in a category. It was built disabled,
      // because BuildEffectMenus got no browse callback.
      QAction* browse = category->actions().first();
      browse->setEnabled(true);
      // With the action itself as context, the connection ends when a rebuild deletes the item.
      QObject::connect(browse, &QAction::triggered, browse, [browse, &form] {
        form.PostProgramMessage(WM_OPENEFFECTBROWSER, 0, reinterpret_cast<intptr_t>(browse));
      });
    }
  }

  // Built anew at each call, since the Cancel button belongs to whichever image window is current.
  QList<QWidget*> StopWidgets() {
    QList<QWidget*> widgets{&box};
    if (TImageForm* window = CurrentImageForm(host.program.workspace))
      widgets << window->CancelProgressBtn;
    return widgets;
  }

  // Reading the effect libraries would hold back the main window's first appearance: before
  // it is shown the scan waits for its first paint, and anything that needs the effects
  // before then (the Image menu opening, their names) has it done at once.
  void ScanEffectPlugins(TMainForm& form) {
    // A second request made while one is waiting does the scan now instead of queueing another.
    if (scanPending_) return EnsureScanned(form);
    if (form.isVisible()) return ScanNow(form);
    scanPending_ = true;
    RunAfterFirstPaint(form, [this, &form] { EnsureScanned(form); });
  }
  void EnsureScanned(TMainForm& form) {
    // Late callers end here: a first paint, retry or menu opening that comes after the scan, or
    // after ForgetPendingScan, finds the flag cleared and does nothing.
    if (!scanPending_) return;
    // A picture named on the command line may still be loading, which holds the host:
    // the scan follows as soon as the load is over.
    if (host.Busy()) {
      // The flag stays set, so the retry finds the scan still due. Until then the callers go on
      // with the catalog as it stands. With this as context, the timer is dropped if the unit is
      // destroyed.
      QTimer::singleShot(kBusyRetryMs, this, [this, &form] { EnsureScanned(form); });
      return;
    }
    ScanNow(form);
  }
  void ForgetPendingScan() { scanPending_ = false; }

  ShellEffectUi ui;
  BusyFilter busy;
  StatusBarProgress view;
  EffectHost host;
  TCompForm box;
  ZdlFileProbe probe;

 private:
  void ScanNow(TMainForm& form) {
    // Cleared before the tests, so with UseZDL off the request counts as handled and is not tried
    // again.
    scanPending_ = false;
    if (!host.program.settings.UseZDL || host.Busy()) return;
    // The old items go before the catalog is refilled, because their tags are indexes into the old
    // table.
    RemoveEffectMenus(*form.Image1);
    const QList<QAction*> bar = form.menuBar()->actions();
    // The first entry of the menu bar supplies the item height; an empty bar gives 0.
    const int itemHeight = bar.isEmpty() ? 0 : form.menuBar()->actionGeometry(bar.first()).height();
    int workHeight = host.program.workspace.WorkArea.height();
    // Stands in when the workspace has no usable work area height.
    if (workHeight <= 0 && QGuiApplication::primaryScreen())
      workHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
    ScanEffectFolder(host.catalog, host.program.programDir + QStringLiteral("Comps/"),
                     {FixedMenuItems(*form.Image1), workHeight, itemHeight}, probe);
    BuildEffectMenus(*form.Image1, host.catalog, [this](int tag) { host.EffectMenuClick(tag); },
                     {});
    // The Browse items stay disabled unless an effect browser is provided.
    if (host.program.units.Has<op::EffectBrowse>()) ConnectBrowseItems(form);
  }

  static constexpr int kBusyRetryMs = 50;
  bool scanPending_ = false;
};

}  // namespace

void InstallEffects(Program& program, TMainForm& form) {
  // The main window is the unit's parent and deletes it. program.tools is dereferenced here, so it
  // must be set before this call.
  auto* unit = new EffectsUnit(program, form, *program.tools);
  EffectHost& host = unit->host;
  program.effects = &host;
  UnitHub& units = program.units;
  // The operations capture the unit or its host without owning them, so they are tied to the
  // unit's life.
  units.ProvideWhileAlive<op::ScanEffectPlugins>(*unit,
                                                 [unit, &form] { unit->ScanEffectPlugins(form); });
  units.ProvideWhileAlive<op::FreeEffectCategories>(*unit, [unit, &form] {
    // The waiting scan is dropped as well, or the first paint would bring the menus back.
    unit->ForgetPendingScan();
    RemoveEffectMenus(*form.Image1);
  });
  units.ProvideWhileAlive<op::TranslatedEffectNames>(*unit, [unit, &form] {
    // Carries out a waiting scan first, so that the names do not come from a catalog that has yet
    // to be filled.
    unit->EnsureScanned(form);
    return TranslatedEffectNames(unit->host.catalog);
  });
  units.ProvideWhileAlive<op::TranslatedCategoryNames>(*unit, [unit, &form] {
    unit->EnsureScanned(form);
    return TranslatedCategoryNames(unit->host.catalog);
  });
  units.ProvideWhileAlive<op::EffectMessage>(
      *unit, [&host](uint32_t msg, uintptr_t wParam, intptr_t lParam) {
        return host.tool.HandleEffectMessage(msg, wParam, lParam);
      });
  units.ProvideWhileAlive<op::UseProgramHelp>(*unit, [unit] { unit->ui.UseProgramHelp(); });
  units.ProvideWhileAlive<op::CurrentHelpFile>(*unit, [unit] { return unit->ui.helpFile; });
  units.ProvideWhileAlive<op::OperationRunning>(*unit, [&host] { return host.Busy(); });
  units.ProvideWhileAlive<op::CancelOperation>(*unit, [&host] { host.progress.RequestStop(); });
  units.ProvideWhileAlive<op::InstallLoadProgress>(*unit, [&host] {
    InstallLibraryProgress(host.progress, [&host](bool show) {
      if (TImageForm* window = CurrentImageForm(host.program.workspace))
        window->CancelProgressBtn->setVisible(show);
    });
  });
  units.ProvideWhileAlive<op::NameOperation>(
      *unit, [&host](const QString& key) { host.progress.SetOperationKey(key); });
  units.ProvideWhileAlive<op::PreviewStale>(*unit, [&host] {
    // The slot at index ZDL_PARAMETER_BLOCK_SIZE gets 1 in one block and 0 in the other, so the
    // two differ even when the parameter values equal those of the last run.
    host.tool.LastRunValues[ZDL_PARAMETER_BLOCK_SIZE] = 1;
    host.tool.EditedValues[ZDL_PARAMETER_BLOCK_SIZE] = 0;
  });
}
