// What other units ask of the effect host's progress protocol, as keys for UnitHub.
#pragma once

#include <QString>

namespace op {

// The language key of the long operation that follows ("ImgLoaded", "ImgSaved"), shown
// with its time when it ends. Optional: without the effect host no progress is shown.
struct NameOperation {
  using Signature = void(const QString& key);
};

}  // namespace op
