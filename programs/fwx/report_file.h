// The file FWX_REPORT names: opened for appending before the run, so that a
// file that cannot be written costs nothing, and written with one write(2)
// per line, so that many runs can share it.
#ifndef FWX_PROGRAMS_FWX_REPORT_FILE_H
#define FWX_PROGRAMS_FWX_REPORT_FILE_H

#include <memory>
#include <string>

namespace host {

class ReportFile {
 public:
  // Null with the reason in `error` when `path` cannot be opened.
  static std::unique_ptr<ReportFile> open(const std::string &path, std::string &error);
  ~ReportFile();
  ReportFile(const ReportFile &) = delete;
  ReportFile &operator=(const ReportFile &) = delete;

  // `line` and a line break in one write; false with the reason in `error`.
  bool append_line(const std::string &line, std::string &error);

 private:
  explicit ReportFile(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace host

#endif
