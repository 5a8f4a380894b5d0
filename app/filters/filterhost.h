// The filter host core: runs one filter of a module on an image through the published
// filter interface (selectors Parameters, Prepare, Start, Continue while tiles are
// requested, Finish) and serves its callback suites. Portable C++, no toolkit.
#pragma once

#include <cstdint>
#include <string>

#include "filters/hosttypes.h"

enum FilterResult : int { kFilterDone = 0, kFilterCancelled = 1, kFilterFailed = 255 };

// The largest width and height the 16-bit coordinates of the filter record can carry.
constexpr int32_t kFilterMaxDimension = 32767;

struct FilterRunRequest {
  HostImage image;  // read by the filter
  HostImage copy;   // same size; receives the filter's output
  std::string key;  // module path, "#", entry point
  intptr_t window = 0;
  uint32_t background = 0, foreground = 0;  // 0x00RRGGBB
  HostRect rect;                            // inclusive, inside the image
  uint32_t maskBit = 0;                     // selection flag to honour, or 0
};

// Why a filter could not even start.
enum class FilterUnrunnable { None, TooLarge, NoModule, NoEntry };

// 0 done, 1 cancelled by the user, 255 failed (module or entry point missing, image too
// large for 16-bit coordinates, or any other error); why, when the filter never ran, in
// *unrunnable. An exception thrown inside the run is raised again after the run was
// cleaned away. One run at a time: a run asked for while another is under way fails at
// once (255) and leaves the running one alone.
int RunPlugInFilter(const FilterRunRequest& request, const HostCallbacks& callbacks,
                    FilterUnrunnable* unrunnable = nullptr);

// The record's maxSpace: width × height × 8 + 2 MB, computed in 64 bits and capped.
int32_t FilterMaxSpace(int32_t width, int32_t height);
