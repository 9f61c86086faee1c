// The "COM Port" box: "ORBA simulator" (the box compiled into the page)
// always, the ports this page was granted before, and "Choose port...",
// which asks the browser for one.

const SIMULATOR = "sim";
const CHOOSE = "choose";

function portName(port, i) {
  const info = port.getInfo();
  const usb = info.usbVendorId === undefined ? ""
    : ` (USB ${info.usbVendorId.toString(16).padStart(4, "0")}:${info.usbProductId.toString(16).padStart(4, "0")})`;
  return `Serial port ${i + 1}${usb}`;
}

export class PortBox {
  constructor(select, serial, usePort) {
    this.select = select;
    this.serial = serial;
    this.usePort = usePort;     // 0: the simulator, 1: serial.port
    this.granted = [];
    this.available = "serial" in navigator;
    select.addEventListener("change", () => this.changed());
  }

  async fill() {
    this.granted = this.available ? await navigator.serial.getPorts() : [];
    const chosen = this.select.value;
    this.select.replaceChildren(new Option("ORBA simulator", SIMULATOR));
    this.granted.forEach((port, i) => this.select.append(new Option(portName(port, i), String(i))));
    if (this.available) this.select.append(new Option("Choose port...", CHOOSE));
    const still = [...this.select.options].some((o) => o.value === chosen) && chosen !== CHOOSE;
    this.select.value = still ? chosen : SIMULATOR;
    this.apply();
  }

  async changed() {
    if (this.select.value === CHOOSE) {
      try {
        const port = await navigator.serial.requestPort();
        await this.fill();
        this.select.value = String(this.granted.indexOf(port));
      } catch {
        this.select.value = SIMULATOR; // the user chose none
      }
    }
    this.apply();
  }

  apply() {
    const value = this.select.value;
    if (value === SIMULATOR || value === CHOOSE || value === "") {
      this.usePort(0);
      return;
    }
    this.serial.port = this.granted[Number(value)];
    this.usePort(1);
  }

  // Before a dialogue: the box shows the port the dialogue will use.
  async prepare() { this.apply(); }
}
