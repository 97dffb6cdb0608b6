// A pty whose slave side a symlink names, so fwx can open it as its line.
#ifndef FWX_PROGRAMS_FWX_MODEM_PTY_LINK_H
#define FWX_PROGRAMS_FWX_MODEM_PTY_LINK_H

#include <string>

namespace host {

class PtyLink {
 public:
  // Creates the pty and the link; on failure `master()` is -1 and `error` says why.
  PtyLink(const std::string &link, std::string &error);
  // Removes the link; so do exit() and SIGINT, SIGTERM and SIGHUP, which then
  // end the process as they would have.
  ~PtyLink();
  PtyLink(const PtyLink &) = delete;
  PtyLink &operator=(const PtyLink &) = delete;

  // The descriptor fwx-modem reads and writes; a Wire takes it over.
  int master() const { return master_; }
  const std::string &slave_path() const { return slave_path_; }
  // Until the other side opens the link the master reads as hung up; a
  // slave descriptor of our own holds it open until the first byte comes.
  void other_side_arrived();
  // The other side's port stops its output on XOFF from us (IXON), as a
  // server does whose client asked for XON/XOFF flow control.
  bool other_side_obeys_xon_xoff() const;

 private:
  std::string link_;
  std::string slave_path_;
  int master_ = -1;
  int held_slave_ = -1;
};

}  // namespace host

#endif
