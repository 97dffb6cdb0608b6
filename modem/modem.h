// The simulated Kelvane modem: the peer of the download. One state machine fed
// with the bytes it receives and the passing of time; it answers the
// handshake, takes the record streams into its memory, gives its verdicts,
// restarts into the loader and the new firmware, and then answers commands.
#ifndef FWX_MODEM_MODEM_H
#define FWX_MODEM_MODEM_H

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <tuple>
#include <optional>
#include <utility>

#include "line/peer.h"
#include "line/time_units.h"
#include "modem/command_interpreter.h"
#include "modem/firmware_release.h"
#include "modem/line_noise.h"
#include "modem/memory_image.h"
#include "modem/receive_buffer.h"
#include "modem/record_parser.h"
#include "modem/scenario.h"

namespace modem {

// One period of the PC timer tick, the unit the downloader counts time in.
constexpr line::Picos kTick = line::tick_time(1);

enum class ModemState {
  Command,       // waiting for AttentionSequence, at any rate
  AwaitQuery,    // answered; listening at 19200 bit/s for the identification query
  Probing,       // heard the query; deaf while its echo and identification go out
  AwaitCommand,  // waiting for the command byte and its guard
  Erasing,       // took a command; erasing between the two status bytes
  Receiving,     // the record stream of the phase
  Verifying,     // end-of-file record taken; programming the rest, then the verdict
  Restarting,    // gave verdict 20; booting the loader or the new firmware, deaf
  Interpreter,   // running the new firmware: echoes and answers command lines
};

struct PhaseStats {
  uint64_t image_bytes = 0;   // bytes received after the phase's second status byte
  line::Picos first_byte = 0;   // stop bit of the first and the last of them
  line::Picos last_byte = 0;
  std::optional<uint8_t> verdict;  // the verdict byte sent, if any
  uint64_t overrun_bytes = 0;  // of them, lost to a full receive buffer
};

class Modem final : public line::Peer {
 public:
  explicit Modem(Scenario scenario = {}, std::shared_ptr<const FirmwareRelease> release = built_firmware());

  void receive(uint8_t byte, uint32_t bit_rate, line::Picos at) override;
  line::Picos next_event() const override;
  void advance(line::Picos now, line::LineSink &sink) override;

  ModemState state() const { return state_; }
  // The rate its UART listens at now (bytes at another rate are garbled).
  uint32_t listen_rate() const;
  // The flash holds the data records of the release's modem code and nothing else.
  bool flash_matches_modem_code() const;
  // The RAM holds the data records of the carried loader and nothing else.
  bool ram_matches_loader() const;
  // The last phase of that kind.
  const PhaseStats &stats(Phase phase) const { return stats_[index(phase)]; }

 private:
  enum class Firmware { Resident, Loader, New };

  struct LineByte {
    uint8_t byte;
    uint32_t rate;
    line::Picos start;  // when the start bit begins
    line::Picos end;    // when the stop bit ends
  };

  static size_t index(Phase phase) { return phase == Phase::Loader ? 0 : 1; }
  const PhaseScenario &phase_scenario() const { return scenario_[phase_]; }
  LineNoise &noise() { return noise_[index(phase_)]; }
  MemoryImage &memory() { return phase_ == Phase::Loader ? ram_ : flash_; }
  ModemState idle_state() const { return firmware_ == Firmware::New ? ModemState::Interpreter : ModemState::Command; }

  // Time passing.
  void run_until(line::Picos t);
  line::Picos next_internal_event() const;
  line::Picos flow_release_time() const;
  void fire_one();
  void step();

  // Line input, in order of arrival.
  void take(uint8_t byte, uint32_t rate);
  bool heard_attention(uint8_t byte, uint32_t rate);
  void enter_download_mode(uint32_t rate);
  void start_probe();
  void take_command_byte(uint8_t byte);
  void accept_command();
  void start_stream();
  void take_image_byte(uint8_t byte);
  void give_verdict();
  void leave_stream(ModemState next);
  void take_command_line_byte(uint8_t byte);

  // Line output.
  void send(uint8_t byte, uint32_t rate, line::Picos not_before);
  void send(uint8_t byte) { send(byte, line_rate_, now_); }
  void cancel_unsent_output();
  void update_flow();

  Scenario scenario_;
  std::shared_ptr<const FirmwareRelease> release_;
  std::array<LineNoise, 2> noise_;
  ModemState state_ = ModemState::Command;
  Firmware firmware_ = Firmware::Resident;
  Phase phase_ = Phase::Loader;  // whose settings apply now
  uint32_t line_rate_ = 57600;
  line::Picos now_ = 0;
  line::Picos deadline_ = line::kNever;  // the state's next step

  std::deque<LineByte> output_;
  line::Picos line_free_at_ = 0;

  // The last bytes heard and their rates, a ring: the oldest at heard_next_
  // once heard_count_ has filled it.
  std::array<std::pair<uint8_t, uint32_t>, std::tuple_size_v<decltype(FirmwareValues::attention)>> heard_{};
  size_t heard_next_ = 0;
  size_t heard_count_ = 0;

  uint8_t command_ = 0;
  size_t command_bytes_ = 0;

  RecordParser parser_;
  ReceiveBuffer buffer_ = ReceiveBuffer::unbounded();
  uint16_t crc_ = 0;
  bool xoff_sent_ = false;
  line::Picos hold_until_ = line::kNever;
  MemoryImage ram_;    // where the loader goes
  MemoryImage flash_;  // where the modem code goes
  std::array<PhaseStats, 2> stats_{};

  CommandInterpreter interpreter_;
  line::Picos chatter_until_ = 0;
  line::Picos chatter_next_ = line::kNever;
};

}  // namespace modem

#endif
