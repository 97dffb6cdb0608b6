/*
 * Makes filler that looks like modem firmware: 8086-style code, string tables and numeric tables,
 * each returned at exactly the length asked for. The makers append whole items until there is
 * enough and fitted() cuts off the rest, so the last item may be incomplete. Random choices come
 * from the caller's Prng, so the number and order of draws decide the bytes, and changing either
 * can alter what is drawn later from the same generator. longest_run measures the longest stretch
 * of equal bytes.
 */
#include "firmware_content.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Entries are picked by a draw below the pool's size, so adding, removing or moving one can change
// the generated bytes.
constexpr std::string_view kAtCommands[] = {
    "AT",      "ATA",    "ATD",    "ATDT",   "ATDP",   "ATE",     "ATH",      "ATI",     "ATL",
    "ATM",     "ATO",    "ATQ",    "ATS",    "ATV",    "ATX",     "ATZ",      "AT&C",    "AT&D",
    "AT&F",    "AT&K",   "AT&V",   "AT&W",   "AT&Y",   "AT%C",    "AT\\N",    "AT+MS",   "AT+FCLASS",
    "AT+VCID", "AT+GMI", "AT+GMM", "AT+GMR", "AT+GCAP", "AT+IFC", "AT+IPR", "AT+ES", "AT+DS",
};

constexpr std::string_view kResultCodes[] = {
    "OK",           "CONNECT",       "RING",          "NO CARRIER",    "ERROR",        "NO DIALTONE",
    "BUSY",         "NO ANSWER",     "CONNECT 1200",  "CONNECT 2400",  "CONNECT 4800", "CONNECT 9600",
    "CONNECT 14400", "CONNECT 19200", "CONNECT 28800", "CONNECT 33600", "CONNECT 56000", "DELAYED",
    "BLACKLISTED",  "CARRIER 28800", "PROTOCOL: LAPM", "PROTOCOL: NONE", "COMPRESSION: V.42BIS",
    "COMPRESSION: NONE", "/LAPM", "/V42BIS", "/MNP5",
};

constexpr std::string_view kMessages[] = {
    "Kelvane Communications Ltd.",
    "KLV-5600 Data/Fax/Voice Modem",
    "Firmware 3.18",
    "Copyright (C) 1997 Kelvane Communications Ltd.",
    "Flash checksum error",
    "Line current too low",
    "Line in use",
    "Country: ",
    "DATE = ",
    "TIME = ",
    "NMBR = ",
    "NAME = ",
    "MESG = ",
    "S-REGISTER DUMP",
    "ACTIVE PROFILE:",
    "STORED PROFILE 0:",
    "STORED PROFILE 1:",
    "TELEPHONE NUMBERS:",
    "DSP not responding",
    "Ringback detected",
    "Remote requested retrain",
    "Answer tone timeout",
};

constexpr std::string_view kFax[] = {
    "+FCERROR", "+FHNG:",  "+FCON",    "+FDCS:",  "+FDIS:", "+FTSI:", "+FCSI:", "+FPTS:",
    "+FET:",    "+FHS:",   "+FCLASS=", "+FRM=",   "+FTM=",  "+FRH=",  "+FTH=",  "FAX Class 1",
    "FAX Class 2.0", "ECM enabled", "T.30 phase B", "T.30 phase C",
};

constexpr std::string_view kDiagnostics[] = {
    "Self test passed", "Self test failed",  "RAM test",        "ROM test",       "DSP loopback",
    "Analog loopback",  "Digital loopback",  "Line voltage: ",  "Line current: ", "Ring voltage: ",
    "Tx level: ",       "Rx level: ",        "Signal quality: ", "Retrains: ",    "Round trip delay: ",
};

constexpr std::string_view kLoader[] = {
    "KLV LOADER 1.04", "ERASE", "WRITE", "VERIFY", "BAD RECORD", "BAD CRC",
    "FLASH ID ",       "SECTOR ", "VPP LOW", "TIMEOUT", "READY", "RESTART",
};

template <size_t N>
std::vector<std::string_view> pool(const std::string_view (&strings)[N]) {
  return {strings, strings + N};
}

std::vector<std::string_view> strings_of(StringPool which) {
  switch (which) {
    case StringPool::AtCommands: return pool(kAtCommands);
    case StringPool::ResultCodes: return pool(kResultCodes);
    case StringPool::Messages: return pool(kMessages);
    case StringPool::Fax: return pool(kFax);
    case StringPool::Diagnostics: return pool(kDiagnostics);
    case StringPool::Loader: return pool(kLoader);
    // No strings: code_bytes then makes none, while string_bytes needs a pool that has some.
    case StringPool::None: break;
  }
  return {};
}

