/*
 * Runs DOS programs inside DOSBox on a POSIX host, with a modem program optionally wired to the
 * emulated COM2. A ModemPeer starts that program and turns its first output line into the serial2
 * setting, so it has to exist before the Session::run that uses it. A Session owns a scratch
 * folder whose subfolder c becomes drive C: write puts files there, run executes a batch and waits
 * for DOSBox to end, and read fetches what the batch left. ModemPeer::finish then gathers the
 * modem's output and exit code.
 */
#include "dosbox_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char **environ;

namespace dosbox {

namespace fs = std::filesystem;

namespace {

const char ErrorlevelBatch[] = "ERRLEVEL.BAT";
const auto DosboxTimeLimit = std::chrono::minutes(5);
const auto ModemEndLimit = std::chrono::seconds(10);

// posix_spawn does not search PATH, so arguments[0] must be a path to the program. The argv
// entries point into the caller's strings, which outlive the call. The caller owns the returned
// child and has to reap it with waitpid.
pid_t spawn(const std::vector<std::string> &arguments, const posix_spawn_file_actions_t *actions,
            char *const *environment) {
  std::vector<char *> argv;
  for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environment) != 0) {
    throw std::runtime_error("cannot start " + arguments[0]);
  }
  return pid;
}

// IF ERRORLEVEL n holds for every level of n and above. DOSBox opens a
// line's output file even when its IF fails, so the lines append.
std::string errorlevel_batch(void) {
  std::ostringstream out;
  out << "@ECHO OFF\r\n";
  // Both tests together pick one level: exit code 3 satisfies ERRORLEVEL 3 but also fails NOT
  // ERRORLEVEL 3 on the line for 2, so just the line for 3 echoes. 255 is the highest code and
  // needs no upper test.
  for (int level = 0; level < 255; ++level) {
    out << "IF ERRORLEVEL " << level << " IF NOT ERRORLEVEL " << level + 1 << " ECHO " << level << ">> %1\r\n";
  }
  out << "IF ERRORLEVEL 255 ECHO 255>> %1\r\n";
  return out.str();
}

// com2 is the whole value of serial2, either "disabled" or what a ModemPeer built. RUN.BAT is
// started with call so that control comes back to the exit line, which ends DOSBox; without it,
// the wait in Session::run would last until the time limit.
std::string dosbox_config(const fs::path &drive, const std::string &com2) {
  std::ostringstream out;
  out << "[sdl]\nfullscreen=false\n"
         "[dosbox]\nmemsize=16\n"
         "[cpu]\ncore=normal\ncputype=386\ncycles=max\n"
         "[mixer]\nnosound=true\n"
         "[sblaster]\nsbtype=none\n"
         "[gus]\ngus=false\n"
         "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
         "[midi]\nmpu401=none\n"
         "[joystick]\njoysticktype=none\n"
         "[serial]\nserial1=disabled\nserial2="
      << com2
      << "\n[dos]\nxms=false\nems=false\numb=false\nkeyboardlayout=none\n"
         "[autoexec]\n"
      << "mount c \"" << drive.string() << "\"\nc:\ncall RUN.BAT\nexit\n";
  return out.str();
}

// mkdtemp replaces the XXXXXX in place, so pattern holds the name of the new folder afterwards.
// Removing the folder is up to the owner of the path.
fs::path make_scratch(void) {
  std::string pattern = (fs::temp_directory_path() / "fwx-dosbox-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  return pattern;
}

// The text after marker on the line, up to its end.
std::string after(const std::string &line, const std::string &marker) {
  // A missing marker also covers a modem program that ended before printing anything, as the line
  // is then empty.
  size_t at = line.find(marker);
  if (at == std::string::npos) throw std::runtime_error("fwx-modem did not start: " + line);
  std::string rest = line.substr(at + marker.size());
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
  return rest;
}

}  // namespace

