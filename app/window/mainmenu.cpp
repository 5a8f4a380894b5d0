// The main menu: every item with its command, caption, shortcut and help context, and the
// actions of the commands no menu shows. Commands whose handlers live in other units stay
// disabled until those units install them.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "window/mainfrm.h"

namespace {

// Builds the menu bar from a table and leaves every slot of commands_ holding an action. Run, Sub
// and the two marker constants write the table's entries. BuildMainMenu first turns them into Qt
// menus and actions, then fills the slots still empty with actions owned by the form alone. Tags,
// handlers and check marks come last because they need those actions and the menu fields set on
// the way. commands_ is indexed by the numeric value of Cmd.
struct Item {
  enum Kind { Command, Separator, SubMenu, EndOfSubMenu };
  Kind kind;
  // Means something only when kind is Command. Markers and submenus leave it at the zero value, so
  // kind has to be tested before this is used as an index.
  Cmd command = {};
  const char* caption = nullptr;
  QKeyCombination shortcut = {};
  const char* name = nullptr;  // a submenu's object name
};

// Stands for no shortcut; the build loop compares against it and leaves such an action without a
// key.
constexpr QKeyCombination None{};
constexpr Item Separator{Item::Separator, Cmd{}, nullptr, None, nullptr};
constexpr Item EndOfSubMenu{Item::EndOfSubMenu, Cmd{}, nullptr, None, nullptr};

constexpr Item Run(Cmd command, const char* caption, QKeyCombination shortcut = None) {
  return {Item::Command, command, caption, shortcut, nullptr};
}
// Opens a submenu: the entries that follow go inside it until EndOfSubMenu.
constexpr Item Sub(const char* name, const char* caption) {
  return {Item::SubMenu, {}, caption, None, name};
}

struct Menu {
  QMenu* TMainForm::*field;
  const char* name;
  const char* caption;
  int helpContext;
  // Refers to its items without owning them. They live as long as kMenus, so a Menu copied out of
  // BuildMainMenu would point at dead storage.
  std::initializer_list<Item> items;
};

}  // namespace

