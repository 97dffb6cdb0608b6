#include "programs/fwx/report_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

std::unique_ptr<ReportFile> ReportFile::open(const std::string &path, std::string &error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<ReportFile>(new ReportFile(fd));
}

ReportFile::~ReportFile() { close(fd_); }

bool ReportFile::append_line(const std::string &line, std::string &error) {
  const std::string bytes = line + "\n";
  // With O_APPEND the kernel places one write at the end as a whole; a short
  // write would leave half a line that another run could follow, so it is
  // told rather than continued.
  ssize_t written;
  do {
    written = write(fd_, bytes.data(), bytes.size());
  } while (written < 0 && errno == EINTR);
  if (written == ssize_t(bytes.size())) return true;
  error = written < 0 ? std::strerror(errno) : "short write";
  return false;
}

}  // namespace host
