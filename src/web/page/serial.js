// The browser's serial port as the C++ port (src/web/WebSerialPort.cpp)
// uses it: every call answers a number, 0 or a byte for done, -1 for no
// byte in time, -2 for a device that is gone, -3 for another failure whose
// text failure() gives. Bytes read are queued until the C++ takes them.

const NO_BYTE = -1;
const DEVICE_GONE = -2;
const FAILED = -3;

export class SerialLine {
  constructor() {
    this.port = null;      // the SerialPort the browser granted
    this.queue = [];       // bytes read and not yet taken
    this.waiting = null;   // the read waiting for a byte: its resolve
    this.reader = null;
    this.gone = false;
    this.text = "";
  }

  failure() { return this.text; }

  fail(error) {
    this.text = String(error && error.message ? error.message : error);
    return FAILED;
  }

  async open(baudRate, dataBits, stopBits, parity) {
    if (!this.port) {
      this.text = "no port chosen";
      return FAILED;
    }
    try {
      await this.port.open({ baudRate, dataBits, stopBits,
                             parity: ["none", "odd", "even"][parity], flowControl: "none" });
    } catch (error) {
      return this.fail(error);
    }
    this.queue = [];
    this.gone = false;
    this.readLoop();
    return 0;
  }

  async readLoop() {
    try {
      this.reader = this.port.readable.getReader();
      for (;;) {
        const { value, done } = await this.reader.read();
        if (done) break;
        for (const byte of value) this.queue.push(byte);
        this.wake();
      }
    } catch (error) {
      // A lost device ends the stream with an error; a close cancels it.
      if (this.reader) this.gone = true;
    } finally {
      if (this.reader) this.reader.releaseLock();
      this.wake();
    }
  }

  wake() {
    if (this.waiting) {
      const resolve = this.waiting;
      this.waiting = null;
      resolve();
    }
  }

  async close() {
    const reader = this.reader;
    this.reader = null;
    try {
      if (reader) await reader.cancel();
      await this.port.close();
    } catch (error) {
      return this.gone ? 0 : this.fail(error);
    }
    return 0;
  }

  take() {
    if (this.queue.length > 0) return this.queue.shift();
    return this.gone ? DEVICE_GONE : NO_BYTE;
  }

  queued() { return this.queue.length; }

  async read(timeoutMs) {
    const byte = this.take();
    if (byte !== NO_BYTE) return byte;
    await new Promise((resolve) => {
      const timer = setTimeout(() => { this.waiting = null; resolve(); }, timeoutMs);
      this.waiting = () => { clearTimeout(timer); resolve(); };
    });
    return this.take();
  }

  async write(bytes, timeoutMs) {
    if (this.gone) return DEVICE_GONE;
    let writer;
    try {
      writer = this.port.writable.getWriter();
      let timer;
      const late = new Promise((resolve) => { timer = setTimeout(() => resolve("late"), timeoutMs); });
      const written = await Promise.race([writer.write(bytes), late]);
      clearTimeout(timer);
      if (written === "late") {
        this.text = `${bytes.length} bytes not written within ${timeoutMs} ms`;
        return FAILED;
      }
    } catch (error) {
      return this.gone ? DEVICE_GONE : this.fail(error);
    } finally {
      if (writer) writer.releaseLock();
    }
    return 0;
  }

  async setDtr(active) {
    try {
      await this.port.setSignals({ dataTerminalReady: active !== 0 });
    } catch (error) {
      return this.gone ? DEVICE_GONE : this.fail(error);
    }
    return 0;
  }
}
