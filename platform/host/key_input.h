// Where the emulated keyboard's keys come from: the terminal in raw mode, or
// standard input when that is a file or a pipe. Nothing is read while the
// program has locked the keyboard.
#ifndef FWX_HOST_KEY_INPUT_H
#define FWX_HOST_KEY_INPUT_H

#include "platform/pc/machine.h"

namespace host {

class KeyInput {
 public:
  explicit KeyInput(pc::Machine &machine);

  // Sets the terminal's keys, and whether SIGINT is held back, for what the
  // program can use now; then gives the descriptor to wait on: -1 while the
  // keyboard is locked, so that what is typed meanwhile stays for the shell,
  // and once no key can come any more.
  int prepare_wait();
  // Types what has arrived into the machine's keyboard.
  void read_keys();

 private:
  void type(uint8_t byte);
  void ended();

  bool keyboard_locked() const;

  pc::Machine &machine_;
  int fd_;
  enum class Keys { Raw, Held } keys_ = Keys::Raw;
};

}  // namespace host

#endif
