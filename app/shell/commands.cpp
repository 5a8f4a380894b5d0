/*
 * Maps a command id to the object name of its action, using the id's number as an array index.
 */
#include "shell/commands.h"

#include <array>
#include <cstddef>

namespace {

// Entries must stand in the order of Cmd, since only their position ties them to it.
constexpr std::array<const char*, kCommandCount> kNames = {
    "New1",
    "OpenImage1",
    "Browse1",
    "Save1",
    "SaveAs1",
    "Close1",
    "CloseAll1",
    "SendviaEmail1",
    "SelectSource1",
    "Acquire1",
    "Print1",
    "PrinterSetup1",
    "Exit1",
    "Undo1",
    "Redo1",
    "Copy1",
    "Paste1",
    "PasteAsNew1",
    "Delete1",
    "Cut1",
    "Info1",
    "LoadPalette1",
    "SavePalette1",
    "LimitColors1",
    "WallpaperImport1",
    "WallpaperExport1",
    "PaletteVisib",
    "StdFuncVisib",
    "PrefsMenu",
    "PrevImage1",
    "NextImage1",
    "Cascade1",
    "Preview1",
    "FitToImage1",
    "Contents1",
    "Homepage1",
    "About1",
    "OpenPrevBtnClick",
    "OpenNextBtnClick",
    "ClrClick",
    "QOBTextBtnClick",
    "HelpBtnClick",
};
// A list that is too short leaves its tail null, so a forgotten name stops the build here.
static_assert(kNames.back() != nullptr);

}  // namespace

const char* CommandName(Cmd command) { return kNames[static_cast<std::size_t>(command)]; }
