// The page's port layer: the far end of the emulated UART's line
// (line/web/page_line.cpp calls write, setRate, setSignals, backlog, take and
// lostReason). Two kinds of line stand behind that one interface:
//  - PortLine, over a Web Serial port (navigator.serial.requestPort()) or
//    anything with SerialPort's interface: the UART's bit rate is the port's
//    baudRate, which Web Serial changes only by closing and reopening the
//    port; DTR and RTS are setSignals. XON and XOFF stay the downloader's
//    own (the port has no flow control).
//  - SocketLine, raw bytes over a WebSocket (websockify in front of
//    fwx-modem --listen): the rate is the far end's business, as on tcp:.
// Both wake the page (onInput) when bytes come or the line goes.
'use strict';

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
    this.steps = [];       // writes, rate and signal changes, in the order given
    this.queuedBytes = 0;  // in writes not yet handed to the port
    this.inFlight = 0;     // handed to the port, the write not yet done
    this.working = false;
    this.writer = null;
    this.reading = null;   // the read loop of the port as now open
    this.signals = null;
    this.rate = 0;
    this.rateChanges = 0;
    this.rateChangeMs = 0;  // the time spent closing and reopening, for the report
    this.disconnected = () => this.markLost('the port was disconnected');
    if (navigator.serial && navigator.serial.addEventListener)
      navigator.serial.addEventListener('disconnect', (event) => {
        if (event.target === this.port) this.disconnected();
      });
  }

  write(bytes) {
    this.queuedBytes += bytes.length;
    this.then({ bytes });
  }

  setRate(rate) {
    this.then({ rate });
  }

  setSignals(dtr, rts) {
    this.then({ signals: { dataTerminalReady: dtr, requestToSend: rts } });
  }

  backlog() {
    return this.queuedBytes + this.inFlight;
  }

  then(step) {
    if (this.lost !== null) return;
    this.steps.push(step);
    if (!this.working) this.work();
  }

  async work() {
    this.working = true;
    try {
      while (this.steps.length && this.lost === null) {
        const step = this.steps.shift();
        if (step.bytes) await this.send(step.bytes);
        else if (step.rate) await this.reopen(step.rate);
        else if (step.signals) await this.applySignals(step.signals);
      }
    } catch (error) {
      this.markLost(String(error && error.message ? error.message : error));
    }
    this.working = false;
  }

  // A write is not awaited before the next: the port takes them in order.
  // What it has not finished counts as in flight.
  async send(bytes) {
    if (!this.writer) await this.reopen(this.rate || 9600);
    this.queuedBytes -= bytes.length;
    this.inFlight += bytes.length;
    this.lastWrite = this.writer.write(bytes).then(
      () => { this.inFlight -= bytes.length; },
      (error) => this.markLost(String(error && error.message ? error.message : error)));
  }

  async applySignals(signals) {
    this.signals = signals;
    if (this.writer) await this.port.setSignals(signals);
  }

  // The new rate: what was written leaves first, the reader and writer let
  // go, the port closed and opened again at the rate, and the locks taken
  // again; steps given meanwhile wait in order, and received bytes already
  // taken stay.
  async reopen(rate) {
    const started = performance.now();
    if (this.writer) {
      await this.lastWrite;
      await this.writer.ready;
      this.writer.releaseLock();
      this.writer = null;
      if (this.reading) {
        await this.reader.cancel();
        await this.reading;
      }
      await this.port.close();
      ++this.rateChanges;
    }
    await this.port.open({ baudRate: rate, dataBits: 8, stopBits: 1, parity: 'none', flowControl: 'none' });
    this.rate = rate;
    this.writer = this.port.writable.getWriter();
    this.reader = this.port.readable.getReader();
    this.reading = this.readLoop(this.reader);
    if (this.signals) await this.port.setSignals(this.signals);
    if (this.rateChanges) this.rateChangeMs += performance.now() - started;
  }

  async readLoop(reader) {
    try {
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        this.deliver(value);
      }
    } catch (error) {
      this.markLost(String(error && error.message ? error.message : error));
    } finally {
      reader.releaseLock();
      this.reading = null;
    }
  }

  async close() {
    this.steps = [];
    if (this.writer) {
      try {
        await this.lastWrite;
        this.writer.releaseLock();
        if (this.reading) {
          await this.reader.cancel();
          await this.reading;
        }
        await this.port.close();
      } catch (error) {
        // The port is gone already: nothing left to close.
      }
      this.writer = null;
    }
  }
}

class SocketLine extends LineBase {
  constructor(url, onInput) {
    super(onInput);
    this.url = url;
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
    if (this.lost === null) this.socket.send(bytes);
  }

  setRate() {}
  setSignals() {}

  backlog() {
    return this.socket.bufferedAmount;
  }

  async close() {
    if (this.socket.readyState !== WebSocket.OPEN) return;
    // What was sent leaves before the socket closes.
    while (this.socket.bufferedAmount > 0) await new Promise((r) => setTimeout(r, 5));
    this.socket.close();
  }
}
