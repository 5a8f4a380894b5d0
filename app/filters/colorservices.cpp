// Colour services (choose, convert, sample, special colours) and the property suite.
#include "filters/colorservices.h"

#include <algorithm>

namespace {

// Answers a filter's colour and property requests from the values passed in, keeping no state
// between calls. For colours, SourceColor reduces the request to one 0x00RRGGBB value, and
// ServeColorServices then writes that value in the result space. Both steps use the same
// colorComponents array, so the source has to be read in full before a result is stored. Property
// requests take a separate path and are matched by signature and key.
uint8_t Channel(int v) { return uint8_t(std::clamp(v, 0, 255)); }

uint32_t Rgb(int r, int g, int b) {
  return uint32_t(Channel(r)) << 16 | uint32_t(Channel(g)) << 8 | Channel(b);
}

// The colour the selector asks about, as 0x00RRGGBB; false for spaces and points this host
// does not serve.
bool SourceColor(const PIColorServicesInfo& info, const ColorContext& context, uint32_t& color) {
  const int16_t* c = info.colorComponents;
  switch (info.selector) {
    case plugIncolorServicesChooseColor: {
      // This starting colour is itself the answer when no picker is set.
      color = Rgb(c[0], c[1], c[2]);
      if (context.pickColor) {
        const uint8_t* prompt = info.selectorParameter.pickerPrompt;
        // The prompt is a counted string: its first byte is the length and the text follows. An
        // empty text can't tell a missing prompt from an empty one, hence the extra flag to
        // pickColor.
        const std::string text =
            prompt ? std::string(reinterpret_cast<const char*>(prompt + 1), prompt[0]) : "";
        color = context.pickColor(color, text, prompt != nullptr) & 0xFFFFFF;
      }
      return true;
    }
    case plugIncolorServicesConvertColor:
      switch (info.sourceSpace) {
        case plugIncolorServicesChosenSpace:
        case plugIncolorServicesRGBSpace:
          color = Rgb(c[0], c[1], c[2]);
          return true;
        case plugIncolorServicesGraySpace:
          color = Rgb(c[0], c[0], c[0]);
          return true;
        case plugIncolorServicesCMYKSpace:
          color = CmykToRgb(c);
          return true;
        default:
          return false;
      }
    case plugIncolorServicesSamplePoint: {
      const PIPoint16* point = info.selectorParameter.globalSamplePoint;
      const HostImage& image = context.image;
      // v is the row and h the column, so they are held against height and width in that order
      // before the pixel is read.
      if (!point || point->v < 0 || point->h < 0 || point->v >= image.height ||
          point->h >= image.width)
        return false;
      color = image.At(point->h, point->v) & 0xFFFFFF;
      return true;
    }
    case plugIncolorServicesGetSpecialColor:
      if (info.selectorParameter.specialColorID == plugIncolorServicesForegroundColor) {
        color = context.foreground & 0xFFFFFF;
        return true;
      }
      if (info.selectorParameter.specialColorID == plugIncolorServicesBackgroundColor) {
        color = context.background & 0xFFFFFF;
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace

void RgbToCmyk(uint32_t rgb, int16_t cmyk[4]) {
  cmyk[0] = int16_t(255 - int(rgb >> 16 & 0xFF));
  cmyk[1] = int16_t(255 - int(rgb >> 8 & 0xFF));
  cmyk[2] = int16_t(255 - int(rgb & 0xFF));
  cmyk[3] = 0;
}

uint32_t CmykToRgb(const int16_t cmyk[4]) {
  const int k = std::clamp<int>(cmyk[3], 0, 255);
  // Ink and black are added and capped at 255: C = 50 with K = 100 gives 105, C = 200 with K = 100
  // gives 0.
  auto channel = [k](int16_t v) { return 255 - std::min(255, std::clamp<int>(v, 0, 255) + k); };
  return Rgb(channel(cmyk[0]), channel(cmyk[1]), channel(cmyk[2]));
}

PIOSErr ServeColorServices(PIColorServicesInfo& info, const ColorContext& context) {
  if (info.infoSize < kColorServicesInfoMinSize) return -1;
  uint32_t color = 0;
  if (!SourceColor(info, context, color)) return -1;
  int16_t* c = info.colorComponents;
  const int r = color >> 16 & 0xFF, g = color >> 8 & 0xFF, b = color & 0xFF;
  switch (info.resultSpace) {
    case plugIncolorServicesChosenSpace:
      // The filter left the choice of space to the host, so the field is rewritten to tell it how
      // to read the components.
      info.resultSpace = plugIncolorServicesRGBSpace;
      [[fallthrough]];
    case plugIncolorServicesRGBSpace:
      c[0] = int16_t(r);
      c[1] = int16_t(g);
      c[2] = int16_t(b);
      break;
    case plugIncolorServicesGraySpace:
      // The weights 4, 3 and 1 add up to 8, so white stays 255 and pure red gives 765 >> 3 = 95.
      // Only the first component is written; the others keep their input.
      c[0] = int16_t((4 * g + 3 * r + b) >> 3);
      break;
    case plugIncolorServicesCMYKSpace:
      RgbToCmyk(color, c);
      break;
    default:
      return -1;
  }
  info.resultGamutInfoValid = 0;
  return 0;
}

PIOSErr ServeGetProperty(PIType signature, PIType key, int32_t index, intptr_t* simple,
                         PIHandle* complex,
                         const std::function<PIHandle(int32_t size)>& newHandle) {
  if (signature != PIFourCC("8BIM")) return -1;
  auto answer = [simple](intptr_t value) -> PIOSErr {
    // A null simple still counts as success; the value is just dropped.
    if (simple) *simple = value;
    return 0;
  };
  if (key == PIFourCC("intp")) return answer(2);
  if (key == PIFourCC("mode")) return answer(plugInModeRGBColor);
  if (key == PIFourCC("nuch")) return answer(3);
  if (key == PIFourCC("nmch") && index >= 0 && index <= 2 && complex) {
    // Two bytes hold the channel's letter and a terminating zero. The handle passes to the caller
    // through complex, which stays untouched when the allocation fails.
    PIHandle h = newHandle(2);
    if (!h) return piMemFullErr;
    (*h)[0] = "RGB"[index];
    (*h)[1] = 0;
    *complex = h;
    return 0;
  }
  return -1;
}
