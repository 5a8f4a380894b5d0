// Native test filters for the host: each entry point exercises one part of the interface
// in a way whose result the tests can compute independently.
#include <cstring>
#include <stdexcept>

#include "filters/pifilter.h"
#include "support/piplbuilder.h"

#ifdef _WIN32
#define FILTER_EXPORT extern "C" __declspec(dllexport)
#else
#define FILTER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

TEST_PIPL_SECTION const auto kPipl = PiplSection({
    PiplBuilder::Filter("Tessa Tests", "Invert tiles", "InvertTiles"),
    PiplBuilder::Filter("Tessa Tests", "Shift with edges", "EdgeShift"),
    PiplBuilder::Filter("Tessa Probes", "Half size", "HalfSize"),
    PiplBuilder::Filter("Tessa Probes", "Colour probe", "ColourProbe"),
    PiplBuilder::Filter("Tessa Probes", "Handle stress", "HandleStress"),
    PiplBuilder::Filter("Tessa Probes", "Cancel", "CancelFilter"),
    PiplBuilder::Filter("Tessa Probes", "Error", "ErrorFilter"),
    PiplBuilder::Filter("", "No category", "PropertyProbe"),
});

namespace {

constexpr int16_t kTileWidth = 7, kTileHeight = 5;
constexpr int kShift = 2;

PIRect16 Empty() { return PIRect16{0, 0, 0, 0}; }

// Tiles of filterRect row by row; data holds the index of the current tile + 1.
bool NextTile(FilterRecord* r, intptr_t* data) {
  const int across = (r->filterRect.right - r->filterRect.left + kTileWidth - 1) / kTileWidth;
  const int down = (r->filterRect.bottom - r->filterRect.top + kTileHeight - 1) / kTileHeight;
  const intptr_t index = (*data)++;
  if (index >= across * down) {
    r->inRect = r->outRect = Empty();
    return false;
  }
  PIRect16 t;
  t.top = int16_t(r->filterRect.top + (index / across) * kTileHeight);
  t.left = int16_t(r->filterRect.left + (index % across) * kTileWidth);
  t.bottom = int16_t(t.top + kTileHeight < r->filterRect.bottom ? t.top + kTileHeight
                                                                : r->filterRect.bottom);
  t.right = int16_t(t.left + kTileWidth < r->filterRect.right ? t.left + kTileWidth
                                                              : r->filterRect.right);
  r->inRect = r->outRect = t;
  r->inLoPlane = r->outLoPlane = 0;
  r->inHiPlane = r->outHiPlane = 2;
  r->progressProc(int32_t(index), across * down);
  return true;
}

uint8_t* Pixel(void* base, int32_t rowBytes, int32_t colBytes, int y, int x) {
  return static_cast<uint8_t*>(base) + int64_t(y) * rowBytes + int64_t(x) * colBytes;
}

void SetPixel(FilterRecord* r, int x, uint8_t a, uint8_t b, uint8_t c) {
  uint8_t* p = Pixel(r->outData, r->outRowBytes, r->outColumnBytes, 0, x);
  p[0] = a;
  p[1] = b;
  p[2] = c;
}

// Start and Continue of a filter that works on its output row 0 only.
bool FirstRowOutput(int16_t selector, FilterRecord* r) {
  if (selector == filterSelectorStart) {
    r->outRect = {0, 0, 1, r->imageSize.h};
    r->outLoPlane = 0;
    r->outHiPlane = 2;
    return false;
  }
  if (selector != filterSelectorContinue) return false;
  r->outRect = Empty();
  return true;
}

}  // namespace

FILTER_EXPORT void InvertTiles(int16_t selector, FilterRecord* r, intptr_t* data, int16_t* result) {
  *result = 0;
  if (selector == filterSelectorStart) {
    *data = 0;
    NextTile(r, data);
  } else if (selector == filterSelectorContinue) {
    const int h = r->outRect.bottom - r->outRect.top, w = r->outRect.right - r->outRect.left;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int p = 0; p < 3; ++p)
          Pixel(r->outData, r->outRowBytes, r->outColumnBytes, y, x)[p] =
              uint8_t(255 - Pixel(r->inData, r->inRowBytes, r->inColumnBytes, y, x)[p]);
    NextTile(r, data);
  }
}

// Output pixel (x, y) := input pixel (x - 2, y - 2); the input tile reaches beyond the image,
// with the padding the foreground's red channel chooses (255: edge replication).
FILTER_EXPORT void EdgeShift(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result) {
  *result = 0;
  if (selector == filterSelectorStart) {
    r->inputPadding =
        r->foreColor[0] == 255 ? int16_t(plugInWantsEdgeReplication) : int16_t(r->foreColor[0]);
    r->outRect = r->filterRect;
    r->inRect = {int16_t(r->filterRect.top - kShift), int16_t(r->filterRect.left - kShift),
                 int16_t(r->filterRect.bottom - kShift), int16_t(r->filterRect.right - kShift)};
    r->inLoPlane = r->outLoPlane = 0;
    r->inHiPlane = r->outHiPlane = 2;
  } else if (selector == filterSelectorContinue) {
    const int h = r->outRect.bottom - r->outRect.top, w = r->outRect.right - r->outRect.left;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        std::memcpy(Pixel(r->outData, r->outRowBytes, r->outColumnBytes, y, x),
                    Pixel(r->inData, r->inRowBytes, r->inColumnBytes, y, x), 3);
    r->inRect = r->outRect = Empty();
  }
}

