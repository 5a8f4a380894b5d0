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
#include "shell/mainfrm.h"
#include "shell/units.h"

namespace {

void ShowPasteOffer(TMainForm& form) {
  const bool offered = ClipboardOffersImage();
  for (const Cmd command : {Cmd::Paste1, Cmd::PasteAsNew1})
    form.Command(command)->setEnabled(offered);
}

}  // namespace

void InstallClipboard(TMainForm& form) {
  Units().Command(Cmd::Copy1, [] { Copy1Click(true); });
  Units().Command(Cmd::Paste1, Paste1Click);
  Units().Command(Cmd::PasteAsNew1, PasteAsNew1Click);
  Units().Command(Cmd::Delete1, [] { Delete1Click(true); });
  Units().Command(Cmd::Cut1, Cut1Click);
  ShowPasteOffer(form);
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &form,
                   [&form] { ShowPasteOffer(form); });

  // Undo and Redo are disabled in the open menu while they have nothing to do; afterwards
  // their shortcuts work again, and their handlers check for themselves.
  QAction* undo = form.Command(Cmd::Undo1);
  QAction* redo = form.Command(Cmd::Redo1);
  auto enabledBefore = std::make_shared<std::pair<bool, bool>>();
  QObject::connect(form.Edit1, &QMenu::aboutToShow, &form, [&form, undo, redo, enabledBefore] {
    *enabledBefore = {undo->isEnabled(), redo->isEnabled()};
    Edit1Click(form);
  });
  QObject::connect(form.Edit1, &QMenu::aboutToHide, &form, [undo, redo, enabledBefore] {
    undo->setEnabled(enabledBefore->first);
    redo->setEnabled(enabledBefore->second);
  });
}
