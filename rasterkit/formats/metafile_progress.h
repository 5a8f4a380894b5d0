// How a metafile being played reports its progress and learns that it is to stop.
#pragma once

#include <cstdint>

#include "metafile_canvas.h"
#include "rasterkit/stream.h"

namespace rasterkit {

class MetafileProgress {
 public:
  MetafileProgress(TStream* stream, const MetafileCanvas& canvas)
      : stream_(stream), canvas_(canvas) {}

  // Call after each record; false when the progress hook asks to stop. The hook is asked
  // whenever the stream position's percentage moves on, and after every slice of drawing
  // work, so that a few costly records can be stopped too.
  bool Step();

 private:
  TStream* stream_;
  const MetafileCanvas& canvas_;
  int percent_ = -1;
  int64_t spentWhenAsked_ = 0;
};

}  // namespace rasterkit
