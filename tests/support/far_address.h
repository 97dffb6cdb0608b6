// Comparing and printing far addresses in test expectations.
#ifndef FWX_TESTS_FAR_ADDRESS_H
#define FWX_TESTS_FAR_ADDRESS_H

#include <ostream>

#include "platform/platform.h"

inline bool operator==(FarAddress a, FarAddress b) {
  return a.offset == b.offset && a.segment == b.segment;
}
inline std::ostream &operator<<(std::ostream &out, FarAddress a) {
  return out << std::hex << a.segment << ':' << a.offset << std::dec;
}

#endif
