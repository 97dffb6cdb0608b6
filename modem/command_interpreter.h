// The new firmware's command interpreter: echoes what it receives and answers
// each command line ended by CR. A line that starts with ESC is a control
// sequence, not a command: it is neither echoed nor answered, so the
// downloader's attention sequence draws no reply it could take for an answer.
#ifndef FWX_MODEM_COMMAND_INTERPRETER_H
#define FWX_MODEM_COMMAND_INTERPRETER_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace modem {

class CommandInterpreter {
 public:
  struct Reply {
    std::string bytes;  // the echo, then the result of a completed line
    bool answered;      // a line was completed and answered
  };

  Reply take(uint8_t byte);

 private:
  static constexpr uint8_t kCarriageReturn = 13;
  static constexpr uint8_t kLineFeed = 10;
  static constexpr uint8_t kEscape = 0x1B;

  // Only the start of a line decides its answer.
  char first_[2] = {};
  size_t length_ = 0;
  bool control_sequence_ = false;
};

}  // namespace modem

#endif
