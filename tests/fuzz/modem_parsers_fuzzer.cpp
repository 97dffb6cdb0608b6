// The simulated modem's own parsers on arbitrary input (the first byte
// chooses): the record parser, the command interpreter, and the scenario
// text, whose accepted scenarios then play a whole download.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "modem/command_interpreter.h"
#include "modem/memory_image.h"
#include "modem/record_parser.h"
#include "modem/scenario.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/faulty_line.h"

namespace {

void records(const uint8_t *data, size_t size) {
  static modem::MemoryImage memory;
  modem::RecordParser parser;
  for (size_t i = 0; i < size; ++i) parser.feed(data[i], memory);
}

void commands(const uint8_t *data, size_t size) {
  modem::CommandInterpreter interpreter;
  // A line that starts with ESC, up to its CR, draws neither echo nor answer.
  bool line_start = true, control_sequence = false;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = data[i];
    const modem::CommandInterpreter::Reply reply = interpreter.take(byte);
    if (line_start && byte == 0x1B) control_sequence = true;
    if (control_sequence) {
      fwx_fuzz::check(reply.bytes.empty() && !reply.answered, "a control sequence echoed or answered");
      control_sequence = byte != '\r';
      line_start = byte == '\r';
      continue;
    }
    fwx_fuzz::check(!reply.bytes.empty() && uint8_t(reply.bytes[0]) == byte, "a byte not echoed first");
    fwx_fuzz::check(!reply.answered || byte == '\r', "an answer without a carriage return");
    if (byte != '\n') line_start = byte == '\r';
  }
}

void scenario(const uint8_t *data, size_t size) {
  const modem::ScenarioParse parsed =
      modem::parse_scenario(std::string_view(reinterpret_cast<const char *>(data), size));
  if (!parsed.ok()) return;
  const fwx_test::FaultedDownload run = fwx_test::faulted_download(parsed.scenario, {});
  // A modem that takes its bytes `pace` times slower may take that much longer.
  const double pace = std::max({1.0, parsed.scenario.loader.pace, parsed.scenario.code.pace});
  fwx_fuzz::check(double(run.took) < double(fwx_test::kLongestDownload) * pace, "the download did not end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0:
      records(data + 1, size - 1);
      break;
    case 1:
      commands(data + 1, size - 1);
      break;
    default:
      scenario(data + 1, size - 1);
      break;
  }
  return 0;
}
