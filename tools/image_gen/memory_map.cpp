/*
 * Lays out the loader and the modem code as segments and fills them with generated content. A
 * module is a length and a list of parts; the builder turns each module into one segment, using a
 * generator seeded from the image seed and the module's index. For the modem code, the bases of
 * all modules must be known before the first is built, since its header states the total size and
 * code parts are given every module's segment.
 */
#include "memory_map.h"

#include <stdexcept>
#include <vector>

#include "firmware_content.h"
#include "random/prng.h"

namespace {

enum class Content { Header, Code, Strings, Sine, Crc, Taps, Countries, SRegisters, Vectors, SectorMap, ResetJump };

// At most one part of a module may have length 0, because each such part would be given the whole
// remainder.
struct Part {
  Content content;
  size_t length;  // 0: what the other parts leave of the module
  StringPool strings = StringPool::None;
};

struct Module {
  size_t length;
  std::vector<Part> parts;
};

constexpr uint16_t kLoaderCodeSegment = 0x2000;
// 2560 bytes are 0xA0 paragraphs, so at full size the code ends just where the loader's next
// segment, 0x20A0, begins.
constexpr uint16_t kLoaderCodeLength = 2560;
constexpr uint16_t kFlashSegment = 0xC000;
constexpr uint16_t kResetSegment = 0xFFFF;
// Offset 0x10 skips the 16 header bytes that precede the start-up code in the first module.
constexpr FarPointer kModemCodeStart = {kFlashSegment, 0x0010};
constexpr size_t kHeaderLength = 30;

struct Builder {
  uint64_t seed;
  uint8_t build;
  std::vector<uint16_t> far_segments;
  uint16_t image_paragraphs = 0;
  uint16_t loader_code_length = kLoaderCodeLength;

  // The image header, then the start-up code at the start address.
  Bytes header(size_t length) const {
    // Signature, version 3.18, build, module count, header length, image
    // paragraphs, option bits, and the balance word that balance_crc sets.
    Bytes out = {'K', 'L', 'V', 'M', 3, 18, build, 0x0C, 16, 0x10, uint8_t(image_paragraphs),
                 uint8_t(image_paragraphs >> 8), 0x5A, 0x81, 0x00, 0x00,
                 // cli; cld; stack at 1000:7FFE; sti; jmp to the first procedure
                 0xFA, 0xFC, 0xB8, 0x00, 0x10, 0x8E, 0xD0, 0xBC, 0xFE, 0x7F, 0xFB, 0xE9, 0x2D, 0x01};
    // 16 header bytes and 14 of start-up code make the 30 of kHeaderLength. The near jump's
    // displacement 0x012D counts from there, so it lands at offset 0x014B of the module.
    if (out.size() != length) throw std::runtime_error("header part length");
    return out;
  }

  // The parts of a module share one generator, so adding, resizing or reordering a part that draws
  // from it can change the bytes of those after it.
  Bytes part_bytes(Prng &prng, const Part &part, size_t length) const {
    switch (part.content) {
      case Content::Header: return header(length);
      case Content::Code: return code_bytes(prng, length, {part.strings, far_segments});
      case Content::Strings: return string_bytes(prng, length, part.strings);
      case Content::Sine: return sine_table(length);
      case Content::Crc: return crc_table(length);
      case Content::Taps: return filter_taps(prng, length);
      case Content::Countries: return country_records(prng, length);
      case Content::SRegisters: return s_register_table(length);
      case Content::Vectors: return vector_table(prng, length, kLoaderCodeSegment, loader_code_length);
      case Content::SectorMap: return flash_sector_map(length, kFlashSegment);
      case Content::ResetJump: {
        // jmp far to the start, then the build date.
        Bytes out = {0xEA, uint8_t(kModemCodeStart.offset), uint8_t(kModemCodeStart.offset >> 8),
                     uint8_t(kModemCodeStart.segment), uint8_t(kModemCodeStart.segment >> 8),
                     '0', '3', '/', '1', '8', '/', '2', '6', 0x00, 0xFC, 0x5A};
        // The literal already has the 16 bytes asked for by the reset segment; its first five, EA
        // 10 00 00 C0, jump to C000:0010.
        out.resize(length);
        return out;
      }
    }
    throw std::runtime_error("unknown content");
  }