// The image sampled at every second pixel, written into the top-left quarter; the input
// carries one dummy plane before and after the colour planes.
FILTER_EXPORT void HalfSize(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result) {
  *result = 0;
  const int16_t w = int16_t((r->imageSize.h + 1) / 2), h = int16_t((r->imageSize.v + 1) / 2);
  if (selector == filterSelectorStart) {
    r->inputRate = 2 << 16;
    r->inRect = r->outRect = {0, 0, h, w};
    r->inLoPlane = r->outLoPlane = 0;
    r->inHiPlane = r->outHiPlane = 2;
    r->inPreDummyPlanes = r->inPostDummyPlanes = 1;
    r->dummyPlaneValue = 9;
  } else if (selector == filterSelectorContinue) {
    bool dummiesRight = r->inColumnBytes == 5;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* in = Pixel(r->inData, r->inRowBytes, r->inColumnBytes, y, x);
        dummiesRight = dummiesRight && in[0] == 9 && in[4] == 9;
        std::memcpy(Pixel(r->outData, r->outRowBytes, r->outColumnBytes, y, x), in + 1, 3);
      }
    r->inRect = r->outRect = Empty();
    if (!dummiesRight) *result = piFilterBadParameters;
  }
}

// Row 0 of the output: background, foreground, background as CMYK, a CMYK colour as RGB,
// the foreground as grey, the image pixel at (v 1, h 2), a chosen colour.
FILTER_EXPORT void ColourProbe(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result) {
  *result = 0;
  if (!FirstRowOutput(selector, r)) return;
  auto ask = [r](int16_t which, int16_t source, int16_t space, const int16_t in[4], int x,
                 int32_t special, PIPoint16* point, uint8_t* prompt) {
    PIColorServicesInfo info{};
    info.infoSize = sizeof(info);
    info.selector = which;
    info.sourceSpace = source;
    info.resultSpace = space;
    if (in) std::memcpy(info.colorComponents, in, sizeof(info.colorComponents));
    if (point)
      info.selectorParameter.globalSamplePoint = point;
    else if (prompt)
      info.selectorParameter.pickerPrompt = prompt;
    else
      info.selectorParameter.specialColorID = special;
    if (r->colorServices(&info) != 0) return false;
    SetPixel(r, x, uint8_t(info.colorComponents[0]), uint8_t(info.colorComponents[1]),
             uint8_t(info.colorComponents[2]));
    return true;
  };
  const int16_t cmyk[4] = {10, 20, 30, 5};
  PIPoint16 point{1, 2}, outside{-1, 0};
  uint8_t prompt[] = "\x04Pick";
  bool ok = ask(plugIncolorServicesGetSpecialColor, 0, plugIncolorServicesRGBSpace, nullptr, 0, 1,
                nullptr, nullptr);
  ok = ok && ask(plugIncolorServicesGetSpecialColor, 0, plugIncolorServicesChosenSpace, nullptr, 1,
                 0, nullptr, nullptr);
  ok = ok && ask(plugIncolorServicesGetSpecialColor, 0, plugIncolorServicesCMYKSpace, nullptr, 2, 1,
                 nullptr, nullptr);
  ok = ok && ask(plugIncolorServicesConvertColor, plugIncolorServicesCMYKSpace,
                 plugIncolorServicesRGBSpace, cmyk, 3, 0, nullptr, nullptr);
  ok = ok && ask(plugIncolorServicesGetSpecialColor, 0, plugIncolorServicesGraySpace, nullptr, 4, 0,
                 nullptr, nullptr);
  ok = ok && ask(plugIncolorServicesSamplePoint, 0, plugIncolorServicesRGBSpace, nullptr, 5, 0,
                 &point, nullptr);
  ok = ok && ask(plugIncolorServicesChooseColor, 0, plugIncolorServicesRGBSpace, cmyk, 6, 0,
                 nullptr, prompt);
  ok = ok && !ask(plugIncolorServicesSamplePoint, 0, plugIncolorServicesRGBSpace, nullptr, 7, 0,
                  &outside, nullptr);
  if (!ok) *result = piFilterBadParameters;
}

