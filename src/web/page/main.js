// The page: draws what the C++ gives and wires the controls to it. Every
// rule (readers, options, dialogues, the words of every line) is the C++'s.
import { DumpView } from "./dump.js";
import { loadOptions, optionValues, saveOptions, storedOptions } from "./options.js";
import { SerialLine } from "./serial.js";
import { PortBox } from "./ports.js";
import { exportSettings, importSettings } from "./settings.js";
import { FileFollower } from "./follow.js";
import { MapStrip } from "./map.js";

const $ = (id) => document.getElementById(id);

const page = {
  stopRequested: false,
  serial: new SerialLine(),
  onMemoLine(line) {
    $("memo").textContent += line + "\n";
    $("memo").scrollTop = $("memo").scrollHeight;
  },
  onProgress(percent, sent, total) { showProgress(percent, sent, total); },
};

const marbek = await createMarbek(page);
// Calls into the C++: a text back, a number back, and a dialogue, whose
// promise settles when the dialogue has ended.
const types = (args) => args.map((a) => (typeof a === "string" ? "string" : "number"));
const text = (name, ...args) => marbek.ccall(name, "string", types(args), args);
const number = (name, ...args) => marbek.ccall(name, "number", types(args), args);
const dialogue = (name, ...args) =>
  marbek.ccall(name, "number", types(args), args, { async: true });
number("marbek_start");
$("version").textContent = text("marbek_version");
const [defaultEprom, defaultResetTime] = text("marbek_defaults").split("\n");
text("marbek_eprom_types").split("\n").filter(Boolean).forEach((name, i) => {
  $("eprom").append(new Option(name, String(i)));
});
const defaults = {
  clear: true, verify: false, logging: false, "target-reset": false, "send-on-change": false,
  "reset-time": defaultResetTime, eprom: defaultEprom, offset: "0", base: "", checksum: "",
};

const entry = () => Number(document.querySelector("input[name=entry]:checked").value);
const imageOf = (e) => number("marbek_image_for_entry", e);
let shownEntry = entry();
let shownImage = 1;
const fileNames = { 1: "", 2: "" };

const dump = new DumpView($("dump-scroll"), $("dump-rows"), (first, count) =>
  text("marbek_dump_rows", shownImage, first, count).split("\n").filter(Boolean)
    .map((row) => row.split("\t")));

function showStatus() {
  $("status").textContent = text("marbek_outcome_text");
  $("status").classList.toggle("failed", number("marbek_outcome_failed") === 1);
}

const map = new MapStrip($("map"), $("sums"), (imageNo) => text("marbek_map", imageNo),
                         (address) => dump.scrollTo(address),
                         (imageNo, address) => text("marbek_map_section", imageNo, address));

function showImage(imageNo) {
  shownImage = imageNo;
  dump.show(number("marbek_dump_row_count", imageNo));
  map.show(imageNo);
}

const GO_TO_TIP = $("go-to").title;
$("go-to").addEventListener("input", () => {
  $("go-to").setCustomValidity("");
  $("go-to").title = GO_TO_TIP;
});
$("go-to").addEventListener("keydown", (event) => {
  if (event.key !== "Enter") return;
  const [address, problem] = text("marbek_go_to", shownImage, $("go-to").value).split("\t");
  $("go-to").setCustomValidity(problem);
  $("go-to").title = problem || GO_TO_TIP;
  if (Number(address) >= 0) dump.scrollTo(Number(address));
});

// Which controls an entry edits: a switch entry has no file, type, offset or verify.
function showEntry() {
  saveOptions(shownEntry);
  shownEntry = entry();
  loadOptions(shownEntry, defaults);
  const isImage = number("marbek_entry_is_image", shownEntry) === 1;
  for (const id of ["clear", "verify", "eprom", "offset", "base", "checksum", "file",
                    "send-on-change"]) {
    $(id).disabled = !isImage;
  }
  showChecksumCheck();
  showImage(imageOf(shownEntry) || 1);
}

// --- Opening a file ------------------------------------------------------

