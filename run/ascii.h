// Character helpers the core keeps itself, as it has no C library to call.
#ifndef FWX_RUN_ASCII_H
#define FWX_RUN_ASCII_H

// Options and answers are matched without regard to case, ASCII letters only.
inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

#endif
