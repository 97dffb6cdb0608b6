// Where the emulated keyboard's keys come from: the terminal in raw mode, or
// standard input when that is a file or a pipe.
#ifndef FWX_HOST_KEY_INPUT_H
#define FWX_HOST_KEY_INPUT_H

#include "platform/pc/machine.h"

namespace host {

class KeyInput {
 public:
  explicit KeyInput(pc::Machine &machine);

  // The descriptor to wait on; -1 once no key can come any more.
  int fd() const { return fd_; }
  // Types what has arrived into the machine's keyboard.
  void read_keys();

 private:
  void type(uint8_t byte);
  void ended();

  pc::Machine &machine_;
  int fd_;
};

}  // namespace host

#endif
