// While the modem is being programmed, SIGINT (Ctrl-C) does not end fwx: a
// modem left half programmed needs a new download. The first SIGINT says so
// once on standard error, with the ways to stop fwx anyway (Ctrl-\ or kill);
// outside the programming SIGINT ends fwx as any terminating signal does.
#ifndef FWX_HOST_PROGRAMMING_GUARD_H
#define FWX_HOST_PROGRAMMING_GUARD_H

namespace host {

void guard_programming(bool on);

}  // namespace host

#endif
