#include "programs/fwx/run_report.h"

#include <cstdio>
#include <ctime>

#include "images/image_data.h"
#include "images/images.h"
#include "platform/host/process_exit.h"
#include "platform/host/terminal_text.h"
#include "programs/fwx/failure_reason.h"
#include "protocol/download_record.h"
#include "run/settings.h"
#include "run/status.h"

namespace host {

namespace {

// An RFC 2217 server answers a rate within a round trip; one that has not
// after this long is taken not to.
constexpr std::chrono::milliseconds kRateAnswerPatience{1000};

// Indexed by DownloadRecord.phase, so a new phase needs its name at the same position.
const char *const kPhaseNames[] = {"", "image_check", "loader", "modem_code", "config_file", "done"};
// Compares the count only: with six names PHASE_DONE must be 5, but two names swapped would pass.
static_assert(sizeof kPhaseNames / sizeof *kPhaseNames == PHASE_DONE + 1, "a name per phase");

// The vectors the program and the emulated BIOS hook, and the 8259 mask.
JsonObject interrupt_state(const pc::Machine &machine) {
  JsonObject vectors;
  // On a PC, vectors 0x08 to 0x0F belong to IRQ 0 to 7, so these are IRQ 0, 1, 3, 4, 5 and 7; 0x1C
  // is the BIOS's timer tick hook.
  for (const uint8_t vector : {0x08, 0x09, 0x0B, 0x0C, 0x0D, 0x0F, 0x1C}) {
    const FarAddress address = machine.vector(vector);
    char name[4], value[16];
    std::snprintf(name, sizeof name, "%02X", unsigned(vector));
    std::snprintf(value, sizeof value, "%04X:%04X", unsigned(address.segment),
                  unsigned(address.offset));
    vectors.text(name, value);
  }
  return JsonObject().object("vectors", vectors).number("pic_mask", int64_t(machine.pic_mask()));
}

// The final status's text as printed, without its leading blanks and line breaks.
std::string status_message(StatusCode status) {
  const StatusText message = status_text(status);
  std::string text = message.text;
  // The text is used as a format only when it takes the code; otherwise a percent sign in it stays
  // as it is.
  if (message.takes_code) {
    char formatted[128];
    std::snprintf(formatted, sizeof formatted, message.text, int(status));
    text = formatted;
  }
  // If there is nothing but blanks, the search gives npos and erase empties the whole string,
  // which the loop below copes with.
  text.erase(0, text.find_first_not_of(' '));
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The Z in the format is a plain letter; it holds true because gmtime_r breaks the time down in
// UTC.
std::string iso8601_utc(std::chrono::system_clock::time_point at) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// These image_bytes are the modem's own count, to set against bytes_sent in the report, which is
// the program's.
JsonObject modem_json(const modem::Modem &modem) {
  return JsonObject()
      .flag("flash_verified", modem.flash_matches_modem_code())
      .object("image_bytes", JsonObject()
                                 .number("loader", int64_t(modem.stats(modem::Phase::Loader).image_bytes))
                                 .number("modem_code", int64_t(modem.stats(modem::Phase::Code).image_bytes)));
}

}  // namespace

// The CRC is given as text because JSON has no hexadecimal numbers; 0x1A2 is written as 0x01A2.
JsonObject firmware_json() {
  char crc[8];
  std::snprintf(crc, sizeof crc, "0x%04X", unsigned(image_crc()));
  JsonObject firmware;
  if (*FirmwarePackageName) {
    firmware.text("name", FirmwarePackageName);
  } else {
    firmware.null("name");  // the stand-in
  }
  return firmware.text("modem_code_crc", crc);
}

RunReport::RunReport(std::string line, RunMode mode)
    : line_(std::move(line)),
      mode_(mode),
      started_(std::chrono::system_clock::now()),
      started_clock_(std::chrono::steady_clock::now()) {}

bool RunReport::open_file(const std::string &path, std::string &error) {
  file_ = ReportFile::open(path, error);
  return file_ != nullptr;
}

void RunReport::watch(const pc::Machine &machine, const line::DeviceLine *device_line,
                      const modem::Modem *simulated_modem, const SentImageBytes &sent) {
  machine_ = &machine;
  device_line_ = device_line;
  simulated_modem_ = simulated_modem;
  sent_ = &sent;
  boot_interrupts_ = interrupt_state(machine);
}

// A dry run has no images to send: it ends in the handshake or done.
const char *RunReport::phase_name() const {
  if (mode_ == RunMode::Identify && DownloadRecord.phase != PHASE_DONE) return "handshake";
  return kPhaseNames[DownloadRecord.phase];
}

JsonObject RunReport::report(int exit_code, const std::optional<FailureReason> &reason,
                             const char *phase) const {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_clock_).count();
  JsonObject report;
  report.number("exit_code", int64_t(exit_code));
  // Only a run that came to its end has a final status.
  const int signal_number = ending_signal();
  if (signal_number || !machine_) {
    report.null("status").null("message");
  } else {
    report.number("status", int64_t(run_status)).text("message", status_message(run_status));
  }
  report.text("mode", mode_ == RunMode::Identify ? "identify" : "download").text("phase", phase);
  if (reason) report.text("cause", reason->cause).text("reason", reason->text);
  if (signal_number) report.text("signal", signal_name(signal_number));
  if (DownloadRecord.identification_count == IDENTIFICATION_SIZE) {
    report.numbers("identification", std::vector<int64_t>(DownloadRecord.identification,
                                                          DownloadRecord.identification + IDENTIFICATION_SIZE));
  } else {
    report.null("identification");
  }
  report.text("line", line_);
  // Before the command line is read there is no rate yet.
  if (machine_) {
    report.number("bit_rate", int64_t(PortSettings.rate_hundreds) * 100);
  } else {
    report.null("bit_rate");
  }
  report.object("bytes_sent", JsonObject()
                                  .number("loader", int64_t(sent_ ? sent_->of(IMAGE_LOADER) : 0))
                                  .number("modem_code", int64_t(sent_ ? sent_->of(IMAGE_MODEM_CODE) : 0)))
      .text("started", iso8601_utc(started_))
      .number("seconds", seconds, 3)
      .object("firmware", firmware_json())
      .text("version", FWX_VERSION);
  // How far the emulated PC fell behind the wall clock at worst: 0 on the
  // virtual clock, and on the real clock while it kept up.
  if (machine_) report.number("largest_lag", double(machine_->largest_lag()) / line::kPicosPerSecond, 6);
  if (simulated_modem_) report.object("modem", modem_json(*simulated_modem_));
  if (machine_)
    report.object("interrupts", JsonObject()
                                    .object("boot", boot_interrupts_)
                                    .object("exit", interrupt_state(*machine_)));
  return report;
}

void RunReport::write(const JsonObject &line) {
  if (!file_) return;
  std::string error;
  if (!file_->append_line(line.str(), error))
    std::fprintf(stderr, "fwx: cannot write the report: %s\n", terminal_text(error).c_str());
}

void RunReport::refused(const std::string &cause, const std::string &message) {
  std::fprintf(stderr, "fwx: %s\n", terminal_text(message).c_str());
  write(report(2, FailureReason{cause, message}, "setup"));
}

void RunReport::finish(int exit_code) {
  const int signal_number = ending_signal();
  // A run that stopped on its command line has nothing to tell.
  if (DownloadRecord.phase == PHASE_NONE && !signal_number) return;
  std::optional<FailureReason> reason;
  if (signal_number) {
    // A dry run puts no download at risk.
    const RunPhase phase = mode_ == RunMode::Identify ? PHASE_NONE : RunPhase(DownloadRecord.phase);
    reason = signal_reason(signal_number, phase);
  } else if (!lost_reason_.empty() && exit_code != 0) {
    // Told already, when it happened.
    reason = FailureReason{"line_lost", "the line was lost: " + lost_reason_};
  } else {
    reason = failure_reason(run_status, DownloadRecord,
                            device_line_ ? device_line_->device().rate_not_taken(kRateAnswerPatience) : 0);
  }
  if (reason && reason->cause != "line_lost")
    std::fprintf(stderr, "fwx: %s\n", terminal_text(reason->text).c_str());
  write(report(exit_code, reason, phase_name()));
}

}  // namespace host
