// A TCP relay between fwx and fwx-modem that ends fwx's side of the line
// once a given number of bytes has come from the modem: the line lost at an
// exact point of the modem's reply, as a cable pulled there.
#ifndef FWX_TESTS_HOST_MODEM_BYTES_CUT_H
#define FWX_TESTS_HOST_MODEM_BYTES_CUT_H

#include <cstddef>
#include <string>
#include <thread>

namespace fwx_test {

class ModemBytesCut {
 public:
  // Listens for fwx on 127.0.0.1 and connects to fwx-modem at `modem_port`.
  ModemBytesCut(int modem_port, size_t cut_after);
  ~ModemBytesCut();
  ModemBytesCut(const ModemBytesCut &) = delete;
  ModemBytesCut &operator=(const ModemBytesCut &) = delete;

  // FWX_LINE for fwx's side.
  const std::string &line() const { return line_; }
  // Bytes that went from the modem to fwx.
  size_t passed() const { return passed_; }

 private:
  void carry();

  int listener_ = -1;
  int modem_ = -1;
  const size_t cut_after_;
  size_t passed_ = 0;
  std::string line_;
  std::thread relay_;
};

}  // namespace fwx_test

#endif
