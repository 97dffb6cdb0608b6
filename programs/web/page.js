// The page: settings from the form or the address (line=sim|ws://...,
// scenario=, clock=real|virtual, rate=, run=download|identify, auto=1, and
// ask=0 for /p: no settings question), the
// runs of fwx's core (fwx.js, fwx_page_run), the screen, the bar, the final
// message and the reason, and the report and the trace to save. When a run
// ends, document gets a `fwx-report` event whose detail is the run report.
'use strict';

const $ = (id) => document.getElementById(id);

const page = {
  module: null,
  line: null,        // the port layer of the run going on
  chosenPort: null,  // a port the user chose (or a test's stand-in for one)
  chosenName: '',
  running: false,
  keys: '',
  wake: null,        // resolves the page's wait early
  lastRunSeconds: 0,
  lastReport: null,
  reasons: [],       // what fwx wrote on standard error in the last run

  // ---- what fwx.js calls (Module.fwxPage)
  wait(milliseconds) {
    if (this.keys.length || (this.line && (this.line.receivedBytes || this.line.lost !== null)))
      return Promise.resolve();
    return new Promise((resolve) => {
      const timer = milliseconds >= 0 ? setTimeout(() => this.wakeUp(), milliseconds) : null;
      this.wake = () => {
        clearTimeout(timer);
        resolve();
      };
    });
  },
  wakeUp() {
    const wake = this.wake;
    this.wake = null;
    if (wake) wake();
  },
  takeKeys(room) {
    const typed = this.keys.slice(0, room);
    this.keys = this.keys.slice(typed.length);
    return typed;
  },
  showScreen(html, transcript) {
    $('screen').innerHTML = html;
    this.transcript = transcript;
    this.showProgress(transcript);
  },
  // The bar fwx draws on its last line (its empty cells, then a block for
  // each part sent), as a bar of the page.
  showProgress(transcript) {
    const lineStart = transcript.lastIndexOf(10) + 1;
    let cells = 0, filled = 0;
    for (let i = lineStart; i < transcript.length; ++i) {
      if (transcript[i] === 0xb0) ++cells;
      else if (transcript[i] === 0xdb) ++filled;
    }
    const bar = $('progress');
    if (cells) {
      bar.max = cells;
      bar.value = Math.min(filled, cells);
    }
  },

  // ---- the user's (or a test's) side
  settings() {
    return {
      line: $('line').value === 'port' ? this.chosenName : $('line').value === 'ws' ? $('url').value : 'sim',
      scenario: $('scenario').value.trim(),
      clock: $('clock').value,
      rate: $('rate').value,
      run: $('run').value,
      ask: $('ask').checked,
    };
  },

  // A port chosen by other means than requestPort: anything with
  // SerialPort's interface (the tests' stand-in, bridged to a WebSocket).
  usePort(port, name) {
    this.chosenPort = port;
    this.chosenName = name;
    const option = $('line').querySelector('option[value=port]');
    option.disabled = false;
    option.textContent = 'Serial port: ' + name;
    $('line').value = 'port';
    this.settingsChanged();
  },

  async choosePort() {
    try {
      const port = await navigator.serial.requestPort();
      const info = port.getInfo ? port.getInfo() : {};
      const name = info.usbVendorId !== undefined
        ? 'serial ' + info.usbVendorId.toString(16).padStart(4, '0') + ':' +
          (info.usbProductId || 0).toString(16).padStart(4, '0')
        : 'serial';
      this.usePort(port, name);
    } catch (error) {
      $('status').textContent = 'No port chosen.';
    }
  },

  settingsChanged() {
    const line = $('line').value;
    $('url').hidden = line !== 'ws';
    // The virtual clock is for the simulated modem alone.
    const clock = $('clock');
    if (line !== 'sim') clock.value = 'real';
    clock.disabled = line !== 'sim';
  },

  // One run with the settings of the form; resolves with the run report.
  async start() {
    if (this.running) return null;
    const settings = this.settings();
    this.running = true;
    $('start').disabled = true;
    $('message').textContent = '';
    $('reason').textContent = '';
    $('saves').hidden = true;
    $('progress').value = 0;
    this.reasons = [];
    this.keys = '';
    $('screen').focus();
    let exitCode = 2;
    const started = performance.now();
    try {
      this.line = await this.openLine(settings.line);
      this.module.fwxLine = this.line;
      const runArguments = '/b=' + settings.rate + (settings.ask ? '' : ' /p');
      exitCode = await this.module.ccall('fwx_page_run', 'number',
        ['string', 'string', 'string', 'number', 'number'],
        [runArguments, settings.line, settings.scenario, settings.clock === 'real' ? 1 : 0,
         settings.run === 'identify' ? 1 : 0], { async: true });
    } catch (error) {
      this.reasons.push('fwx: ' + (error && error.message ? error.message : error));
    }
    this.lastRunSeconds = (performance.now() - started) / 1000;
    if (this.line) await this.line.close();
    const report = this.readReport(exitCode);
    // What the port's rate changes cost this run (closing and reopening it).
    this.portFigures = this.line && this.line.rateChanges !== undefined
      ? { rateChanges: this.line.rateChanges, rateChangeMs: this.line.rateChangeMs } : null;
    this.line = null;
    this.finish(report);
    return report;
  },

  async openLine(name) {
    const onInput = () => this.wakeUp();
    if (name === 'sim') return null;
    if (name.startsWith('ws://') || name.startsWith('wss://')) {
      const line = new SocketLine(name, onInput);
      await line.open();
      return line;
    }
    if (!this.chosenPort) throw new Error('no port chosen');
    const line = new PortLine(this.chosenPort, onInput);
    // At the rate the emulated UART starts with; the run sets its own.
    await line.open(9600);
    return line;
  },

  // The run's report line, or for a run that never reached the core, what
  // stopped it.
  readReport(exitCode) {
    const FS = this.module.FS;
    const path = this.module.UTF8ToString(this.module.ccall('fwx_page_report_path', 'number', [], []));
    try {
      const text = FS.readFile(path, { encoding: 'utf8' }).trim();
      if (text) return JSON.parse(text.split('\n').pop());
    } catch (error) {
      // No report: the run ended before the core started.
    }
    return { exit_code: exitCode, message: this.reasons.join('\n') };
  },

  finish(report) {
    this.lastReport = report;
    this.running = false;
    $('start').disabled = false;
    $('message').textContent = report.message || '';
    $('reason').textContent = this.reasons.join('\n');
    this.offer('save-report', JSON.stringify(report) + '\n', 'application/json');
    const tracePath = this.module.UTF8ToString(this.module.ccall('fwx_page_trace_path', 'number', [], []));
    try {
      this.trace = this.module.FS.readFile(tracePath, { encoding: 'utf8' });
      this.offer('save-trace', this.trace, 'text/plain');
    } catch (error) {
      this.trace = '';
    }
    $('saves').hidden = false;
    $('status').textContent = 'Finished with exit code ' + report.exit_code + '.';
    document.dispatchEvent(new CustomEvent('fwx-report', { detail: report }));
  },

  offer(id, text, type) {
    const link = $(id);
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([text], { type }));
  },

  // A firmware package folder: its files into the page's file system, then
  // through the build's own reader.
  async openPackage(files) {
    const FS = this.module.FS;
    const folder = '/package-' + Date.now();
    FS.mkdir(folder);
    for (const file of files) {
      const parts = file.webkitRelativePath ? file.webkitRelativePath.split('/').slice(1) : [file.name];
      let path = folder;
      for (const part of parts.slice(0, -1)) {
        path += '/' + part;
        if (!FS.analyzePath(path).exists) FS.mkdir(path);
      }
      FS.writeFile(path + '/' + parts[parts.length - 1], new Uint8Array(await file.arrayBuffer()));
    }
    // The running core reads the package's data as it goes.
    if (this.running) {
      $('package').textContent = 'A package is opened between runs, not during one.';
      $('package').className = 'fault';
      return { verdict: 2, text: $('package').textContent };
    }
    const verdict = this.module.ccall('fwx_page_open_package', 'number', ['string'], [folder]);
    const text = this.module.UTF8ToString(this.module.ccall('fwx_page_package_verdict', 'number', [], []));
    $('package').textContent = (verdict === 2 ? 'This package cannot be used: ' : 'The folder holds ') + text;
    $('package').className = verdict === 2 ? 'fault' : '';
    if (verdict !== 2) this.showFirmware(verdict === 1);
    return { verdict, text };
  },

  // The package the next run flashes; `opened`: one the user opened, not the carried one.
  showFirmware(opened) {
    const name = this.module.UTF8ToString(this.module.ccall('fwx_page_firmware_name', 'number', [], []));
    $('firmware').textContent =
      name ||
      (opened ? 'the opened package, which gives no name' : 'the stand-in (only the simulated modem answers it)');
  },
};