// Opens a file into the shown entry's image; a handle (from the browser's
// file picker) lets the page follow the file on disk.
async function openFile(file, handle) {
  const e = entry();
  const imageNo = imageOf(e);
  // The name the lines show; in the page's files folder it must be a plain name.
  const plain = file.name.replaceAll("/", "_");
  const name = plain === "" || plain === "." || plain === ".." ? "file" : plain;
  const previous = fileNames[imageNo];
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    if (previous && previous !== name && previous !== fileNames[3 - imageNo]) {
      marbek.FS.unlink(previous);
    }
    marbek.FS.writeFile(name, bytes);
  } catch (error) {
    $("status").textContent = `cannot open ${name}: ${error.message || error}`;
    $("status").classList.add("failed");
    return;
  }
  fileNames[imageNo] = name;
  $("memo").textContent = "";
  const o = optionValues();
  number("marbek_load", e, name, o.eprom, o.offset, o.clear ? 1 : 0, o.base, o.checksum);
  saveOptions(e);
  showStatus();
  if (!imageNo) return;
  showImage(imageNo);
  if (handle) follower.follow(imageNo, handle, name, file);
  else follower.forget(imageNo);
}

// Where the browser has a file picker that hands out the file itself, "Open
// File" uses it, so that the file can be followed.
$("file").nextElementSibling.addEventListener("click", async (event) => {
  if (!window.showOpenFilePicker || $("file").disabled) return;
  event.preventDefault();
  let handle;
  try {
    [handle] = await window.showOpenFilePicker();
  } catch {
    return; // none chosen
  }
  openFile(await handle.getFile(), handle);
});

// A followed file was written and has settled: reloaded into its image as
// the window does, and sent when its entry is shown with "Send on change".
function fileSettled(imageNo) {
  if (running) {
    setTimeout(() => fileSettled(imageNo), 200);
    return;
  }
  const o = storedOptions(imageNo - 1, defaults);
  const taken = number("marbek_reload_changed", imageNo, Number(o.eprom), String(o.offset),
                       o.clear ? 1 : 0, String(o.base), String(o.checksum));
  showStatus();
  if (taken !== 1) return;
  if (shownImage === imageNo) showImage(imageNo);
  if (entry() === imageNo - 1 && $("send-on-change").checked) startSend();
}

$("file").addEventListener("change", () => {
  if ($("file").files.length > 0) openFile($("file").files[0]);
  $("file").value = "";
});
document.addEventListener("dragover", (event) => event.preventDefault());
document.addEventListener("drop", (event) => {
  event.preventDefault();
  if (!running && event.dataTransfer.files.length > 0) openFile(event.dataTransfer.files[0]);
});

// --- Dialogues -------------------------------------------------------------

let running = false;
let sendStart = 0;
const lockable = () => [...document.querySelectorAll("input, select, button, label.button")]
  .filter((control) => control.id !== "send");

function lock(on) {
  running = on;
  for (const control of lockable()) {
    if (control.tagName === "LABEL") control.classList.toggle("disabled", on);
    else if (on) { control.dataset.wasDisabled = control.disabled ? "1" : ""; control.disabled = true; }
    else control.disabled = control.dataset.wasDisabled === "1";
  }
}

function showProgress(percent, sent, total) {
  $("progress").value = percent;
  const seconds = (performance.now() - sendStart) / 1000;
  if (sent > 0 && seconds > 0) {
    const rate = sent / seconds;
    const left = (total - sent) / rate;
    $("rate").textContent = `${percent} % · ${(rate / 1024).toFixed(1)} KB/s · ${left.toFixed(1)} s left`;
  }
}

async function runDialogue(start) {
  if (running) return;
  page.stopRequested = false;
  lock(true);
  try {
    await ports.prepare();
    await start();
  } catch (error) {
    $("status").textContent = String(error && error.message ? error.message : error);
    $("status").classList.add("failed");
    lock(false);
    return;
  }
  lock(false);
  showStatus();
}

$("send").addEventListener("click", () => {
  if (running) {
    page.stopRequested = true; // the button is "Stop" while a dialogue runs
    return;
  }
  $("memo").textContent = "";
  startSend();
});

