// The test host: fills the record like the effect tool does and answers messages.
#include "support/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "support/effect_library.h"
#include "tables/trig_tables.h"

namespace zdltest {

// Runs one effect library on an image in memory and collects its output. RunEffect copies the
// source, fills an EffectRecord and a Window, then sends begin, parameters, run, clicks and end in
// that order. The pixel services and the window callbacks find the run through the file-wide
// pointer current, so two runs must not overlap. Pixels hold a flag byte above 24 bits of colour,
// and the image helpers here build such images and the rectangles that go with them.
Image RandomImage(int width, int height, std::mt19937& rng, bool selection) {
  static constexpr uint32_t kFlags[] = {0x04, 0x05, 0x06, 0x01, 0x07, 0xFF};
  Image image{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
  std::uniform_int_distribution<uint32_t> colour(0, 0xFFFFFF);
  // With a selection the index may also be 6, one past the flags, which stands for flag byte 0, an
  // unselected pixel. Without one it stays within 0 to 5, so every pixel is selected.
  std::uniform_int_distribution<size_t> flag(0, std::size(kFlags) - (selection ? 0 : 1));
  for (uint32_t& p : image.pixels) {
    const size_t f = flag(rng);
    p = colour(rng) | (f < std::size(kFlags) ? kFlags[f] << 24 : 0);
  }
  return image;
}

Image UniformImage(int width, int height, uint32_t pixel) {
  return {width, height, std::vector<uint32_t>(size_t(width) * size_t(height), pixel)};
}

// Right and bottom are inclusive, so a 7 by 5 image gives {0, 0, 6, 4}.
Rect WholeImage(const Image& image) { return {0, 0, image.width - 1, image.height - 1}; }

// Each axis draws two positions and orders them, so a rectangle has at least one row and column.
// The image must not be empty, since the distribution needs size - 1 to be at least 0.
Rect RandomRect(const Image& image, std::mt19937& rng) {
  auto span = [&rng](int32_t size, int32_t& low, int32_t& high) {
    std::uniform_int_distribution<int32_t> pick(0, size - 1);
    low = pick(rng);
    high = pick(rng);
    if (low > high) std::swap(low, high);
  };
  Rect r{};
  span(image.width, r.left, r.right);
  span(image.height, r.top, r.bottom);
  return r;
}

namespace {

// The services carry no context: they act on the record of the run in progress.
EffectRecord* current = nullptr;

// Coordinates are not checked here; only the clamped services bring them into range first.
// Widening before the multiplication keeps a large offset from overflowing 32 bits.
uint32_t& SrcAt(int32_t y, int32_t x) {
  return current->src[size_t(y) * size_t(current->width) + size_t(x)];
}
// Uses the canvas width, not the source width, because a granted canvas may have another size.
uint32_t& CanvasAt(int32_t y, int32_t x) {
  return current->canvas[size_t(y) * size_t(current->canvas_width) + size_t(x)];
}
// For size 8, -3 becomes 0 and 9 becomes 7. The size must be at least 1, or the bounds of clamp
// would be reversed.
int32_t Hold(int32_t v, int32_t size) { return std::clamp(v, 0, size - 1); }

uint32_t GetSrcPixel(int32_t y, int32_t x) { return SrcAt(y, x) & 0x00FFFFFF; }
uint32_t GetSrcMask(int32_t y, int32_t x) { return SrcAt(y, x) & 0xFF000000; }
// Keeps the flag byte already on the canvas. The colour is merged as given, so its top byte must
// be zero.
void PutDstPixel(uint32_t rgb, int32_t y, int32_t x) {
  CanvasAt(y, x) = (CanvasAt(y, x) & 0xFF000000) | rgb;
}
// The mask is expected in the top byte already, as GetSrcMask returns it.
void PutDstMask(uint32_t mask, int32_t y, int32_t x) {
  CanvasAt(y, x) = (CanvasAt(y, x) & 0x00FFFFFF) | mask;
}
uint32_t GetSrcPixelClamped(int32_t y, int32_t x) {
  return GetSrcPixel(Hold(y, current->height), Hold(x, current->width));
}
uint32_t GetSrcMaskClamped(int32_t y, int32_t x) {
  return GetSrcMask(Hold(y, current->height), Hold(x, current->width));
}
void PutDstPixelClamped(uint32_t rgb, int32_t y, int32_t x) {
  PutDstPixel(rgb, Hold(y, current->canvas_height), Hold(x, current->canvas_width));
}
void PutDstMaskClamped(uint32_t mask, int32_t y, int32_t x) {
  PutDstMask(mask, Hold(y, current->canvas_height), Hold(x, current->canvas_width));
}

// The effect sees only the ZdlWindow base; the callbacks cast back to reach the host's own state.
struct Window : ZdlWindow {
  std::vector<Message> messages;
  int32_t stopAtRow = 0;
  std::vector<ParamSpec> params;  // of the library, to tell what SETCONTROL pointers carry
  bool grantCanvas = false;
  Image canvas;
};

// Copies what a SETCONTROL message points at, as the host does at once.
Message Received(const Window& window, uint32_t msg, uintptr_t wParam, intptr_t lParam,
                 bool posted) {
  Message m{msg, wParam, lParam, posted};
  // The low 16 bits hold the 1-based parameter number and the bits above them say which property
  // is being set.
  const size_t parameter = wParam & 0xFFFF;
  const uintptr_t sub = wParam >> 16;
  // lParam is followed as a pointer only for a SETCONTROL message that names a known parameter;
  // otherwise just the raw numbers are kept.
  if (msg != ZDLM_SETCONTROL || lParam == 0 || parameter < 1 || parameter > window.params.size())
    return m;
  if (sub == ZDLS_TEXT) {
    m.text = reinterpret_cast<const char*>(lParam);
  } else if (window.params[parameter - 1].type == ParFloat && sub <= ZDLS_STEP) {
    m.real = *reinterpret_cast<const double*>(lParam);
  }
  return m;
}

// A granted canvas is filled with the background colour and becomes what the put
// services write; a refusal answers null and changes nothing.
intptr_t NewCanvas(Window& window, uintptr_t wParam, intptr_t lParam) {
  const int32_t width = int32_t(wParam & 0xFFFF), height = int32_t(lParam);
  // The width can't exceed 65535 after the mask above, so only the height needs an upper limit.
  if (!window.grantCanvas || width < 1 || height < 1 || height > 65535) return 0;
  window.canvas = UniformImage(width, height, uint32_t(current->back_color) & 0x00FFFFFF);
  // The pixels belong to the window, so a second grant replaces them and ends the life of the
  // first pointer. The record's dst is left alone and keeps what was written earlier.
  current->canvas = window.canvas.pixels.data();
  current->canvas_width = width;
  current->canvas_height = height;
  return reinterpret_cast<intptr_t>(current->canvas);
}

// The message is recorded before it is answered, so a run's list includes the one that stopped it.
// A non-zero answer to progress means stop: with stopAtRow 3, rows 1 and 2 get 0 and row 3 gets 1.
// A stopAtRow of 0 never stops.
intptr_t WindowSend(ZdlWindow* sink, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  auto* window = static_cast<Window*>(sink);
  window->messages.push_back(Received(*window, msg, wParam, lParam, false));
  if (msg == ZDLM_NEWCANVAS) return NewCanvas(*window, wParam, lParam);
  return msg == ZDLM_PROGRESS && window->stopAtRow != 0 &&
         int32_t(wParam & 0xFFFF) >= window->stopAtRow;
}

// A posted message has no answer, so it can neither stop a run nor obtain a canvas.
void WindowPost(ZdlWindow* sink, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  auto* window = static_cast<Window*>(sink);
  window->messages.push_back(Received(*window, msg, wParam, lParam, true));
}

// Turns the window's answer round: 1 means go on, 0 means stop.
int32_t ReportProgress(int32_t rows) {
  return WindowSend(current->window, ZDLM_PROGRESS, ZDL_WPARAM(rows, 0), 0) == 0 ? 1 : 0;
}
void SetProgressMax(int32_t n) {
  WindowSend(current->window, ZDLM_PROGRESSMAX, ZDL_WPARAM(n, 0), 0);
}

}  // namespace

RunResult RunEffect(const std::string& library, const Image& src,
                    const std::vector<unsigned char>& block, const RunSetup& setup) {
  EffectLibrary effect(library);
  // The constructor has already recorded the failure.
  if (!effect.loaded()) return {};
  Window window;
  window.send = WindowSend;
  window.post = WindowPost;
  window.stopAtRow = setup.stop_at_row;
  // Received needs the parameter types to know which pointers lead to a double.
  if (const char* descriptor = effect.Descriptor()) window.params = ParseParams(descriptor);
  window.grantCanvas = setup.grant_canvas;

  Image source = src;  // the unchanged copy
  // The destination starts as a copy of the source, so a pixel the effect never writes compares
  // equal to it.
  RunResult result{src, {}};
  std::vector<int32_t> palette = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                  0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF};
  EffectImage images[1] = {{source.pixels.data(), source.width, source.height}};

  // An image without pixels still comes with pointers, to allocations of no bytes: an
  // effect that trusts the pointers alone is caught, and any read of them too (sanitizers).
  const std::unique_ptr<uint32_t[]> noSource(new uint32_t[0]), noDestination(new uint32_t[0]);
  EffectRecord record{};
  record.window = &window;
  record.src = source.pixels.empty() ? noSource.get() : source.pixels.data();
  record.dst = result.dst.pixels.empty() ? noDestination.get() : result.dst.pixels.data();
  record.width = src.width;
  record.height = src.height;
  // A rectangle with right below left stands for the whole image.
  const Rect rect = setup.rect.right < setup.rect.left ? WholeImage(src) : setup.rect;
  record.left = rect.left;
  record.top = rect.top;
  record.right = rect.right;
  record.bottom = rect.bottom;
  record.masked = setup.masked;
  record.progress = setup.progress;
  record.fore_color = int32_t(setup.fore_color);
  record.back_color = int32_t(setup.back_color);
  record.cos_table = zdl::CosineTable();
  record.sin_table = zdl::SineTable();
  record.tan_table = zdl::TangentTable();
  record.images = images;
  record.image_number = 1;
  record.palette_count = int32_t(palette.size());
  record.palette = palette.data();
  record.thumbnail = !setup.progress;
  record.services = {GetSrcPixel,        GetSrcMask,        PutDstPixel,        PutDstMask,
                     GetSrcPixelClamped, GetSrcMaskClamped, PutDstPixelClamped, PutDstMaskClamped,
                     ReportProgress,     SetProgressMax};
  // Until a canvas is granted, the put services write straight into the destination.
  record.canvas = record.dst;
  record.canvas_width = src.width;
  record.canvas_height = src.height;

  // Has to be set before the first call into the effect, because the services dereference it.
  current = &record;
  // The effect gets a writable pointer, so each run is given a fresh copy of the block.
  std::vector<unsigned char> copy = block;
  effect.Process(&record, ZDL_BEGIN);
  // Earlier runs leave only the library's own state behind (the random generator,
  // stored values): their output and messages are dropped.
  for (int32_t run = 0; run < setup.earlier_runs; ++run) {
    effect.Process(copy.data(), ZDL_PARAMS);
    effect.Process(&record, ZDL_RUN);
    std::copy(src.pixels.begin(), src.pixels.end(), result.dst.pixels.begin());
    window.messages.clear();
    copy = block;
  }
  effect.Process(copy.data(), ZDL_PARAMS);
  effect.Process(&record, ZDL_RUN);
  // Each click is a copy, so whatever the effect writes into it doesn't reach the setup.
  for (EffectClick click : setup.clicks) effect.Process(&click, ZDL_CLICK);
  effect.Process(nullptr, ZDL_END);
  current = nullptr;
  EXPECT_EQ(source, src) << "the source copy was written";
  result.messages = std::move(window.messages);
  result.canvas = std::move(window.canvas);
  return result;
}

// Packing needs the parameter list, so the library is loaded once to read it and again for the
// run.
RunResult RunEffect(const std::string& library, const Image& src, const ParamValues& values,
                    const RunSetup& setup) {
  return RunEffect(library, src, Pack(LibraryParams(library), values), setup);
}

// Returns an empty list when the library can't be loaded or gives no descriptor.
std::vector<ParamSpec> LibraryParams(const std::string& library) {
  EffectLibrary effect(library);
  const char* text = effect.loaded() ? effect.Descriptor() : nullptr;
  return text != nullptr ? ParseParams(text) : std::vector<ParamSpec>{};
}

}  // namespace zdltest
