/*
 * Echoes received bytes one at a time and, at the CR that ends a non-empty line, judges the line
 * by its first two characters.
 */
#include "modem/command_interpreter.h"

#include <cctype>

namespace modem {

CommandInterpreter::Reply CommandInterpreter::take(uint8_t byte) {
  // ESC opens a control sequence only as a line's first byte; later it is echoed and counted.
  if (length_ == 0 && byte == kEscape) control_sequence_ = true;
  if (control_sequence_) {
    if (byte == kCarriageReturn) control_sequence_ = false;
    return {"", false};
  }
  Reply reply{std::string(1, static_cast<char>(byte)), false};
  if (byte == kLineFeed) return reply;
  if (byte != kCarriageReturn) {
    if (length_ < 2) first_[length_] = static_cast<char>(std::toupper(byte));
    ++length_;
    return reply;
  }
  if (length_ > 0) {
    bool command = length_ >= 2 && first_[0] == 'A' && first_[1] == 'T';
    reply.bytes += command ? "\r\nOK\r\n" : "\r\nERROR\r\n";
    reply.answered = true;
  }
  length_ = 0;
  return reply;
}

}  // namespace modem