// Low byte first, as the 8086 stores words: 0x1234 becomes 34 12.
void put_word(Bytes &out, uint16_t value) {
  out.push_back(uint8_t(value));
  out.push_back(uint8_t(value >> 8));
}

// Words that are never zero in either byte: no runs where tables meet code.
uint16_t busy_word(Prng &prng) { return uint16_t(0x0101 | prng.word()); }

// Callers pass at least `length` bytes, so this only cuts and never pads.
Bytes fitted(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

constexpr uint16_t kUartPorts[] = {0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0305};

// One plausible 8086 instruction.
void instruction(Prng &prng, Bytes &out, const CodeContext &context) {
  // Drawn before the form is chosen, even for forms that use no register; moving it would shift
  // the later draws.
  uint8_t reg = uint8_t(prng.below(8));
  // Twenty forms, the last one under default. Braced lists are evaluated left to right, which
  // fixes the order where one holds several draws; as plain function arguments that order would be
  // open.
  switch (prng.below(20)) {
    case 0: out.push_back(uint8_t(0xB8 + reg)); put_word(out, busy_word(prng)); break;
    // The operand byte 0x46 addresses [bp + disp8], and the register goes in bits 3 to 5: register
    // 3 gives 0x5E, so 8B 5E 04 is mov bx, [bp+4]. Displacements from 4 up are where a near
    // procedure's arguments lie, past the saved bp and the return address.
    case 1: out.insert(out.end(), {0x8B, uint8_t(0x46 | reg << 3), uint8_t(4 + 2 * prng.below(6))}); break;
    // 0xFE down to 0xF0 are -2 to -16 as signed bytes, the words of local variables below bp.
    case 2: out.insert(out.end(), {0x89, uint8_t(0x46 | reg << 3), uint8_t(0xFE - 2 * prng.below(8))}); break;
    case 3: out.push_back(0xE8); put_word(out, busy_word(prng)); break;
    case 4: out.push_back(0x3D); put_word(out, busy_word(prng)); break;
    case 5: out.insert(out.end(), {0x3C, uint8_t(prng.between(0x20, 0x7E))}); break;
    case 6: out.insert(out.end(), {uint8_t(0x72 + prng.below(14)), uint8_t(prng.between(2, 0x7F))}); break;
    case 7: out.insert(out.end(), {0xEB, uint8_t(prng.between(0x80, 0xFD))}); break;
    case 8:
      out.push_back(0xBA);
      put_word(out, kUartPorts[prng.below(6)]);
      out.push_back(prng.below(2) ? 0xEC : 0xEE);
      break;
    case 9: out.insert(out.end(), {std::array<uint8_t, 3>{0x24, 0x0C, 0xA8}[prng.below(3)], uint8_t(1u << prng.below(8))}); break;
    case 10: out.push_back(uint8_t((prng.below(2) ? 0x40 : 0x48) + reg)); break;
    case 11: out.push_back(uint8_t(0x50 + reg)); out.push_back(uint8_t(0x58 + reg)); break;
    case 12: {
      static constexpr uint8_t kAlu[] = {0x03, 0x2B, 0x33, 0x0B, 0x23, 0x3B, 0x8B};
      // 0xC0 selects the register-to-register form, so no displacement follows.
      out.insert(out.end(), {kAlu[prng.below(7)], uint8_t(0xC0 | reg << 3 | prng.below(8))});
      break;
    }
    case 13: out.insert(out.end(), {0xD1, uint8_t(std::array<uint8_t, 3>{0xE0, 0xE8, 0xF8}[prng.below(3)] + reg)}); break;
    case 14: out.insert(out.end(), {0xCD, uint8_t(prng.between(0x60, 0x6F))}); break;
    case 15: out.insert(out.end(), {0x26, 0x8A, uint8_t(prng.below(8))}); break;
    case 16: out.push_back(prng.below(2) ? 0xA1 : 0xA3); put_word(out, uint16_t(busy_word(prng) & 0xFFFE)); break;
    case 17: out.insert(out.end(), {0xC6, 0x46, uint8_t(0xFE - 2 * prng.below(8)), uint8_t(prng.between(1, 0xFE))}); break;
    case 18:
      // Without far segments there is nothing to draw from, so a rep movsw takes the far call's
      // place. The call's operand is the offset, then the segment.
      if (context.far_segments.empty()) {
        out.insert(out.end(), {0xF3, 0xA5});
      } else {
        out.push_back(0x9A);
        put_word(out, uint16_t(0x0010 + 4 * prng.below(0x400)));
        put_word(out, context.far_segments[prng.below(uint32_t(context.far_segments.size()))]);
      }
      break;
    default: out.insert(out.end(), {0xE2, uint8_t(prng.between(0xE0, 0xFA))}); break;
  }
}

// A near procedure with a frame, or now and then an interrupt handler.
void procedure(Prng &prng, Bytes &out, const CodeContext &context) {
  bool handler = prng.below(8) == 0;
  if (handler) {
    // Pushes ax, bx, cx, dx and ds, then sti; the ending below pops them in reverse order before
    // its iret.
    out.insert(out.end(), {0x50, 0x53, 0x51, 0x52, 0x1E, 0xFB});
  } else {
    out.insert(out.end(), {0x55, 0x8B, 0xEC});
    if (prng.below(2)) out.insert(out.end(), {0x83, 0xEC, uint8_t(2 * prng.between(1, 8))});
    out.insert(out.end(), {0x56, 0x57});
  }
  for (uint32_t n = prng.between(4, 30); n > 0; --n) instruction(prng, out, context);
  if (handler) {
    // mov al, 20h and out 20h, al signal the end of the interrupt, as on a PC, before the
    // registers come back.
    out.insert(out.end(), {0xB0, 0x20, 0xE6, 0x20, 0x1F, 0x5A, 0x59, 0x5B, 0x58, 0xCF});
  } else {
    // mov sp, bp drops the locals, whether or not any were reserved; about three endings in four
    // are a near return, the others far.
    out.insert(out.end(), {0x5F, 0x5E, 0x8B, 0xE5, 0x5D, uint8_t(prng.below(4) ? 0xC3 : 0xCB)});
  }
}

void zero_terminated(Bytes &out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0x00);
}

}  // namespace

