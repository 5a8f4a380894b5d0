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
  for (const char* name : {"Paste1", "PasteAsNew1"})
    if (QAction* item = form.Command(QLatin1String(name))) item->setEnabled(offered);
}

}  // namespace

void InstallClipboard(TMainForm& form) {
  const struct {
    const char* item;  // nullptr: only reached by its keys
    const char* handler;
    UnitHub::Handler run;
  } kCommands[] = {
      {"Copy1", "Copy1Click", [] { Copy1Click(true); }},
      {"Paste1", "Paste1Click", Paste1Click},
      {"PasteAsNew1", "PasteAsNew1Click", PasteAsNew1Click},
      {"Delete1", "Delete1Click", [] { Delete1Click(true); }},
      {nullptr, "Cut1Click", Cut1Click},
  };
  for (const auto& command : kCommands) {
    if (command.item != nullptr) Units().Command(QLatin1String(command.item), command.run);
    Units().Command(QLatin1String(command.handler), command.run);
  }
  ShowPasteOffer(form);
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &form,
                   [&form] { ShowPasteOffer(form); });

  // Undo and Redo are disabled in the open menu while they have nothing to do; afterwards
  // their shortcuts work again, and their handlers check for themselves.
  QAction* undo = form.Command(QStringLiteral("Undo1"));
  QAction* redo = form.Command(QStringLiteral("Redo1"));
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
