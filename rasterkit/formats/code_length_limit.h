// Limiting Huffman code lengths, shared by the deflate and JPEG encoders.
#pragma once

namespace rasterkit {

// bits[k] counts the codes of length k, for k up to `longest`. Codes longer than `limit`
// are removed pairwise: a pair of the longest codes becomes one code a bit shorter, and the
// prefix it frees turns a shorter code into two. The code stays complete.
inline void LimitCodeLengthCounts(int* bits, int longest, int limit) {
  for (int i = longest; i > limit; --i) {
    while (bits[i] > 0) {
      int j = i - 2;
      while (bits[j] == 0) --j;
      bits[i] -= 2;
      bits[i - 1] += 1;
      bits[j + 1] += 2;
      bits[j] -= 1;
    }
  }
}

}  // namespace rasterkit
