// --background: the command returns once the line exists, so the next line of
// a script can open it, and the modem goes on serving in a child process.
#ifndef FWX_PROGRAMS_FWX_MODEM_BACKGROUND_H
#define FWX_PROGRAMS_FWX_MODEM_BACKGROUND_H

namespace background {

// Forks. Only the child returns, with the descriptor to announce readiness
// on; the parent exits 0 once it is announced, or with the child's exit code
// when the child ends before that.
int split_off();
// Lets the waiting parent go: the line can be opened now.
void announce_ready(int fd);

}  // namespace background

#endif
