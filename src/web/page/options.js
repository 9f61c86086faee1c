// The option controls of each selector entry, kept in the browser's storage
// (localStorage) so that a visit finds them as they were left; as the window
// keeps them per image, the two switch entries keep their own.

const FIELDS = {
  clear: "checked", verify: "checked", logging: "checked", "target-reset": "checked",
  "send-on-change": "checked",
  "reset-time": "value", eprom: "value", offset: "value", base: "value", checksum: "value",
};

const key = (entry) => `marbek.entry${entry}`;

export function saveOptions(entry) {
  const values = {};
  for (const [id, property] of Object.entries(FIELDS)) {
    values[id] = document.getElementById(id)[property];
  }
  try {
    localStorage.setItem(key(entry), JSON.stringify(values));
  } catch {
    // Storage refused (a private window that is full): the options stay for this visit.
  }
}

// An entry's stored options, the defaults where none are stored.
export function storedOptions(entry, defaults) {
  let stored = {};
  try {
    stored = JSON.parse(localStorage.getItem(key(entry)) || "{}");
  } catch {
    stored = {};
  }
  return { ...defaults, ...stored };
}

export function storeOptions(entry, values) {
  try {
    localStorage.setItem(key(entry), JSON.stringify(values));
  } catch {
    // As in saveOptions.
  }
}

export function loadOptions(entry, defaults) {
  const values = storedOptions(entry, defaults);
  for (const [id, property] of Object.entries(FIELDS)) {
    if (values[id] !== undefined) document.getElementById(id)[property] = values[id];
  }
}

export function optionValues() {
  const field = (id) => document.getElementById(id);
  return {
    clear: field("clear").checked, verify: field("verify").checked,
    logging: field("logging").checked, reset: field("target-reset").checked,
    sendOnChange: field("send-on-change").checked,
    resetTime: field("reset-time").value, eprom: Number(field("eprom").value),
    offset: field("offset").value, base: field("base").value,
    checksum: field("checksum").value,
  };
}
