// Character helpers the core keeps itself, as it has no C library to call.
#ifndef FWX_RUN_ASCII_H
#define FWX_RUN_ASCII_H

// Options and answers are matched without regard to case, ASCII letters only.
inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The value of one hex digit, either case; -1 for any other character.
inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

#endif
