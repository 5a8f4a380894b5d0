// The colour services and property queries a filter may call: pure functions over the
// run's colours and image, so that they can be checked without a module.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "filters/hosttypes.h"
#include "filters/pifilter.h"

struct ColorContext {
  uint32_t foreground = 0, background = 0;  // 0x00RRGGBB
  HostImage image;                          // for sample points
  std::function<uint32_t(uint32_t color, const std::string& prompt, bool hasPrompt)> pickColor;
};

PIOSErr ServeColorServices(PIColorServicesInfo& info, const ColorContext& context);

// The properties this host answers ("intp", "mode", "nuch", "nmch"); newHandle makes the
// handle that carries a channel name.
PIOSErr ServeGetProperty(PIType signature, PIType key, int32_t index, intptr_t* simple,
                         PIHandle* complex, const std::function<PIHandle(int32_t size)>& newHandle);

// Naive CMYK: C = 255 - R, M = 255 - G, Y = 255 - B, K = 0; back: R = 255 - min(255, C + K).
void RgbToCmyk(uint32_t rgb, int16_t cmyk[4]);
uint32_t CmykToRgb(const int16_t cmyk[4]);
