// Format objects' common part: save-parameter completion, the records exchanged with
// callers, the progress hooks and the static entry points onto the library's list.
#include <algorithm>
#include <utility>

#include "rasterkit/gfxfiles.h"

namespace rasterkit {

namespace {

// Bit d-1 of a mask stands for depth d, so 0x89 admits depths 1, 4 and 8. The range check must
// come first, because shifting by a negative count or by 32 or more is undefined.
bool HasDepth(uint32_t mask, int depth) {
  return depth >= 1 && depth <= 32 && (mask >> (depth - 1) & 1);
}

// The highest depth from `from` down to 1 present in mask, or 0.
int HighestDepth(uint32_t mask, int from) {
  for (int d = from; d >= 1; --d)
    if (HasDepth(mask, d)) return d;
  return 0;
}

// The first depth from `from` up to `to` present in mask, or 0.
int RaiseDepth(uint32_t mask, int from, int to) {
  for (int d = std::max(from, 1); d <= to; ++d)
    if (HasDepth(mask, d)) return d;
  return 0;
}

}  // namespace

// One set of hooks serves all formats. Null means that nobody listens, and ProgressScope tests for
// it before calling.
GFXFile::StartFunc GFXFile::PrStart = nullptr;
GFXFile::StepFunc GFXFile::PrStep = nullptr;
GFXFile::EndFunc GFXFile::PrEnd = nullptr;

GFXFile::GFXFile(std::string name_, std::string extensions_, uint32_t colourMask_,
                 uint8_t greyMask_, bool interlace_, int8_t quality_)
    : name(std::move(name_)),
      extensions(std::move(extensions_)),
      colourMask(colourMask_),
      greyMask(greyMask_),
      interlace(interlace_),
      quality(quality_) {
  // CompleteParams throws for a format without any depth, so an object with two empty masks skips
  // it and can still be constructed.
  if (colourMask != 0 || greyMask != 0) CompleteParams(params);
}

// Probe reports through answer, so a value it stored before a filer error still counts: 0 means
// not recognised and clears desc, a negative one keeps desc but leaves it no images. FormatList
// takes any nonzero answer as a match.
int GFXFile::TestStream(TStream* stream, GFXFileDesc* desc) {
  const int64_t start = stream->Position();
  int answer = 0;
  try {
    Probe(stream, desc, answer);
  } catch (const EFilerError&) {
    if (desc != nullptr) {
      if (answer == 0)
        desc->Clear();
      else if (answer < 0)
        desc->imageCount = 0;
    }
  } catch (...) {
    stream->SetPosition(start);
    throw;
  }
  // The next format in the list probes the same stream, so it has to start where this one did.
  stream->SetPosition(start);
  return answer;
}

bool GFXFile::SaveStream(Buffer&, const IndexImage*, TStream*, GFXSaveParams*, GFXtra32*) {
  return true;
}

// Turns requests into values a writer can use, or throws before p is changed. Depth 0 asks for a
// choice; depth -1 means a palette image whose depth PaletteStep::Run settles once it knows the
// colour count.
void GFXFile::CompleteParams(GFXSaveParams& p) const {
  int depth = p.bitsPerPixel;
  if (p.grey) {
    if (depth == 0 || depth == -1) depth = HighestDepth(greyMask, 8);
  } else if (depth == 0) {
    depth = HighestDepth(colourMask, 32);
    // A depth up to 8 here means the format has nothing deeper. With several palette depths the
    // choice is deferred: mask 0x89 gives -1, while 0x80 alone stays at 8.
    if (depth >= 1 && depth <= 8 && (colourMask & 0xFF) != (1u << (depth - 1))) depth = -1;
  }
  if (depth == 0 || depth > 32 || depth < -1) throw EInvalidImage(name + ": no depth it can write");
  if (depth > 0 && !HasDepth(p.grey ? greyMask : colourMask, depth))
    throw EInvalidImage(name + ": cannot write " + std::to_string(depth) + " bits per pixel" +
                        (p.grey ? " in grey" : ""));
  if (depth == -1 && (colourMask & 0xFF) == 0)
    throw EInvalidImage(name + ": cannot write palette images");
  p.bitsPerPixel = static_cast<int8_t>(depth);
  // The order matters to FormatList::Save, which takes the palette step only at quality 100. A
  // format whose own quality is not positive ends at 100 whatever was asked.
  if (p.quality == 0)
    p.quality = quality > 0 ? 75 : 100;
  else if (quality <= 0 || p.quality > 100)
    p.quality = 100;
}

std::string GFXFile::FirstExtension() const {
  const std::string first = extensions.substr(0, extensions.find(';'));
  // Drops the leading '*': "*.tif;*.tiff" gives ".tif". An empty list is returned as it is, since
  // substr(1) would throw on it.
  return first.empty() ? first : first.substr(1);
}

void GFXFileDesc::Clear() {
  // The palette pointer survives the reset, so a probe that follows a failed one still has it.
  uint8_t* keep = palette;
  *this = GFXFileDesc{};
  palette = keep;
}

GFXSaveParams& GFXSaveParams::operator=(const GFXFileDesc& desc) {
  *this = GFXSaveParams{};
  int depth = desc.bitsPerPixel;
  grey = !desc.colour && !desc.indexed;
  interlaced = desc.interlaced;
  transparency = desc.transparent;
  const GFXFile* f = desc.format;
  if (f == nullptr) {
    bitsPerPixel = static_cast<int8_t>(depth);
    return *this;
  }
  if (grey) {
    depth = f->greyMask == 0 ? 0 : RaiseDepth(f->greyMask, depth, 8);
    // Grey that the format cannot hold is saved as colour. Depth 4 with greyMask 0x80 rises to 8,
    // but depth 16 finds nothing up to 8 and becomes 24-bit colour.
    if (depth == 0) {
      grey = false;
      depth = 24;
    }
  } else if (depth <= 8) {
    depth = RaiseDepth(f->colourMask, depth, 8);
    if (depth == 0) depth = 24;
  } else {
    // The result is 0 when the format has nothing this deep, which leaves the choice to
    // CompleteParams: a 32-bit description for a format that stops at 24 ends up at 24.
    depth = RaiseDepth(f->colourMask, depth, 32);
  }
  bitsPerPixel = static_cast<int8_t>(depth);
  quality = f->quality > 0 ? 75 : 100;
  return *this;
}

void GFXFile::SetProgFunc(StartFunc start, StepFunc step, EndFunc end) {
  PrStart = start;
  PrStep = step;
  PrEnd = end;
}

bool GFXFile::StepStream(TStream* stream) {
  const int64_t size = stream->Size();
  // Clamped so that a position beyond the end still reports 100 per cent; an empty stream reports
  // 100 as well.
  const int64_t position = std::min(stream->Position(), size);
  return Step(size > 0 ? static_cast<int>(position * 100 / size) : 100);
}

FormatList& GFXFile::Library() {
  // Built on the first call, so code that runs during library start finds it ready.
  static FormatList list;
  return list;
}

GFXFile* GFXFile::Formats() { return Library().Head(); }

GFXFile* GFXFile::GetFormat(TStream* stream, GFXFileDesc* desc) {
  return Library().GetFormat(stream, desc);
}

GFXFile* GFXFile::GetDefaultFormat(const std::string& fileName) {
  return Library().GetDefaultFormat(fileName);
}

bool GFXFile::Test(const std::string& fileName, GFXFileDesc* desc) {
  return Library().Test(fileName, desc);
}

bool GFXFile::Load(Buffer& image, const std::string& fileName, GFXtra32* extra, int imageNumber,
                   GFXFileDesc* desc) {
  return Library().Load(image, fileName, extra, imageNumber, desc);
}

bool GFXFile::Save(Buffer& image, const std::string& fileName, GFXtra32* extra,
                   GFXSaveParams* params) {
  return Library().Save(image, fileName, extra, params);
}

}  // namespace rasterkit