Bytes code_bytes(Prng &prng, size_t length, const CodeContext &context) {
  std::vector<std::string_view> strings = strings_of(context.strings);
  Bytes out;
  while (out.size() < length) {
    // Out of 100: below 8 a string, 8 to 13 a table of words, the rest a procedure. With no
    // strings the draws below 8 fall through to the table.
    uint32_t pick = prng.below(100);
    if (pick < 8 && !strings.empty()) {
      zero_terminated(out, strings[prng.below(uint32_t(strings.size()))]);
    } else if (pick < 14) {
      for (uint32_t n = prng.between(4, 12); n > 0; --n) put_word(out, uint16_t(busy_word(prng) & 0x7FFE));
    } else {
      procedure(prng, out, context);
    }
  }
  return fitted(std::move(out), length);
}

Bytes string_bytes(Prng &prng, size_t length, StringPool pool) {
  std::vector<std::string_view> strings = strings_of(pool);
  Bytes out;
  while (out.size() < length) {
    // A message table: a length byte, the text, a terminator.
    std::string_view text = strings[prng.below(uint32_t(strings.size()))];
    // The length counts the text only: "BUSY" becomes 04 42 55 53 59 00.
    out.push_back(uint8_t(text.size()));
    zero_terminated(out, text);
  }
  return fitted(std::move(out), length);
}

// Bhaskara's approximation in integers, so no floating-point library decides
// the bytes: sin(x) ~ 16x(pi - x) / (5pi^2 - 4x(pi - x)), with pi = 512 steps.
Bytes sine_table(size_t length) {
  Bytes out;
  for (uint32_t step = 0; out.size() < length; step = (step + 1) % 1024) {
    int64_t x = step % 512;
    int64_t product = x * (512 - x);
    // 64-bit because the product passes 32 bits: at step 256 it is 32767 * 16 * 65536. Divided by
    // 1048576 that gives 32767, the peak; step 128 gives 23129.
    int64_t value = 32767 * 16 * product / (5 * 512 * 512 - 4 * product);
    put_word(out, uint16_t(step < 512 ? value : -value));
  }
  return fitted(std::move(out), length);
}

Bytes crc_table(size_t length) {
  Bytes out;
  for (uint32_t index = 0; out.size() < length; index = (index + 1) % 256) {
    uint16_t value = uint16_t(index);
    // Eight reflected CRC steps with polynomial 0x8408: index 1 goes through 8408, 4204, 2102,
    // 1081, 8C48, 4624 and 2312 and ends as 1189.
    for (int bit = 0; bit < 8; ++bit) value = uint16_t((value & 1) ? (value >> 1) ^ 0x8408 : value >> 1);
    put_word(out, value);
  }
  return fitted(std::move(out), length);
}

