// The main menu: every item with its name, caption, shortcut and help context. Items whose
// handlers live in other units stay disabled until those units install them.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "shell/mainfrm.h"

namespace {

// The name becomes the item's objectName, through which a language key such as "Save1.Caption"
// finds it; renaming an item cuts it off from its entries. The caption's ampersand marks the
// mnemonic.
struct Item {
  const char* name;  // nullptr: separator
  const char* caption;
  QKeyCombination shortcut = {};
  bool sub = false;  // a submenu (its items follow, ended by an item named "")
};

// Equal to the default of Item::shortcut, so an item that leaves the shortcut out and one that
// passes None to reach `sub` both go without one in BuildMainMenu.
constexpr QKeyCombination None{};

// The member pointer lets one loop fill a different QMenu member of the form for each row.
struct Menu {
  QMenu* TMainForm::*field;
  const char* name;
  const char* caption;
  int helpContext;
  std::initializer_list<Item> items;
};

}  // namespace

// Works in stages that build on each other: the table is turned into menus and named, disabled
// actions, then two entries are tagged, then the form's own handlers are installed by name.
// Installing before the items exist would have nothing to attach to.
void TMainForm::BuildMainMenu() {
  const Menu kMenus[] = {
      {&TMainForm::File1,
       "File1",
       "&File",
       1100,
       {{"New1", "&New...", Qt::CTRL | Qt::Key_N},
        {"OpenImage1", "&Open...", Qt::CTRL | Qt::Key_O},
        {"Browse1", "&Browse..."},
        {"Save1", "&Save", Qt::CTRL | Qt::Key_S},
        {"SaveAs1", "Save &As..."},
        {"Close1", "&Close", Qt::CTRL | Qt::Key_F4},
        {"CloseAll1", "C&lose All"},
        {nullptr, nullptr},
        {"SendviaEmail1", "Sen&d via Email"},
        {nullptr, nullptr},
        {"SelectSource1", "S&elect Source..."},
        {"Acquire1", "Ac&quire..."},
        {nullptr, nullptr},
        {"Print1", "&Print..."},
        {"PrinterSetup1", "P&rinter Setup..."},
        {nullptr, nullptr},
        {"Exit1", "E&xit", Qt::ALT | Qt::Key_X},
        {"Reopen1", "Reopen", None, true},
        {"", ""}}},
      {&TMainForm::Edit1,
       "Edit1",
       "&Edit",
       1170,
       {{"Undo1", "&Undo", Qt::ALT | Qt::Key_Backspace},
        {"Redo1", "&Redo", Qt::SHIFT | Qt::ALT | Qt::Key_Backspace},
        {nullptr, nullptr},
        {"Copy1", "&Copy"},
        {"Paste1", "&Paste"},
        {"PasteAsNew1", "Paste as &new"},
        {"Delete1", "&Delete"}}},
      {&TMainForm::Image1,
       "Image1",
       "&Image",
       1300,
       {{"Info1", "&Info...", Qt::CTRL | Qt::Key_I}, {nullptr, nullptr}}},
      {&TMainForm::Color1,
       "Color1",
       "&Color",
       1400,
       {{"LoadPalette1", "&Load Palette"},
        {"SavePalette1", "&Save Palette"},
        {"LimitColors1", "&Limit Colors"}}},
      // Start-up, waiting and shutdown screen files have no counterpart on this platform.
      {&TMainForm::Desktop1,
       "Desktop1",
       "&Desktop",
       1450,
       {{"Wallpaper1", "&Wallpaper", None, true},
        {"WallpaperImport1", "&Import"},
        {"WallpaperExport1", "&Export"},
        {"", ""}}},
      {&TMainForm::Options1,
       "Options1",
       "&Options",
       1500,
       {{"PaletteVisib", "&Palette Visible"},
        {"StdFuncVisib", "&Standard Functions"},
        {nullptr, nullptr},
        {"PrefsMenu", "Preferences..."}}},
      {&TMainForm::Window1,
       "Window1",
       "&Window",
       1600,
       {{nullptr, nullptr},
        {"PrevImage1", "Prev", Qt::SHIFT | Qt::CTRL | Qt::Key_Tab},
        {"NextImage1", "Next", Qt::CTRL | Qt::Key_Tab},
        {"Cascade1", "&Cascade"},
        {nullptr, nullptr},
        {"Preview1", "&Preview", QKeyCombination(Qt::Key_F9)},
        {"FitToImage1", "&Fit to image"}}},
      {&TMainForm::Help1,
       "Help1",
       "&Help",
       1700,
       {{"Contents1", "&Contents"},
        {nullptr, nullptr},
        {"Homepage1", "Visit &HomePage"},
        {nullptr, nullptr},
        {"About1", "&About..."}}},
  };

  for (const Menu& spec : kMenus) {
    QMenu* menu = menuBar()->addMenu(QString::fromLatin1(spec.caption));
    menu->setObjectName(QLatin1String(spec.name));
    menu->setProperty("HelpContext", spec.helpContext);
    // Stored here because Image1 and Window1 are used below, after the loop.
    this->*spec.field = menu;
    QMenu* target = menu;
    for (const Item& item : spec.items) {
      // Tested before the empty name, which is read through the pointer.
      if (!item.name) {
        target->addSeparator();
        continue;
      }
      if (!*item.name) {  // end of a submenu
        // Takes the items that follow back to the top menu: in Desktop1, Wallpaper1 gets Import
        // and Export until the "" item.
        target = menu;
        continue;
      }
      if (item.sub) {
        // Added to menu, not target, so submenus go one level deep. Reopen1 is closed at once by
        // its "" item and starts out empty.
        target = menu->addMenu(QString::fromLatin1(item.caption));
        target->setObjectName(QLatin1String(item.name));
        continue;
      }
      QAction* action = target->addAction(QString::fromLatin1(item.caption));
      action->setObjectName(QLatin1String(item.name));
      if (item.shortcut != None) {
        action->setShortcut(QKeySequence(item.shortcut));
        // Image windows and dialogs of the program reach the menu's shortcuts too.
        action->setShortcutContext(Qt::ApplicationShortcut);
      }
      // Reached by plain items only; menus and submenus are not disabled here.
      action->setEnabled(false);
    }
  }

  // The items and separator the effect menus are built after are not effects.
  Command(QStringLiteral("Info1"))->setProperty("Tag", -1);
  // Index 1 is the separator after Info1, which is at index 0; an item put before them in the
  // table would shift it.
  Image1->actions().at(1)->setProperty("Tag", -1);

  const struct {
    const char* name;
    void (TMainForm::*handler)();
  } kOwnHandlers[] = {{"Exit1", &TMainForm::Exit1Click},
                      {"PrevImage1", &TMainForm::PrevImage1Click},
                      {"NextImage1", &TMainForm::NextImage1Click},
                      {"Cascade1", &TMainForm::Cascade1Click},
                      {"FitToImage1", &TMainForm::FitToImage1Click},
                      {"PaletteVisib", &TMainForm::PaletteVisibClick},
                      {"StdFuncVisib", &TMainForm::StdFuncVisibClick},
                      {"Homepage1", &TMainForm::HomepageClick}};
  // The lambda copies own, since kOwnHandlers is gone when the command is triggered later;
  // `this->*` calls the copied member.
  for (const auto& own : kOwnHandlers)
    InstallCommand(QLatin1String(own.name), [this, own] { (this->*own.handler)(); });
  for (const char* name : {"PaletteVisib", "StdFuncVisib"})
    Command(QLatin1String(name))->setCheckable(true);
  // Starts ticked while StdFuncVisib starts clear. setChecked emits toggled but not triggered.
  Command(QStringLiteral("PaletteVisib"))->setChecked(true);
  // aboutToShow comes each time just before the menu opens, so WindowMenuClick can still change
  // what it shows.
  connect(Window1, &QMenu::aboutToShow, this, &TMainForm::WindowMenuClick);
}