void TMainForm::BuildMainMenu() {
  // Table order is the order on screen. Each command stands here once, since a second entry would
  // replace the first one's action in commands_.
  const Menu kMenus[] = {
      {&TMainForm::File1,
       "File1",
       "&File",
       1100,
       {Run(Cmd::New1, "&New...", Qt::CTRL | Qt::Key_N),
        Run(Cmd::OpenImage1, "&Open...", Qt::CTRL | Qt::Key_O), Run(Cmd::Browse1, "&Browse..."),
        Run(Cmd::Save1, "&Save", Qt::CTRL | Qt::Key_S), Run(Cmd::SaveAs1, "Save &As..."),
        Run(Cmd::Close1, "&Close", Qt::CTRL | Qt::Key_F4), Run(Cmd::CloseAll1, "C&lose All"),
        Separator, Run(Cmd::SendviaEmail1, "Sen&d via Email"), Separator,
        Run(Cmd::SelectSource1, "S&elect Source..."), Run(Cmd::Acquire1, "Ac&quire..."), Separator,
        Run(Cmd::Print1, "&Print..."), Run(Cmd::PrinterSetup1, "P&rinter Setup..."), Separator,
        Run(Cmd::Exit1, "E&xit", Qt::ALT | Qt::Key_X), Sub("Reopen1", "Reopen"), EndOfSubMenu}},
      {&TMainForm::Edit1,
       "Edit1",
       "&Edit",
       1170,
       {Run(Cmd::Undo1, "&Undo", Qt::ALT | Qt::Key_Backspace),
        Run(Cmd::Redo1, "&Redo", Qt::SHIFT | Qt::ALT | Qt::Key_Backspace), Separator,
        Run(Cmd::Copy1, "&Copy"), Run(Cmd::Paste1, "&Paste"),
        Run(Cmd::PasteAsNew1, "Paste as &new"), Run(Cmd::Delete1, "&Delete")}},
      {&TMainForm::Image1,
       "Image1",
       "&Image",
       1300,
       {Run(Cmd::Info1, "&Info...", Qt::CTRL | Qt::Key_I), Separator}},
      {&TMainForm::Color1,
       "Color1",
       "&Color",
       1400,
       {Run(Cmd::LoadPalette1, "&Load Palette"), Run(Cmd::SavePalette1, "&Save Palette"),
        Run(Cmd::LimitColors1, "&Limit Colors")}},
      // Start-up, waiting and shutdown screen files have no counterpart on this platform.
      {&TMainForm::Desktop1,
       "Desktop1",
       "&Desktop",
       1450,
       {Sub("Wallpaper1", "&Wallpaper"), Run(Cmd::WallpaperImport1, "&Import"),
        Run(Cmd::WallpaperExport1, "&Export"), EndOfSubMenu}},
      {&TMainForm::Options1,
       "Options1",
       "&Options",
       1500,
       {Run(Cmd::PaletteVisib, "&Palette Visible"), Run(Cmd::StdFuncVisib, "&Standard Functions"),
        Separator, Run(Cmd::PrefsMenu, "Preferences...")}},
      {&TMainForm::Window1,
       "Window1",
       "&Window",
       1600,
       {Separator, Run(Cmd::PrevImage1, "Prev", Qt::SHIFT | Qt::CTRL | Qt::Key_Tab),
        Run(Cmd::NextImage1, "Next", Qt::CTRL | Qt::Key_Tab), Run(Cmd::Cascade1, "&Cascade"),
        Separator, Run(Cmd::Preview1, "&Preview", QKeyCombination(Qt::Key_F9)),
        Run(Cmd::FitToImage1, "&Fit to image")}},
      {&TMainForm::Help1,
       "Help1",
       "&Help",
       1700,
       {Run(Cmd::Contents1, "&Contents"), Separator, Run(Cmd::Homepage1, "Visit &HomePage"),
        Separator, Run(Cmd::About1, "&About...")}},
  };

  for (const Menu& spec : kMenus) {
    QMenu* menu = menuBar()->addMenu(QString::fromLatin1(spec.caption));
    menu->setObjectName(QLatin1String(spec.name));
    menu->setProperty("HelpContext", spec.helpContext);
    // Sets the form's field that the entry points to; Image1 and Window1 are read through it
    // further down.
    this->*spec.field = menu;
    // Receives the next entry. In Desktop1, the Wallpaper1 entry makes the submenu the target,
    // Import and Export land in it, and the end marker switches back to menu.
    QMenu* target = menu;
    for (const Item& item : spec.items) {
      switch (item.kind) {
        case Item::Separator:
          target->addSeparator();
          continue;
        case Item::EndOfSubMenu:
          target = menu;
          continue;
        case Item::SubMenu:
          // Added to menu rather than to target, so submenus go one level deep; one opened before
          // the last was ended would become its sibling.
          target = menu->addMenu(QString::fromLatin1(item.caption));
          target->setObjectName(QLatin1String(item.name));
          continue;
        case Item::Command:
          // Leaves only the switch and goes on to create the action, while the other kinds
          // continue with the next entry.
          break;
      }
      QAction* action = target->addAction(QString::fromLatin1(item.caption));
      action->setObjectName(QLatin1String(CommandName(item.command)));
      if (item.shortcut != None) {
        action->setShortcut(QKeySequence(item.shortcut));
        // Image windows and dialogs of the program reach the menu's shortcuts too.
        action->setShortcutContext(Qt::ApplicationShortcut);
      }
      action->setEnabled(false);
      commands_[static_cast<size_t>(item.command)] = action;
    }
  }
  // The commands no menu shows: the function bar's own buttons and the keys' Cut.
  for (QAction*& action : commands_) {
    // The slot was filled from the table; replacing it would cut the menu's item off from its
    // command.
    if (action) continue;
    action = new QAction(this);
    // The loop variable is a reference into commands_, so its distance from the start is the
    // command's value: the third slot gives 2.
    action->setObjectName(QLatin1String(CommandName(static_cast<Cmd>(&action - commands_.data()))));
    action->setEnabled(false);
  }

  // The items and separator the effect menus are built after are not effects.
  Command(Cmd::Info1)->setProperty("Tag", -1);
  // Position 1 is the separator right after Info1 at position 0, so this index depends on the
  // order of the Image1 entries in the table.
  Image1->actions().at(1)->setProperty("Tag", -1);

  const struct {
    Cmd command;
    void (TMainForm::*handler)();
  } kOwnHandlers[] = {{Cmd::Exit1, &TMainForm::Exit1Click},
                      {Cmd::PrevImage1, &TMainForm::PrevImage1Click},
                      {Cmd::NextImage1, &TMainForm::NextImage1Click},
                      {Cmd::Cascade1, &TMainForm::Cascade1Click},
                      {Cmd::FitToImage1, &TMainForm::FitToImage1Click},
                      {Cmd::PaletteVisib, &TMainForm::PaletteVisibClick},
                      {Cmd::StdFuncVisib, &TMainForm::StdFuncVisibClick},
                      {Cmd::Homepage1, &TMainForm::HomepageClick}};
  // The lambda captures own by value, because kOwnHandlers is gone by the time a command runs.
  for (const auto& own : kOwnHandlers)
    InstallCommand(own.command, [this, own] { (this->*own.handler)(); });
  for (const Cmd command : {Cmd::PaletteVisib, Cmd::StdFuncVisib})
    Command(command)->setCheckable(true);
  // Only a starting state: StartUp sets both check marks again from the bars' visibility after
  // restoring the saved toolbar layout.
  Command(Cmd::PaletteVisib)->setChecked(true);
  connect(Window1, &QMenu::aboutToShow, this, &TMainForm::WindowMenuClick);
}
