// rkconv: drives the graphics library's image-file layer from the command line (file
// information, conversion between formats, the list of formats) without the program.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rasterkit/gfxfiles.h"

using rasterkit::Buffer;
using rasterkit::EInvalidImage;
using rasterkit::GFXFile;
using rasterkit::GFXFileDesc;
using rasterkit::GFXSaveParams;
using rasterkit::GFXtra32;

namespace {

// Runs one of three commands chosen by the first word and the argument count, and turns the
// outcome into an exit status: 0 for success, 1 for a file that cannot be handled, 2 for wrong
// usage. What it knows about formats comes from the library's linked list of GFXFile objects and
// from the description filled in while testing or loading. Exceptions raised below end up in main,
// which prints them to stderr and returns 1.
constexpr const char* kUsage =
    "usage: rkconv formats\n"
    "       rkconv info FILE\n"
    "       rkconv convert IN OUT [--bpp N] [--quality Q] [--interlace] [--grey] [--colors N] "
    "[--dither]\n";

std::string RegisteredNames() {
  std::string names;
  // The separator goes in front of each name but the first, so two formats read "A, B".
  for (GFXFile* f = GFXFile::Formats(); f; f = f->next)
    names += (names.empty() ? "" : ", ") + f->name;
  return names.empty() ? "none" : names;
}

int Formats() {
  std::printf("%-28s %-32s %-10s %-4s %-9s %s\n", "name", "extensions", "colours", "grey",
              "interlace", "quality");
  // The field widths must match those of the heading above, or the columns drift apart.
  for (GFXFile* f = GFXFile::Formats(); f; f = f->next)
    std::printf("%-28s %-32s 0x%08X 0x%02X %-9s %s\n", f->name.c_str(), f->extensions.c_str(),
                f->colourMask, f->greyMask, f->interlace ? "yes" : "no",
                f->quality > 0 ? "yes" : "no");
  return 0;
}

int Info(const std::string& file) {
  GFXFileDesc desc;
  if (!GFXFile::Test(file, &desc)) {
    std::printf("%s: not in any format this build reads (formats built: %s)\n", file.c_str(),
                RegisteredNames().c_str());
    return 1;
  }
  std::printf("file:          %s\nformat:        %s\n", file.c_str(), desc.format->name.c_str());
  // A format was recognised but offers no image, so the function leaves before printing a size or
  // depth.
  if (desc.imageCount == 0) {
    std::printf("supported:     no (a variant of this format that the reader does not handle)\n");
    return 1;
  }
  std::printf("size:          %d x %d\n", desc.width, desc.height);
  std::printf("bits/pixel:    %d\nbits/channel:  %d\n", desc.bitsPerPixel, desc.bitsPerChannel);
  std::printf("colour:        %s\nindexed:       %s\n", desc.colour ? "yes" : "no (grey)",
              desc.indexed ? "yes" : "no");
  std::printf("images:        %d\ninterlaced:    %s\ntransparency:  %s\n", desc.imageCount,
              desc.interlaced ? "yes" : "no", desc.transparent ? "yes" : "no");
  return 0;
}

bool ParseInt(const char* text, int lo, int hi, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Rejects text without digits, trailing characters such as "8x", and values outside lo to hi;
  // `out` then keeps its old value. A number too big for long is clamped by strtol and so fails
  // the range check as well.
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

int Convert(int argc, char** argv) {
  GFXSaveParams params;
  // Options follow the command, IN and OUT. They are all parsed before a file is opened, so a bad
  // one leaves OUT untouched.
  for (int i = 4; i < argc; ++i) {
    const std::string opt = argv[i];
    int value = 0;
    const bool hasValue = i + 1 < argc;
    // The index moves on only if a value follows. With "--bpp 99" the range check fails, `opt`
    // matches none of the later branches, and the last one reports --bpp itself as bad.
    if (opt == "--bpp" && hasValue && ParseInt(argv[++i], -1, 32, value)) {
      params.bitsPerPixel = static_cast<int8_t>(value);
    } else if (opt == "--quality" && hasValue && ParseInt(argv[++i], 1, 100, value)) {
      params.quality = static_cast<uint8_t>(value);
    } else if (opt == "--colors" && hasValue && ParseInt(argv[++i], 2, 256, value)) {
      // The upper bound 256 does not fit in 8 bits, unlike the other two values.
      params.colours = static_cast<int16_t>(value);
    } else if (opt == "--interlace") {
      params.interlaced = true;
    } else if (opt == "--grey") {
      params.grey = true;
    } else if (opt == "--dither") {
      params.dither = 1;
    } else {
      std::fprintf(stderr, "rkconv: bad option %s\n%s", opt.c_str(), kUsage);
      return 2;
    }
  }
  Buffer image;
  GFXtra32 extra;
  GFXFileDesc desc;
  if (!GFXFile::Load(image, argv[2], &extra, 0, &desc)) return 1;
  // There is no option for transparency; it is carried over from the source, so this has to come
  // after Load has filled `desc`.
  params.transparency = desc.transparent;
  if (!GFXFile::Save(image, argv[3], &extra, &params)) return 1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "formats" && argc == 2) return Formats();
    if (command == "info" && argc == 3) return Info(argv[2]);
    if (command == "convert" && argc >= 4) return Convert(argc, argv);
  } catch (const EInvalidImage& e) {
    // May be empty, in which case the colon is left out too.
    const std::string reason = e.Reason();
    std::fprintf(stderr,
                 "rkconv: not a valid image, or parameters the format cannot write (100)%s%s\n",
                 reason.empty() ? "" : ": ", reason.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rkconv: %s\n", e.what());
    return 1;
  }
  // Reached by an unknown or absent command and by a wrong argument count, such as convert without
  // OUT.
  std::fputs(kUsage, stderr);
  return 2;
}
