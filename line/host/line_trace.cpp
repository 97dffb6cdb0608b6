/*
 * Turns the bytes and events on a line into text lines and writes them out in blocks. Bytes
 * collect in a burst until one does not fit it or an event comes; the finished line goes to text_,
 * which is written when an ended burst finds the block full, when the line is lost and at close.
 * After a loss or a failed write, further bytes and events are dropped; after a loss, close still
 * adds the totals.
 */
#include "line/host/line_trace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "line/host/serial_device.h"
#include "platform/host/open_for_writing.h"
#include "platform/host/terminal_text.h"
#include "platform/host/write_all.h"

namespace host {

namespace {

constexpr size_t kBlock = 64 * 1024;
// A byte this many byte times or less after the last one's stop bit goes on
// its burst: up to two idle byte times between them.
constexpr line::Picos kBurstSpacing = 3;
// Late lines come no closer than this.
constexpr line::Picos kLateLineSpacing = line::kPicosPerSecond;

// "  12.345678": seconds and microseconds.
void append_time(std::string &text, line::Picos at) {
  char stamp[32];
  // The remainder of the second divided by a million gives whole microseconds, cut and not
  // rounded: 12,345,678,900,000 ps prints as 12.345678.
  std::snprintf(stamp, sizeof stamp, "%4llu.%06llu",
                static_cast<unsigned long long>(at / line::kPicosPerSecond),
                static_cast<unsigned long long>(at % line::kPicosPerSecond / 1'000'000));
  text += stamp;
}

// A regular file is locked before it is emptied, so a second run given it
// leaves the first one's trace alone.
int open_trace_file(const std::string &path, std::string &reason) {
  const int fd = open_for_writing(path, O_CREAT, reason);
  if (fd < 0) return -1;
  struct stat status {};
  // The lock lasts until the descriptor is closed, so it covers the trace's whole life. A FIFO is
  // neither locked nor emptied.
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ftruncate(fd, 0) != 0) {
      reason = errno == EWOULDBLOCK ? kDeviceInUse : std::strerror(errno);
      close(fd);
      return -1;
    }
  }
  return fd;
}

std::string heading_times(TraceTime time, const std::string &program) {
  switch (time) {
    case TraceTime::Emulated: return "emulated seconds (virtual clock)";
    case TraceTime::EmulatedRealClock:
      return "emulated seconds, kept to the wall clock since " + program +
             " started (real clock; a late line tells where they fell behind)";
    case TraceTime::Wall: break;
  }
  return "wall seconds since " + program + " started (real clock)";
}

}  // namespace

std::unique_ptr<LineTrace> LineTrace::create(const std::string &path, const std::string &program,
                                             const std::string &line, TraceTime time,
                                             std::string &error, const std::string &firmware) {
  std::string reason;
  const int fd = open_trace_file(path, reason);
  if (fd < 0) {
    error = reason == kDeviceInUse ? "trace " + path + " is " + reason
                                   : "cannot create trace " + path + ": " + reason;
    return nullptr;
  }
  std::unique_ptr<LineTrace> trace(new LineTrace(fd, program, path));
  const std::string traced = firmware.empty() ? program : program + " (firmware package " + firmware + ")";
  // The heading waits in text_ like other lines, so a regular file stays empty until the first
  // write.
  trace->text_ = "# " + traced + " trace of line " + line + "; times: " +
                 heading_times(time, program) +
                 "\n# > PC to modem, < modem to PC, bit/s, bytes in hex and ASCII; a burst ends"
                 " after 2 idle byte times\n";
  return trace;
}

LineTrace::LineTrace(int fd, std::string program, std::string path)
    : fd_(fd), program_(std::move(program)), path_(std::move(path)) {
  // The extra 256 bytes leave room for the line that crosses the block limit: a full burst takes
  // under 100 characters.
  text_.reserve(kBlock + 256);
}

LineTrace::~LineTrace() {
  if (fd_ >= 0) close(latest_);
}

void LineTrace::byte(TraceDirection direction, uint8_t value, uint32_t bit_rate, line::Picos at) {
  if (ended_ || stopped_) return;
  latest_ = std::max(latest_, at);
  ++(direction == TraceDirection::ToModem ? to_modem_ : from_modem_);
  // A burst line holds 16 bytes, so the 17th in a row starts a new line with its own time.
  const bool goes_on = burst_size_ > 0 && burst_size_ < sizeof burst_ && direction == direction_ &&
                       bit_rate == burst_rate_ &&
                       at <= burst_last_ + kBurstSpacing * line::byte_time(bit_rate);
  if (!goes_on) {
    // The old burst goes out first, because its line is made from the direction, rate and start
    // about to be replaced.
    end_burst();
    direction_ = direction;
    burst_rate_ = bit_rate;
    burst_start_ = at;
  }
  burst_[burst_size_++] = value;
  burst_last_ = at;
}

