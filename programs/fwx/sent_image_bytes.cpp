#include "programs/fwx/sent_image_bytes.h"

#include <algorithm>

namespace host {

void SentImageBytes::receive(uint8_t byte, uint32_t bit_rate, line::Picos at) {
  if (DownloadRecord.streaming) {
    Stream &stream = streams_[DownloadRecord.phase == PHASE_LOADER ? IMAGE_LOADER : IMAGE_MODEM_CODE];
    if (stream.count == 0) stream.first = passed_on_;
    ++stream.count;
  }
  ++passed_on_;
  line_.receive(byte, bit_rate, at);
}

uint32_t SentImageBytes::of(ImageKind image) const {
  const Stream &stream = streams_[image];
  const uint64_t left = left_on_line_ ? left_on_line_() : passed_on_;
  if (left <= stream.first) return 0;
  return uint32_t(std::min(stream.count, left - stream.first));
}

}  // namespace host
