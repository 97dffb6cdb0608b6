// The carried images as the tests read them: the loader block, and the modem
// code's chunks joined in table order.
#ifndef FWX_TESTS_IMAGES_CARRIED_IMAGES_H
#define FWX_TESTS_IMAGES_CARRIED_IMAGES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "images/images.h"

using Bytes = std::vector<uint8_t>;

inline Bytes loader_bytes() { return Bytes(LoaderImage, LoaderImage + LoaderImageLength); }

inline Bytes modem_code_bytes() {
  Bytes joined;
  for (int i = 0; i < IMAGE_CHUNK_COUNT; ++i) {
    joined.insert(joined.end(), ImageChunkTable.chunk[i], ImageChunkTable.chunk[i] + ImageChunkTable.length[i]);
  }
  return joined;
}

// Stream position at which each chunk starts, and the stream length last.
inline std::vector<size_t> chunk_starts() {
  std::vector<size_t> starts = {0};
  for (int i = 0; i < IMAGE_CHUNK_COUNT; ++i) starts.push_back(starts.back() + ImageChunkTable.length[i]);
  return starts;
}

#endif