void LineTrace::end_burst() {
  if (burst_size_ == 0) return;
  append_time(text_, burst_start_);
  char field[16];
  std::snprintf(field, sizeof field, " %c %6u", char(direction_), unsigned(burst_rate_));
  text_ += field;
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < burst_size_; ++i) {
    text_ += ' ';
    text_ += kHex[burst_[i] >> 4];
    text_ += kHex[burst_[i] & 15];
  }
  text_ += "  ";
  for (size_t i = 0; i < burst_size_; ++i)
    text_ += burst_[i] >= 0x20 && burst_[i] < 0x7F ? char(burst_[i]) : '.';
  text_ += '\n';
  burst_size_ = 0;
  if (text_.size() >= kBlock) write_out();
}

void LineTrace::rate(uint32_t bit_rate, line::Picos at) {
  if (bit_rate == rate_) return;
  rate_ = bit_rate;
  event("rate " + std::to_string(bit_rate), at);
}

void LineTrace::modem_lines(bool dtr, bool rts, line::Picos at) {
  // dtr_ and rts_ start at -1, which equals neither false nor true, so the first state is written
  // whatever it is.
  if (dtr == dtr_ && rts == rts_) return;
  dtr_ = dtr;
  rts_ = rts;
  event(std::string("DTR ") + (dtr ? "on" : "off") + ", RTS " + (rts ? "on" : "off"), at);
}

void LineTrace::event(const std::string &text, line::Picos at) {
  if (ended_ || stopped_) return;
  latest_ = std::max(latest_, at);
  // Bytes gathered so far came before the event, so their line is ended first and later bytes
  // start a new one.
  end_burst();
  append_time(text_, at);
  text_ += " * " + text + "\n";
}

void LineTrace::late(line::Picos lag, line::Picos at) {
  late_most_ = std::max(late_most_, lag);
  ++late_times_;
  // The first lag is told at once; later ones are gathered until a second has passed. After a late
  // line at 12.351234, a lag at 13.0 is just counted, and one at 13.402 is told together with it,
  // as 2 times.
  if (!late_told_ || at >= late_told_at_ + kLateLineSpacing) tell_lateness(at);
}

void LineTrace::tell_lateness(line::Picos at) {
  if (late_times_ == 0) return;
  char text[128];
  const int length = std::snprintf(text, sizeof text, "late: %.3f ms behind the wall clock",
                                   double(late_most_) / double(line::kPicosPerSecond / 1000));
  // The very first lag is told with a count of one, so this clause has an earlier late line to
  // name.
  if (late_times_ > 1) {
    std::snprintf(text + length, sizeof text - size_t(length),
                  ", the most of %llu times since %llu.%06llu",
                  static_cast<unsigned long long>(late_times_),
                  static_cast<unsigned long long>(late_told_at_ / line::kPicosPerSecond),
                  static_cast<unsigned long long>(late_told_at_ % line::kPicosPerSecond / 1'000'000));
  }
  late_told_ = true;
  late_told_at_ = at;
  late_most_ = 0;
  late_times_ = 0;
  event(text, at);
}

void LineTrace::lost(const std::string &reason, line::Picos at) {
  // event drops its text once ended_ is set, so the loss must be noted before the flag.
  event("lost: " + reason, at);
  ended_ = true;
  ended_at_ = at;
  write_out();
}

void LineTrace::close(line::Picos at) {
  if (fd_ < 0) return;
  // Lags still gathered are told now, at a time no earlier than the latest byte or event; after a
  // loss, event would drop them.
  if (!ended_) tell_lateness(std::max(at, latest_));
  if (stopped_) text_.clear();
  end_burst();
  // Once the line is lost the clock may have gone on virtually: the line ended then.
  append_time(text_, ended_ ? ended_at_ : at);
  text_ += " * close: " + std::to_string(to_modem_) + " bytes to the modem, " +
           std::to_string(from_modem_) + " from the modem\n";
  write_out();
  ::close(fd_);
  fd_ = -1;
}

void LineTrace::not_opened(const std::string &reason) {
  event(reason, 0);
  // Closing here leaves fd_ at -1, so the destructor adds no second closing line.
  close(0);
}

// A full disk costs the trace, not the run: said once, and nothing more is
// written.
void LineTrace::write_out() {
  // stopped_ is tested first, so the note appears once.
  if (!stopped_ && !write_all(fd_, text_)) {
    std::fprintf(stderr, "%s: trace %s: %s; tracing stopped\n", program_.c_str(),
                 terminal_text(path_).c_str(), std::strerror(errno));
    stopped_ = true;
  }
  text_.clear();
}

}  // namespace host
