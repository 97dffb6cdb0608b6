// A tty as the line: a serial device (its kernel sends at the line rate,
// so it is fed a byte at a time), or a pty's slave side (which takes
// bursts). Its speed and modem lines follow the UART's.
#ifndef FWX_HOST_SERIAL_DEVICE_LINE_H
#define FWX_HOST_SERIAL_DEVICE_LINE_H

#include "line/host/descriptor_line.h"

namespace host {

class SerialDeviceLine final : public DescriptorLine {
 public:
  // `fd` as serial_device_open gives it.
  explicit SerialDeviceLine(int fd);
  ~SerialDeviceLine() override { SerialDeviceLine::close(); }

  int queued() const override;
  int most_queued() const override;
  bool paces_itself() const override { return paces_itself_; }
  bool follows_rate() const override { return true; }
  bool drained() override;
  void set_rate(uint32_t bit_rate) override;
  void set_modem_lines(bool dtr, bool rts) override;
  // Over a socat pair or a cable without DCD nothing changes when the far end goes.
  bool tells_far_end_leaving() const override { return false; }
  // Lets what is written leave and puts the device's own settings back.
  void close() override;

 private:
  const bool paces_itself_;
};

}  // namespace host

#endif
