#include "desktop/programicon.h"

#include "shell/spliticon.h"

namespace {

// The built-in pictures, smallest first; the first five are the window sizes.
constexpr int kSizes[] = {16, 24, 32, 48, 64, 128, 256};
constexpr size_t kWindowSizes = 5;

QIcon Pictures(size_t count) {
  QIcon icon;
  for (size_t i = 0; i < count; ++i)
    icon.addFile(QStringLiteral(":/icons/tessaline-%1.png").arg(kSizes[i]),
                 QSize(kSizes[i], kSizes[i]));
  return icon;
}

}  // namespace

QIcon ProgramIcon() {
  QList<QSize> windowSizes;
  for (size_t i = 0; i < kWindowSizes; ++i) windowSizes.append(QSize(kSizes[i], kSizes[i]));
  // Up to the largest window size the window sizes pick the picture all of them would.
  return SplitIcon([] { return Pictures(kWindowSizes); }, kSizes[kWindowSizes - 1], windowSizes,
                   [] { return Pictures(std::size(kSizes)); });
}
