// Fast palette files ("*.pal"): the palette bar's colours as text, a decimal count and one
// six-digit hexadecimal 0x00RRGGBB per line; reading, writing and the Color menu's Load
// Palette and Save Palette.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class Program;

// What a palette file holds: its count (at most 256) and the colours it gives, in order,
// each masked to 0x00RRGGBB (at most 256; a file may give fewer or more than its count).
struct FastPaletteFile {
  int count = 0;
  std::vector<uint32_t> colours;
};

// Reads a palette file free-format: a decimal count, then hexadecimal numbers separated by
// any white space, the first that is not a number ending the list. Nothing when the file
// cannot be opened or does not start with a count of 0 or more.
std::optional<FastPaletteFile> ReadFastPaletteFile(const QString& fileName);
// Writes the count and one line per colour, lines ending in CR LF; an existing file is
// replaced only once the new one is complete. False when it could not be written.
bool WriteFastPaletteFile(const QString& fileName, std::span<const uint32_t> colours);

// Gives the palette bar the file's size and colours; cells the file has no number for keep
// their colours. An unreadable file is reported ("ErrOpenPal") and gives false.
bool LoadFastPalette(Program& program, const QString& fileName);

// The palette dialogs' state: the file last loaded or saved and the folder they start in.
struct FastPaletteFiles {
  QString lastFile;  // LastPaletteFile
  QString dir;       // PaletteDir
};
void LoadPaletteClick(Program& program, FastPaletteFiles& files);
void SavePaletteClick(Program& program, FastPaletteFiles& files);
