// Where the two images load in the modem and what each module holds.
//
// Loader, in the modem's RAM:
//   0000:0000  interrupt vectors 0-31, into the loader's code   128 bytes
//   2000:0000  loader code (the start address)                 2560 bytes
//   20A0:0000  flash sector map, CRC table, helpers            1280 bytes
//   20F0:0000  loader messages                                   712 bytes
//
// Modem code, in the 256 KiB flash at C000:0000-F000:FFFF: sixteen modules,
// each in its own segment, laid end to end on 256-byte boundaries from
// C000:0000, then the reset vector at FFFF:0000 that jumps to the start,
// C000:0010. The module lengths set the record layout: a module whose length
// is not a multiple of 16 ends in one short data record, and together they
// place the chunk boundaries where the modem-code chunk table needs them
// (checked in image_checks.cpp).
#ifndef FWX_TOOLS_IMAGE_GEN_MEMORY_MAP_H
#define FWX_TOOLS_IMAGE_GEN_MEMORY_MAP_H

#include <cstddef>
#include <cstdint>

#include "image_model.h"

// Every module's length is multiplied by this; 1 for the stand-in, whose
// layout is the one above.
struct Scale {
  size_t times = 1, per = 1;

  size_t of(size_t length) const { return length * times / per; }
};

ImageModel loader_model(uint64_t seed, Scale scale = {});

// `build` goes into the modem code's header; a different build gives other
// bytes in the header record only.
ImageModel modem_code_model(uint64_t seed, uint8_t build, Scale scale = {});

// The header word of the modem code that is free to take any value: it makes
// the image's CRC come out at the value the downloader expects.
constexpr size_t kBalanceSegment = 0;
constexpr uint16_t kBalanceOffset = 0x000E;

#endif
