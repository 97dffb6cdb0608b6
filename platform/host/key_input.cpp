#include "platform/host/key_input.h"

#include <unistd.h>

#include <cerrno>

#include "platform/host/programming_guard.h"
#include "platform/host/terminal.h"

namespace host {

namespace {

constexpr uint8_t kCtrlC = 0x03;

}  // namespace

KeyInput::KeyInput(pc::Machine &machine) : machine_(machine), fd_(STDIN_FILENO) {
  terminal_raw_keys();
}

// The program locks the keyboard by taking vector 9 from the BIOS.
bool KeyInput::keyboard_locked() const {
  const FarAddress entry = machine_.vector(9), bios = machine_.bios_handler_address(9);
  return entry.segment != bios.segment || entry.offset != bios.offset;
}

int KeyInput::prepare_wait() {
  const bool locked = keyboard_locked();
  const Keys wanted = locked ? Keys::Held : Keys::Raw;
  if (keys_ != wanted) {
    keys_ = wanted;
    locked ? terminal_held_keys() : terminal_raw_keys();
    guard_programming(locked);
  }
  return locked ? -1 : fd_;
}

// One read per wake-up: standard input is shared with the shell, so it stays
// blocking, and poll has said that this read will not wait.
void KeyInput::read_keys() {
  if (fd_ < 0) return;
  uint8_t buffer[64];
  const ssize_t count = read(fd_, buffer, sizeof buffer);
  if (count < 0 && (errno == EAGAIN || errno == EINTR)) return;
  if (count <= 0) return ended();
  for (ssize_t i = 0; i < count; ++i) type(buffer[i]);
}

void KeyInput::type(uint8_t byte) {
  if (byte == kCtrlC) return machine_.type_ctrl_break();
  // Enter, whether a terminal or a text file sends it.
  if (byte == '\n') byte = '\r';
  if (byte < 0x80) machine_.type_key(byte);
}

void KeyInput::ended() {
  fd_ = -1;
  machine_.end_of_key_input();
}

}  // namespace host
