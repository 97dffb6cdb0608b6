// The host's way out of the process: every step registered here runs, in
// order, before the exit code is handed back.
#ifndef FWX_HOST_PROCESS_EXIT_H
#define FWX_HOST_PROCESS_EXIT_H

#include <functional>

namespace host {

void on_process_exit(std::function<void()> step);

}  // namespace host

#endif
