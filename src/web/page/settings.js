// "Export marbek.INI" and "Import marbek.INI": the options of the four
// selector entries as the window's settings file. The C++ writes and reads
// the text (marbek_settings_text, marbek_read_settings); this file carries
// the options between the page's storage and the C++'s records.
import { storedOptions, storeOptions } from "./options.js";

const ENTRIES = [0, 1, 2, 3];

export function exportSettings(call, defaults, chosenEntry) {
  for (const entry of ENTRIES) {
    const o = storedOptions(entry, defaults);
    call.number("marbek_set_entry_options", entry, Number(o.eprom), o.verify ? 1 : 0,
                o.logging ? 1 : 0, o["target-reset"] ? 1 : 0, String(o["reset-time"]),
                String(o.base), String(o.checksum));
  }
  const text = call.text("marbek_settings_text", chosenEntry);
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
  link.download = "marbek.INI";
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  return text;
}

// Reads the file's text into the stored options; the entry it chose, or
// null when it is not a settings file (the status line says so).
export function importSettings(call, defaults, text) {
  const chosen = call.number("marbek_read_settings", text);
  if (chosen === -2) return null;
  for (const entry of ENTRIES) {
    const [eprom, verify, logging, reset, resetTime, base, checksum] =
      call.text("marbek_entry_options", entry).split("\n");
    const o = storedOptions(entry, defaults);
    if (Number(eprom) >= 0) o.eprom = eprom;
    Object.assign(o, { verify: verify === "1", logging: logging === "1",
                       "target-reset": reset === "1", "reset-time": resetTime, base,
                       checksum });
    storeOptions(entry, o);
  }
  return ENTRIES.includes(chosen) ? chosen : null;
}
