// Every property the downloader and the modem rely on, checked on the
// generated streams; a failure stops the build.
#ifndef FWX_TOOLS_IMAGE_GEN_IMAGE_CHECKS_H
#define FWX_TOOLS_IMAGE_GEN_IMAGE_CHECKS_H

#include <cstddef>
#include <vector>

#include "image_model.h"

struct ImageShape {
  const char *name;
  size_t length;
  size_t records;
  size_t full_data_records;
  size_t short_data_records;
  size_t shortest, longest;  // byte counts of the short data records
  size_t segment_records;
};

// Record layout, checksums, counts, and the stream's opening and close.
void check_shape(const Stream &stream, const ImageShape &shape);

// Chunk lengths: each from 1 to 65535, together the whole stream; the first
// chunk ends 9 bytes into a full data record and exactly one later boundary
// falls at a record's start.
void check_chunks(const Stream &stream, const std::vector<size_t> &lengths);

// No run of one byte value longer than `limit`, in any segment or the stream.
void check_runs(const ImageModel &model, const Stream &stream, size_t limit);

#endif
