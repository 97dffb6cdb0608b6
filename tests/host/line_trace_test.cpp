// The trace of the wire: how bytes and events are written, and a whole
// download traced between the core and the simulated modem.
#include "line/host/line_trace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "line/host/traced_peer.h"
#include "tests/support/captured_output.h"
#include "tests/support/core_on_line.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/trace_file.h"

namespace {

using host::TraceDirection;
using line::Picos;

constexpr Picos kSecond = line::kPicosPerSecond;
constexpr Picos kMicro = kSecond / 1'000'000;

// The arguments of one LineTrace::byte() call, so that a test can list its traffic as data and
// compare the trace with it.
struct Traced {
  TraceDirection direction;
  uint8_t byte;
  uint32_t rate;
  Picos at;
};

// The lines after the heading that the trace writes for `bytes`, then closed at the last one.
std::vector<fwx_test::TraceLine> written(const std::vector<Traced> &bytes) {
  const std::string path = fwx_test::scratch_directory() + "/trace";
  std::string error;
  auto trace = host::LineTrace::create(path, "fwx", "sim", host::TraceTime::Emulated, error);
  EXPECT_TRUE(trace) << error;
  for (const Traced &b : bytes) trace->byte(b.direction, b.byte, b.rate, b.at);
  // Closing at the last byte's own time makes the stamp of the close line follow from the input
  // alone; no bytes means time 0.
  trace->close(bytes.empty() ? 0 : bytes.back().at);
  const fwx_test::Trace read = fwx_test::read_trace(path);
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(read.unreadable.empty()) << read.unreadable.front();
  return read.lines;
}

// `count` bytes from `first` on, a byte time apart, starting at `at`.
std::vector<Traced> stream(TraceDirection direction, uint8_t first, int count, uint32_t rate,
                           Picos at) {
  std::vector<Traced> bytes;
  // Starts lie exactly one byte time apart, which leaves no idle time between bytes, so a split
  // within a stream comes from its length. Values wrap past 0xFF.
  for (int i = 0; i < count; ++i)
    bytes.push_back({direction, uint8_t(first + i), rate, at + Picos(i) * line::byte_time(rate)});
  return bytes;
}

// Joins in argument order without sorting by time, so `b` has to start after `a` ends.
std::vector<Traced> joined(std::vector<Traced> a, const std::vector<Traced> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(LineTrace, ABurstIsOneLineWithTimeRateHexAndAscii) {
  // ESC and CR have no printable form: the ASCII column shows each as a dot, while the hex column
  // keeps 1B and 0D.
  const std::string attention = "\x1B" "KLVDL+++\r";
  std::vector<Traced> bytes;
  for (size_t i = 0; i < attention.size(); ++i)
    bytes.push_back({TraceDirection::ToModem, uint8_t(attention[i]), 19200,
                     12 * kSecond + 345678 * kMicro + Picos(i) * line::byte_time(19200)});
  const auto lines = written(bytes);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "  12.345678 >  19200 1B 4B 4C 56 44 4C 2B 2B 2B 0D  .KLVDL+++.");
  // The tenth byte starts nine byte times after the first. At 19200 bit/s a byte of ten bits takes
  // about 520.83 microseconds, so 12.345678 plus 0.004687 gives 12.350365.
  EXPECT_EQ(lines[1].text, "  12.350365 * close: 10 bytes to the modem, 0 from the modem");
}

TEST(LineTrace, ABurstEndsAtAGapADirectionOrARateAndAfterSixteenBytes) {
  const Picos t = kSecond;
  // A byte fills one of these, so a next byte at t + 3 * b follows two idle byte times. That is
  // the longest gap that stays in one burst; one picosecond more starts a new line.
  const Picos b = line::byte_time(9600);
  const auto to = TraceDirection::ToModem;
  const auto from = TraceDirection::FromModem;
  struct Case {
    const char *name;
    std::vector<Traced> bytes;
    size_t lines;  // burst lines
  };
  // Each case changes one condition. Forty bytes split into 16, 16 and 8, hence three lines. The
  // dialogue also gives three: the echo differs in direction and rate, and the reply at t + 20 * b
  // comes 19 byte times after the echo, far beyond the allowed gap.
  const Case cases[] = {
      {"two idle byte times", {{to, 1, 9600, t}, {to, 2, 9600, t + 3 * b}}, 1},
      {"a moment more", {{to, 1, 9600, t}, {to, 2, 9600, t + 3 * b + 1}}, 2},
      {"the other direction", {{to, 1, 9600, t}, {from, 2, 9600, t + b}}, 2},
      {"another rate", {{to, 1, 9600, t}, {to, 2, 19200, t + b}}, 2},
      {"sixteen bytes", stream(to, 0, 16, 9600, t), 1},
      {"seventeen bytes", stream(to, 0, 17, 9600, t), 2},
      {"forty back to back", stream(to, 0, 40, 115200, t), 3},
      {"turns of a dialogue",
       joined(joined(stream(to, 0x51, 1, 19200, t), stream(from, 0x51, 1, 9600, t + b)),
              stream(from, 0xE2, 3, 9600, t + 20 * b)),
       3},
  };
  for (const Case &c : cases) {
    const auto lines = written(c.bytes);
    // One more than the bursts, for the close line. The assertion ends the test on a wrong count,
    // which keeps the indexing below within bounds.
    ASSERT_EQ(lines.size(), c.lines + 1) << c.name;
    // Joining the bursts again shows that splitting neither drops, repeats nor reorders a byte.
    // The close line is left out, being an event.
    std::string traced, given;
    for (size_t i = 0; i < c.lines; ++i) traced += lines[i].bytes;
    for (const Traced &b : c.bytes) given += char(b.byte);
    EXPECT_EQ(traced, given) << c.name;
  }
}

TEST(LineTrace, EventsAreWrittenWhenTheyChangeAndNothingButTheCloseAfterALoss) {
  const std::string path = fwx_test::scratch_directory() + "/trace";
  std::string error;
  auto trace =
      host::LineTrace::create(path, "fwx", "tcp:127.0.0.1:9", host::TraceTime::Wall, error);
  ASSERT_TRUE(trace) << error;
  trace->event("open tcp:127.0.0.1:9", 0);
  // The second call with the same rate must write nothing, and so must the second of the equal
  // modem line states below; only the change of RTS gives another line.
  trace->rate(9600, 1 * kMicro);
  trace->rate(9600, 2 * kMicro);
  trace->modem_lines(true, true, 3 * kMicro);
  trace->modem_lines(true, true, 4 * kMicro);
  trace->modem_lines(true, false, 5 * kMicro);
  trace->byte(TraceDirection::ToModem, 'A', 9600, 6 * kMicro);
  // From here on the trace ignores traffic: the 'T' and the new rate below must leave no line, and
  // the 'T' must not be counted either.
  trace->lost("connection closed by peer", 7 * kMicro);
  trace->byte(TraceDirection::ToModem, 'T', 9600, 8 * kMicro);
  trace->rate(19200, 9 * kMicro);
  trace->close(40 * kSecond);
  const fwx_test::Trace read = fwx_test::read_trace(path);
  EXPECT_EQ(read.heading.at(0),
            "# fwx trace of line tcp:127.0.0.1:9; times: wall seconds since fwx started (real "
            "clock)");
  EXPECT_TRUE(read.unreadable.empty()) << read.unreadable.front();
  // Eleven calls leave six events: the two repeats and the late rate are dropped, and the bytes
  // are no events. The total is 1 because only the 'A' came before the loss.
  EXPECT_EQ(read.events(), (std::vector<std::string>{
                               "open tcp:127.0.0.1:9", "rate 9600", "DTR on, RTS on",
                               "DTR on, RTS off", "lost: connection closed by peer",
                               "close: 1 bytes to the modem, 0 from the modem"}));
  EXPECT_EQ(read.bytes('>'), "A");
  // The close is stamped when the line ended, not when the clock got to.
  EXPECT_EQ(read.lines.back().text, "   0.000007 * close: 1 bytes to the modem, 0 from the modem");
}

// A late line at once, then at most one a second with the most since the
// last; what is left over goes out at the close.
TEST(LineTrace, LatenessIsALineASecondAtMost) {
  const std::string path = fwx_test::scratch_directory() + "/trace";
  std::string error;
  auto trace = host::LineTrace::create(path, "fwx", "/dev/ttyS0", host::TraceTime::EmulatedRealClock,
                                       error);
  ASSERT_TRUE(trace) << error;
  constexpr Picos kMilli = kSecond / 1000;
  // The first lateness is written at once and opens the second in which the next two are only
  // collected. At 11.1 s that second is over, so a line gives the most of 2, 7 and 1 ms, which is
  // 7 ms of 3 times. The 3 ms at 11.2 s waits again and goes out with the close.
  trace->late(5 * kMilli + 123 * kMicro, 10 * kSecond);
  trace->late(2 * kMilli, 10 * kSecond + 500 * kMilli);
  trace->late(7 * kMilli, 10 * kSecond + 700 * kMilli);
  trace->late(1 * kMilli, 11 * kSecond + 100 * kMilli);
  trace->late(3 * kMilli, 11 * kSecond + 200 * kMilli);
  trace->close(12 * kSecond);
  const fwx_test::Trace read = fwx_test::read_trace(path);
  EXPECT_EQ(read.heading.at(0),
            "# fwx trace of line /dev/ttyS0; times: emulated seconds, kept to the wall clock since fwx "
            "started (real clock; a late line tells where they fell behind)");
  EXPECT_TRUE(read.unreadable.empty()) << read.unreadable.front();
  EXPECT_EQ(read.events(),
            (std::vector<std::string>{
                "late: 5.123 ms behind the wall clock",
                "late: 7.000 ms behind the wall clock, the most of 3 times since 10.000000",
                "late: 3.000 ms behind the wall clock",
                "close: 0 bytes to the modem, 0 from the modem"}));
  // Eleven characters are the whole time column. A collected line is stamped when it is written,
  // not when the worst lateness occurred: 11.1 for the 7 ms seen at 10.7.
  EXPECT_EQ(read.lines.at(1).text.substr(0, 11), "  11.100000");
  EXPECT_EQ(read.lines.at(2).text.substr(0, 11), "  12.000000");
}

TEST(LineTrace, AFileThatCannotBeCreatedSaysWhy) {
  std::string error;
  const std::string path = fwx_test::scratch_directory() + "/no/such/dir/trace";
  auto trace = host::LineTrace::create(path, "fwx", "sim", host::TraceTime::Emulated, error);
  // Failure is a null trace with the reason in `error`, so a caller has to test the result before
  // using it.
  EXPECT_FALSE(trace);
  EXPECT_EQ(error, "cannot create trace " + path + ": No such file or directory");
}

// Never waits for a reader, and a regular file is the trace of one run at a
// time: a second one given it is refused and leaves the first's alone.
TEST(LineTrace, AFifoNeedsAReaderAndAFileOneWriter) {
  const std::string directory = fwx_test::scratch_directory();
  const std::string fifo = directory + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  // Nobody has opened the FIFO yet; a create that waited for a reader would hang the test here.
  EXPECT_FALSE(host::LineTrace::create(fifo, "fwx", "sim", host::TraceTime::Emulated, error));
  EXPECT_EQ(error, "cannot create trace " + fifo + ": a FIFO with no reader");

  // Without O_NONBLOCK this open would itself wait for a writer, and none exists yet.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto piped = host::LineTrace::create(fifo, "fwx", "sim", host::TraceTime::Emulated, error);
  ASSERT_TRUE(piped) << error;
  // Closing first puts the heading into the pipe: the read below does not wait, and would fail on
  // a pipe that is still empty.
  piped->close(0);
  char heading[8] = {};
  EXPECT_EQ(read(reader, heading, 5), 5);
  EXPECT_STREQ(heading, "# fwx");
  close(reader);

  const std::string path = directory + "/trace";
  auto first = host::LineTrace::create(path, "fwx", "sim", host::TraceTime::Emulated, error);
  ASSERT_TRUE(first) << error;
  first->event("open sim", 0);
  first->lost("hang-up", 1);  // written out at once
  // Taken while the first trace is still open, so the comparison after the refused create would
  // show a file truncated or given a second heading.
  const std::string before = fwx_test::file_text(path);
  EXPECT_FALSE(host::LineTrace::create(path, "fwx-modem", "sim", host::TraceTime::Wall, error));
  EXPECT_EQ(error, "trace " + path + " is in use by another program");
  EXPECT_EQ(fwx_test::file_text(path), before);
  // The close alone must free the file, because `first` still exists when the path is opened
  // again.
  first->close(2);
  EXPECT_TRUE(host::LineTrace::create(path, "fwx", "sim", host::TraceTime::Emulated, error)) << error;
}

// A write that fails is told once, and the run goes on without a trace.
TEST(LineTrace, AFailedWriteIsToldOnceAndStopsTheTrace) {
  std::string error;
  // This device opens normally but fails each write with "No space left on device", so create
  // succeeds and the error appears only when the trace writes.
  auto trace = host::LineTrace::create("/dev/full", "fwx", "sim", host::TraceTime::Emulated, error);
  ASSERT_TRUE(trace) << error;
  fwx_test::CapturedOutput captured_stderr(STDERR_FILENO);
  // Lines enough for many blocks.
  for (int i = 0; i < 20000; ++i) trace->byte(TraceDirection::ToModem, 'A', 9600, Picos(i) * kSecond);
  // The close must not report the failure a second time; the exact comparison below allows one
  // message in all.
  trace->close(kSecond);
  EXPECT_EQ(captured_stderr.text(),
            "fwx: trace /dev/full: No space left on device; tracing stopped\n");
}

// A line that cannot be opened leaves a trace that says so.
TEST(LineTrace, ALineNotOpenedIsTheLastEvent) {
  const std::string path = fwx_test::scratch_directory() + "/trace";
  std::string error;
  auto trace = host::LineTrace::create(path, "fwx", "/dev/none", host::TraceTime::Wall, error);
  ASSERT_TRUE(trace) << error;
  // There is no close() call in this test: not_opened() has to write the closing line itself, with
  // both totals zero.
  trace->not_opened("cannot open line /dev/none: No such file or directory");
  const fwx_test::Trace read = fwx_test::read_trace(path);
  EXPECT_EQ(read.heading.size(), 2u);
  EXPECT_EQ(read.events(), (std::vector<std::string>{"cannot open line /dev/none: No such file or directory",
                                                     "close: 0 bytes to the modem, 0 from the modem"}));
}

// The whole download through the trace: the modem (behind the tap) received
// and sent exactly the bytes the trace shows, at the rates it shows.
TEST(TracedPeer, AWholeDownloadIsTracedByteForByte) {
  modem_test::CoreOnLine line({}, 115200);
  const std::string path = fwx_test::scratch_directory() + "/trace";
  std::string error;
  auto trace = host::LineTrace::create(path, "fwx", "sim", host::TraceTime::Emulated, error);
  ASSERT_TRUE(trace) << error;
  // Bytes now pass from the machine through the trace to the tap and on to the modem, and back the
  // same way. The tap keeps its own record, against which the trace is checked.
  host::TracedPeer traced(line.tap, *trace);
  pc::Machine::current().attach_line(&traced);
  ASSERT_EQ(line.download(), DOWNLOAD_OK);
  trace->close(line.now());
  // `traced` is destroyed before `line`, so the machine must be given back the tap and not keep a
  // pointer to a dead object.
  pc::Machine::current().attach_line(&line.tap);

  const fwx_test::Trace read = fwx_test::read_trace(path);
  EXPECT_TRUE(read.unreadable.empty()) << read.unreadable.front();
  const auto as_sent = [](const std::vector<modem_test::Heard> &heard) {
    std::string bytes;
    for (const auto &h : heard) bytes += char(h.byte);
    return bytes;
  };
  EXPECT_EQ(read.bytes('>'), as_sent(line.tap.sent()));
  EXPECT_EQ(read.bytes('<'), as_sent(line.tap.heard()));
  // Every byte at the rate it went at: the probe at 19200, its echo at 9600.
  std::vector<uint32_t> rates[2];
  // Index 0 collects the rates toward the modem and 1 those from it. A burst has one rate for all
  // its bytes, so it is repeated for each: three bytes at 9600 add 9600 three times. Event lines
  // carry no bytes and are skipped.
  for (const auto &l : read.lines)
    if (l.kind != '*') rates[l.kind == '<'].insert(rates[l.kind == '<'].end(), l.bytes.size(), l.rate);
  std::vector<uint32_t> sent_rates, heard_rates;
  for (const auto &h : line.tap.sent()) sent_rates.push_back(h.rate);
  for (const auto &h : line.tap.heard()) heard_rates.push_back(h.rate);
  EXPECT_EQ(rates[0], sent_rates);
  EXPECT_EQ(rates[1], heard_rates);
  // The totals in the close line are counted apart from the burst lines, so they are compared with
  // the tap as well.
  EXPECT_EQ(read.events().back(), "close: " + std::to_string(line.tap.sent().size()) +
                                      " bytes to the modem, " +
                                      std::to_string(line.tap.heard().size()) + " from the modem");
}

}  // namespace
