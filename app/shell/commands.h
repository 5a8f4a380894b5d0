// The program's commands as typed ids: the menus, the function bar, the image windows' key
// map and the units that give commands their handlers all name a command by its id.
#pragma once

// Each id is named like the menu item or function-bar button that shows it; Cut1 has no
// item and is reached by its keys only.
enum class Cmd : int {
  // File
  New1,
  OpenImage1,
  Browse1,
  Save1,
  SaveAs1,
  Close1,
  CloseAll1,
  SendviaEmail1,
  SelectSource1,
  Acquire1,
  Print1,
  PrinterSetup1,
  Exit1,
  // Edit
  Undo1,
  Redo1,
  Copy1,
  Paste1,
  PasteAsNew1,
  Delete1,
  Cut1,
  // Image, Color, Desktop
  Info1,
  LoadPalette1,
  SavePalette1,
  LimitColors1,
  WallpaperImport1,
  WallpaperExport1,
  // Options
  PaletteVisib,
  StdFuncVisib,
  PrefsMenu,
  // Window
  PrevImage1,
  NextImage1,
  Cascade1,
  Preview1,
  FitToImage1,
  // Help
  Contents1,
  Homepage1,
  About1,
  // Function-bar buttons of their own
  OpenPrevBtn,
  OpenNextBtn,
  DeleteBtn,
  QOBTextBtn,
  HelpBtn,
};

inline constexpr int kCommandCount = static_cast<int>(Cmd::HelpBtn) + 1;

// The object name of the command's action (what tests and accessibility see): its menu
// item's name, or for a command only a button shows, the name of its handler, so that the
// button keeps its own name.
const char* CommandName(Cmd command);
