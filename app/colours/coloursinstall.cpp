/*
 * Ties the colour code to the main window through one object that registers the palette, dialog
 * and key operations in the unit hub and filters events of the swatches and the palette bar. A
 * swatch press, a colour key and a call from another unit reach the same dialog, made on first
 * use, and the chosen colours travel back through the ShapeColor's apply callback. Moves of the
 * floating bar are answered by snapping it.
 */
#include "colours/coloursinstall.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>

#include "colours/colorsel.h"
#include "colours/colourkeys.h"
#include "colours/colourops.h"
#include "colours/palettebar.h"
#include "colours/palettesnap.h"
#include "colours/swatches.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "window/imagewindow.h"
#include "window/mainfrm.h"

namespace {

class ColoursUnit : public QObject {
 public:
  ColoursUnit(Program& program, TMainForm& form)
      : QObject(&form),
        program_(program),
        units_(program.units),
        form_(form),
        drawSwatch_(form.DrawColSwatch),
        backSwatch_(form.BackColSwatch),
        bar_(form.Palettebar),
        workspace_(form.WorkspaceWidget()),
        palette_(program, *form.Palettebar) {
    for (QWidget* watched :
         {form.DrawColSwatch, form.BackColSwatch, static_cast<QWidget*>(form.Palettebar)})
      watched->installEventFilter(this);
    // The handlers below capture this object, so each one provided here needs its counterpart in
    // the destructor.
    UnitHub& units = program.units;
    units.Provide<op::SetPaletteSize>(
        [this](int count, bool regenerate) { palette_.SetPaletteSize(count, regenerate); });
    units.Provide<op::SetPaletteEntry>(
        [this](int index, uint32_t rgb) { palette_.SetPaletteEntry(index, rgb); });
    units.Provide<op::PaletteColors>([this] { return palette_.Colors(); });
    units.Provide<op::CreateColorSel>([this]() -> QWidget* {
      // The form owns the dialog. If it has been destroyed, the QPointer reads null and a new one
      // is made.
      if (!colorSel_) colorSel_ = new TColorSel(program_, &form_);
      return colorSel_;
    });
    units.Provide<op::EditShapeColor>([this](const ShapeColor& shape) { EditShapeColor(shape); });
    units.Provide<op::ColourKeyDown>(
        [this](int key, int modifiers) { return keys_.KeyDown(key, modifiers); });
  }
  // As a child of the form, the unit is normally deleted after TMainForm's own members are gone,
  // so the hub is reached through units_ and not through form_.
  ~ColoursUnit() override {
    units_.Withdraw<op::SetPaletteSize>();
    units_.Withdraw<op::SetPaletteEntry>();
    units_.Withdraw<op::PaletteColors>();
    units_.Withdraw<op::CreateColorSel>();
    units_.Withdraw<op::EditShapeColor>();
    units_.Withdraw<op::ColourKeyDown>();
  }

 protected:
  // Only the watched widgets themselves: the main window may be half destroyed.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == drawSwatch_ || watched == backSwatch_)) {
      ActivateColorSel(watched == backSwatch_);
      // Consumes the press, so the swatch itself does not handle it.
      return true;
    }
    // The move has already happened and is passed on; snapping follows as a second move.
    if (watched == bar_ && event->type() == QEvent::Move)
      if (auto* bar = qobject_cast<QToolBar*>(watched)) ToolPanelMove(*bar);
    return false;
  }

 private:
  void EditShapeColor(const ShapeColor& shape) {
    if (!colorSel_) colorSel_ = new TColorSel(program_, &form_);
    colorSel_->EditShapeColor(shape);
  }

  // A press on either swatch edits its colour.
  void ActivateColorSel(bool background) {
    ShapeColor shape;
    shape.caption =
        Translate(background ? QStringLiteral("SelBackCol") : QStringLiteral("SelDrawCol"));
    shape.rgb = CurrentColor(program_.settings, background);
    shape.tag = CurrentColorTag(program_, background);
    // Runs for every change the dialog sends, so the swatch's colour follows while the dialog is
    // still open.
    shape.apply = [this, background](uint32_t rgb, uint32_t tag) {
      SetCurrentColor(program_, background, rgb, tag);
    };
    EditShapeColor(shape);
  }

  // The floating bar settles on the work area's edges, under the main window's bar and
  // beside the image windows (all in screen coordinates).
  void ToolPanelMove(QToolBar& bar) {
    // A docked bar is not a window and is left alone. snapping_ stops the Move event caused by
    // bar.move below from starting another round.
    if (snapping_ || !workspace_ || !bar.isWindow() || !bar.isVisible()) return;
    const QRect work(workspace_->mapToGlobal(QPoint(0, 0)), workspace_->size());
    QList<QRect> windows;
    for (const ImageWindow* window : program_.workspace.ImgForms)
      windows << QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    const QPoint to = SnapPaletteBar(bar.frameGeometry(), work, work.top() - 1, windows);
    // Already in place, so no further move is made.
    if (to == bar.frameGeometry().topLeft()) return;
    snapping_ = true;
    bar.move(to);
    snapping_ = false;
  }

  Program& program_;
  UnitHub& units_;
  TMainForm& form_;
  const QObject *drawSwatch_, *backSwatch_, *bar_;  // compared only: they may be half destroyed
  QPointer<QWidget> workspace_;
  PaletteBar palette_;
  // Declared after program_, which its initializer uses.
  ColourKeys keys_{program_, [this](bool background) { ActivateColorSel(background); }};
  QPointer<TColorSel> colorSel_;
  bool snapping_ = false;
};

}  // namespace

// Not leaked: the constructor makes form the parent, and Qt deletes children with their parent.
void InstallColours(Program& program, TMainForm& form) { new ColoursUnit(program, form); }
