// Whole downloads by the real core against the simulated modem, healthy and
// with the faults its scenarios inject.
#include <gtest/gtest.h>

#include "tests/support/core_on_line.h"

namespace {

using namespace modem_test;
using modem::Phase;

// Where record `n` of a stream starts.
size_t record_start(const std::vector<uint8_t> &stream, int n) {
  size_t at = 0;
  for (int i = 0; i < n; ++i) at += 5 + stream[at];
  return at;
}

// The modem's own check, not the downloader's: the standard check value.
TEST(ModemCrc, IsCrc16Mcrf4xx) {
  uint16_t crc = modem::kCrcStart;
  for (char c : std::string("123456789")) crc = modem::crc16_step(crc, uint8_t(c));
  EXPECT_EQ(crc, 0x6F91);
}

TEST(ModemDownload, HealthyDownloadLeavesTheCarriedModemCodeInFlash) {
  for (uint32_t rate : {57600u, 115200u}) {
    SCOPED_TRACE(rate);
    CoreOnLine line({}, rate);
    ASSERT_EQ(line.download(), DOWNLOAD_OK);
    EXPECT_TRUE(line.modem.flash_matches_modem_code());
    EXPECT_TRUE(line.modem.ram_matches_loader());

    for (Phase phase : {Phase::Loader, Phase::Code}) {
      const modem::PhaseStats &stats = line.modem.stats(phase);
      const auto &image = phase == Phase::Loader ? loader() : code();
      EXPECT_EQ(stats.image_bytes, image.size());
      EXPECT_GE(stats.last_byte - stats.first_byte, (image.size() - 1) * line::byte_time(rate));
      EXPECT_EQ(stats.verdict, DOWNLOAD_OK);
    }
    // The programmer takes 8 KB/s: only the faster line needs holding back,
    // and never for as long as the downloader's 180-tick drain limit.
    if (rate == 115200) {
      EXPECT_GT(line.tap.xoffs(), 100);
    } else {
      EXPECT_EQ(line.tap.xoffs(), 0);
    }
    EXPECT_LT(line.tap.longest_stop(), 10 * kTick);
  }
}

TEST(ModemDownload, ScenariosEndTheRunWithTheirCode) {
  enum Flow { ANY, NO_XOFF, XOFF_SEEN };
  struct Case {
    const char *scenario;
    int status;  // what the run ends with
    bool flash_holds_code;
    uint32_t rate = 57600;
    Flow flow = ANY;
  };
  const Case cases[] = {
      {"answer=none", HANDSHAKE_FAILED, false},
      {"echo=none", HANDSHAKE_FAILED, false},
      {"echo=0x50", HANDSHAKE_FAILED, false},
      {"platform=11", PLATFORM_MISMATCH, false},
      {"platform=11,country=0x10", PLATFORM_MISMATCH, false},
      {"country=0x10", COUNTRY_MISMATCH, false},
      {"country=0,platform=9", DOWNLOAD_OK, true},
      {"reserved=1", HANDSHAKE_FAILED, false},
      {"code.reserved=1", HANDSHAKE_FAILED, false},
      {"ident=5", UNEXPECTED_REPLY, false},  // the fifth byte is taken as the first status
      {"status1=0x80", DOWNLOAD_OK, true},
      {"status2=none", NOT_RESPONDING, false},
      {"code.status2=27", BLOCK_ERASE_ERROR, false},
      {"error=27@100", BLOCK_ERASE_ERROR, false},
      {"code.error=28@5000", WRITE_ERROR, false},
      {"loader.verdict=25", BAD_CRC, false},
      {"code.verdict=25", BAD_CRC, true},  // the data arrived whole; only the verdict lies
      {"verdict=none", NOT_RESPONDING, false},
      {"xoff=50@100", DOWNLOAD_OK, true},
      {"code.xoff=200@1000", NOT_RESPONDING, false},
      {"flow=off", DOWNLOAD_OK, true, 115200, NO_XOFF},
      {"pace=1.5", DOWNLOAD_OK, true, 57600, XOFF_SEEN},  // a slow receiver holds the line back
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scenario);
    CoreOnLine line(scenario(c.scenario), c.rate);
    EXPECT_EQ(line.download(), c.status);
    EXPECT_EQ(line.modem.flash_matches_modem_code(), c.flash_holds_code);
    if (c.flow != ANY) {
      EXPECT_EQ(line.tap.xoffs() > 0, c.flow == XOFF_SEEN);
    }
  }
}

TEST(ModemDownload, XoffIsHeldForTheScenarioTicks) {
  CoreOnLine line(scenario("loader.xoff=50@100"));
  ASSERT_EQ(line.download(), DOWNLOAD_OK);
  EXPECT_EQ(line.tap.xoffs(), 1);
  EXPECT_GE(line.tap.longest_stop(), 50 * kTick);
  EXPECT_LT(line.tap.longest_stop(), 51 * kTick);
}