// Takes handles until the host refuses; row 0 pixel 0 gets the count (red high byte,
// green low byte) and pixel 1 whether size changes, foreign handles and reuse behaved.
FILTER_EXPORT void HandleStress(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result) {
  *result = 0;
  if (!FirstRowOutput(selector, r)) return;
  PIHandleProcs* procs = r->handleProcs;
  static PIHandle handles[2048];
  int count = 0;
  while (count < 2048 && (handles[count] = procs->newProc(16)) != nullptr) ++count;
  bool ok = procs->getSizeProc(handles[0]) == 16 && procs->setSizeProc(handles[0], 100000) == 0 &&
            procs->getSizeProc(handles[0]) == 100000 &&
            procs->lockProc(handles[0], 0) == *handles[0];
  char* foreign[1] = {nullptr};
  procs->disposeProc(foreign);
  ok = ok && procs->setSizeProc(foreign, 10) != 0 && procs->getSizeProc(nullptr) == 0;
  procs->disposeProc(handles[5]);
  PIHandle again = procs->newProc(8);
  ok = ok && again == handles[5] && procs->newProc(8) == nullptr;
  for (int i = 0; i < count; i += 2) procs->disposeProc(handles[i]);  // the rest the host frees
  SetPixel(r, 0, uint8_t(count >> 8), uint8_t(count), 0);
  SetPixel(r, 1, ok ? 1 : 0, 0, 0);
}

// Polls the abort callback until it says stop (at most 100 times), polls once more, and
// reports the user's cancel only when the second answer agrees.
FILTER_EXPORT void CancelFilter(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result) {
  *result = 0;
  if (selector == filterSelectorParameters) {
    int polls = 0;
    while (polls < 100 && !r->abortProc()) ++polls;
    *result = polls < 100 && r->abortProc() ? piUserCanceledErr : piFilterBadParameters;
  }
}

FILTER_EXPORT void ErrorFilter(int16_t selector, FilterRecord*, intptr_t*, int16_t* result) {
  *result = selector == filterSelectorStart ? piFilterBadParameters : 0;
}

// Row 0: the channel count, the name of channel 1, whether foreign vendors are refused,
// the interpolation method; then draws a 2 x 2 map through displayPixels.
FILTER_EXPORT void PropertyProbe(int16_t selector, FilterRecord* r, intptr_t*, int16_t* result) {
  *result = 0;
  if (!FirstRowOutput(selector, r)) return;
  intptr_t channels = 0, interpolation = 0;
  PIHandle name = nullptr;
  GetPropertyProc get = r->propertyProcs->getPropertyProc;
  bool ok = get(PIFourCC("8BIM"), PIFourCC("nuch"), 0, &channels, nullptr) == 0 &&
            get(PIFourCC("8BIM"), PIFourCC("nmch"), 1, nullptr, &name) == 0 && name &&
            get(PIFourCC("8BIM"), PIFourCC("intp"), 0, &interpolation, nullptr) == 0 &&
            get(PIFourCC("XXXX"), PIFourCC("nuch"), 0, &channels, nullptr) != 0 &&
            r->getPropertyObsolete == get && r->hostSig == PIFourCC("WQ20");
  SetPixel(r, 0, uint8_t(channels), ok ? uint8_t((*name)[0]) : 0, uint8_t(interpolation));
  uint8_t bits[2][2][3] = {{{1, 2, 3}, {4, 5, 6}}, {{7, 8, 9}, {10, 11, 12}}};
  PSPixelMap map{};
  map.version = 1;
  map.bounds = {0, 0, 2, 2};
  map.imageMode = plugInModeRGBColor;
  map.rowBytes = 6;
  map.colBytes = 3;
  map.planeBytes = 1;
  map.baseAddr = bits;
  PIVRect area{0, 0, 2, 2};
  if (r->displayPixels(&map, &area, 3, 4, r) != 0) *result = piFilterBadParameters;
}

// Not listed: only the Windows bridge, whose process a filter may take down, runs these.
FILTER_EXPORT void CrashFilter(int16_t selector, FilterRecord*, intptr_t*, int16_t* result) {
  *result = 0;
  if (selector == filterSelectorStart) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
}

FILTER_EXPORT void HangFilter(int16_t selector, FilterRecord*, intptr_t*, int16_t* result) {
  *result = 0;
  volatile bool spinning = selector == filterSelectorStart;
  while (spinning) {
  }
}

// Not listed: polls the host three times before it inverts like InvertTiles, so that a
// test can act while a run is under way; cancels when a poll says so.
FILTER_EXPORT void PolledInvert(int16_t selector, FilterRecord* r, intptr_t* data,
                                int16_t* result) {
  if (selector == filterSelectorParameters) {
    for (int poll = 0; poll < 3; ++poll)
      if (r->abortProc()) {
        *result = piUserCanceledErr;
        return;
      }
  }
  InvertTiles(selector, r, data, result);
}

#ifndef _WIN32
// Not listed: raises a C++ exception out of the entry point, as a broken native module
// may; only the in-process host meets it.
FILTER_EXPORT void ThrowFilter(int16_t selector, FilterRecord*, intptr_t*, int16_t* result) {
  *result = 0;
  if (selector == filterSelectorStart) throw std::runtime_error("the module's own failure");
}
#endif
