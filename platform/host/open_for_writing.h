// A file a program writes its record to (a trace, a report), opened without
// waiting: a FIFO nobody reads would hold the open for ever, so it is
// refused instead.
#ifndef FWX_HOST_OPEN_FOR_WRITING_H
#define FWX_HOST_OPEN_FOR_WRITING_H

#include <string>

namespace host {

// open(2) for writing with `flags` (O_CREAT, O_APPEND, ...) added, the
// descriptor blocking as usual once open; -1 with the reason in `reason`.
int open_for_writing(const std::string &path, int flags, std::string &reason);

}  // namespace host

#endif
