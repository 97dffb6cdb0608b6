#include "programs/fwx/report_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/open_for_writing.h"

namespace host {

std::unique_ptr<ReportFile> ReportFile::open(const std::string &path, std::string &error) {
  const int fd = open_for_writing(path, O_CREAT | O_APPEND, error);
  if (fd < 0) return nullptr;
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
