// What the line devices on Linux share: a non-blocking descriptor read and
// written with read(2) and write(2), and the reason it was lost.
#ifndef FWX_HOST_DESCRIPTOR_LINE_H
#define FWX_HOST_DESCRIPTOR_LINE_H

#include <string>

#include "line/line_device.h"

namespace host {

class DescriptorLine : public line::LineDevice {
 public:
  // Owns `fd` from here on.
  explicit DescriptorLine(int fd) : fd_(fd) {}
  ~DescriptorLine() override;
  DescriptorLine(const DescriptorLine &) = delete;
  DescriptorLine &operator=(const DescriptorLine &) = delete;

  size_t write_some(const uint8_t *bytes, size_t count) override;
  size_t read_some(uint8_t *bytes, size_t capacity) override;
  int unread() const override;
  const std::string &lost_reason() const override { return lost_reason_; }
  int descriptor() const override { return lost() ? -1 : fd_; }
  void close() override;

 protected:
  int fd() const { return fd_; }
  void mark_lost(std::string reason);
  // A failed read or write, said as this kind of line says it.
  virtual std::string failure(int error) const;
  // A read that found the end: a tty hung up (a pty without its other side,
  // a device unplugged), unless a connection closed.
  virtual const char *end_of_input() const { return "hang-up"; }
  // Gives up the descriptor without closing it (a subclass closes its own way).
  int release();

 private:
  int fd_;
  std::string lost_reason_;
};

}  // namespace host

#endif
