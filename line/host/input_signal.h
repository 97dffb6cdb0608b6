// A flag the kernel raises when a descriptor has input (SIGIO), so that a
// loop can look for input before every byte it writes without a system call.
#ifndef FWX_HOST_INPUT_SIGNAL_H
#define FWX_HOST_INPUT_SIGNAL_H

namespace host {

// From now on input on `fd` raises the flag; false if the descriptor cannot
// signal, and then input_signalled() always answers true.
bool signal_input_on(int fd);
// Whether input came since the last call; clears the flag.
bool input_signalled();

}  // namespace host

#endif
