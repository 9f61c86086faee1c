// The map of the shown image above its dump: the 64 KB as one strip, each
// block (app's ImageMap) in the colour of its kind, the part above the
// EPROM shaded, the span a send transfers underlined; a click or "Go to"
// shows the address in the dump; the tool tip names the block under the
// pointer and the ELF section there.

const COLOURS = { data: "#1d70b8", ff: "#e8e8e8", "00": "#9a9a9a", overlap: "#d4351c" };
const SIZE = 0x10000;

export class MapStrip {
  constructor(canvas, sums, mapOf, goTo, sectionAt) {
    this.canvas = canvas;
    this.sums = sums;
    this.mapOf = mapOf;      // imageNo => the marbek_map text
    this.goTo = goTo;        // address => the dump shows it
    this.sectionAt = sectionAt; // (imageNo, address) => the ELF section's line, or ""
    this.imageNo = 1;
    this.blocks = [];
    canvas.addEventListener("mousemove", (event) => {
      const address = this.addressAt(event);
      const block = this.blockAt(address);
      const section = block ? this.sectionAt(this.imageNo, address) : "";
      canvas.title = block ? (section ? `${block.text}\n${section}` : block.text) : "";
    });
    canvas.addEventListener("click", (event) => this.goTo(this.addressAt(event)));
  }

  addressAt(event) {
    const box = this.canvas.getBoundingClientRect();
    return Math.min(SIZE - 1, Math.max(0, Math.floor((event.clientX - box.left) / box.width * SIZE)));
  }

  blockAt(address) {
    return this.blocks.find((b) => b.first <= address && address <= b.last);
  }

  show(imageNo) {
    this.imageNo = imageNo;
    const [head, ...lines] = this.mapOf(imageNo).split("\n").filter(Boolean);
    const [, sendFirst, sendLast, sums] = head.split("\t");
    this.blocks = lines.map((line) => {
      const [first, last, kind, outside, text] = line.split("\t");
      return { first: Number(first), last: Number(last), kind, outside: outside === "1", text };
    });
    this.sums.textContent = sums;
    const { width, height } = this.canvas;
    const x = (address) => address / SIZE * width;
    const context = this.canvas.getContext("2d");
    context.clearRect(0, 0, width, height);
    for (const block of this.blocks) {
      context.fillStyle = COLOURS[block.kind];
      context.fillRect(x(block.first), 0, Math.max(1, x(block.last + 1) - x(block.first)), height - 4);
      if (block.outside) {
        context.fillStyle = "rgba(0, 0, 0, 0.35)";
        context.fillRect(x(block.first), 0, x(block.last + 1) - x(block.first), height - 4);
      }
    }
    if (Number(sendFirst) >= 0) {
      context.fillStyle = "#000";
      context.fillRect(x(Number(sendFirst)), height - 3, Math.max(1, x(Number(sendLast) + 1) - x(Number(sendFirst))), 3);
    }
  }
}
