// The hex dump of an image: only the rows in view are made (by the C++,
// marbek_dump_rows), so that 4,096 rows scroll without lag.

const ROW_HEIGHT = 16;

export class DumpView {
  constructor(scroller, rows, rowsOf) {
    this.scroller = scroller;
    this.rows = rows;
    this.rowsOf = rowsOf;   // (first, count) => array of rows, each five cell texts
    this.count = 0;
    scroller.addEventListener("scroll", () => this.paint());
  }

  show(rowCount) {
    this.count = rowCount;
    this.rows.style.height = `${rowCount * ROW_HEIGHT}px`;
    this.paint();
  }

  // Moves the view to the row that holds address.
  scrollTo(address) {
    this.scroller.scrollTop = Math.floor(address / 16) * ROW_HEIGHT;
    this.paint();
  }

  paint() {
    const first = Math.floor(this.scroller.scrollTop / ROW_HEIGHT);
    const count = Math.ceil(this.scroller.clientHeight / ROW_HEIGHT) + 1;
    const fragment = document.createDocumentFragment();
    this.rowsOf(first, Math.min(count, this.count - first)).forEach((cells, i) => {
      const row = document.createElement("div");
      row.className = "row";
      row.setAttribute("role", "row");
      row.style.top = `${(first + i) * ROW_HEIGHT}px`;
      for (const text of cells) {
        const cell = document.createElement("span");
        cell.setAttribute("role", "cell");
        cell.textContent = text;
        row.append(cell);
      }
      fragment.append(row);
    });
    this.rows.replaceChildren(fragment);
  }
}
