// fwx --identify: a dry run against the modem on the line. The handshake up
// to the identification, then the refusal byte, so that the modem keeps its
// firmware; it prints the four identification bytes and whether this fwx
// would program that modem. What to run first against a real modem with a
// new firmware package.
#ifndef FWX_PROGRAMS_FWX_IDENTIFY_H
#define FWX_PROGRAMS_FWX_IDENTIFY_H

namespace host {

// Takes the usual options besides --identify (program name excluded), as
// run_fwx does, and returns the exit code: 0 when a modem answered and would
// be programmed, else the handshake's status (13 when nothing answered, 15,
// 16, 18), or the status of an option that stopped the command line.
int run_identify(int argc, const char *const *argv);

}  // namespace host

#endif
