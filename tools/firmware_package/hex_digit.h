// The value of one hex digit, either case; -1 for any other character.
#ifndef FWX_TOOLS_FIRMWARE_PACKAGE_HEX_DIGIT_H
#define FWX_TOOLS_FIRMWARE_PACKAGE_HEX_DIGIT_H

namespace package {

inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace package

#endif