// "Send ORBA" for the shown entry; the memo keeps what it showed before.
function startSend() {
  const e = entry();
  const o = optionValues();
  saveOptions(e);
  const log = text("marbek_log_file_name", e);
  $("log").hidden = true;
  $("progress").value = 0;
  $("progress").classList.remove("failed");
  $("rate").textContent = "";
  $("send").textContent = "Stop";
  sendStart = performance.now();
  runDialogue(async () => {
    const ok = await dialogue("marbek_send", e, o.reset ? 1 : 0, o.resetTime, o.verify ? 1 : 0,
                              o.logging ? 1 : 0);
    $("progress").classList.toggle("failed", ok !== 1);
    if (o.logging) offerLog(log);
  }).finally(() => { $("send").textContent = "Send ORBA"; });
}

$("test").addEventListener("click", () => {
  $("memo").textContent = "";
  runDialogue(() => dialogue("marbek_test"));
});
$("reset").addEventListener("click", () => {
  $("memo").textContent = "";
  runDialogue(() => dialogue("marbek_reset"));
});

// The transfer log, written by the send into the page's files, as a download.
function offerLog(name) {
  let bytes;
  try {
    bytes = marbek.FS.readFile(name);
  } catch {
    return; // not written: the memo said why
  }
  const link = $("log");
  if (link.href) URL.revokeObjectURL(link.href);
  link.href = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
  link.download = name;
  link.textContent = name;
  link.hidden = false;
}

// --- Options and ports -----------------------------------------------------

for (const radio of document.querySelectorAll("input[name=entry]")) {
  radio.addEventListener("change", showEntry);
}
for (const id of ["clear", "verify", "logging", "target-reset", "reset-time", "offset", "base",
                  "checksum", "send-on-change"]) {
  $(id).addEventListener("change", () => saveOptions(entry()));
}
$("eprom").addEventListener("change", () => {
  const imageNo = imageOf(entry());
  if (imageNo) number("marbek_set_eprom", imageNo, Number($("eprom").value));
  if (imageNo === shownImage) map.show(imageNo); // what lies above the EPROM changes with it
  saveOptions(entry());
});
$("reset-time").addEventListener("input", () => {
  const problem = text("marbek_reset_time_problem", $("reset-time").value);
  $("reset-time").setCustomValidity(problem);
  $("reset-time").title = problem;
});

// A checksum's text that is no checksum is marked as the load will refuse it.
const checksumHint = $("checksum").title;
function showChecksumCheck() {
  const problem = text("marbek_checksum_problem", $("checksum").value);
  $("checksum").setCustomValidity(problem);
  $("checksum").title = problem || checksumHint;
}
$("checksum").addEventListener("input", showChecksumCheck);

$("export-ini").addEventListener("click", () => {
  saveOptions(entry());
  exportSettings({ text, number }, defaults, entry());
});
$("ini").addEventListener("change", async () => {
  const file = $("ini").files[0];
  $("ini").value = "";
  if (!file) return;
  saveOptions(entry());
  const chosen = importSettings({ text, number }, defaults, await file.text());
  if (chosen !== null) {
    document.querySelector(`input[name=entry][value='${chosen}']`).checked = true;
  }
  loadOptions(entry(), defaults);
  shownEntry = entry();
  showEntry();
  showStatus();
});

const follower = new FileFollower({ text, number }, marbek.FS, page.onMemoLine, fileSettled);

// Leaving the page mid-dialogue would leave the box inside a write: the
// browser asks first, and a page that goes anyway asks the dialogue to stop.
window.addEventListener("beforeunload", (event) => {
  if (running) event.preventDefault();
});
window.addEventListener("pagehide", () => {
  if (running) page.stopRequested = true;
});

const ports = new PortBox($("port"), page.serial, (kind) => number("marbek_use_port", kind));
$("no-serial").hidden = ports.available;
await ports.fill();

loadOptions(shownEntry, defaults);
showEntry();
document.body.dataset.ready = "1";
