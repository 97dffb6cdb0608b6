/*
 * Creates a pty, sets its slave side raw at speed B0 and points a symlink at it. The constructor
 * publishes the master only once the link stands, then registers the path for removal at exit or
 * on a fatal signal. That path sits in one static buffer, shared by the exit and signal handlers
 * and emptied by the destructor.
 */
#include "line/host/pty_link.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "line/host/serial_device.h"

namespace host {

namespace {

// The link to remove however the process ends, where a signal handler can
// reach it without allocating.
char link_to_remove[4096];

void remove_link() {
  if (link_to_remove[0]) unlink(link_to_remove);
}

void remove_link_and_die(int signal_number) {
  remove_link();
  // The signal stays blocked while its handler runs, so the raised one is delivered on return,
  // under the default action, and ends the process.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void remove_on_every_way_out(const std::string &link) {
  // The terminating NUL must fit too: a path of 4095 bytes is kept, one of 4096 is left to the
  // destructor alone.
  if (link.size() >= sizeof link_to_remove) return;
  std::memcpy(link_to_remove, link.c_str(), link.size() + 1);
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(remove_link);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    action.sa_handler = remove_link_and_die;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
  }
}

}  // namespace

PtyLink::PtyLink(const std::string &link, std::string &error) : link_(link) {
  // lstat looks at the link itself, so a leftover symlink, even a dangling one, is replaced below,
  // while a file or directory is refused.
  struct stat existing {};
  if (lstat(link.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
    error = link + " exists and is not a symlink";
    return;
  }
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    error = std::string("cannot create a pty: ") + std::strerror(errno);
    if (master >= 0) close(master);
    return;
  }
  slave_path_ = ptsname(master);
  held_slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // B0: a speed shows only when the other side sets one.
  termios line{};
  if (held_slave_ >= 0 && serial_device_make_raw(held_slave_) &&
      tcgetattr(held_slave_, &line) == 0) {
    cfsetispeed(&line, B0);
    cfsetospeed(&line, B0);
    tcsetattr(held_slave_, TCSANOW, &line);
  }
  unlink(link.c_str());
  if (symlink(slave_path_.c_str(), link.c_str()) != 0) {
    error = "cannot create " + link + ": " + std::strerror(errno);
    close(master);
    return;
  }
  // Set last: after any earlier return it is still -1, and the destructor leaves the link's name
  // alone.
  master_ = master;
  remove_on_every_way_out(link);
}

PtyLink::~PtyLink() {
  if (held_slave_ >= 0) close(held_slave_);
  if (master_ >= 0) {
    unlink(link_.c_str());
    link_to_remove[0] = '\0';
  }
}

void PtyLink::other_side_arrived() {
  if (held_slave_ < 0) return;
  close(held_slave_);
  held_slave_ = -1;
}

// A master's termios calls reach the slave's settings.
bool PtyLink::other_side_obeys_xon_xoff() const {
  termios settings{};
  return tcgetattr(master_, &settings) == 0 && (settings.c_iflag & IXON);
}

}  // namespace host
