// The downloader's side of the line, played against the simulated modem in
// emulated time: the handshake, the command, the stream with XON/XOFF obeyed,
// the verdict and the reset wait, ending as the real run would.
#ifndef FWX_TESTS_MODEM_DOWNLOADER_H
#define FWX_TESTS_MODEM_DOWNLOADER_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "modem/carried_images.h"
#include "modem/modem.h"
#include "modem/uart_sampling.h"
#include "protocol/modem_constants.h"
#include "run/status.h"
#include "serial/rings.h"

namespace modem_test {

using modem::kTick;
using pc::Picos;

// The images the run carries, each as one stream.
inline const std::vector<uint8_t> &loader() {
  static const auto stream = modem::carried_stream(modem::Phase::Loader);
  return stream;
}

inline const std::vector<uint8_t> &code() {
  static const auto stream = modem::carried_stream(modem::Phase::Code);
  return stream;
}

// A scenario the test means to be valid.
inline modem::Scenario scenario(const std::string &text) {
  auto parsed = modem::parse_scenario(text);
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  return parsed.scenario;
}

// A byte as it reached the downloader's side of the line.
struct Heard {
  uint8_t byte;
  uint32_t rate;
  Picos at;
};

class Downloader final : public pc::LineSink {
 public:
  explicit Downloader(modem::Modem &modem, uint32_t rate = 57600) : modem_(modem), rate_(rate), listen_(rate) {}

  // The receive interrupt: XON and XOFF are flow control once honoured.
  void arrive(uint8_t byte, uint32_t rate, Picos at) override {
    log_.push_back({byte, rate, at});
    uint8_t read = modem::sample_at_rate(byte, rate, listen_);
    if (honour_ && (read == XON || read == XOFF)) {
      if (read == XOFF && !stopped_) stopped_at_ = at, ++xoffs_;
      if (read == XON && stopped_) longest_stop_ = std::max(longest_stop_, at - stopped_at_);
      stopped_ = read == XOFF;
      return;
    }
    received_.push_back(read);
  }

  // One byte out of the UART; the sender waits until it has left.
  void send(uint8_t byte, uint32_t rate) {
    now_ += pc::byte_time(rate);
    modem_.advance(now_, *this);
    modem_.receive(byte, rate, now_);
  }
  void send(uint8_t byte) { send(byte, rate_); }
  void send(const std::string &text) {
    for (char c : text) send(static_cast<uint8_t>(c));
  }

  void wait(Picos duration) {
    now_ += duration;
    modem_.advance(now_, *this);
  }

  // The next byte received, waiting at most `limit`.
  std::optional<uint8_t> next(Picos limit) { return next_until(now_ + limit); }

  // Everything received until the modem has been silent for `silence`.
  std::string reply(Picos silence = 18 * kTick) {
    std::string text;
    while (auto byte = next(silence)) text += static_cast<char>(*byte);
    return text;
  }

  // The whole run's download chain; the code the run would end with.
  int download(const std::vector<uint8_t> &loader, const std::vector<uint8_t> &code) {
    int status = find_modem(LoaderCommand, LoaderGuard);
    if (status == ERASE_COMPLETE) status = stream(loader);
    if (status != DOWNLOAD_OK) return status;
    wait(23 * kTick);
    status = find_modem(ModemCodeCommand, ModemCodeGuard);
    return status == ERASE_COMPLETE ? stream(code) : status;
  }

  // Handshake and status bytes: the second status byte, or the failure.
  int find_modem(uint8_t command, const uint8_t guard[2]) {
    int result = handshake(command, guard);
    if (result != HANDSHAKE_COMPLETE) return result;
    for (int i = 0; i < 2; ++i) {
      auto status = next(546 * kTick);
      if (!status) return NOT_RESPONDING;
      result = *status;
    }
    return result;
  }

  int handshake(uint8_t command, const uint8_t guard[2]) {
    auto ident = identify();
    if (!ident) return HANDSHAKE_FAILED;
    uint8_t country = (*ident)[0], platform = (*ident)[1], reserved = (*ident)[2];
    bool platform_ok = platform == 13 || platform == 12 || platform == 9;
    bool country_ok = country == 0xE2 || country == 0;
    if (platform_ok && country_ok && reserved == 0) {
      send(command);
      send(guard[0]);
      send(guard[1]);
      return HANDSHAKE_COMPLETE;
    }
    send(RefusalByte);
    return !platform_ok ? PLATFORM_MISMATCH : !country_ok ? COUNTRY_MISMATCH : HANDSHAKE_FAILED;
  }

  // Attention, answer, rate probe and the four identification bytes (0xFF
  // where none came); nothing when the probe failed.
  std::optional<std::array<uint8_t, 4>> identify() {
    Picos budget = now_ + 180 * kTick;
    for (uint8_t byte : AttentionSequence) send(byte);
    while (auto byte = next_until(budget))
      if (std::find(std::begin(AnswerSet), std::end(AnswerSet), *byte) != std::end(AnswerSet)) break;
    send(IdentQuery, 19200);
    wait(2 * kTick);
    received_.clear();
    listen_ = 9600;
    auto echo = next_until(budget);
    listen_ = rate_;
    if (!echo || *echo != IdentQuery) return std::nullopt;
    std::array<uint8_t, 4> ident = {0xFF, 0xFF, 0xFF, 0xFF};
    for (uint8_t &byte : ident)
      if (auto got = next_until(budget)) byte = *got;
    return ident;
  }

  // The image, then the verdict; any byte from the modem ends the stream.
  int stream(const std::vector<uint8_t> &image) {
    honour_ = true;
    for (uint8_t byte : image) {
      if (!received_.empty()) return next(0).value();
      if (stopped_ && obey_xoff && !wait_for_xon()) return NOT_RESPONDING;
      send(byte);
    }
    return next(108 * kTick).value_or(NOT_RESPONDING);
  }

  bool obey_xoff = true;

  Picos now() const { return now_; }
  bool stopped() const { return stopped_; }
  const std::vector<Heard> &log() const { return log_; }
  int xoffs() const { return xoffs_; }
  Picos longest_stop() const { return longest_stop_; }

 private:
  std::optional<uint8_t> next_until(Picos deadline) {
    while (received_.empty()) {
      Picos event = modem_.next_event();
      now_ = std::max(now_, std::min(event, deadline));
      modem_.advance(now_, *this);
      if (event > deadline) break;
    }
    if (received_.empty()) return std::nullopt;
    uint8_t byte = received_.front();
    received_.pop_front();
    return byte;
  }

  bool wait_for_xon() {
    Picos deadline = now_ + 180 * kTick;
    while (stopped_ && now_ < deadline) {
      now_ = std::max(now_, std::min(modem_.next_event(), deadline));
      modem_.advance(now_, *this);
    }
    return !stopped_;
  }

  modem::Modem &modem_;
  uint32_t rate_;
  uint32_t listen_;
  Picos now_ = 0;
  std::deque<uint8_t> received_;
  std::vector<Heard> log_;
  bool honour_ = false;
  bool stopped_ = false;
  Picos stopped_at_ = 0;
  Picos longest_stop_ = 0;
  int xoffs_ = 0;
};

}  // namespace modem_test

#endif
