// The ordered format list: recognising files by extension and by probing, loading, and
// saving with parameter completion, the palette step and replace-on-success files.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "rasterkit/gfxfiles.h"
#include "rasterkit/quant.h"

namespace rasterkit {

namespace {

// PrStart on entry, PrEnd on every way out.
class ProgressScope {
 public:
  ProgressScope() {
    if (GFXFile::PrStart) GFXFile::PrStart();
  }
  ~ProgressScope() {
    if (GFXFile::PrEnd) GFXFile::PrEnd();
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
};

// Position of the '.' that starts the name's extension, or npos when the last path
// component has none.
size_t ExtensionDot(const std::string& fileName) {
  // The test comes before the decrement, so index 0 is visited and an empty name ends the loop at
  // once. A separator stops the search: "scans.old/page" has no extension.
  for (size_t i = fileName.size(); i-- > 0;) {
    const char c = fileName[i];
    if (c == '.') return i;
    if (c == ':' || c == '\\' || c == '/') break;
  }
  return std::string::npos;
}

bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           // toupper is undefined for negative char values, hence the unsigned parameters.
           return std::toupper(x) == std::toupper(y);
         });
}

// Compares whole items between semicolons, so "*.tif" matches in "*.tif;*.tiff" but "*.ti" does
// not. The last item has no semicolon; min turns npos into the end of the text.
bool HasExtensionItem(const std::string& extensions, const std::string& item) {
  size_t start = 0;
  while (start <= extensions.size()) {
    const size_t end = std::min(extensions.find(';', start), extensions.size());
    if (SameTextIgnoringCase(extensions.substr(start, end - start), item)) return true;
    start = end + 1;
  }
  return false;
}

int HighestPaletteDepth(uint32_t colourMask) {
  for (int d = 8; d >= 1; --d)
    if (colourMask >> (d - 1) & 1) return d;
  return 0;
}

// Palette save: builds or takes the palette, resolves depth -1, maps the image to
// indices and gives the writer its own copy of extra carrying the colours' indices.
struct PaletteStep {
  uint8_t palette[768] = {};
  std::vector<uint8_t> bytes;
  IndexImage indices;
  GFXtra32 extra;

  // Rewrites rec for the writer. Afterwards rec.palette and indices.bytes point into this object,
  // so it must outlive the SaveStream call.
  void Run(const GFXFile& format, Buffer& image, GFXSaveParams& rec, const GFXtra32* callerExtra) {
    const uint32_t key = rec.transparency && callerExtra ? callerExtra->secondColour : kNoKey;
    const int depth =
        rec.bitsPerPixel == -1 ? HighestPaletteDepth(format.colourMask) : rec.bitsPerPixel;
    const int maxColours = 1 << depth;
    int count;
    // A negative count means the caller supplies that many colours: -16 takes 16, cut to what the
    // depth can index. Save has already refused a null palette for this case.
    if (rec.colours < 0) {
      count = std::min<int>(-rec.colours, maxColours);
      std::memcpy(palette, rec.palette, static_cast<size_t>(count) * 3);
    } else {
      int wanted = maxColours;
      if (rec.colours > 0 && rec.colours < wanted) wanted = rec.colours;
      wanted = std::max(wanted, 2);
      // When the caller gave an array, the new palette is built there, so the caller receives the
      // colours too. The writer still works from the copy in this object.
      uint8_t* target = rec.palette ? rec.palette : palette;
      count = CreatePalette(image, target, wanted, key, rec.scratch);
      if (target != palette) std::memcpy(palette, target, static_cast<size_t>(count) * 3);
    }
    if (callerExtra) {
      extra = *callerExtra;
      // The top byte is emptied to make room for the palette index of the colour in the lower 24
      // bits. With transparency the second colour is the key and gets no index, so its top byte
      // stays 0.
      extra.firstColour &= 0xFFFFFF;
      extra.secondColour &= 0xFFFFFF;
      if (!rec.transparency)
        extra.secondColour |= uint32_t{Quantize(extra.secondColour, palette, count)} << 24;
      extra.firstColour |= uint32_t{Quantize(extra.firstColour, palette, count)} << 24;
    }
    if (rec.bitsPerPixel == -1) {
      // Finds the smallest depth of the format that holds all the colours, now that their number
      // is known. With mask 0x89 and 10 colours, 1 is too small, 2 and 3 are not in the mask, and
      // 4 fits with 16 entries. The search ends at depth at the latest.
      int n = 1;
      while (n < depth && !((format.colourMask >> (n - 1) & 1) && (1 << n) >= count)) ++n;
      rec.bitsPerPixel = static_cast<int8_t>(n);
    }
    indices.width = image.Width();
    indices.height = image.Height();
    // Rows are padded to a multiple of four bytes: width 5 gives a stride of 8.
    indices.stride = (indices.width + 3) / 4 * 4;
    bytes.assign(static_cast<size_t>(indices.stride) * static_cast<size_t>(indices.height), 0);
    indices.bytes = bytes.data();
    Quantize(image, palette, count, key, rec.dither != 0, indices.bytes, indices.stride);
    rec.palette = palette;
    rec.colours = static_cast<int16_t>(count);
  }
};

}  // namespace

