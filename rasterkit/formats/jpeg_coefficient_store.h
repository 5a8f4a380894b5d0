// Coefficient store of the JPEG decoder for progressive and multi-scan frames: 64 16-bit
// coefficients for every block, grouped in bands of one MCU row. Where the output image
// has the frame's size, each band lives first in the pixel memory of its own image rows
// (the final pass moves one band out before writing its pixels), so that the image and its
// coefficients take one full-size allocation, plus a side part for what the rows cannot
// hold (the third chroma of 4:4:4 frames, and the padding of narrow images).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace rasterkit {

class JpegCoefficientStore {
 public:
  static constexpr size_t kBlockBytes = 64 * sizeof(int16_t);

  // bands x blocksPerBand zeroed blocks. hostBytes[b] is how many bytes of zeroed, suitably
  // aligned memory at hosts[b] band b may use (empty vectors: no host memory).
  void Reset(size_t bands, size_t blocksPerBand, const std::vector<uint8_t*>& hosts,
             const std::vector<size_t>& hostBytes);

  int16_t* Block(size_t band, size_t index) {
    if (index < hosted_[band])
      return reinterpret_cast<int16_t*>(hosts_[band] + index * kBlockBytes);
    return side_.get() + (sideStart_[band] + index - hosted_[band]) * 64;
  }
  // Moves band's hosted blocks into scratch and returns a view of the whole band in which
  // block i is at i * 64: the host memory may then be overwritten.
  const int16_t* TakeBand(size_t band, std::vector<int16_t>& scratch);

  bool Empty() const { return bands_ == 0; }
  // Bytes allocated besides the host memory.
  size_t SideBytes() const { return sideBlocks_ * kBlockBytes; }

 private:
  size_t bands_ = 0, blocksPerBand_ = 0;
  std::vector<uint8_t*> hosts_;
  std::vector<size_t> hosted_;     // blocks of each band in its host memory
  std::vector<size_t> sideStart_;  // first side block of each band
  // From calloc: fresh pages come zeroed from the system, without a pass writing them.
  struct Free {
    void operator()(int16_t* p) const { std::free(p); }
  };
  std::unique_ptr<int16_t[], Free> side_;
  size_t sideBlocks_ = 0;
};

}  // namespace rasterkit
