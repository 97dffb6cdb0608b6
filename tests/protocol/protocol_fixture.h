// The serial port open on a freshly booted emulated PC, with a scripted modem
// on the line and the run-wide state as a run starts.
#ifndef FWX_TESTS_PROTOCOL_FIXTURE_H
#define FWX_TESTS_PROTOCOL_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/modem_constants.h"
#include "run/settings.h"
#include "run/status.h"
#include "serial/uart.h"
#include "tests/protocol/modem_script.h"
#include "tests/support/serial_fixture.h"

namespace fwx_test {

constexpr uint32_t kConfiguredRate = 57600;

// What the scripted modem answers in one handshake.
struct Identity {
  std::vector<uint8_t> before_answer = {};        // sent ahead of the answer
  std::optional<uint8_t> answer = AnswerSet[0];  // none: the modem stays silent
  std::vector<uint8_t> during_settle = {};        // right after the query
  std::vector<uint8_t> echo = {IdentQuery};       // at 9600 bit/s once the settle period is over
  std::vector<uint8_t> ident = {0xE2, 13, 0, 7};
  std::vector<uint8_t> status = {21, 22};  // after the command and its guard
};

inline std::vector<uint8_t> attention() {
  return {std::begin(AttentionSequence), std::end(AttentionSequence)};
}

inline std::vector<uint8_t> command_and_guard(uint8_t cmd) {
  const uint8_t *guard = cmd == ModemCodeCommand ? ModemCodeGuard : LoaderGuard;
  return {cmd, guard[0], guard[1]};
}

inline void script_handshake(ModemScript &modem, const Identity &id, uint8_t cmd = LoaderCommand) {
  std::vector<uint8_t> answer = id.before_answer;
  if (id.answer) answer.push_back(*id.answer);
  modem.after(attention(), {{answer, kConfiguredRate, kMillisecond}});
  if (!id.answer) return;
  modem.after({IdentQuery}, {{id.during_settle, 19200},
                             {id.echo, 9600, kTickTime * 5 / 2},
                             {id.ident, kConfiguredRate, 2 * kMillisecond}});
  if (!id.status.empty()) modem.after(command_and_guard(cmd), {{id.status, kConfiguredRate, 5 * kMillisecond}});
}

class ProtocolTest : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    modem_ = ModemScript();
    machine().attach_line(&modem_);
    serial_open();
  }
  void TearDown() override {
    serial_close();
    SerialTest::TearDown();
  }

  uint64_t ticks() { return machine().timer_ticks(); }
  std::vector<uint8_t> received_from(size_t from) const {
    std::vector<uint8_t> values = modem_.received_values();
    return {values.begin() + std::min(from, values.size()), values.end()};
  }
  // Lets the line run until the modem's scripted bytes are all in RxRing.
  void deliver_pending() {
    ASSERT_TRUE(run_until([&] { return !modem_.sending(); }));
    run_bytes(2);
  }

  ModemScript modem_;
};

}  // namespace fwx_test

#endif