// The list links the objects through their own next field and does not own them, so they must
// outlive it. Append an object only once: resetting next would cut off whatever follows it. The
// order matters twice, for probing and because Save falls back on the head.
void FormatList::Append(GFXFile& format) {
  format.next = nullptr;
  if (tail_)
    tail_->next = &format;
  else
    head_ = &format;
  tail_ = &format;
}

GFXFile* FormatList::GetDefaultFormat(const std::string& fileName) const {
  const size_t dot = ExtensionDot(fileName);
  if (dot == std::string::npos) return nullptr;
  const std::string item = "*" + fileName.substr(dot);
  for (GFXFile* f = head_; f; f = f->next)
    if (HasExtensionItem(f->extensions, item)) return f;
  return nullptr;
}

// The first format with a nonzero answer wins, a negative one included, so a loose test placed
// early hides later formats. When none answers, desc->format becomes null.
GFXFile* FormatList::GetFormat(TStream* stream, GFXFileDesc* desc) const {
  GFXFile* found = nullptr;
  for (GFXFile* f = head_; f && !found; f = f->next)
    if (f->TestStream(stream, desc) != 0) found = f;
  if (desc) desc->format = found;
  return found;
}

// A size that loading refuses makes the file an unsupported variant of its format.
bool FormatList::Test(const std::string& fileName, GFXFileDesc* desc) const {
  GFXFile::TInputStream stream(fileName);
  GFXFile* format = GetDefaultFormat(fileName);
  // The extension is only a hint: its format is tried first, and if that fails the whole list is
  // probed, so a misnamed file is still recognised.
  bool found = format && format->TestStream(&stream, desc) != 0;
  if (found && desc) desc->format = format;
  if (!found) found = GetFormat(&stream, desc) != nullptr;
  if (found && desc && desc->imageCount > 0 && !ImageSizeAllowed(desc->width, desc->height))
    desc->imageCount = 0;
  return found;
}

bool FormatList::Load(Buffer& image, const std::string& fileName, GFXtra32* extra, int imageNumber,
                      GFXFileDesc* desc) const {
  GFXFile* format = GetDefaultFormat(fileName);
  GFXFile::TInputStream stream(fileName);
  // Declared after the stream, so a file that cannot be opened throws before PrStart is called.
  ProgressScope progress;
  if (format && format->TestStream(&stream, desc) != 0) {
    if (desc) desc->format = format;
  } else {
    format = GetFormat(&stream, desc);
    if (!format) throw EInvalidImage("no format recognises the file");
  }
  bool loaded;
  try {
    loaded = format->LoadStream(image, &stream, imageNumber, extra, desc);
  } catch (const EInvalidImage& error) {
    // Only EInvalidImage is reworded to name the format; read errors of other types pass through
    // unchanged.
    const std::string reason = error.Reason();
    throw EInvalidImage(format->name + ": " +
                        (reason.empty() ? "damaged or unsupported data" : reason));
  }
  if (desc) desc->format = format;  // readers clear the description they fill
  return loaded;
}

bool FormatList::Save(Buffer& image, const std::string& fileName, GFXtra32* extra,
                      GFXSaveParams* params) const {
  // Completion and the palette step change this copy, so the caller's record keeps its values. The
  // palette array it points to is shared and may be filled.
  GFXSaveParams rec = params ? *params : GFXSaveParams{};
  std::string name = fileName;
  GFXFile* format = rec.format;
  if (format) {
    if (ExtensionDot(name) == std::string::npos) name += format->FirstExtension();
  } else {
    format = GetDefaultFormat(name);
    if (!format) {
      // Without a format for the extension, the head of the list is used and its extension added:
      // if that is ".bmp", "photo.xyz" is saved as "photo.xyz.bmp".
      format = head_;
      if (!format) throw EInvalidImage("no image formats are registered");
      name += format->FirstExtension();
    }
  }
  format->CompleteParams(rec);
  // Needs the completed record: quality 0 has become 75 or 100 by now. A depth still at -1 also
  // passes the test and is resolved in PaletteStep::Run.
  const bool paletteSave = !rec.grey && rec.quality == 100 && rec.bitsPerPixel <= 8;
  if (image.Empty()) throw EInvalidImage("no image to save");
  if (paletteSave && rec.colours < 0 && rec.palette == nullptr)
    throw EInvalidImage("no palette given for the caller's colours");
  format->params = rec;
  // The format remembers these settings after the call, but the two pointers belong to the caller
  // and might not live that long.
  format->params.palette = nullptr;
  format->params.scratch = nullptr;

  GFXFile::TOutputStream stream(name);
  ProgressScope progress;
  // Lives outside the if because the writer reads its indices, palette and extra during
  // SaveStream.
  PaletteStep step;
  GFXtra32* writerExtra = extra;
  if (paletteSave) {
    step.Run(*format, image, rec, extra);
    if (extra) writerExtra = &step.extra;
  }
  const bool done =
      format->SaveStream(image, paletteSave ? &step.indices : nullptr, &stream, &rec, writerExtra);
  // Without Commit the stream's destructor discards the new file, so a writer that returns false
  // or throws leaves the existing target as it was.
  if (done) stream.Commit();
  return done;
}

}  // namespace rasterkit
