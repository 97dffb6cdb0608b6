#include "package_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "package_error.h"

namespace package {

namespace {

const char *kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string read_package_file(const std::filesystem::path &path, const std::string &where, size_t longest,
                              const std::string &what) {
  const std::string cannot = "cannot read " + path.string() + ": ";
  // Without waiting: opening a FIFO nobody writes would wait for ever.
  const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) throw PackageError(where, cannot + std::strerror(errno));
  struct stat status {};
  if (fstat(file.get(), &status) != 0) throw PackageError(where, cannot + std::strerror(errno));
  if (!S_ISREG(status.st_mode)) {
    throw PackageError(where, cannot + kind_of(status.st_mode) + ", not a regular file");
  }
  const auto too_long = [&](const std::string &size) {
    return PackageError(where, cannot + size + " bytes, more than " + what + " can be (" + std::to_string(longest) +
                                   " bytes)");
  };
  if (uintmax_t(status.st_size) > longest) throw too_long(std::to_string(status.st_size));
  // One byte more than the limit: a file that grew since is refused too.
  std::string content(longest + 1, '\0');
  size_t filled = 0;
  while (filled < content.size()) {
    const ssize_t got = read(file.get(), content.data() + filled, content.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw PackageError(where, cannot + std::strerror(errno));
    if (got == 0) break;
    filled += size_t(got);
  }
  if (filled > longest) throw too_long("over " + std::to_string(longest));
  content.resize(filled);
  return content;
}

}  // namespace package
