"""The web page in headless Chromium, against fwx itself: each run in the page
must give what the same run of the native fwx gives (exit code, final
message, the reason on standard error, standard output byte for byte, the
report's keys), and a download over a WebSocket line must be verified by
fwx-modem. Usage:
  page_test.py CASE --page FOLDER --native BUILD_DIR --artifacts DIR
"""

import argparse
import base64
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what)


def native_run(native, scenario, rate, clock="virtual", extra=()):
    """fwx itself on its simulated modem: exit code, output, error lines, report."""
    work = tempfile.mkdtemp(prefix="fwx-native-")
    report = os.path.join(work, "report.jsonl")
    environment = dict(os.environ, FWX_CLOCK=clock, FWX_MODEM=scenario, FWX_REPORT=report)
    run = subprocess.run([os.path.join(native, "fwx"), f"/b={rate}", "/p", *extra], cwd=work, env=environment,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=300)
    with open(report) as f:
        lines = f.read().splitlines()
    shutil.rmtree(work)
    return run.returncode, run.stdout, run.stderr.decode().splitlines(), json.loads(lines[-1]) if lines else None


def without_progress_bar(transcript):
    """The transcript as redirected standard output has it: the progress bar
    is drawn on the console only."""
    return re.sub(rb"\n  [\xb0\xdb\x08]+(?=\n)", b"\n", transcript)


def keys_of(report, prefix=""):
    keys = set()
    for key, value in report.items():
        keys.add(prefix + key)
        if isinstance(value, dict):
            keys |= keys_of(value, prefix + key + ".")
    return keys


class Session:
    """The page served on 127.0.0.1 in one headless Chromium."""

    def __init__(self, folder):
        self.server = browser.StaticServer(folder)
        self.browser = browser.Browser(browser.find_chromium())

    def open(self, query):
        self.browser.open(self.server.url(query))

    def run(self, timeout=300):
        """Starts a run with the form's settings and waits for its report."""
        self.browser.evaluate("window.fwxDone = new Promise(resolve => document.addEventListener("
                              "'fwx-report', e => resolve(e.detail), {once: true})); 1")
        self.browser.evaluate("fwxPage.start(); 1")
        return self.finished(timeout)

    def finished(self, timeout=300):
        report = self.browser.evaluate("window.fwxDone", timeout=timeout)
        return report, self.transcript(), self.browser.evaluate("fwxPage.reasons")

    def transcript(self):
        return base64.b64decode(self.browser.evaluate(
            "btoa(String.fromCharCode(...(fwxPage.transcript || [])))"))

    def close(self):
        self.browser.close()
        self.server.close()


def compare_with_native(session, native, scenario, rate, clock, label, extra=()):
    report, transcript, reasons = session.run()
    code, output, errors, native_report = native_run(native, scenario, rate, clock, extra)
    check(report["exit_code"] == code, f"{label}: exit code {report['exit_code']}, fwx gives {code}")
    check(reasons == errors, f"{label}: standard error {reasons}, fwx gives {errors}")
    check(without_progress_bar(transcript) == output,
          f"{label}: standard output {transcript!r}\n  fwx gives {output!r}")
    # fwx --identify writes no report line.
    if native_report is not None:
        check(report["message"] == native_report["message"],
              f"{label}: message {report['message']!r}, fwx gives {native_report['message']!r}")
        check(keys_of(report) == keys_of(native_report),
              f"{label}: report keys {sorted(keys_of(report) ^ keys_of(native_report))} differ")
    return report, native_report


