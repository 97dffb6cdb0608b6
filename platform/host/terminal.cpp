#include "platform/host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace host {

namespace {

int draw_fd = -1;
bool raw = false;
termios saved_keys{};

// A crash or a kill must not leave the shell without echo or cursor.
void restore_and_die(int signal_number) {
  terminal_restore();
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void restore_on_signals() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int signal_number :
       {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    struct sigaction action {};
    action.sa_handler = restore_and_die;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signal_number, &action, nullptr);
  }
}

// The settings as found, taken once, whichever mode comes first.
bool save_keys() {
  static bool saved = false;
  if (!saved) saved = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_keys) == 0;
  return saved;
}

bool use_keys(const termios &keys) {
  restore_on_signals();
  if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) != 0) return false;
  raw = true;
  return true;
}

}  // namespace

bool terminal_open() {
  // Standard output when it is a terminal: that is where the user looks.
  if (draw_fd < 0)
    draw_fd =
        isatty(STDOUT_FILENO) ? STDOUT_FILENO : open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (draw_fd >= 0) restore_on_signals();
  return draw_fd >= 0;
}

void terminal_write(std::string_view text) {
  while (draw_fd >= 0 && !text.empty()) {
    const ssize_t written = write(draw_fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd writable{draw_fd, POLLOUT, 0};
      poll(&writable, 1, 100);
      continue;
    }
    if (written <= 0) return;
    text.remove_prefix(size_t(written));
  }
}

bool terminal_raw_keys() {
  if (!save_keys()) return false;
  termios keys = saved_keys;
  keys.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  keys.c_iflag &= ~tcflag_t(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  return use_keys(keys);
}

bool terminal_held_keys() {
  if (!save_keys()) return false;
  termios keys = saved_keys;
  // No echo to break into the console's text, and Ctrl-C keeps what was typed.
  keys.c_lflag &= ~tcflag_t(ECHO | ECHONL);
  keys.c_lflag |= NOFLSH;
  // Neither Ctrl-S nor Ctrl-Z may stop the program while the line keeps time.
  keys.c_iflag &= ~tcflag_t(IXON | IXOFF);
  keys.c_cc[VSUSP] = _POSIX_VDISABLE;
  return use_keys(keys);
}

bool terminal_adds_return() {
  termios output{};
  if (draw_fd < 0 || tcgetattr(draw_fd, &output) != 0) return true;
  return (output.c_oflag & OPOST) && (output.c_oflag & ONLCR);
}

void terminal_restore() {
  if (raw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_keys);
    raw = false;
  }
  if (draw_fd >= 0) {
    static const char normal[] = "\x1b[0m\x1b[?25h";
    ssize_t written = write(draw_fd, normal, sizeof normal - 1);
    (void)written;
  }
}

}  // namespace host
