// A host to log in to with ssh, on 127.0.0.1, for one test: an sshd of its
// own on a free port (never the system's), with its configuration, a host
// key and a user key made in a folder of the test's, and an ssh client
// configuration that reaches it under any of the given host names with that
// key alone, the host's key checked against a known_hosts made there, no
// agent, and no question asked (no terminal, no standard input).
#ifndef FWX_TESTS_E2E_SSH_HOST_H
#define FWX_TESTS_E2E_SSH_HOST_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace fwx_test {

class SshHost {
 public:
  // Sessions on the host get `path` as their PATH.
  SshHost(const std::string &folder, const std::vector<std::string> &names, const std::string &path);
  ~SshHost();
  SshHost(const SshHost &) = delete;
  SshHost &operator=(const SshHost &) = delete;

  // Why the host is not serving; empty when it is.
  const std::string &failure() const { return failure_; }
  // The client configuration, for `ssh -F`.
  const std::string &client_config() const { return client_config_; }

  // The program of sshd, ssh or ssh-keygen that is not installed, if any.
  static std::string missing_program();

 private:
  bool make_key(const std::string &file);

  std::string folder_;
  std::string client_config_;
  std::string failure_;
  pid_t sshd_ = -1;
};

}  // namespace fwx_test

#endif