  Segment segment(uint16_t base, const Module &module, size_t index) const {
    // Each module gets its own sequence, so a change to one module's parts does not shift the
    // random draws of the others. With index + 1 the first module does not use the bare seed.
    Prng prng(seed ^ (0xA24BAED4963EE407ull * (index + 1)));
    size_t fixed = 0;
    for (const Part &part : module.parts) fixed += part.length;
    Segment segment{base, {}};
    for (const Part &part : module.parts) {
      // The S-register module has 2468 bytes, 1024 of them fixed, which leaves 1444 for its code.
      // Fixed parts do not scale, so a scaled module must stay longer than their sum for this
      // unsigned subtraction to hold.
      size_t length = part.length ? part.length : module.length - fixed;
      Bytes bytes = part_bytes(prng, part, length);
      segment.bytes.insert(segment.bytes.end(), bytes.begin(), bytes.end());
    }
    if (segment.bytes.size() != module.length) throw std::runtime_error("module parts do not fill the module");
    return segment;
  }
};

// Lengths are at full size, and the order sets both the flash addresses and the index each module
// is seeded with. The header part must stay first because the start address counts on it. A new
// length can also change the record counts that main.cpp expects.
const std::vector<Module> &modem_code_modules() {
  static const std::vector<Module> kModules = {
      {10261, {{Content::Header, kHeaderLength}, {Content::Code, 0, StringPool::Messages}}},           // kernel
      {15867, {{Content::Code, 0, StringPool::AtCommands}}},                                // command interpreter
      {6971, {{Content::Strings, 3000, StringPool::ResultCodes}, {Content::Strings, 0, StringPool::Messages}}},
      {20048, {{Content::Code, 0}}},                                                        // V.42 error control
      {16843, {{Content::Code, 0}}},                                                        // V.42bis compression
      {43369, {{Content::Code, 0}}},                                                        // V.34 data pump
      {24810, {{Content::Code, 0}}},                                                        // V.32bis and V.22 fallback
      {22016, {{Content::Code, 0, StringPool::Fax}}},                                       // fax classes 1 and 2
      {13600, {{Content::Code, 0, StringPool::Messages}}},                                  // voice
      {5510, {{Content::Code, 0, StringPool::Messages}}},                                   // caller ID
      {17632, {{Content::Countries, 0}}},                                                   // country parameters
      {2468, {{Content::Code, 0, StringPool::AtCommands}, {Content::SRegisters, 1024}}},    // S-registers
      {26918, {{Content::Taps, 0}}},                                                        // DSP coefficients
      {8830, {{Content::Code, 0}, {Content::Sine, 2048}}},                                  // tone generation
      {7918, {{Content::Code, 0, StringPool::Diagnostics}}},                                // diagnostics
      {4427, {{Content::SectorMap, 128}, {Content::Code, 0}}},                              // flash update
  };
  return kModules;
}

uint16_t paragraphs(size_t bytes) { return uint16_t((bytes + 15) / 16); }

}  // namespace

// The segment bases do not move with the scale: a smaller loader leaves gaps between segments,
// while a larger one would make them overlap.
ImageModel loader_model(uint64_t seed, Scale scale) {
  // One value sets both the size of the code segment and the length handed to the vector table, so
  // the two agree at any scale.
  const uint16_t code_length = uint16_t(scale.of(kLoaderCodeLength));
  const std::vector<std::pair<uint16_t, Module>> modules = {
      {0x0000, {128, {{Content::Vectors, 0}}}},
      {kLoaderCodeSegment, {code_length, {{Content::Code, 0, StringPool::Loader}}}},
      {0x20A0, {scale.of(1280), {{Content::SectorMap, 256}, {Content::Crc, 512}, {Content::Code, 0}}}},
      {0x20F0, {scale.of(712), {{Content::Strings, 0, StringPool::Loader}}}},
  };
  Builder builder{seed, 0, {}, 0, code_length};
  ImageModel model{{}, {kLoaderCodeSegment, 0x0000}};
  for (size_t i = 0; i < modules.size(); ++i) {
    model.segments.push_back(builder.segment(modules[i].first, modules[i].second, i));
  }
  return model;
}

ImageModel modem_code_model(uint64_t seed, uint8_t build, Scale scale) {
  std::vector<Module> modules = modem_code_modules();
  for (Module &module : modules) module.length = scale.of(module.length);
  std::vector<uint16_t> bases;
  // Wider than a segment value, so that running past the flash shows as a number above 0xFFFF
  // instead of wrapping.
  uint32_t next = kFlashSegment;
  for (const Module &module : modules) {
    bases.push_back(uint16_t(next));
    // Rounds up to 16 paragraphs, which starts modules on 256-byte boundaries: 10261 bytes take
    // 642 paragraphs, rounded to 656, so at full size the second module starts at 0xC290.
    next += (paragraphs(module.length) + 0xF) & ~0xFu;
  }
  if (next > kResetSegment) throw std::runtime_error("modules overrun the flash");

  Builder builder{seed, build, bases, uint16_t(next - kFlashSegment)};
  ImageModel model{{}, kModemCodeStart};
  for (size_t i = 0; i < modules.size(); ++i) model.segments.push_back(builder.segment(bases[i], modules[i], i));
  // FFFF:0000 is where an 8086 starts executing after reset. This segment is neither scaled nor
  // counted in the header's image paragraphs.
  model.segments.push_back(builder.segment(kResetSegment, {16, {{Content::ResetJump, 0}}}, modules.size()));
  return model;
}
