// The clipboard unit and its place in the main window.
#include "clipboard/clipboardinstall.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <memory>
#include <utility>

#include "clipboard/clipboardio.h"
#include "clipboard/editcmds.h"
#include "shell/program.h"
#include "shell/units.h"
#include "window/mainfrm.h"

namespace {

void ShowPasteOffer(TMainForm& form) {
  const bool offered = ClipboardOffersImage();
  for (const Cmd command : {Cmd::Paste1, Cmd::PasteAsNew1})
    form.Command(command)->setEnabled(offered);
}

}  // namespace

void InstallClipboard(Program& program, TMainForm& form) {
  UnitHub& units = program.units;
  units.Command(Cmd::Copy1, [&program] { Copy1Click(program, true); });
  units.Command(Cmd::Paste1, [&program] { Paste1Click(program); });
  units.Command(Cmd::PasteAsNew1, [&program] { PasteAsNew1Click(program); });
  units.Command(Cmd::Delete1, [&program] { Delete1Click(program, true); });
  units.Command(Cmd::Cut1, [&program] { Cut1Click(program); });
  ShowPasteOffer(form);
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &form,
                   [&form] { ShowPasteOffer(form); });

  // Undo and Redo are disabled in the open menu while they have nothing to do; afterwards
  // their shortcuts work again, and their handlers check for themselves.
  QAction* undo = form.Command(Cmd::Undo1);
  QAction* redo = form.Command(Cmd::Redo1);
  auto enabledBefore = std::make_shared<std::pair<bool, bool>>();
  QObject::connect(form.Edit1, &QMenu::aboutToShow, &form,
                   [&program, &form, undo, redo, enabledBefore] {
                     *enabledBefore = {undo->isEnabled(), redo->isEnabled()};
                     Edit1Click(program, form);
                   });
  QObject::connect(form.Edit1, &QMenu::aboutToHide, &form, [undo, redo, enabledBefore] {
    undo->setEnabled(enabledBefore->first);
    redo->setEnabled(enabledBefore->second);
  });
}
