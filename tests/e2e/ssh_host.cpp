/*
 * Sets up a private sshd for one test and takes it down again. The constructor makes the two keys,
 * writes the server's and the client's configuration around one free port, forks sshd and returns
 * once its log says it listens. A step that is checked and fails leaves its reason in failure_ and
 * ends the constructor early, so callers look at failure() first. sshd_ holds a process id only
 * while there is a child to stop, and the destructor relies on that.
 */
#include "tests/e2e/ssh_host.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/file_bytes.h"
#include "tests/support/loopback.h"
#include "tests/support/run_program.h"

namespace fwx_test {

namespace {

const char kSshd[] = "/usr/sbin/sshd";  // sshd runs only from its absolute path
const char kSsh[] = "/usr/bin/ssh";
const char kSshKeygen[] = "/usr/bin/ssh-keygen";

// The client logs in as the account running the test, since an sshd without root can open sessions
// only for its own user.
std::string user_name() {
  const passwd *entry = getpwuid(geteuid());
  return entry ? entry->pw_name : "";
}

}  // namespace

std::string SshHost::missing_program() {
  for (const char *program : {kSshd, kSsh, kSshKeygen})
    if (access(program, X_OK) != 0) return program;
  return "";
}

bool SshHost::make_key(const std::string &file) {
  const ProgramRun run = run_program(kSshKeygen, {"-q", "-t", "ed25519", "-N", "", "-C", "fwx-test", "-f", file});
  if (run.exit_code != 0) failure_ = "ssh-keygen: " + run.output + run.errors;
  return run.exit_code == 0;
}

SshHost::SshHost(const std::string &folder, const std::vector<std::string> &names, const std::string &path)
    : folder_(folder), client_config_(folder + "/ssh_config") {
  // The || stops at the first key that fails, so failure_ keeps that one's message.
  if (!make_key(folder + "/host_key") || !make_key(folder + "/user_key")) return;
  std::filesystem::copy_file(folder + "/user_key.pub", folder + "/authorized_keys");
  const std::string port = std::to_string(free_loopback_port());

  // StrictModes would refuse keys in a folder under the world-writable /tmp.
  std::ofstream(folder + "/sshd_config")
      << "ListenAddress 127.0.0.1:" << port << "\n"
      << "HostKey " << folder << "/host_key\n"
      << "AuthorizedKeysFile " << folder << "/authorized_keys\n"
      << "PidFile none\nStrictModes no\nUsePAM no\n"
      << "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
      << "PermitRootLogin prohibit-password\n"
      << "SetEnv PATH=" << path << "\n";
  std::string host_key = file_text(folder + "/host_key.pub");
  host_key = host_key.substr(0, host_key.rfind(' '));  // without its comment
  std::ofstream(folder + "/known_hosts") << "[127.0.0.1]:" << port << " " << host_key << "\n";
  std::ofstream config(client_config_);
  config << "Host";
  for (const std::string &name : names) config << " " << name;
  config << "\n  HostName 127.0.0.1\n  Port " << port << "\n  User " << user_name()
         << "\n  IdentityFile " << folder << "/user_key\n  IdentitiesOnly yes\n  IdentityAgent none\n"
         << "  UserKnownHostsFile " << folder << "/known_hosts\n  GlobalKnownHostsFile /dev/null\n"
         << "  StrictHostKeyChecking yes\n  BatchMode yes\n";
  config.close();

  // As root sshd wants its privilege separation folder, which the system's
  // service would make when it starts.
  if (geteuid() == 0) std::filesystem::create_directories("/run/sshd");
  const std::string log = folder + "/sshd.log";
  sshd_ = fork();
  if (sshd_ == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, 0);
    dup2(out, 1);
    dup2(out, 2);
    // -D keeps sshd in the foreground, so the forked pid stays the server's own; -e sends its
    // messages to stderr, now the log polled below.
    execl(kSshd, kSshd, "-D", "-e", "-f", (folder + "/sshd_config").c_str(), nullptr);
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (file_text(log).find("Server listening on") == std::string::npos) {
    const bool ended = waitpid(sshd_, nullptr, WNOHANG) == sshd_;
    if (ended || std::chrono::steady_clock::now() > deadline) {
      // waitpid has already reaped this child, so its pid must not be signalled later. After a
      // time-out the pid stays, for the destructor to stop.
      if (ended) sshd_ = -1;
      failure_ = "sshd did not start: " + file_text(log);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

SshHost::~SshHost() {
  // kill with -1 would signal every process the user may signal.
  if (sshd_ <= 0) return;
  kill(sshd_, SIGTERM);
  waitpid(sshd_, nullptr, 0);
}

}  // namespace fwx_test
