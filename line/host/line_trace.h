// A trace of the wire, for the user to read or to send along when a modem
// misbehaves: one line per burst of bytes in one direction, with its time,
// its rate, its bytes in hex and as ASCII, and one line per event (the line
// opened, lost or closed, a rate or DTR/RTS change, the clock running late):
//
//      12.345678 >  19200 1B 4B 4C 56 44 4C 2B 2B 2B 0D  .KLVDL+++.
//      12.346719 * rate 9600
//      12.351234 * late: 5.123 ms behind the wall clock
//
// `>` is from the PC to the modem and `<` from the modem to the PC, on
// either side of the line. A burst is the bytes of one direction at one rate
// with no more than two idle byte times between them; it goes on over
// further lines after 16 bytes. Each line shows when the stop bit of its
// first byte ended.
//
// Written in blocks, so a traced run still keeps up with the line.
#ifndef FWX_HOST_LINE_TRACE_H
#define FWX_HOST_LINE_TRACE_H

#include <cstdint>
#include <memory>
#include <string>

#include "line/peer.h"

namespace host {

enum class TraceDirection : char { ToModem = '>', FromModem = '<' };

// What the trace's times count.
enum class TraceTime {
  Emulated,          // the emulated PC's virtual clock
  EmulatedRealClock, // the emulated PC's real clock: the wall clock, unless a late line says otherwise
  Wall,              // real time since the program started
};

class LineTrace {
 public:
  // Creates (or empties) `path` and writes the heading: who traces which
  // line, and what the times count. A regular file is the trace of one run
  // at a time; a FIFO must have a reader already, so the open never waits
  // for one (it then waits on the reader as a pipe does). Null with what to
  // tell the user in `error`. A `firmware` package named is in the heading.
  static std::unique_ptr<LineTrace> create(const std::string &path, const std::string &program,
                                           const std::string &line, TraceTime time,
                                           std::string &error, const std::string &firmware = "");
  ~LineTrace();  // closes at the latest time seen, if close() was not called
  LineTrace(const LineTrace &) = delete;
  LineTrace &operator=(const LineTrace &) = delete;

  void byte(TraceDirection direction, uint8_t value, uint32_t bit_rate, line::Picos at);
  // Each is written when it differs from the last one written.
  void rate(uint32_t bit_rate, line::Picos at);
  void modem_lines(bool dtr, bool rts, line::Picos at);
  void event(const std::string &text, line::Picos at);
  // The emulated clock ran `lag` behind the wall clock before `at`. A line a
  // second at most; what came since the last one is summed up in the next,
  // or at the close:
  //     12.351234 * late: 5.123 ms behind the wall clock
  //     13.402000 * late: 9.870 ms behind the wall clock, the most of 12 times since 12.351234
  void late(line::Picos lag, line::Picos at);
  // The line has ended: written at once; nothing after it reaches a wire,
  // so only the closing line follows.
  void lost(const std::string &reason, line::Picos at);
  // The closing line, with the bytes traced each way; everything is written.
  void close(line::Picos at);
  // The line could not be opened: the reason as the trace's last event, and
  // the trace closed.
  void not_opened(const std::string &reason);

 private:
  LineTrace(int fd, std::string program, std::string path);
  void end_burst();
  void write_out();
  void tell_lateness(line::Picos at);

  int fd_;
  // For the one note on standard error when a write fails.
  const std::string program_, path_;
  bool stopped_ = false;  // a write failed: nothing more is gathered
  std::string text_;  // written when it fills a block, and at the end
  line::Picos latest_ = 0;
  bool ended_ = false;
  line::Picos ended_at_ = 0;

  // The burst line being gathered.
  TraceDirection direction_ = TraceDirection::ToModem;
  uint32_t burst_rate_ = 0;
  line::Picos burst_start_ = 0;
  line::Picos burst_last_ = 0;
  uint8_t burst_[16];
  size_t burst_size_ = 0;

  // Lateness not yet written: the most, how often, since the last late line.
  line::Picos late_most_ = 0;
  uint64_t late_times_ = 0;
  line::Picos late_told_at_ = 0;
  bool late_told_ = false;

  uint32_t rate_ = 0;  // 0: none written yet
  int dtr_ = -1, rts_ = -1;
  uint64_t to_modem_ = 0, from_modem_ = 0;
};

}  // namespace host

#endif
