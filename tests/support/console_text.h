// The emulated console's characters as text, for comparing with expectations.
#ifndef FWX_TESTS_CONSOLE_TEXT_H
#define FWX_TESTS_CONSOLE_TEXT_H

#include <string>

#include "platform/pc/machine.h"

namespace fwx_test {

// `count` characters of a 0-based row, from column `from`.
inline std::string console_text(const pc::Machine &machine, int row, int from = 0, int count = pc::kColumns) {
  std::string text;
  for (int column = from; column < from + count; ++column) text += char(machine.cell(column, row).character);
  return text;
}

}  // namespace fwx_test

#endif