window.fwxPage = page;

function readAddress() {
  const params = new URLSearchParams(location.search);
  const line = params.get('line') || 'sim';
  const socket = line.startsWith('ws://') || line.startsWith('wss://');
  if (socket) {
    $('line').value = 'ws';
    $('url').value = line;
  } else if (line !== 'sim') {
    $('status').textContent = 'The address names line ' + line + ', which is neither sim nor a ws:// address.';
  }
  if (params.has('scenario')) $('scenario').value = params.get('scenario');
  if (params.has('clock')) $('clock').value = params.get('clock') === 'virtual' ? 'virtual' : 'real';
  // A rate the form does not offer is left to the form's.
  const rate = params.get('rate');
  if ([...$('rate').options].some((option) => option.value === rate)) $('rate').value = rate;
  if (params.get('ask') === '0') $('ask').checked = false;
  if (params.has('run')) $('run').value = params.get('run') === 'identify' ? 'identify' : 'download';
  page.settingsChanged();
  // A port the user has not chosen is never started on: auto=1 only for
  // the simulated modem and a WebSocket line.
  return params.get('auto') === '1' && (line === 'sim' || socket);
}

async function main() {
  if (!('serial' in navigator)) {
    $('no-serial').hidden = false;
  } else {
    $('line').querySelector('option[value=port]').disabled = true;
    $('choose-port').hidden = false;
    $('choose-port').onclick = () => page.choosePort();
  }
  $('line').onchange = () => page.settingsChanged();
  $('start').onclick = () => page.start();
  $('package-folder').onchange = (event) => page.openPackage(event.target.files);
  $('screen').addEventListener('keydown', (event) => {
    if (!page.running || event.ctrlKey || event.altKey || event.metaKey) return;
    const key = event.key === 'Enter' ? '\r' : event.key === 'Escape' ? '\x1b' : event.key;
    if (key.length !== 1) return;
    event.preventDefault();
    page.keys += key;
    page.wakeUp();
  });
  const auto = readAddress();
  page.module = await createFwxModule({
    fwxPage: page,
    fwxLine: null,
    print: (text) => console.log(text),
    printErr: (text) => {
      page.reasons.push(text);
      $('reason').textContent = page.reasons.join('\n');
    },
  });
  page.showFirmware(false);
  $('start').disabled = false;
  if (!$('status').textContent.startsWith('The address')) $('status').textContent = 'Ready.';
  // From the navigation's start, for the benchmark.
  page.readyMs = performance.now();
  document.body.dataset.ready = '1';
  if (auto) page.start();
}

main();