// Gives the first match in PATH order, or an empty path when there is none. Empty PATH entries are
// skipped rather than taken as the current folder.
fs::path find_dosbox(void) {
  const char *path = std::getenv("PATH");
  std::istringstream directories(path ? path : "");
  for (std::string directory; std::getline(directories, directory, ':');) {
    fs::path candidate = fs::path(directory) / "dosbox";
    if (!directory.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

ModemPeer::ModemPeer(const fs::path &program, const std::string &scenario, Wiring wiring) {
  scratch_ = make_scratch();
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  std::vector<std::string> arguments{program.string()};
  if (wiring == Wiring::Tcp) {
    // Port 0 lets the system choose a free port; the program's first line tells which one it got.
    arguments.insert(arguments.end(), {"--listen", "127.0.0.1:0"});
  } else {
    arguments.insert(arguments.end(), {"--pty", (scratch_ / "modem.link").string()});
  }
  if (!scenario.empty()) arguments.insert(arguments.end(), {"--scenario", scenario});
  pid_ = spawn(arguments, &actions, environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, the pipe would not report end of file, and finish would
  // wait for its deadline even after the modem had ended.
  close(pipe_ends[1]);
  output_ = fdopen(pipe_ends[0], "r");

  char buffer[256];
  // Blocks until the modem program prints a line or closes its output, so the connection details
  // are known before DOSBox is configured.
  const std::string line = std::fgets(buffer, sizeof buffer, output_) ? buffer : "";
  if (wiring == Wiring::Tcp) {
    // transparent: DOSBox would otherwise rewrite 0xFF bytes; the long
    // rxdelay keeps it from dropping received bytes.
    com2_ = "nullmodem server:127.0.0.1 port:" + after(line, "listening on 127.0.0.1:") +
            " transparent:1 rxdelay:10000 txdelay:0";
  } else {
    // realport takes a device name without its folder, hence the marker that includes /dev/: "->
    // /dev/pts/3" becomes realport:pts/3.
    com2_ = "directserial realport:" + after(line, "-> /dev/") + " rxdelay:10000";
  }
}

ModemPeer::~ModemPeer() {
  // finish leaves -1 here once it has reaped the child. Passing that to kill would signal every
  // process this user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (output_) std::fclose(output_);
  std::error_code ignored;
  fs::remove_all(scratch_, ignored);
}

int ModemPeer::finish(std::string &output) {
  // The modem ends once the line drops; one that does not is stopped.
  const auto deadline = std::chrono::steady_clock::now() + ModemEndLimit;
  const int fd = fileno(output_);
  char buffer[512];
  for (;;) {
    pollfd readable{fd, POLLIN, 0};
    // The deadline is checked on each pass and poll waits at most 100 ms, so neither a silent
    // modem nor one that keeps printing can hold the loop much beyond the limit.
    if (std::chrono::steady_clock::now() > deadline || poll(&readable, 1, 100) < 0) break;
    // POLLHUP has to lead to the read as well: once the writer is gone, read returns any bytes
    // left and then 0, which ends the loop.
    if (!(readable.revents & (POLLIN | POLLHUP))) continue;
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count <= 0) break;
    output.append(buffer, size_t(count));
  }
  // Sent even if the modem has already ended: until waitpid reaps it the pid is still its own, and
  // its exit status stands. A modem ended by the signal itself yields -1.
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Session::Session(const std::vector<fs::path> &programs) {
  root_ = make_scratch();
  drive_ = root_ / "c";
  fs::create_directories(drive_);
  fs::create_directories(root_ / "home");
  // copy_file throws if the target exists, so two programs with the same file name cannot share a
  // session.
  for (const fs::path &program : programs) fs::copy_file(program, drive_ / program.filename());
  write(ErrorlevelBatch, errorlevel_batch());
}

Session::~Session() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

void Session::write(const std::string &name, const std::string &content) const {
  std::ofstream(drive_ / name, std::ios::binary) << content;
}

// A file that does not exist reads as an empty string, just like an empty one.
std::string Session::read(const std::string &name) const {
  std::ifstream in(drive_ / name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Returns the elapsed seconds, not an exit code; a program's exit code has to be saved by a
// record_errorlevel line in the batch and fetched with read. Without a modem, COM2 is disabled.
double Session::run(const std::vector<std::string> &batch, const ModemPeer *modem) {
  std::string lines = "@ECHO OFF\r\n";
  for (const std::string &line : batch) lines += line + "\r\n";
  write("RUN.BAT", lines);
  const fs::path config = root_ / "dosbox.conf";
  std::ofstream(config) << dosbox_config(drive_, modem ? modem->com2() : "disabled");

  // HOME points into the scratch folder: DOSBox writes its own files there.
  std::vector<std::string> environment{"HOME=" + (root_ / "home").string(), "SDL_VIDEODRIVER=dummy",
                                       "SDL_AUDIODRIVER=dummy", "PATH=/usr/bin:/bin"};
  // These pointers refer to the strings in environment, which must not change until the spawn. The
  // list replaces the inherited environment instead of adding to it.
  std::vector<char *> envp;
  for (std::string &entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string log = (root_ / "dosbox.log").string();
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added, so stdout is already the log when stderr is
  // made a copy of it.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = spawn({find_dosbox().string(), "-conf", config.string(), "-exit"}, &actions, envp.data());
  posix_spawn_file_actions_destroy(&actions);

  int status = 0;
  // With WNOHANG, 0 means DOSBox is still running. The 20 ms sleep between checks also limits how
  // finely the returned time is measured.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - start > DosboxTimeLimit) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      throw std::runtime_error("DOSBox did not finish in time");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Place this line straight after the program it is meant for, since a later command may change the
// error level. The batch appends, so reusing a file name adds a second number to it.
std::string record_errorlevel(const std::string &file) { return std::string("CALL ") + ErrorlevelBatch + " " + file; }

}  // namespace dosbox
