// A whole text to a descriptor: again after a signal, and after a wait when
// the descriptor is full. False when it will not take the rest (a closed
// pipe, a full disk); what to do then is the caller's.
#ifndef FWX_HOST_WRITE_ALL_H
#define FWX_HOST_WRITE_ALL_H

#include <string_view>

namespace host {

bool write_all(int fd, std::string_view text);

}  // namespace host

#endif
