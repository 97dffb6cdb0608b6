// Sleeping for the real clock: until a descriptor has input or the time is
// up, accurate to microseconds (a serial byte lasts 87 us at 115200 bit/s).
#ifndef FWX_HOST_WAIT_READABLE_H
#define FWX_HOST_WAIT_READABLE_H

#include <initializer_list>

#include "line/peer.h"

namespace host {

// Entries of -1 are skipped; kNever waits without limit (returns at once
// when there is nothing to wait on). Returns a mask of the readable
// entries, bit i for entry i. A terminating signal ends the process here
// (see process_exit.h).
unsigned wait_readable(std::initializer_list<int> fds, line::Picos max_wait);

}  // namespace host

#endif