def case_rehearsal_virtual(args):
    """Every ending the table names, on the virtual clock, as fwx ends it."""
    success = native_run(args.native, "", 115200)[3]
    mid_code = success["bytes_sent"]["modem_code"] // 2
    session = Session(args.page)
    try:
        for scenario, run, code in [("", "download", 0), ("code.verdict=25", "download", 25),
                                    ("answer=none", "download", 15), (f"code.error=27@{mid_code}", "download", 27),
                                    ("", "identify", 0)]:
            session.open(f"clock=virtual&rate=115200&ask=0&run={run}&scenario={scenario}")
            label = f"virtual clock, {run}, scenario {scenario!r}"
            report, _ = compare_with_native(session, args.native, scenario, 115200, "virtual", label,
                                            ("--identify",) if run == "identify" else ())
            check(report["exit_code"] == code, f"{label}: exit code {report['exit_code']}, not {code}")
            if run == "download" and code in (0, 27):
                check(report["modem"]["flash_verified"] == (code == 0), f"{label}: flash_verified")

        # The keyboard answers the settings question; a second run without
        # reloading puts the same bytes on the wire.
        session.open("clock=virtual&rate=57600")
        traces = []
        for attempt in range(2):
            session.browser.evaluate("window.fwxDone = new Promise(resolve => document.addEventListener("
                                     "'fwx-report', e => resolve(e.detail), {once: true})); fwxPage.start(); 1")
            deadline = time.monotonic() + 30
            while "(Y/N)" not in session.browser.evaluate("document.getElementById('screen').innerText"):
                check(time.monotonic() < deadline, "the settings question never came")
                if time.monotonic() > deadline:
                    return
                time.sleep(0.05)
            session.browser.type_key("Y")
            report, _, _ = session.finished()
            check(report["exit_code"] == 0 and report["modem"]["flash_verified"],
                  f"run {attempt + 1} after Y: {report['message']}")
            traces.append(session.browser.evaluate("fwxPage.trace"))
        wire = [[line for line in trace.splitlines() if re.match(r"\s*\d+\.\d+ [<>*]", line)] for trace in traces]
        check(len(wire[0]) > 10 and wire[0] == wire[1], "a second run put other bytes on the wire")
    finally:
        session.close()


def case_rehearsal_real(args):
    """The real clock at the line rate: a whole download, and a modem that never answers."""
    session = Session(args.page)
    try:
        for scenario in ["", "answer=none"]:
            session.open(f"clock=real&rate=115200&ask=0&scenario={scenario}")
            report, native_report = compare_with_native(session, args.native, scenario, 115200, "real",
                                                        f"real clock, scenario {scenario!r}")
            if not scenario:
                check(report["modem"]["flash_verified"], "real clock: the modem did not verify its flash")
                # The emulated PC kept to the wall clock: at least the line
                # time of the modem code.
                line_seconds = report["bytes_sent"]["modem_code"] * 10 / 115200
                check(report["seconds"] >= line_seconds, f"real clock: {report['seconds']} s, faster than the line")
    finally:
        session.close()


