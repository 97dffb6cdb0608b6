// Bytes that look like a modem's software: x86 code, dispatch tables, text
// and numeric tables. Every generator fills exactly the length asked for.
#ifndef FWX_TOOLS_IMAGE_GEN_FIRMWARE_CONTENT_H
#define FWX_TOOLS_IMAGE_GEN_FIRMWARE_CONTENT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image_model.h"
#include "random/prng.h"

enum class StringPool { None, AtCommands, ResultCodes, Messages, Fax, Diagnostics, Loader };

// What code in one module refers to: the text it prints and the segments of
// the other modules it calls.
struct CodeContext {
  StringPool strings;
  std::vector<uint16_t> far_segments;
};

Bytes code_bytes(Prng &prng, size_t length, const CodeContext &context);
Bytes string_bytes(Prng &prng, size_t length, StringPool pool);
Bytes sine_table(size_t length);          // signed Q15 words, 1024 steps per turn
Bytes crc_table(size_t length);           // reflected CRC-16 table words
Bytes filter_taps(Prng &prng, size_t length);
Bytes country_records(Prng &prng, size_t length);
Bytes s_register_table(size_t length);    // index, default, minimum, maximum
Bytes vector_table(Prng &prng, size_t length, uint16_t code_segment, uint16_t code_length);
Bytes flash_sector_map(size_t length, uint16_t first_segment);

// Longest run of one byte value in `bytes`.
size_t longest_run(const Bytes &bytes);

#endif
