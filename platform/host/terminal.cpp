#include "platform/host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host/process_exit.h"
#include "platform/host/write_all.h"

namespace host {

namespace {

int draw_fd = -1;
bool raw = false;
termios saved_keys{};
termios raw_keys{};
volatile sig_atomic_t resumes = 0;
volatile sig_atomic_t cursor_hidden = 0;  // as the program last drew it
// Whether anything was drawn: a terminal drawn on is left in normal colours
// with its cursor shown, one that was not is left alone.
volatile sig_atomic_t drawn = 0;

void stop_politely();

const char kHideCursor[] = "\x1b[?25l";

// One write, for a signal handler: what does not go at once is not retried.
void terminal_write_raw(const char *text, size_t size) {
  if (draw_fd < 0) return;
  const ssize_t written = write(draw_fd, text, size);
  (void)written;
}

// Ctrl-Z from another tool or kill -TSTP: the shell gets its terminal as it
// was while we are stopped, and we take it back when continued.
void stop_and_come_back(int) {
  const int saved_errno = errno;
  const bool was_raw = raw;
  terminal_restore();
  signal(SIGTSTP, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(SIGTSTP);  // stopped here until SIGCONT
  sigprocmask(SIG_BLOCK, &only, nullptr);
  stop_politely();
  if (was_raw && tcsetattr(STDIN_FILENO, TCSANOW, &raw_keys) == 0) raw = true;
  if (cursor_hidden) terminal_write_raw(kHideCursor, sizeof kHideCursor - 1);
  resumes = resumes + 1;
  errno = saved_errno;
}

// glibc's signal keeps the handler and restarts what the stop interrupted.
void stop_politely() { signal(SIGTSTP, stop_and_come_back); }

void take_the_terminal() {
  static bool taken = false;
  if (taken) return;
  taken = true;
  on_last_rites(terminal_restore);
  stop_politely();
}

// The settings as found, taken once, whichever mode comes first.
bool save_keys() {
  static bool saved = false;
  if (!saved) saved = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_keys) == 0;
  return saved;
}

bool use_keys(const termios &keys) {
  take_the_terminal();
  raw_keys = keys;  // what a continue after a stop puts back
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
  if (draw_fd >= 0) take_the_terminal();
  return draw_fd >= 0;
}

void terminal_write(std::string_view text) {
  if (draw_fd < 0 || text.empty()) return;
  drawn = 1;
  write_all(draw_fd, text);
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
  static const char normal[] = "\x1b[0m\x1b[?25h";
  if (drawn) terminal_write_raw(normal, sizeof normal - 1);
}

unsigned terminal_resumes() { return unsigned(resumes); }

void terminal_cursor_drawn(bool visible) { cursor_hidden = !visible; }

}  // namespace host
