// A stand-in with SerialPort's interface (open, close, readable, writable,
// setSignals, getInfo) whose bytes travel over a WebSocket, for the page's
// port driver in a browser where no port can be chosen without a person.
// Every call is kept in `calls`, in order. With `unplugAfter`, the port goes
// away (its streams fail, a disconnect is told) once that many bytes were
// written to it.
class SerialPortDouble {
  constructor(url, unplugAfter = 0) {
    this.url = url;
    this.calls = [];
    this.unplugAfter = unplugAfter;
    this.written = 0;
    this.arrived = [];  // bytes that came while the port was closed, as an adapter's FIFO holds them
    this.readable = null;
    this.writable = null;
    this.socket = null;
  }

  getInfo() {
    return {};
  }

  async open(options) {
    this.calls.push({ call: 'open', baudRate: options.baudRate });
    if (this.readable) throw new DOMException('The port is already open.', 'InvalidStateError');
    if (!this.socket) await this.connect();
    this.readable = new ReadableStream({
      start: (controller) => {
        this.controller = controller;
        for (const bytes of this.arrived) controller.enqueue(bytes);
        this.arrived = [];
      },
      cancel: () => {
        this.controller = null;
      },
    });
    this.writable = new WritableStream({
      write: (chunk) => {
        if (this.gone) throw new DOMException('The device has been lost.', 'NetworkError');
        this.socket.send(chunk);
        this.written += chunk.length;
        if (this.unplugAfter && this.written >= this.unplugAfter) this.unplug();
      },
    });
  }

  connect() {
    return new Promise((resolve, reject) => {
      this.socket = new WebSocket(this.url);
      this.socket.binaryType = 'arraybuffer';
      this.socket.onopen = () => resolve();
      this.socket.onerror = () => reject(new Error('cannot reach ' + this.url));
      this.socket.onmessage = (event) => {
        const bytes = new Uint8Array(event.data);
        if (this.controller) this.controller.enqueue(bytes);
        else this.arrived.push(bytes);
      };
    });
  }

  async close() {
    this.calls.push({ call: 'close' });
    if (this.readable.locked || this.writable.locked)
      throw new DOMException('The port has locked streams.', 'InvalidStateError');
    this.readable = null;
    this.writable = null;
    this.controller = null;
  }

  async setSignals(signals) {
    this.calls.push({ call: 'setSignals', ...signals });
  }

  unplug() {
    this.gone = true;
    this.calls.push({ call: 'unplugged' });
    if (this.controller) this.controller.error(new DOMException('The device has been lost.', 'NetworkError'));
    this.socket.close();
  }
}
