"""The web page's figures, in headless Chromium on 127.0.0.1: page load to
ready, a whole virtual-clock rehearsal (goal <= 0.2 s), the modem-code
phase's line efficiency at 115200 over a WebSocket to fwx-modem behind
websockify, with the modem never holding the flow (goal >= 0.999), the same
over the page's Web Serial driver on a stand-in port (and what its rate
changes cost), and the wasm's and the page's size gzipped.
Usage: page_bench.py BUILD_DIR [RUNS]
(cmake --build BUILD_DIR --target web_page first)"""

import gzip
import os
import re
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
import browser  # noqa: E402
import page_test  # noqa: E402

RATE = 115200


def gzipped(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), 9))


def modem_code_efficiency(told):
    """Modem-code bytes x 10 / bit rate / seconds from its first to its last
    byte, as fwx-modem measured them; and whether its flash was verified."""
    match = re.search(r"modem code: (\d+) bytes received, ([\d.]+) s", told)
    if not match:
        return None, False
    return int(match.group(1)) * 10 / RATE / float(match.group(2)), "flash holds exactly" in told


def download(build, page, query, port_double=False):
    modem = page_test.ModemBehindWebsockify(build, "flow=off")
    session = page_test.Session(page)
    figures = None
    try:
        if port_double:
            session.open(f"rate={RATE}&ask=0")
            with open(os.path.join(HERE, "..", "..", "tests", "web", "serial_port_double.js")) as f:
                session.browser.evaluate(f.read() + "; 1")
            session.browser.evaluate(f"window.port = new SerialPortDouble('{modem.url}'); "
                                     "fwxPage.usePort(window.port, 'serial-double'); 1")
        else:
            session.open(query.format(url=modem.url))
        report, _, _ = session.run()
        if port_double:
            figures = session.browser.evaluate("fwxPage.portFigures")
            session.browser.evaluate("window.port.socket.close(); 1")
    finally:
        session.close()
    efficiency, verified = modem_code_efficiency(modem.finish())
    return report["exit_code"], efficiency, verified, figures


def main():
    build = os.path.abspath(sys.argv[1])
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    page = os.path.join(build, "web-page", "web")
    if not browser.find_chromium() or not os.path.exists(os.path.join(page, "fwx.wasm")):
        print("no chromium or no page (cmake --build BUILD --target web_page): web page bench skipped")
        return 0

    session = page_test.Session(page)
    try:
        loads, rehearsals = [], []
        for _ in range(runs):
            session.open("clock=virtual&rate=115200&ask=0")
            loads.append(session.browser.evaluate("fwxPage.readyMs"))
        for _ in range(runs + 1):
            report, _, _ = session.run()
            assert report["exit_code"] == 0 and report["modem"]["flash_verified"], report
            rehearsals.append(session.browser.evaluate("fwxPage.lastRunSeconds"))
    finally:
        session.close()
    print(f"page load to ready on 127.0.0.1: median {statistics.median(loads):.0f} ms of {runs}"
          f" (first {loads[0]:.0f} ms)")
    # The first run warms the wasm up; the rest are the figure.
    print(f"whole virtual-clock rehearsal at 115200: median {statistics.median(rehearsals[1:]):.3f} s"
          f" of {runs}, first {rehearsals[0]:.3f} s (goal <= 0.2 s)")

    # A shared machine's noise moves it from download to download.
    results = [download(build, page, "line={url}&rate=115200&ask=0") for _ in range(3)]
    efficiencies = sorted(result[1] for result in results)
    print(f"WebSocket line at {RATE}, 3 downloads: exit codes {[result[0] for result in results]}, "
          f"modem-code efficiency median {statistics.median(efficiencies):.4f}, worst {efficiencies[0]:.4f} "
          f"(goal >= 0.999), flash verified: {all(result[2] for result in results)}")
    code, efficiency, verified, figures = download(build, page, "", port_double=True)
    print(f"Web Serial driver on a stand-in port at {RATE}: exit code {code}, modem-code efficiency "
          f"{efficiency:.4f}, flash verified: {verified}; {figures['rateChanges']} rate changes, "
          f"{figures['rateChangeMs'] / max(figures['rateChanges'], 1):.2f} ms each on the page's side")

    wasm = gzipped(os.path.join(page, "fwx.wasm"))
    whole = sum(gzipped(os.path.join(page, name)) for name in os.listdir(page))
    print(f"gzipped: fwx.wasm {wasm / 1024:.0f} KiB, the whole page {whole / 1024:.0f} KiB"
          f" ({len(os.listdir(page))} files)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