class ModemBehindWebsockify:
    """fwx-modem --listen on 127.0.0.1, with websockify in front of it."""

    def __init__(self, native, scenario="", firmware=None):
        self.work = tempfile.mkdtemp(prefix="fwx-web-modem-")
        package = ["--firmware", firmware] if firmware else []
        self.modem = subprocess.Popen([os.path.join(native, "fwx-modem"), "--listen", "127.0.0.1:0",
                                       "--scenario", scenario, *package],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        first = self.modem.stdout.readline().decode()
        match = re.search(r"listening on 127\.0\.0\.1:(\d+)", first)
        if not match:
            raise RuntimeError("fwx-modem did not listen: " + first)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.ws_port = probe.getsockname()[1]
        self.relay = subprocess.Popen(["websockify", f"127.0.0.1:{self.ws_port}", f"127.0.0.1:{match.group(1)}"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            with socket.socket() as probe:
                if probe.connect_ex(("127.0.0.1", self.ws_port)) == 0:
                    break
            time.sleep(0.05)
        self.url = f"ws://127.0.0.1:{self.ws_port}"

    def finish(self):
        """What fwx-modem wrote, once its peer has gone."""
        try:
            out, err = self.modem.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            self.modem.kill()
            out, err = self.modem.communicate()
        self.relay.send_signal(signal.SIGTERM)
        self.relay.wait(10)
        shutil.rmtree(self.work, ignore_errors=True)
        return (out + err).decode()


def case_websocket_download(args):
    """A whole download at 115200 on the real clock over line=ws:// to
    fwx-modem through websockify, verified by the modem; the page at the end
    kept as a screenshot."""
    modem = ModemBehindWebsockify(args.native)
    session = Session(args.page)
    try:
        session.browser.evaluate("1")
        session.browser.events.clear()
        session.browser.evaluate("window.fwxDone = null; 1")
        session.browser.open(session.server.url(f"line={modem.url}&rate=115200&ask=0"))
        session.browser.evaluate("window.fwxDone = new Promise(resolve => document.addEventListener("
                                 "'fwx-report', e => resolve(e.detail), {once: true})); fwxPage.start(); 1")
        report, transcript, reasons = session.finished()
        check(report["exit_code"] == 0, f"ws line: exit code {report['exit_code']}: {reasons}")
        check(report["line"] == modem.url, f"ws line: the report names line {report['line']}")
        os.makedirs(args.artifacts, exist_ok=True)
        session.browser.screenshot(os.path.join(args.artifacts, "web-page-download.png"))
    finally:
        session.close()
    told = modem.finish()
    print(told)
    check("flash holds exactly the carried modem code" in told, "ws line: fwx-modem did not verify its flash")


def use_port_double(session, url, *more):
    """The page's port: a stand-in with SerialPort's interface, bridged to
    the WebSocket at `url`; `more`, the stand-in's further arguments."""
    with open(os.path.join(HERE, "serial_port_double.js")) as f:
        session.browser.evaluate(f.read() + "; 1")
    arguments = ", ".join([repr(url)] + [str(m) for m in more])
    session.browser.evaluate(f"window.port = new SerialPortDouble({arguments}); "
                             "fwxPage.usePort(window.port, 'serial-double'); 1")


def case_port_driver(args):
    """The page's Web Serial driver over a stand-in with SerialPort's
    interface, bridged to the WebSocket: the port closed and opened again at
    each rate, in order, DTR and RTS raised, the download verified."""
    modem = ModemBehindWebsockify(args.native)
    session = Session(args.page)
    try:
        session.open("rate=115200&ask=0")
        use_port_double(session, modem.url)
        report, _, reasons = session.run()
        calls = session.browser.evaluate("window.port.calls")
        figures = session.browser.evaluate("fwxPage.portFigures")
        # The cable pulled after the run: the modem ends and tells what it holds.
        session.browser.evaluate("window.port.socket.close(); 1")
        check(report["exit_code"] == 0, f"port driver: exit code {report['exit_code']}: {reasons}")
        opens = [c["baudRate"] for c in calls if c["call"] == "open"]
        print("opens at", opens, "rate changes", figures)
        wanted = iter([19200, 9600, 115200])
        step = next(wanted)
        for rate in opens:
            if rate == step:
                step = next(wanted, None)
                if step is None:
                    break
        check(step is None, f"port driver: opens at {opens}, not the probe's 19200, the echo's 9600, then 115200")
        names = [c["call"] for c in calls if c["call"] in ("open", "close")]
        check(all(a != b for a, b in zip(names, names[1:])) and names[0] == "open",
              f"port driver: opens and closes out of turn: {names}")
        check(any(c["call"] == "setSignals" and c.get("dataTerminalReady") and c.get("requestToSend")
                  for c in calls), "port driver: DTR and RTS never raised")
    finally:
        session.close()
    told = modem.finish()
    check("flash holds exactly the carried modem code" in told, f"port driver: fwx-modem did not verify its flash: {told}")


def case_lost_port(args):
    """A port that goes away in mid-run: told as fwx tells a lost line, and
    the run ends as a silent modem ends it there."""
    modem = ModemBehindWebsockify(args.native)
    session = Session(args.page)
    try:
        session.open("rate=115200&ask=0")
        use_port_double(session, modem.url, 20000)
        report, _, reasons = session.run()
        check(any(r.startswith("fwx: line serial-double lost: ") for r in reasons),
              f"lost port: standard error {reasons}")
        check(report.get("cause") == "line_lost", f"lost port: cause {report.get('cause')}")
        # What fwx gives when its modem stops answering at that point.
        code = native_run(args.native, "code.verdict=none", 115200)[0]
        check(report["exit_code"] == code and code != 0, f"lost port: exit code {report['exit_code']}, not {code}")
    finally:
        session.close()
    modem.finish()


def open_package(session, folder):
    """The files of `folder` opened as the page's package folder; the verdict."""
    listing = {n: base64.b64encode(open(os.path.join(folder, n), "rb").read()).decode() for n in os.listdir(folder)}
    return session.browser.evaluate(
        "fwxPage.openPackage(Object.entries(" + json.dumps(listing) + ").map(([n, b]) => "
        "new File([Uint8Array.from(atob(b), c => c.charCodeAt(0))], n)))")


def stream_sizes(native, folder):
    """Bytes of the loader's and the modem code's record streams, as the build's reader makes them."""
    out = tempfile.mkdtemp(prefix="fwx-streams-")
    try:
        subprocess.run([os.path.join(native, "tools", "fwx_firmware_package"), "--package", folder, "--out", out],
                       check=True, timeout=60)
        return tuple(os.path.getsize(os.path.join(out, name)) for name in ("loader.img", "modemcode.img"))
    finally:
        shutil.rmtree(out)


def case_opened_package(args):
    """Another sound package opened at run time is the one the page flashes:
    a rehearsal verified with its images and values, a download over a
    WebSocket verified by fwx-modem playing that package; opening the
    carried package again brings it back."""
    work = tempfile.mkdtemp(prefix="fwx-opened-")
    other = os.path.join(work, "other")
    # The tests' second package, or the stand-in where the page carries that one.
    for kind in (["--second"], []):
        shutil.rmtree(other, ignore_errors=True)
        subprocess.run([os.path.join(args.native, "tools", "fwx_image_gen"), "--out", other, *kind], check=True,
                       timeout=120)
        if stream_sizes(args.native, other) != stream_sizes(args.native, args.package):
            break
    with open(os.path.join(other, "firmware.txt")) as f:
        name = next((line.split("=", 1)[1].strip() for line in f if line.startswith("name")), "")
    modem = ModemBehindWebsockify(args.native, firmware=other)
    over_ws, ws_reasons = {"exit_code": None}, []
    session = Session(args.page)
    try:
        session.open("clock=virtual&rate=115200&ask=0")
        for folder, wanted in [(other, 1), (args.package, 0)]:
            verdict = open_package(session, folder)
            check(verdict["verdict"] == wanted, f"{folder}: verdict {verdict}, not {wanted}")
            report, _, reasons = session.run()
            loader, code = stream_sizes(args.native, folder)
            sent = report.get("bytes_sent", {})
            check(report["exit_code"] == 0 and report["modem"]["flash_verified"],
                  f"{folder}: rehearsal ends {report['exit_code']}: {reasons}")
            check((sent.get("loader"), sent.get("modem_code")) == (loader, code),
                  f"{folder}: sent {sent}, the package's streams are {loader} and {code} bytes")
            if wanted == 1:
                check((report["firmware"].get("name") or "") == name,
                      f"the report names {report['firmware']}, not {name!r}")
                shown = session.browser.evaluate("document.getElementById('firmware').textContent")
                check(shown == (name or "the opened package, which gives no name"), f"the page shows firmware {shown!r}")
                open_package(session, other)
                session.browser.evaluate(f"document.getElementById('line').value = 'ws'; "
                                         f"document.getElementById('url').value = {json.dumps(modem.url)}; "
                                         "fwxPage.settingsChanged(); 1")
                over_ws, _, ws_reasons = session.run()
                session.browser.evaluate("document.getElementById('line').value = 'sim'; "
                                         "document.getElementById('clock').value = 'virtual'; "
                                         "fwxPage.settingsChanged(); 1")
    finally:
        session.close()
        told = modem.finish()
        shutil.rmtree(work)
    check(over_ws["exit_code"] == 0, f"opened package over ws: exit code {over_ws['exit_code']}: {ws_reasons}\n{told}")
    check("flash holds exactly the carried modem code" in told,
          f"opened package over ws: fwx-modem did not verify its flash: {told}")


def case_broken_package(args):
    """A package folder with a fault, opened at run time: the reader's own
    file-and-line error, as fwx-modem --firmware gives it."""
    work = tempfile.mkdtemp(prefix="fwx-broken-")
    broken = os.path.join(work, "broken")
    shutil.copytree(args.package, broken)
    manifest = os.path.join(broken, "firmware.txt")
    with open(manifest) as f:
        lines = f.read().splitlines(keepends=True)
    index = next(i for i, line in enumerate(lines) if line.startswith("answers"))
    lines[index] = "answers = 06\n"
    with open(manifest, "w") as f:
        f.writelines(lines)
    native = subprocess.run([os.path.join(args.native, "fwx-modem"), "--firmware", broken, "--pty",
                             os.path.join(work, "line")], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    told = native.stderr.decode().strip()
    expected = told.split(broken + "/", 1)[1]
    check(expected.startswith(f"firmware.txt:{index + 1}:"), f"fwx-modem says {told!r}")
    session = Session(args.page)
    try:
        session.open("")
        for name, content in [("sound", args.package), ("broken", broken)]:
            verdict = open_package(session, content)
            shown = session.browser.evaluate("document.getElementById('package').textContent")
            if name == "sound":
                check(verdict["verdict"] == 0, f"the build's own package: {verdict}")
            else:
                check(verdict["verdict"] == 2 and verdict["text"].endswith("/" + expected),
                      f"broken package: {verdict}, fwx-modem says {expected!r}")
                check(expected in shown, f"broken package: the page shows {shown!r}")
    finally:
        session.close()
        shutil.rmtree(work)


def case_address(args):
    """auto=1 starts a rehearsal from the address alone; a browser without
    Web Serial is told so, one with it is not."""
    session = Session(args.page)
    try:
        # Listening from the start, before the page's own script runs.
        script = session.browser.call(
            "Page.addScriptToEvaluateOnNewDocument",
            source="window.fwxDone = new Promise(resolve => document.addEventListener("
                   "'fwx-report', e => resolve(e.detail), {once: true}));")
        session.open("clock=virtual&rate=115200&ask=0&scenario=answer=none&auto=1")
        report, _, _ = session.finished(60)
        check(report["exit_code"] == 15, f"auto=1: exit code {report['exit_code']}, not 15")
        has_serial = session.browser.evaluate("'serial' in navigator")
        told = session.browser.evaluate("!document.getElementById('no-serial').hidden")
        check(told != has_serial, f"Web Serial {'present' if has_serial else 'absent'}, told so: {told}")
        session.browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script["identifier"])

        session.browser.call("Page.addScriptToEvaluateOnNewDocument",
                             source="delete Navigator.prototype.serial;")
        session.open("")
        check(not session.browser.evaluate("'serial' in navigator"), "navigator.serial still there")
        check(not session.browser.evaluate("document.getElementById('no-serial').hidden"),
              "a browser without Web Serial is not told so")
    finally:
        session.close()


CASES = {name[len("case_"):]: value for name, value in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--page", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("--package", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    if not browser.find_chromium():
        print("no chromium-headless-shell or chromium on PATH")
        return 77
    CASES[args.case](args)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
