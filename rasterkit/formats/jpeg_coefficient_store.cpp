// Coefficient store of the JPEG decoder: blocks hosted in image rows, the rest beside.
#include "jpeg_coefficient_store.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace rasterkit {

// Splits each band's blocks between its host rows and one shared side allocation, then hands a
// band back as contiguous coefficients. Reset fills the per-band counts and offsets that TakeBand
// depends on, so it must run first. The view TakeBand returns points into either the side part or
// the caller's scratch.
void JpegCoefficientStore::Reset(size_t bands, size_t blocksPerBand,
                                 const std::vector<uint8_t*>& hosts,
                                 const std::vector<size_t>& hostBytes) {
  bands_ = bands;
  blocksPerBand_ = blocksPerBand;
  hosts_.assign(bands, nullptr);
  hosted_.assign(bands, 0);
  sideStart_.assign(bands, 0);
  size_t sideBlocks = 0;
  for (size_t b = 0; b < bands; ++b) {
    if (b < hosts.size()) {
      hosts_[b] = hosts[b];
      // Only whole blocks are hosted: 1000 bytes hold 7 of 128, so a band of 10 puts 3 in the side
      // part.
      hosted_[b] = std::min(blocksPerBand, hostBytes[b] / kBlockBytes);
    }
    sideStart_[b] = sideBlocks;
    sideBlocks += blocksPerBand - hosted_[b];
  }
  // Freeing the old side part first keeps two from existing at once.
  side_.reset();
  sideBlocks_ = 0;
  if (sideBlocks != 0) {
    side_.reset(static_cast<int16_t*>(std::calloc(sideBlocks, kBlockBytes)));
    if (side_ == nullptr) throw std::bad_alloc();
  }
  sideBlocks_ = sideBlocks;
}

const int16_t* JpegCoefficientStore::TakeBand(size_t band, std::vector<int16_t>& scratch) {
  // A band without hosted blocks is already contiguous, so scratch stays untouched.
  if (hosted_[band] == 0) return side_.get() + sideStart_[band] * 64;
  scratch.resize(blocksPerBand_ * 64);
  std::memcpy(scratch.data(), hosts_[band], hosted_[band] * kBlockBytes);
  if (hosted_[band] < blocksPerBand_) {
    std::memcpy(scratch.data() + hosted_[band] * 64, side_.get() + sideStart_[band] * 64,
                (blocksPerBand_ - hosted_[band]) * kBlockBytes);
  }
  return scratch.data();
}

}  // namespace rasterkit
