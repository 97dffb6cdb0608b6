/*
 * Runs a DescriptorLine on the pty's master, which also tells the other side's speed.
 */
#include "line/host/pty_line.h"

#include <cerrno>

#include "line/host/serial_device.h"

namespace host {

// The base is initialised first, so `link` is read before it is moved.
PtyLine::PtyLine(std::unique_ptr<PtyLink> link) : DescriptorLine(link->master()), link_(std::move(link)) {}

uint32_t PtyLine::carried_rate() const { return lost() ? 0 : serial_device_rate(fd()); }

std::string PtyLine::failure(int error) const {
  return error == EIO ? "hang-up" : DescriptorLine::failure(error);
}

}  // namespace host
