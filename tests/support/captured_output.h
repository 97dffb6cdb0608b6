// What the code under test writes to standard output (or another file
// descriptor), as the bytes it wrote: while a capture lives, the descriptor
// goes to a file of its own.
#ifndef FWX_TESTS_SUPPORT_CAPTURED_OUTPUT_H
#define FWX_TESTS_SUPPORT_CAPTURED_OUTPUT_H

#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace fwx_test {

class CapturedOutput {
 public:
  explicit CapturedOutput(int fd = STDOUT_FILENO) : fd_(fd), file_(std::tmpfile()) {
    if (!file_) throw std::runtime_error("no file to capture output in");
    flush();
    saved_ = dup(fd_);
    dup2(fileno(file_), fd_);
  }
  ~CapturedOutput() { text(); }
  CapturedOutput(const CapturedOutput &) = delete;
  CapturedOutput &operator=(const CapturedOutput &) = delete;

  // Ends the capture (the descriptor writes where it did before) and returns
  // what was written meanwhile; afterwards the same text again.
  std::string text() {
    if (saved_ >= 0) {
      flush();
      dup2(saved_, fd_);
      close(saved_);
      saved_ = -1;
      std::rewind(file_);
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text_.append(buffer, n);
      std::fclose(file_);
    }
    return text_;
  }

 private:
  void flush() const { std::fflush(fd_ == STDERR_FILENO ? stderr : stdout); }

  int fd_;
  std::FILE *file_;
  int saved_ = -1;
  std::string text_;
};

// Standard output of `run`, called once.
template <typename Run>
std::string printed_by(Run &&run) {
  CapturedOutput captured;
  run();
  return captured.text();
}

}  // namespace fwx_test

#endif