// Echo canceller and shaping filters: symmetric taps, largest in the middle,
// never near zero (small taps would sit in runs of 00 and FF bytes).
Bytes filter_taps(Prng &prng, size_t length) {
  Bytes out;
  while (out.size() < length) {
    uint32_t taps = prng.between(16, 96);
    std::vector<int32_t> half;
    // An odd count loses its middle tap, as only the halves are written: 17 gives 16 words.
    for (uint32_t k = 0; k < taps / 2; ++k) {
      // Rises in equal steps: a half of 8 runs from 3300 to 24300, a half of 48 starts at 800,
      // each plus a small random part. The top stays within a signed 16-bit word.
      int32_t magnitude = int32_t(300 + (k + 1) * 24000 / (taps / 2) + prng.below(200));
      half.push_back(prng.below(4) == 0 ? -magnitude : magnitude);
    }
    for (int32_t tap : half) put_word(out, uint16_t(tap));
    for (auto it = half.rbegin(); it != half.rend(); ++it) put_word(out, uint16_t(*it));
  }
  return fitted(std::move(out), length);
}

Bytes country_records(Prng &prng, size_t length) {
  struct Country {
    uint8_t t35;
    std::string_view name;
  };
  static constexpr Country kCountries[] = {
      {0xB5, "USA"},    {0xB4, "UK"},        {0x04, "GERMANY"}, {0x3D, "FRANCE"}, {0x59, "ITALY"},
      {0xA0, "SPAIN"},  {0x7B, "NETHERLANDS"}, {0xA5, "SWEDEN"}, {0x0F, "BELGIUM"}, {0x00, "JAPAN"},
      {0x09, "AUSTRALIA"}, {0x20, "CANADA"}, {0xA6, "SWITZERLAND"}, {0x0A, "AUSTRIA"}, {0x8B, "NORWAY"},
  };
  Bytes out;
  while (out.size() < length) {
    // Each pass writes the whole list, one record being the name's length plus 12 bytes: 15 for
    // "USA".
    for (const Country &country : kCountries) {
      out.push_back(country.t35);
      zero_terminated(out, country.name);
      put_word(out, uint16_t(350 + prng.below(150)));  // dial tone, Hz
      put_word(out, uint16_t(425 + prng.below(100)));  // ring back, Hz
      out.push_back(uint8_t(prng.between(30, 90)));     // pulse make, ms
      out.push_back(uint8_t(prng.between(30, 90)));     // pulse break, ms
      out.push_back(uint8_t(prng.between(6, 15)));      // transmit level, -dBm
      out.push_back(uint8_t(prng.between(1, 8)));       // blind dial wait, s
      put_word(out, busy_word(prng));                   // impedance and option bits
    }
  }
  return fitted(std::move(out), length);
}

Bytes s_register_table(size_t length) {
  Bytes out;
  for (uint32_t index = 0; out.size() < length; index = (index + 1) % 256) {
    static constexpr uint8_t kDefaults[] = {0, 0, 43, 13, 10, 8, 2, 50, 2, 6, 14, 95, 50};
    // From 13 on, the value is made up from the index and stays within 0x11 to 0xF0: index 13
    // gives 0x11 + 91 = 0x6C.
    uint8_t fallback = uint8_t(0x11 + (index * 7) % 0xE0);
    out.insert(out.end(), {uint8_t(index), index < 13 ? kDefaults[index] : fallback, uint8_t(index < 13 ? 0 : 1),
                           uint8_t(0xFF - index % 16)});
  }
  return fitted(std::move(out), length);
}

Bytes vector_table(Prng &prng, size_t length, uint16_t code_segment, uint16_t code_length) {
  Bytes out;
  while (out.size() < length) {
    // Offset before segment, as in an 8086 interrupt vector. Offsets are even, start at 0x10 and
    // stay below `code_length`: 0x100 leaves 120 choices, the last 0x10 + 2 * 119 = 0xFE. The code
    // must be at least 18 bytes long for one choice to remain.
    put_word(out, uint16_t(0x0010 + 2 * prng.below(code_length / 2 - 8)));
    put_word(out, code_segment);
  }
  return fitted(std::move(out), length);
}

// Segment, size in paragraphs, erase time in ticks and a flag word per sector.
Bytes flash_sector_map(size_t length, uint16_t first_segment) {
  Bytes out;
  for (uint16_t sector = 0; out.size() < length; ++sector) {
    // The step of 0x400 paragraphs equals the size written next, so sectors adjoin; after 16 they
    // start again at `first_segment`.
    put_word(out, uint16_t(first_segment + 0x400 * (sector % 16)));
    put_word(out, 0x0400);
    put_word(out, uint16_t(0x2A + 3 * (sector % 16)));
    // Not reduced modulo 16, so entries that repeat a segment still differ.
    put_word(out, uint16_t(0x5A01 + sector));
  }
  return fitted(std::move(out), length);
}

size_t longest_run(const Bytes &bytes) {
  size_t longest = 0;
  for (size_t i = 0, run = 0; i < bytes.size(); ++i) {
    // 7 7 7 5 gives runs of 1, 2, 3, 1 and the result 3; no bytes give 0.
    run = (i > 0 && bytes[i] == bytes[i - 1]) ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  return longest;
}
