// The filter's preview drawing: a pixel map's rectangle as 24-bit top-down rows (blue,
// green, red; rows padded to 4 bytes) in chunks of at most 32,768 bytes.
#pragma once

#include <functional>

#include "filters/hosttypes.h"
#include "filters/pifilter.h"

constexpr int32_t kDisplayChunkBytes = 32768;

// Hands each chunk to draw; maps with fewer than 3 bytes per column draw nothing.
PIOSErr DisplayPixels(const PSPixelMap* source, const PIVRect* srcRect, int32_t dstRow,
                      int32_t dstCol, void* platformContext,
                      const std::function<void(const DisplayChunk&)>& draw);
