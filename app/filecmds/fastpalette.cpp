/*
 * Turns palette text into colours for the palette bar and back. Loading goes from the bounded file
 * read through NumberScanner into a FastPaletteFile, and from there to the bar by unit calls:
 * first the size, then the cells. Saving fetches the colours from the bar, cuts them to the size
 * in the settings and writes them through QSaveFile. The two click handlers ask for a file and
 * keep the choice in FastPaletteFiles, so the next dialog opens in the same folder.
 */
#include "filecmds/fastpalette.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "colours/colourops.h"
#include "shell/lang.h"
#include "shell/program.h"
#include "shell/regularfile.h"
#include "shell/settings.h"
#include "shell/unitops.h"
#include "shell/units.h"
#include "shell/userfolder.h"
#include "window/mainfrm.h"

namespace {

constexpr int kMaxPaletteColours = 256;
// A palette file holds at most 257 numbers; anything past this is not read.
constexpr qint64 kMaxPaletteFileBytes = 64 * 1024;

// Reads numbers the way a formatted scan does: white space is skipped, then as many digits
// as follow; no digit ends the reading.
class NumberScanner {
 public:
  explicit NumberScanner(const QByteArray& text) : text_(text) {}

  std::optional<int64_t> Decimal() {
    SkipSpace();
    bool negative = false;
    if (pos_ < text_.size() && (text_[pos_] == '-' || text_[pos_] == '+'))
      negative = text_[pos_++] == '-';
    int64_t value = 0;
    const qsizetype start = pos_;
    // Stopping at 2^40 keeps the next step, about 2^40 * 10, inside 64 bits;
    // 99999999999999999999999 thus ends as 2^40 and is capped to 256 by the caller.
    for (; pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; ++pos_)
      value = std::min<int64_t>(value * 10 + (text_[pos_] - '0'), int64_t{1} << 40);
    if (pos_ == start) return std::nullopt;
    return negative ? -value : value;
  }

  // The low 24 bits are all a colour keeps, so longer numbers keep their last six digits.
  std::optional<uint32_t> Hex() {
    SkipSpace();
    // The prefix is skipped only when a hex digit follows: 0x1F reads as 1F, while 0xZZ reads as 0
    // and the next call stops at the x.
    if (pos_ + 2 < text_.size() && text_[pos_] == '0' &&
        (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X') && DigitValue(text_[pos_ + 2]) >= 0)
      pos_ += 2;
    uint32_t value = 0;
    const qsizetype start = pos_;
    // Masking at each step drops the oldest digit: 123456789 ends as 456789.
    for (int digit; pos_ < text_.size() && (digit = DigitValue(text_[pos_])) >= 0; ++pos_)
      value = (value << 4 | static_cast<uint32_t>(digit)) & 0xFFFFFF;
    if (pos_ == start) return std::nullopt;
    return value;
  }

 private:
  static int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
  void SkipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || (text_[pos_] >= '\t' && text_[pos_] <= '\r')))
      ++pos_;
  }

  // Only referred to, so the text must outlive the scanner.
  const QByteArray& text_;
  qsizetype pos_ = 0;
};

}  // namespace

std::optional<FastPaletteFile> ReadFastPaletteFile(const QString& fileName) {
  const std::optional<QByteArray> text = ReadRegularFile(fileName, kMaxPaletteFileBytes);
  if (!text) return std::nullopt;
  NumberScanner scan(*text);
  const std::optional<int64_t> count = scan.Decimal();
  if (!count || *count < 0) return std::nullopt;
  FastPaletteFile palette;
  // Capped while still 64 bits wide, so the narrowing to int cannot change the value.
  palette.count = static_cast<int>(std::min<int64_t>(*count, kMaxPaletteColours));
  // The limit is 256 and not the count: a count of 6 followed by 9 numbers gives 9 colours.
  while (palette.colours.size() < kMaxPaletteColours) {
    const std::optional<uint32_t> colour = scan.Hex();
    if (!colour) break;
    palette.colours.push_back(*colour);
  }
  return palette;
}

bool WriteFastPaletteFile(const QString& fileName, std::span<const uint32_t> colours) {
  QByteArray text = QByteArray::number(static_cast<qulonglong>(colours.size())) + "\r\n";
  // Padding restores the leading zeros that number() leaves out: 0x0000FF gives FF, then 0000FF.
  for (const uint32_t colour : colours)
    text += QByteArray::number(colour & 0xFFFFFF, 16).toUpper().rightJustified(6, '0') + "\r\n";
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The result is not needed here: QSaveFile remembers a failed write, and commit() then returns
  // false and leaves the old file.
  file.write(text);
  return file.commit();
}

bool LoadFastPalette(Program& program, const QString& fileName) {
  const std::optional<FastPaletteFile> palette = ReadFastPaletteFile(fileName);
  if (!palette) {
    ShowMessageByKey(QStringLiteral("ErrOpenPal"), QStringLiteral("Err"), MessageKind::Warning);
    return false;
  }
  // The size goes first because the bar may round it and the next step reads PaletteCount from the
  // settings; colours beyond that size are not sent.
  program.units.Call<op::SetPaletteSize>(palette->count, false);
  const size_t cells = std::min(
      palette->colours.size(),
      static_cast<size_t>(std::clamp(program.settings.PaletteCount, 0, kMaxPaletteColours)));
  for (size_t i = 0; i < cells; ++i)
    program.units.Call<op::SetPaletteEntry>(static_cast<int>(i), palette->colours[i]);
  return true;
}

namespace {

QString PaletteDialogFile(QWidget* owner, const QString& title, const QString& dir,
                          const QString& proposed, bool save) {
  QFileDialog dialog(owner, title, dir.isEmpty() ? UserPicturesFolder() : dir);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilter(QStringLiteral("Fast Palettes (*.pal)"));
  dialog.setDefaultSuffix(QStringLiteral("pal"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!proposed.isEmpty()) dialog.selectFile(proposed);
  dialog.setProperty("HelpContext", 1400);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

void LoadPaletteClick(Program& program, FastPaletteFiles& files) {
  program.units.Call<op::SelectPreviousTool>(1);
  const QString chosen = PaletteDialogFile(program.mainForm, QStringLiteral("Open Fast Palette"),
                                           files.dir, QString(), false);
  if (chosen.isEmpty()) return;
  // Kept before the file is read, so a choice that fails to load still sets the next dialog's
  // folder.
  files.dir = QFileInfo(chosen).absolutePath();
  files.lastFile = chosen;
  LoadFastPalette(program, files.lastFile);
}

void SavePaletteClick(Program& program, FastPaletteFiles& files) {
  program.units.Call<op::SelectPreviousTool>(1);
  const QString chosen = PaletteDialogFile(program.mainForm, QStringLiteral("Save Fast Palette"),
                                           files.dir, files.lastFile, true);
  if (chosen.isEmpty()) return;
  files.dir = QFileInfo(chosen).absolutePath();
  files.lastFile = chosen;
  const std::vector<int32_t> shown = program.units.Call<op::PaletteColors>();
  // The bar gives signed values; WriteFastPaletteFile masks off what lies above 24 bits.
  const std::vector<uint32_t> colours(shown.begin(), shown.end());
  // The smaller of the two counts keeps first(count) within the list.
  const size_t count = std::min(
      colours.size(),
      static_cast<size_t>(std::clamp(program.settings.PaletteCount, 0, kMaxPaletteColours)));
  if (!WriteFastPaletteFile(files.lastFile, std::span(colours).first(count)))
    ShowMessageByKey(QStringLiteral("ErrSavePal"), QStringLiteral("Err"), MessageKind::Warning);
}
