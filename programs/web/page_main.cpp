// The web page's program: fwx's core on the emulated PC, run from the page's
// JavaScript (page.js), on the simulated modem compiled into the page or on
// the page's port layer (a Web Serial port, a WebSocket). Each run starts
// from the core's and the machine's boot state, so a second run without
// reloading the page puts the same bytes on the wire as the first.
#include <emscripten.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "images/image_data.h"
#include "line/host/line_trace.h"
#include "line/host/traced_peer.h"
#include "line/web/page_line.h"
#include "modem/modem.h"
#include "modem/scenario.h"
#include "platform/pc/machine.h"
#include "programs/fwx/identify.h"
#include "programs/fwx/run_report.h"
#include "programs/fwx/sent_image_bytes.h"
#include "programs/fwx/uart_drain.h"
#include "programs/web/page_exit.h"
#include "programs/web/page_package.h"
#include "programs/web/page_screen.h"
#include "run/run_driver.h"

namespace {

// Where a run leaves its report line and its trace, for the page to offer.
const char kReportPath[] = "/fwx-report.jsonl";
const char kTracePath[] = "/fwx-trace.txt";

// Waits at most `milliseconds` (negative: until something comes) for a key
// or line bytes, letting the browser run meanwhile.
EM_ASYNC_JS(void, page_wait, (double milliseconds), { await Module.fwxPage.wait(milliseconds); });
// The keys typed since the last call, as ASCII, into `keys`; how many.
EM_JS(size_t, page_take_keys, (char *keys, size_t room), {
  const typed = Module.fwxPage.takeKeys(room);
  for (let i = 0; i < typed.length; ++i) HEAPU8[keys + i] = typed.charCodeAt(i);
  return typed.length;
});

std::vector<std::string> words(const std::string &text) {
  std::istringstream in(text);
  std::vector<std::string> all;
  for (std::string word; in >> word;) all.push_back(word);
  return all;
}

void take_keys(pc::Machine &machine) {
  char keys[64];
  for (size_t count; (count = page_take_keys(keys, sizeof keys)) != 0;)
    for (size_t i = 0; i < count; ++i) machine.type_key(uint8_t(keys[i]));
}

}  // namespace

// One run of fwx (or, with `identify`, of fwx --identify) with `arguments`
// (the command line, separated by blanks) on `line_name` ("sim", the modem
// of `scenario`, or the port layer's line by that name); its exit code. The
// report line and the trace are left in their files.
extern "C" EMSCRIPTEN_KEEPALIVE int fwx_page_run(const char *arguments, const char *line_name,
                                                 const char *scenario, int real_clock, int identify) {
  const std::string line_text = line_name;
  const bool simulated = line_text == "sim";
  const modem::ScenarioParse parsed = modem::parse_scenario(scenario);
  if (!parsed.ok()) {
    std::fprintf(stderr, "fwx: scenario: %s\n", parsed.error.c_str());
    return 2;
  }
  const pc::ClockMode clock = real_clock ? pc::ClockMode::Real : pc::ClockMode::Virtual;
  if (!simulated && clock == pc::ClockMode::Virtual) {
    std::fprintf(stderr, "fwx: the virtual clock is for the simulated modem only\n");
    return 2;
  }

  std::string error;
  unlink(kReportPath);
  host::RunReport run_report(line_text, identify ? host::RunMode::Identify : host::RunMode::Download);
  run_report.open_file(kReportPath, error);
  std::unique_ptr<host::LineTrace> trace = host::LineTrace::create(
      kTracePath, "fwx", line_text,
      clock == pc::ClockMode::Virtual ? host::TraceTime::Emulated : host::TraceTime::EmulatedRealClock,
      error, FirmwarePackageName);

  // The one reset: the emulated PC and the core on it as at boot.
  pc::Machine &machine = pc::Machine::boot(clock);
  std::optional<modem::Modem> simulated_modem;
  std::optional<web::PageLine> page_line;
  line::Peer *line = simulated
                          ? static_cast<line::Peer *>(&simulated_modem.emplace(parsed.scenario, web::page_release()))
                          : &page_line.emplace();
  std::optional<host::TracedPeer> traced_line;
  if (trace) {
    trace->event("open " + line_text, machine.now());
    line = &traced_line.emplace(*line, *trace);
  }
  // The count of image bytes that left, in front of it all.
  std::optional<host::SentImageBytes> sent;
  if (page_line) {
    sent.emplace(*line, [&page_line] { return page_line->bytes_left(); });
  } else {
    sent.emplace(*line);
  }
  machine.attach_line(&*sent);
  run_report.watch(machine, page_line ? &*page_line : nullptr, simulated_modem ? &*simulated_modem : nullptr,
                   *sent);
  if (trace) machine.on_lateness([&](line::Picos lag, line::Picos at) { trace->late(lag, at); });
  if (page_line) {
    // What a wakeup catches up on goes in one write (see port_device.h).
    page_line->gather_writes(2 * pc::kRealClockBatch);
    // Once the port is gone, nothing real is left to wait for: the core's
    // time-outs run out at once, as for a silent modem.
    page_line->on_lost([&](const std::string &reason, line::Picos at) {
      std::fprintf(stderr, "fwx: line %s lost: %s\n", line_text.c_str(), reason.c_str());
      if (trace) trace->lost(reason, at);
      machine.continue_on_virtual_clock();
      run_report.line_lost(reason);
    });
  }

  web::PageScreen screen(machine);
  machine.set_console_observer(&screen);
  machine.set_idle_hook([&](line::Picos max_wait) {
    if (page_line) page_line->write_due(machine.now());
    screen.show();
    page_wait(max_wait == line::kNever ? -1.0 : double(max_wait) / 1e9);
    take_keys(machine);
    if (page_line) page_line->pump(machine.input_time());
  });

  std::vector<std::string> argument_words = words(arguments);
  std::vector<const char *> argv;
  for (const std::string &word : argument_words) argv.push_back(word.c_str());
  int exit_code = 0;
  try {
    exit_code = identify ? host::run_identify(int(argv.size()), argv.data())
                         : run_fwx(int(argv.size()), argv.data());
  } catch (const web::RunEnded &ended) {
    exit_code = ended.exit_code;
  }

  host::let_uarts_drain(machine);
  if (page_line) page_line->finish(machine.now(), [] { page_wait(1); });
  if (trace) trace->close(machine.now());
  run_report.finish(exit_code);
  screen.show();
  machine.set_idle_hook({});
  machine.set_console_observer(nullptr);
  machine.attach_line(nullptr);
  return exit_code;
}

// The package the page flashes, by its name (empty: the stand-in, or an
// opened package that gives none).
extern "C" EMSCRIPTEN_KEEPALIVE const char *fwx_page_firmware_name() { return FirmwarePackageName; }

// The trace and report files' names, for the page.
extern "C" EMSCRIPTEN_KEEPALIVE const char *fwx_page_report_path() { return kReportPath; }
extern "C" EMSCRIPTEN_KEEPALIVE const char *fwx_page_trace_path() { return kTracePath; }