TEST(ModemDownload, AStreamThatEndsWhileXoffIsHeldReleasesTheLine) {
  CoreOnLine line(scenario("loader.xoff=200@" + std::to_string(loader().size())));
  ASSERT_TRUE(find_modem(LoaderCommand, SELECT_LOADER_GUARD));
  EXPECT_TRUE(transmit_loader());
  line.wait(kTick);
  EXPECT_EQ(line.tap.xoffs(), 1);
  EXPECT_EQ(xoff_received, 0);
}

TEST(ModemDownload, BytesPastAFullBufferAreLostAndTheRecordFails) {
  CoreOnLine line({}, 115200);
  line.tap.drop_flow_control = true;
  EXPECT_EQ(line.download(), BAD_LINE_CHECKSUM);
  EXPECT_GT(line.tap.xoffs(), 0);
}

TEST(ModemDownload, ABadRecordIsReportedAsSoonAsItCompletes) {
  std::vector<uint8_t> bad = loader();
  size_t start = record_start(bad, 40);
  size_t end = start + 5 + bad[start];
  bad[start + 6] ^= 0x01;  // a data byte; the checksum no longer fits

  CoreOnLine line;
  ASSERT_TRUE(find_modem(LoaderCommand, SELECT_LOADER_GUARD));
  EXPECT_EQ(line.stream(bad), BAD_LINE_CHECKSUM);
  EXPECT_GE(line.modem.stats(Phase::Loader).image_bytes, end);
  EXPECT_LE(line.modem.stats(Phase::Loader).image_bytes, end + 1);
}

TEST(ModemDownload, ARecordStreamOtherThanTheCarriedOneFailsTheCrc) {
  std::vector<uint8_t> other = loader();
  size_t start = record_start(other, 40);
  other[start + 6] ^= 0x01;
  size_t checksum = start + 4 + other[start];
  uint8_t sum = 0;
  for (size_t i = start; i < checksum; ++i) sum = static_cast<uint8_t>(sum + other[i]);
  other[checksum] = static_cast<uint8_t>(-sum);  // every record still checks

  CoreOnLine line;
  ASSERT_TRUE(find_modem(LoaderCommand, SELECT_LOADER_GUARD));
  EXPECT_EQ(line.stream(other), 0);
  line.wait(108 * kTick);
  EXPECT_EQ(line.modem.stats(Phase::Loader).image_bytes, other.size());
  EXPECT_EQ(line.modem.stats(Phase::Loader).verdict, BAD_CRC);
}

// What no check of the protocol can catch: a loader changed so that every
// record still checks, and its verdict 25 read as 20 on the wire. The run
// reports success; only the modem's own comparison shows its RAM differs.
TEST(ModemDownload, ACorruptionThatPassesEveryCheckIsSeenOnlyInTheModemsMemory) {
  const std::vector<uint8_t> &image = loader();
  const size_t start = record_start(image, 40);
  const size_t checksum = start + 4 + image[start];
  const uint8_t changed = image[start + 6] ^ 0x01;
  const uint8_t balanced = uint8_t(image[checksum] + image[start + 6] - changed);
  // The loader follows the attention sequence, the query and the command with its guard.
  const size_t loader_at = sizeof AttentionSequence + 1 + 1 + sizeof LoaderGuard;

  for (const auto &[verdict, status] : {std::pair{"", BAD_CRC}, std::pair{"loader.verdict=20", DOWNLOAD_OK}}) {
    SCOPED_TRACE(verdict);
    CoreOnLine line(scenario(verdict));
    line.tap.replacements = {{loader_at + start + 6, changed}, {loader_at + checksum, balanced}};
    EXPECT_EQ(line.download(), status);
    EXPECT_EQ(line.modem.flash_matches_modem_code(), status == DOWNLOAD_OK);
    EXPECT_FALSE(line.modem.ram_matches_loader());
  }
}

TEST(ModemDownload, NoiseCorruptsTheSameWayForTheSameSeed) {
  auto run = [](const std::string &text) {
    CoreOnLine line(scenario(text));
    EXPECT_NE(line.download(), DOWNLOAD_OK) << text;
    EXPECT_FALSE(line.modem.flash_matches_modem_code()) << text;
    std::vector<uint8_t> heard;
    for (const Heard &h : line.tap.heard()) heard.push_back(h.byte);
    return std::pair{line.modem.stats(Phase::Code).image_bytes, heard};
  };
  auto first = run("code.noise=2000,code.seed=3");
  EXPECT_EQ(run("code.noise=2000,code.seed=3"), first);
  EXPECT_NE(run("code.noise=2000,code.seed=4"), first);
}

TEST(ModemDownload, AttentionMidStreamStartsAFreshDownload) {
  CoreOnLine line;
  ASSERT_TRUE(find_modem(LoaderCommand, SELECT_LOADER_GUARD));
  std::vector<uint8_t> half(loader().begin(), loader().begin() + 3000);
  EXPECT_EQ(line.stream(half), 0);
  const size_t heard = line.tap.heard().size();
  line.wait(108 * kTick);
  EXPECT_EQ(line.tap.heard().size(), heard) << "no verdict for half an image";
  EXPECT_EQ(line.download(), DOWNLOAD_OK);
  EXPECT_TRUE(line.modem.flash_matches_modem_code());
}

}  // namespace
