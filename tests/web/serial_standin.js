// A test stand-in for the browser's navigator.serial, put into the page
// before its own scripts run: its one port carries the bytes over a
// WebSocket to the test's bridge (serial_bridge.py), which hands them to
// orba-sim on a pseudo-terminal. Binary messages are the line's bytes; a
// text message is a control line change ({"dtr": true|false}). A socket that
// closes under an open port errors the port's stream, as an unplugged
// adapter does.
(() => {
  const url = "ws://127.0.0.1:@PORT@/";
  class StandInPort {
    constructor() { this.socket = null; this.readable = null; this.writable = null; }
    getInfo() { return { usbVendorId: 0x0403, usbProductId: 0x6001 }; }
    async open(options) {
      if (this.socket) throw new DOMException("The port is already open.", "InvalidStateError");
      window.__serialOptions = options;
      const socket = new WebSocket(url);
      socket.binaryType = "arraybuffer";
      await new Promise((resolve, reject) => {
        socket.onopen = resolve;
        socket.onerror = () => reject(new DOMException("Failed to open serial port.", "NetworkError"));
      });
      this.socket = socket;
      this.readable = new ReadableStream({
        start(controller) {
          socket.onmessage = (event) => controller.enqueue(new Uint8Array(event.data));
          socket.onclose = () => {
            try { controller.error(new DOMException("The device has been lost.", "NetworkError")); }
            catch { /* closed already */ }
          };
        },
        cancel() {},
      });
      this.writable = new WritableStream({
        write(chunk) {
          if (socket.readyState !== WebSocket.OPEN)
            throw new DOMException("The device has been lost.", "NetworkError");
          socket.send(chunk);
        },
      });
    }
    async setSignals(signals) {
      if (!this.socket || this.socket.readyState !== WebSocket.OPEN)
        throw new DOMException("The device has been lost.", "NetworkError");
      if ("dataTerminalReady" in signals)
        this.socket.send(JSON.stringify({ dtr: signals.dataTerminalReady }));
    }
    async close() {
      const socket = this.socket;
      this.socket = null;
      if (socket) { socket.onclose = null; socket.close(); }
    }
  }
  const port = new StandInPort();
  Object.defineProperty(navigator, "serial", {
    value: {
      getPorts: async () => [port],
      requestPort: async () => port,
      addEventListener() {},
    },
  });
})();
