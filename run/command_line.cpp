/*
 * Turns one argument into settings: parse_option picks a handler by the letter after the slash,
 * and the handler writes PortSettings or RunFlags at once. The address, port and IRQ options share
 * fields, so a later option overrides what an earlier one set. Two fixed tables supply the rate
 * divisors and the numbered ports' addresses and interrupts.
 */
#include "run/command_line.h"

#include "run/ascii.h"
#include "run/settings.h"

const char CreditsKey[4] = "KLV";

namespace {

// Reads a hexadecimal number the way the C library's strtoul does with base
// 16 on a 32-bit machine: an optional 0x, then digits, saturating.
bool read_hex(const char *text, uint32_t *value) {
  // The prefix is skipped only when a hex digit follows it; "0x" alone reads as 0 and stops at the
  // x.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hex_digit(text[2]) >= 0) text += 2;
  if (hex_digit(*text) < 0) return false;
  uint32_t result = 0;
  for (; hex_digit(*text) >= 0; ++text) {
    // Another shift would lose the top digit here: 123456789 saturates at its ninth digit.
    if (result > 0x0FFFFFFFu) {
      result = 0xFFFFFFFFu;
    } else {
      result = (result << 4) | uint32_t(hex_digit(*text));
    }
  }
  *value = result;
  return true;
}

struct RateKey {
  char key[3];
  int16_t rate_hundreds;
  uint8_t divisor;
};

// The divisor is 1152 / rate_hundreds, so 384 gives 3.
const RateKey rate_keys[5] = {
    {"96", 96, 12}, {"19", 192, 6}, {"38", 384, 3}, {"57", 576, 2}, {"11", 1152, 1},
};

struct ComPort {
  uint8_t irq;
  uint16_t base_address;
};

const ComPort ComPorts[4] = {{4, 0x3F8}, {3, 0x2F8}, {4, 0x3E8}, {3, 0x2E8}};

}  // namespace

StatusCode parse_option(const char *argument) {
  if (argument[0] != '/') return BAD_PARAMETER;
  const char *text = argument + 1;
  char letter = ascii_upper(text[0]);
  if (letter == CreditsKey[0]) return show_credits(text);
  switch (letter) {
    case '?':
      return show_usage();
    case 'A':
      return parse_address_option(text);
    case 'B':
      return parse_rate_option(text);
    case 'C':
      return parse_port_option(text);
    case 'I':
      return parse_irq_option(text);
    case 'P':
      RunFlags.skip_confirm = 1;
      return CONTINUE;
    case 'Q':
      RunFlags.verbose = 0;
      return CONTINUE;
    default:
      return BAD_PARAMETER;
  }
}

StatusCode parse_address_option(const char *text) {
  if (text[1] != '=') return SYNTAX_A;
  const char *digits = text + 2;
  bool all_hex = true;
  for (const char *c = digits; *c != '\0'; ++c) {
    if (hex_digit(*c) < 0) {
      all_hex = false;
      break;
    }
  }
  uint32_t value;
  // Leading digits are stored even when a bad character follows: "3F8Z" sets 0x3F8 and still
  // returns NOT_HEX. Only the low 16 bits are kept.
  if (read_hex(digits, &value)) PortSettings.base_address = uint16_t(value);
  PortSettings.com_port = CUSTOM_COM_PORT;
  return all_hex ? CONTINUE : NOT_HEX;
}

StatusCode parse_rate_option(const char *text) {
  if (text[1] != '=') return SYNTAX_B;
  // Two characters decide, so "19" and "19200" select the same rate. The second is read only when
  // the first is not the terminator.
  char key[3] = {text[2], 0, 0};
  if (key[0] != '\0') key[1] = text[3];
  for (const RateKey &entry : rate_keys) {
    if (entry.key[0] == key[0] && entry.key[1] == key[1]) {
      PortSettings.rate_hundreds = entry.rate_hundreds;
      PortSettings.divisor = entry.divisor;
      return CONTINUE;
    }
  }
  return BAD_BIT_RATE;
}

StatusCode parse_port_option(const char *text) {
  if (text[1] != '=') return SYNTAX_C;
  char n = text[2];
  if (n < '1' || n > '4') return BAD_COM_PORT;
  const ComPort &port = ComPorts[n - '1'];
  PortSettings.com_port = uint8_t(n - '0');
  PortSettings.irq = port.irq;
  PortSettings.base_address = port.base_address;
  return CONTINUE;
}

StatusCode parse_irq_option(const char *text) {
  // After a /C option this keeps the port's address but marks the port as custom, even when the
  // IRQ is then refused.
  PortSettings.com_port = CUSTOM_COM_PORT;
  if (text[1] != '=') return SYNTAX_I;
  switch (text[2]) {
    case '2':
    case '3':
    case '4':
    case '5':
    case '7':
      PortSettings.irq = uint8_t(text[2] - '0');
      return CONTINUE;
    default:
      return BAD_IRQ;
  }
}
