// DOSBox runs for the tests: a scratch drive C holding our DOS programs, a
// batch file run headless, and the simulated modem on COM2 over TCP.
#ifndef FWX_TESTS_DOS_DOSBOX_SESSION_H
#define FWX_TESTS_DOS_DOSBOX_SESSION_H

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace dosbox {

// The dosbox program on PATH, or empty.
std::filesystem::path find_dosbox(void);

// How COM2 reaches the modem. Tcp: DOSBox's nullmodem, the briefest wiring,
// but TCP carries no bit rate, so the modem hears every byte at its own
// default of 57600 bit/s. Pty: DOSBox's directserial on a pty, whose line
// settings carry the rate the program sets.
enum class Wiring { Tcp, Pty };

// fwx-modem on a line of its own. DOSBox opens COM2 once, when it starts, so
// the modem must be there first.
class ModemPeer {
 public:
  ModemPeer(const std::filesystem::path &program, const std::string &scenario, Wiring wiring = Wiring::Tcp);
  ~ModemPeer();
  ModemPeer(const ModemPeer &) = delete;
  ModemPeer &operator=(const ModemPeer &) = delete;

  // The serial2 setting of DOSBox's configuration.
  const std::string &com2() const { return com2_; }
  // Waits until the modem ends (when DOSBox drops the line); its output and exit code.
  int finish(std::string &output);

 private:
  pid_t pid_ = -1;
  std::FILE *output_ = nullptr;
  std::filesystem::path scratch_;
  std::string com2_;
};

class Session {
 public:
  explicit Session(const std::vector<std::filesystem::path> &programs);
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;

  void write(const std::string &name, const std::string &content) const;
  std::string read(const std::string &name) const;

  // Runs the batch lines in DOSBox, with COM2 wired to the modem when there
  // is one, and returns the wall time in seconds. DOSBox that does not end
  // within the limit is killed and the run fails.
  double run(const std::vector<std::string> &batch, const ModemPeer *modem = nullptr);

 private:
  std::filesystem::path root_;
  std::filesystem::path drive_;
};

// A batch line that stores the ERRORLEVEL left by the line before it in FILE
// (DOSBox's own exit code is always 0).
std::string record_errorlevel(const std::string &file);

}  // namespace dosbox

#endif
