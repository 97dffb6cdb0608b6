// Arbitrary klv.cfg contents after a download the modem took, against one of
// several peers (the first input byte chooses): one that answers, a silent
// one, one that chatters after each answer, one that holds XOFF, and one that
// answers at 9600 bit/s. The runner must end, leave the download's outcome as
// it was, and send no more than the file's pieces.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "line/peer.h"
#include "modem/command_interpreter.h"
#include "modem/modem.h"
#include "platform/pc/machine.h"
#include "protocol/config_file.h"
#include "protocol/modem_constants.h"
#include "run/settings.h"
#include "run/status.h"
#include "serial/uart.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/scheduled_bytes.h"

namespace {

enum class Manner { Answering, Silent, Chatter, XoffHeld, Slow, Count };

// The new firmware's interpreter on the line, in one of the manners.
class CommandPeer final : public line::Peer {
 public:
  CommandPeer(Manner manner, uint32_t rate) : manner_(manner), rate_(rate) {}

  void receive(uint8_t byte, uint32_t, line::Picos at) override {
    ++received_;
    if (manner_ == Manner::Silent) return;
    if (manner_ == Manner::XoffHeld && received_ == 3) out_.add(&XOFF, 1, rate_, at);
    const modem::CommandInterpreter::Reply reply = interpreter_.take(byte);
    add(reply.bytes, at);
    if (manner_ == Manner::Chatter && reply.answered)
      for (int i = 1; i <= 40; ++i) add("RING\r\n", at + line::tick_time(5 * i));
  }
  line::Picos next_event() const override { return out_.next_event(); }
  void advance(line::Picos now, line::LineSink &sink) override { out_.deliver(now, sink); }

  size_t received() const { return received_; }

 private:
  void add(const std::string &text, line::Picos start) {
    out_.add(reinterpret_cast<const uint8_t *>(text.data()), text.size(), rate_, start);
  }

  Manner manner_;
  uint32_t rate_;
  modem::CommandInterpreter interpreter_;
  pc::ScheduledBytes out_;
  size_t received_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const fwx_fuzz::InScratchDirectory scratch;
  const Manner manner = Manner(data[0] % uint8_t(Manner::Count));
  const size_t file_size = size - 1;
  std::ofstream("klv.cfg", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char *>(data + 1),
                                                                     std::streamsize(file_size));
  const uint32_t rate = manner == Manner::Slow ? 9600 : 57600;

  pc::Machine &machine = pc::Machine::boot(pc::ClockMode::Virtual);
  CommandPeer peer(manner, rate);
  machine.attach_line(&peer);
  PortSettings.rate_hundreds = int16_t(rate / 100);
  PortSettings.divisor = uint8_t(115200 / rate);
  RunFlags.honour_xon_xoff = 1;
  const uint8_t boot_mask = machine.pic_mask();
  interrupts_enable();
  serial_open();
  run_status = DOWNLOAD_OK;
  run_config_file();
  fwx_fuzz::check(run_status == DOWNLOAD_OK, "the runner changed the download's outcome");
  serial_close();
  machine.run_for(line::tick_time(18));  // what was queued goes out
  machine.attach_line(nullptr);

  fwx_fuzz::check(machine.pic_mask() == boot_mask, "interrupt mask not as it was at boot");
  // Each piece is file bytes and at most one added carriage return; a piece
  // without its own line end holds at least 79 of them or ends the file.
  fwx_fuzz::check(peer.received() <= file_size + file_size / 79 + 1, "more bytes sent than the file's pieces");
  return 0;
}
