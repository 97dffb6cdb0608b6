// The page's port layer: the far end of the emulated UART's line, which
// line/web/port_device.cpp sees as a line device (write, take, queued,
// followsRate, drained, setRate, setSignals, lostReason, close). No call
// waits: slow work goes on in the browser's turn, and until it is done a
// write takes nothing. Two kinds stand behind that one interface:
//  - PortLine, over a Web Serial port (navigator.serial.requestPort()) or
//    anything with SerialPort's interface: the UART's bit rate is the port's
//    baudRate, which Web Serial changes only by closing and reopening the
//    port; DTR and RTS are setSignals. XON and XOFF stay the downloader's
//    own (the port has no flow control).
//  - SocketLine, raw bytes over a WebSocket (websockify in front of
//    fwx-modem --listen): the rate is the far end's business, as on tcp:.
// Both wake the page (onInput) when bytes come or the line goes.
'use strict';

const errorText = (error) => String(error && error.message ? error.message : error);

// What both kinds share: the bytes received, waiting for the page to take
// them, and the reason the line went.
class LineBase {
  constructor(onInput) {
    this.onInput = onInput;
    this.received = [];
    this.receivedBytes = 0;
    this.lost = null;
  }

  deliver(bytes) {
    if (!bytes.length) return;
    this.received.push(bytes);
    this.receivedBytes += bytes.length;
    this.onInput();
  }

  markLost(reason) {
    if (this.lost !== null) return;
    this.lost = reason;
    this.onInput();
  }

  take(room) {
    const taken = new Uint8Array(Math.min(room, this.receivedBytes));
    let filled = 0;
    while (filled < taken.length) {
      const first = this.received[0];
      const part = Math.min(first.length, taken.length - filled);
      taken.set(first.subarray(0, part), filled);
      filled += part;
      if (part === first.length) this.received.shift();
      else this.received[0] = first.subarray(part);
    }
    this.receivedBytes -= filled;
    return taken;
  }

  lostReason() {
    return this.lost;
  }
}

class PortLine extends LineBase {
  // `port`: a SerialPort, or an object with its interface.
  constructor(port, onInput) {
    super(onInput);
    this.port = port;
    this.followsRate = true;
    this.steps = [];      // rate and signal changes not yet applied, in order
    this.working = null;  // the steps being applied
    this.unsent = 0;      // bytes in writes the port has not finished
    this.lastWrite = Promise.resolve();
    this.writer = null;
    this.reader = null;
    this.reading = null;  // the read loop of the port as now open
    this.signals = null;
    this.rate = 0;
    this.rateChanges = 0;
    this.rateChangeMs = 0;  // closing and reopening, all changes together
    this.closing = null;
    if (port.addEventListener) port.addEventListener('disconnect', () => this.markLost('the port was disconnected'));
  }

  // Opens the port at `rate` before the run starts; rejects with the reason it cannot.
  async open(rate) {
    await this.openAt(rate);
  }

  write(bytes) {
    if (this.lost !== null || !this.writer || this.working || this.closing) return 0;
    this.unsent += bytes.length;
    this.lastWrite = this.writer.write(bytes).then(
      () => { this.unsent -= bytes.length; },
      (error) => this.markLost(errorText(error)));
    return bytes.length;
  }

  queued() {
    return this.unsent;
  }

  drained() {
    return this.unsent === 0 && !this.working;
  }

  setRate(rate) {
    this.enqueue({ rate });
  }

  setSignals(dtr, rts) {
    this.enqueue({ signals: { dataTerminalReady: dtr, requestToSend: rts } });
  }

  enqueue(step) {
    if (this.lost !== null) return;
    this.steps.push(step);
    if (!this.working) this.working = this.work();
  }

  async work() {
    try {
      while (this.steps.length && this.lost === null) {
        const step = this.steps.shift();
        if (step.rate) await this.reopen(step.rate);
        else await this.applySignals(step.signals);
      }
    } catch (error) {
      this.markLost(errorText(error));
    }
    this.working = null;
    this.onInput();
  }

  async applySignals(signals) {
    this.signals = signals;
    if (this.writer) await this.port.setSignals(signals);
  }

  // The new rate: the bytes written leave first (closing the writer drains
  // them), the reader and the writer let go, the port closed and opened
  // again at the rate, and both taken again. Bytes received and not yet
  // taken by the page stay.
  async reopen(rate) {
    if (rate === this.rate) return;
    const started = performance.now();
    await this.letGo();
    await this.openAt(rate);
    ++this.rateChanges;
    this.rateChangeMs += performance.now() - started;
  }

  async openAt(rate) {
    await this.port.open({ baudRate: rate, dataBits: 8, stopBits: 1, parity: 'none', flowControl: 'none' });
    this.rate = rate;
    this.writer = this.port.writable.getWriter();
    this.reader = this.port.readable.getReader();
    this.reading = this.readLoop(this.reader);
    if (this.signals) await this.port.setSignals(this.signals);
  }

  async letGo() {
    if (!this.writer) return;
    const writer = this.writer;
    this.writer = null;
    await this.lastWrite;
    await writer.close();
    writer.releaseLock();
    if (this.reading) {
      await this.reader.cancel();
      await this.reading;
    }
    await this.port.close();
  }

  async readLoop(reader) {
    try {
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        this.deliver(value);
      }
    } catch (error) {
      this.markLost(errorText(error));
    } finally {
      reader.releaseLock();
      this.reading = null;
    }
  }

  // At the end of the run; the page awaits `closing`.
  close() {
    if (!this.closing) this.closing = this.closeNow();
    return this.closing;
  }

  async closeNow() {
    if (this.working) await this.working;
    try {
      await this.letGo();
    } catch (error) {
      // The port is gone already: nothing left to close.
    }
  }
}

class SocketLine extends LineBase {
  constructor(url, onInput) {
    super(onInput);
    this.url = url;
    this.followsRate = false;
    this.closing = null;
  }

  // Resolves once the socket is open; rejects with the reason it is not.
  open() {
    return new Promise((resolve, reject) => {
      this.socket = new WebSocket(this.url);
      this.socket.binaryType = 'arraybuffer';
      this.socket.onopen = () => resolve();
      this.socket.onerror = () => reject(new Error('cannot open line ' + this.url));
      this.socket.onmessage = (event) => this.deliver(new Uint8Array(event.data));
      this.socket.onclose = () => {
        reject(new Error('cannot open line ' + this.url));
        this.markLost('connection closed by peer');
      };
    });
  }

  write(bytes) {
    if (this.lost !== null) return 0;
    this.socket.send(bytes);
    return bytes.length;
  }

  queued() {
    return this.socket.bufferedAmount;
  }

  drained() {
    return true;
  }

  setRate() {}
  setSignals() {}

  close() {
    if (!this.closing) this.closing = this.closeNow();
    return this.closing;
  }

  async closeNow() {
    if (this.socket.readyState !== WebSocket.OPEN) return;
    // What was sent leaves before the socket closes.
    while (this.socket.bufferedAmount > 0) await new Promise((r) => setTimeout(r, 5));
    this.socket.close();
  }
}
