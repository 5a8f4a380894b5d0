// Progress of a metafile being played: by stream position and by drawing work.
#include "metafile_progress.h"

#include <algorithm>

#include "rasterkit/gfxfiles.h"

namespace rasterkit {

namespace {
// Work units between two questions: a few milliseconds of drawing.
constexpr int64_t kWorkPerStep = int64_t{1} << 22;
}  // namespace

bool MetafileProgress::Step() {
  const int64_t size = stream_->Size();
  const int percent =
      size > 0 ? static_cast<int>(std::min(stream_->Position(), size) * 100 / size) : 100;
  const int64_t spent = canvas_.Spent();
  if (percent == percent_ && spent - spentWhenAsked_ < kWorkPerStep) return true;
  percent_ = percent;
  spentWhenAsked_ = spent;
  return GFXFile::Step(percent);
}

}  // namespace rasterkit
