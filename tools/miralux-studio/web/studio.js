// MIRALUX studio's page: each picture opened is uploaded once (POST
// /api/picture) and converted by its id (POST /api/convert) when a setting
// has rested; the page that comes back is shown as a Minitel shows it, with
// its size and time, the command that makes it, its downloads and the send
// to the Minitel. After a failure the last good page stays, marked stale,
// and nothing of it can be downloaded or sent. The settings are kept in
// the browser. Requests carry the studio's token (header and cookie).
"use strict";

const token = document.body.dataset.token;
const $ = (id) => document.getElementById(id);

const kColumns = 40;
const kRows = 25;
const kDefaultWindow = { col: 0, row: 1, width: 40, height: 24 };
const kDefaultLimits = { black: 0, white: 100, contrast: 0 };
const kSettleMs = 250;       // a slider's change is converted once it rests this long
const kTypingMs = 800;       // typed options are converted once the typing pauses this long
const kSendPollMs = 400;
const kFrameMs = 60;         // the play button asks a new picture at most this often
const kSettingsKey = "miralux-studio-settings";

// The modes the options select, as the page's mode list names them.
const kModeItems = {
  "D+": "drcs", "D-": "semigraphic", "DG+": "drcs-greys", "J+": "photo", "J-": "semigraphic",
  "CO+": "semigraphic-colour", "CO-": "semigraphic",
};
// The modes whose pages are made for a colour screen: previewed in colour,
// their preparation in the picture's own colours (no tones).
const kColourModes = new Set(["semigraphic-colour", "drcs-colour"]);

function colourMode() {
  return kColourModes.has($("mode").value);
}

// The tones are a grey preparation's.
function showTonesChoice() {
  $("tones").disabled = !$("fit").value || colourMode();
}

// A change between a grey mode and a colour mode shows the preview as the
// new mode's screen shows it; the toggle stays the user's within a family.
function followModeColour() {
  if (colourMode() !== state.colourMode) $("colour").checked = colourMode();
  state.colourMode = colourMode();
  showTonesChoice();
}

// Where a page is sent: the link typed, else the studio's --com, as the
// studio names it.
function sendTarget() {
  return $("send-to").value.trim() || document.body.dataset.com;
}

function showSendTarget() {
  $("send").title = "Send the page to the Minitel on " + sendTarget();
}

const state = {
  pictures: [],       // each opened: { file, name, id, key, result, error }
  shown: null,        // the picture shown
  request: null,      // the AbortController of the conversions under way
  timer: 0,           // the pending conversion after a change
  window: { ...kDefaultWindow },
  playing: null,      // the play button's animation
  isPcx: false,       // the picture shown is a PCX file by its first byte
  windowTool: false,  // a touch draws the window
  colourMode: false,  // the mode last shown is a colour one
};

function seconds(value) {
  return value < 10 ? value.toFixed(2) : value.toFixed(1);
}

function setLink(id, address, name) {
  const link = $(id);
  if (address) {
    link.href = address;
    if (name !== undefined) link.download = name;
    link.removeAttribute("aria-disabled");
    link.classList.remove("disabled");
  } else {
    // A link without an address cannot be followed, by a click or by Enter.
    link.removeAttribute("href");
    link.setAttribute("aria-disabled", "true");
    link.classList.add("disabled");
  }
}

// ---- the settings, kept in the browser ----

function saveSettings() {
  const settings = {
    mode: $("mode").value, fit: $("fit").value, tones: $("tones").value, window: state.window,
    contrast: $("contrast").value, black: $("black").value, white: $("white").value,
    options: $("options").value, colour: $("colour").checked, speed: $("play-speed").value,
    sendTo: $("send-to").value,
  };
  try { localStorage.setItem(kSettingsKey, JSON.stringify(settings)); } catch (error) { /* private mode */ }
}

function restoreSettings() {
  let settings = null;
  try { settings = JSON.parse(localStorage.getItem(kSettingsKey)); } catch (error) { settings = null; }
  if (!settings || typeof settings !== "object") return;
  const choose = (id, value) => {
    if (value !== undefined && [...$(id).options].some((option) => option.value === value)) $(id).value = value;
  };
  choose("mode", settings.mode);
  choose("fit", settings.fit);
  choose("tones", settings.tones);
  choose("play-speed", settings.speed);
  for (const id of ["contrast", "black", "white"]) {
    if (settings[id] !== undefined) $(id).value = settings[id];
  }
  if (typeof settings.options === "string") $("options").value = settings.options;
  if (typeof settings.sendTo === "string") $("send-to").value = settings.sendTo;
  $("colour").checked = !!settings.colour;
  if (settings.window) state.window = clampWindow(settings.window);
  showWindowInputs(state.window);
  state.colourMode = colourMode();
  showTonesChoice();
  showSliderValues();
}

// ---- the options a conversion is asked with ----

function isDefaultWindow(w) {
  return w.col === kDefaultWindow.col && w.row === kDefaultWindow.row &&
         w.width === kDefaultWindow.width && w.height === kDefaultWindow.height;
}

// A window the program uses as it is: inside the 40 x 25 cells.
function clampWindow(w) {
  const number = (value, low, high, fallback) => {
    const n = Math.round(+value);
    return Number.isFinite(n) && value !== "" ? Math.max(low, Math.min(high, n)) : fallback;
  };
  const col = number(w.col, 0, kColumns - 1, kDefaultWindow.col);
  const row = number(w.row, 0, kRows - 1, kDefaultWindow.row);
  return {
    col, row,
    width: number(w.width, 1, kColumns - col, Math.min(kDefaultWindow.width, kColumns - col)),
    height: number(w.height, 1, kRows - row, Math.min(kDefaultWindow.height, kRows - row)),
  };
}

function controlOptions() {
  const items = [];
  const w = state.window;
  if (!isDefaultWindow(w)) items.push(`/M=${w.col},${w.row},${w.width},${w.height}`);
  const black = +$("black").value, white = +$("white").value, contrast = +$("contrast").value;
  if (black !== 0 || white !== 100 || contrast !== 0) items.push(`/L=${black},${white},${contrast}`);
  return items;
}

// The typed items, split at spaces as the program splits them (a quoted
// piece whole).
function typedItems(text) {
  return text.match(/(?:[^\s']+|'[^']*'?)+/g) || [];
}

// Plain decimal fields of a /M or /L value, an empty one taking `defaults`;
// null when a field is anything else.
function decimalFields(value, names, defaults, ranges) {
  const fields = value.split(",");
  if (fields.length > names.length) return null;
  const result = {};
  for (let i = 0; i < names.length; ++i) {
    const field = (fields[i] || "").trim();
    if (field === "") {
      result[names[i]] = defaults[names[i]];
    } else if (/^-?[0-9]+$/.test(field) && +field >= ranges[i][0] && +field <= ranges[i][1]) {
      result[names[i]] = +field;
    } else {
      return null;
    }
  }
  return result;
}

// The typed items the controls show are moved into them, so that the
// command holds each once and the controls tell what it does: the mode
// (/D+, /DG+, /J+...), the window (/M=) and the limits (/L=).
function absorbTypedOptions() {
  const kept = [];
  let changed = false;
  for (const item of typedItems($("options").value)) {
    const upper = item.toUpperCase();
    const mode = kModeItems[upper.slice(1)];
    const value = /^\/([ML])[=:](.*)$/i.exec(item);
    if (upper.startsWith("/") && mode) {
      $("mode").value = mode;
      changed = true;
    } else if (value && value[1].toUpperCase() === "M") {
      const w = decimalFields(value[2], ["col", "row", "width", "height"], kDefaultWindow,
                              [[0, kColumns - 1], [0, kRows - 1], [1, kColumns], [1, kRows]]);
      if (!w) { kept.push(item); continue; }
      state.window = clampWindow(w);
      showWindowInputs(state.window);
      changed = true;
    } else if (value) {
      const l = decimalFields(value[2], ["black", "white", "contrast"], kDefaultLimits,
                              [[0, 100], [0, 100], [-100, 100]]);
      if (!l) { kept.push(item); continue; }
      $("black").value = l.black;
      $("white").value = l.white;
      $("contrast").value = l.contrast;
      showSliderValues();
      changed = true;
    } else {
      kept.push(item);
    }
  }
  if (changed) $("options").value = kept.join(" ");
  followModeColour();
}

function requestTones() {
  return $("fit").value && !colourMode() ? $("tones").value : "";
}

function requestOptions() {
  return [...controlOptions(), $("options").value.trim()].filter(Boolean).join(" ");
}

// What a conversion is asked with: the same twice gives the same page.
function requestKey() {
  return JSON.stringify([$("mode").value, requestOptions(), $("fit").value, requestTones()]);
}

// ---- converting ----

function scheduleConversion(delay = kSettleMs) {
  clearTimeout(state.timer);
  saveSettings();
  if (state.shown) state.timer = setTimeout(convertAll, delay);
}

function setStatus(text, kind = "") {
  $("status").textContent = text;
  $("status").className = "status" + (kind ? " " + kind : "");
}

// Why the settings cannot be converted as they are, before asking the studio.
function settingsProblem() {
  if (+$("black").value >= +$("white").value) {
    return `The black limit (${$("black").value} %) must be below the white limit (${$("white").value} %).`;
  }
  return "";
}

async function upload(picture, signal) {
  const form = new FormData();
  form.append("picture", picture.file, picture.file.name);
  const response = await fetch("/api/picture", {
    method: "POST", body: form, headers: { "X-Miralux-Token": token }, signal,
  });
  const answer = await response.json();
  if (!response.ok) throw Object.assign(new Error(answer.error), { answer });
  picture.id = answer.picture;
}

// Converts `picture` with the settings shown: the studio's answer, and
// whether it was a page.
async function convertPicture(picture, signal) {
  for (let attempt = 0; ; ++attempt) {
    if (!picture.id) await upload(picture, signal);
    const form = new FormData();
    form.append("picture", picture.id);
    form.append("mode", $("mode").value);
    form.append("options", requestOptions());
    if ($("fit").value) {
      form.append("fit", $("fit").value);
      form.append("tones", requestTones());
    }
    const response = await fetch("/api/convert", {
      method: "POST", body: form, headers: { "X-Miralux-Token": token }, signal,
    });
    const answer = await response.json();
    // A picture the studio no longer keeps is uploaded again, once.
    if (response.status === 404 && answer.picture_gone && attempt === 0) {
      picture.id = null;
      continue;
    }
    return { answer, ok: response.ok };
  }
}

// The picture shown first, then the others, one after the other.
async function convertAll() {
  if (!state.shown) return;
  absorbTypedOptions();
  state.window = clampWindow(state.window);
  showWindowInputs(state.window);
  saveSettings();
  const problem = settingsProblem();
  if (problem) {
    if (state.request) state.request.abort();
    for (const picture of state.pictures) picture.key = null;
    markStale(problem);
    updateArchive();
    return;
  }
  const key = requestKey();
  const order = [state.shown, ...state.pictures.filter((picture) => picture !== state.shown)];
  const waiting = order.filter((picture) => picture.key !== key);
  if (!waiting.length) return;  // every page of these settings is there
  if (state.request) state.request.abort();
  const request = new AbortController();
  state.request = request;
  $("busy").hidden = false;
  if (waiting[0] === state.shown) setStatus("Converting\u2026");
  try {
    for (const picture of waiting) {
      if (picture.key === key) continue;
      picture.busy = true;
      drawTray();
      let outcome;
      try {
        outcome = await convertPicture(picture, request.signal);
      } catch (error) {
        if (error.name === "AbortError") return;
        outcome = { answer: error.answer || { error: "The studio does not answer: " + error.message }, ok: false };
      } finally {
        picture.busy = false;
      }
      if (state.request !== request) return;
      picture.key = key;
      picture.result = outcome.ok ? outcome.answer : null;
      picture.error = outcome.ok ? null : outcome.answer;
      if (picture === state.shown) show(picture);
      drawTray();
      updateArchive();
    }
  } finally {
    if (state.request === request) {
      state.request = null;
      $("busy").hidden = true;
    }
  }
}

function show(picture) {
  if (picture.result) showResult(picture.result);
  else if (picture.error) showFailure(picture.error);
}

// The last good page stays in sight, dimmed and marked, and nothing of it
// can be downloaded, sent or saved: it is not what the settings make.
function markStale(reason) {
  stopPlaying();
  const hadPage = !!state.result || $("screen").classList.contains("stale");
  state.result = null;
  $("screen").classList.toggle("stale", hadPage);
  $("page-badge").textContent = "Stale: the last good page";
  setStatus(reason, "error");
  // The figures and the command were the old page's.
  for (const id of ["bytes", "seconds", "seconds-4800", "seconds-9600"]) $(id).textContent = "\u2013";
  $("command").textContent = "\u2013";
  for (const id of ["download", "download-drcs", "save-settings"]) setLink(id, null);
  $("send").disabled = true;
  $("play").disabled = true;
}

function showFailure(answer) {
  markStale(answer.error || "The conversion failed.");
  $("report").textContent = (answer.lines || []).join("\n");
  if (answer.command) $("command").textContent = answer.command;
}

function showResult(answer) {
  stopPlaying();
  state.result = answer;
  $("screen").classList.remove("stale");
  $("page-badge").textContent = "Minitel";
  $("bytes").textContent = answer.bytes;
  // A photo page's time is the program's (it reckons at the photo
  // Minitel's speed); the others' at each line speed.
  const photo = answer.photo && answer.program_seconds !== undefined;
  $("seconds").textContent = seconds(photo ? answer.program_seconds : answer.times["1200"]);
  $("seconds-label").textContent = photo ? "seconds, as miralux reckons this photo" : "seconds at 1200 baud";
  $("figure-more").hidden = photo;
  $("seconds-4800").textContent = seconds(answer.times["4800"]);
  $("seconds-9600").textContent = seconds(answer.times["9600"]);
  $("command").textContent = answer.command;
  $("report").textContent = answer.lines.join("\n");
  setStatus(answer.summary || "");

  setLink("download", answer.page, answer.page_name);
  $("download").textContent = "Download " + answer.page_name;
  $("download-drcs").hidden = !answer.drcs;
  setLink("download-drcs", answer.drcs || null, answer.drcs_name);
  if (answer.drcs) $("download-drcs").textContent = answer.drcs_name;
  setLink("save-settings", answer.options_file, "");
  $("send").disabled = false;
  $("play").disabled = false;
  $("window-tool").disabled = false;
  showPreview(previewAddress());
  drawWindow(state.window);
  placeOnCells($("original"), state.window);
  for (const id of ["divider", "photo-badge", "page-badge"]) $(id).hidden = false;
}

// ---- several pictures ----

function drawTray() {
  const tray = $("tray");
  tray.hidden = state.pictures.length < 2;
  document.body.classList.toggle("several", !tray.hidden);
  tray.replaceChildren(...state.pictures.map((picture) => {
    const button = document.createElement("button");
    button.type = "button";
    button.textContent = picture.name;
    const note = document.createElement("small");
    note.textContent = picture.busy ? "\u2026" : picture.result ? picture.result.bytes + " B" : picture.error ? "failed" : "";
    button.append(note);
    button.title = picture.error ? picture.error.error : picture.name;
    button.classList.toggle("failed", !!picture.error && !picture.busy);
    button.setAttribute("aria-current", picture === state.shown ? "true" : "false");
    button.addEventListener("click", () => showPicture(picture));
    return button;
  }));
}

// The archive of the pages, once each picture has been converted with these
// settings (a picture that failed has none: the link says how many there are).
function updateArchive() {
  const all = $("download-all");
  all.hidden = state.pictures.length < 2;
  const key = requestKey();
  const settled = !settingsProblem() && state.pictures.every((picture) => picture.key === key && !picture.busy);
  const pages = state.pictures.filter((picture) => picture.key === key && picture.result);
  const failed = state.pictures.length - pages.length;
  all.textContent = `Download ${pages.length === state.pictures.length ? "all " : ""}${pages.length} ` +
                    `page${pages.length === 1 ? "" : "s"} (.zip)`;
  all.title = settled && failed ? `${failed} of the pictures made no page` : "Every page in one ZIP archive";
  setLink("download-all", state.pictures.length > 1 && settled && pages.length
    ? "/api/archive.zip?ids=" + pages.map((picture) => picture.result.id).join(",") : null, "miralux-pages.zip");
}

function showPicture(picture) {
  state.shown = picture;
  showOriginal(picture.file);
  drawTray();
  if (picture.key === requestKey()) show(picture);
  scheduleConversion(0);
}

// ---- the preview ----

function previewAddress(time) {
  let address = state.result.preview;
  const query = [];
  if ($("colour").checked) query.push("colour=1");
  if (time !== undefined) query.push("t=" + time.toFixed(2));
  if (query.length) address += "?" + query.join("&");
  return address;
}

// Shows the picture once it has loaded, so that the page never flickers;
// `wanted` says whether it is still to be shown then.
function showPreview(address, then, wanted = () => true) {
  const id = state.result ? state.result.id : "";
  const picture = new Image();
  picture.onload = () => {
    if (!wanted() || !state.result || state.result.id !== id) return;
    const preview = $("preview");
    preview.src = address;
    preview.dataset.page = id;
    if (then) then();
  };
  picture.onerror = () => { if (then) then(); };
  picture.src = address;
}

// ---- the play button: the page as it builds up at the line speed ----

function stopPlaying() {
  if (!state.playing) return;
  state.playing.stopped = true;
  state.playing = null;
  $("play").innerHTML = "&#9654; Play";
  $("play-time").textContent = "";
}

function play() {
  if (state.playing) {
    stopPlaying();
    if (state.result) showPreview(previewAddress());
    return;
  }
  if (!state.result) return;
  const speed = +$("play-speed").value;
  const total = state.result.times["1200"];  // the page's seconds at 1200 baud, its .DRC file included
  const run = { stopped: false, start: performance.now() };
  state.playing = run;
  $("play").innerHTML = "&#9632; Stop";
  const frame = () => {
    if (run.stopped) return;
    const elapsed = (performance.now() - run.start) / 1000;
    const time = elapsed * speed / 1200;
    $("play-time").textContent = `${seconds(Math.min(time, total) * 1200 / speed)} / ${seconds(total * 1200 / speed)} s`;
    if (time >= total) {
      showPreview(previewAddress());
      stopPlaying();
      return;
    }
    const asked = performance.now();
    const next = () => setTimeout(() => requestAnimationFrame(frame), Math.max(0, kFrameMs - (performance.now() - asked)));
    showPreview(previewAddress(time), next, () => !run.stopped);
  };
  frame();
}

// ---- the window, dragged over the Minitel's 40 x 25 cells ----

// Places `element` over the cells of the window `w`.
function placeOnCells(element, w) {
  element.style.left = (w.col / kColumns * 100) + "%";
  element.style.top = (w.row / kRows * 100) + "%";
  element.style.width = (Math.min(w.width, kColumns - w.col) / kColumns * 100) + "%";
  element.style.height = (Math.min(w.height, kRows - w.row) / kRows * 100) + "%";
}

function drawWindow(w) {
  const box = $("window-box");
  box.hidden = !state.result && !$("screen").classList.contains("stale");
  placeOnCells(box, w);
}

function showWindowInputs(w) {
  $("window-col").value = w.col;
  $("window-row").value = w.row;
  $("window-width").value = w.width;
  $("window-height").value = w.height;
}

function cellAt(event) {
  const area = $("screen").getBoundingClientRect();
  const col = Math.floor((event.clientX - area.left) / area.width * kColumns);
  const row = Math.floor((event.clientY - area.top) / area.height * kRows);
  return { col: Math.max(0, Math.min(kColumns - 1, col)), row: Math.max(0, Math.min(kRows - 1, row)) };
}

function windowBetween(a, b) {
  const col = Math.min(a.col, b.col), row = Math.min(a.row, b.row);
  return { col, row, width: Math.abs(a.col - b.col) + 1, height: Math.abs(a.row - b.row) + 1 };
}

function setupWindowDrag() {
  const screen = $("screen");
  let anchor = null;
  screen.addEventListener("pointerdown", (event) => {
    if (!state.result || event.button !== 0) return;
    // A finger draws only with the window tool on; otherwise it scrolls.
    if (event.pointerType === "touch" && !state.windowTool) return;
    anchor = cellAt(event);
    screen.setPointerCapture(event.pointerId);
    stopPlaying();
    drawWindow(windowBetween(anchor, anchor));
  });
  screen.addEventListener("pointermove", (event) => {
    if (anchor) drawWindow(windowBetween(anchor, cellAt(event)));
  });
  const finish = (event) => {
    if (!anchor) return;
    const chosen = windowBetween(anchor, cellAt(event));
    anchor = null;
    // A click without a drag keeps the window.
    if (chosen.width === 1 && chosen.height === 1) {
      drawWindow(state.window);
      return;
    }
    setWindow(chosen);
  };
  screen.addEventListener("pointerup", finish);
  screen.addEventListener("pointercancel", () => { anchor = null; drawWindow(state.window); });

  const setWindow = (w) => {
    state.window = clampWindow(w);
    showWindowInputs(state.window);
    drawWindow(state.window);
    scheduleConversion(0);
  };
  const fromInputs = () => {
    state.window = clampWindow({
      col: $("window-col").value, row: $("window-row").value,
      width: $("window-width").value, height: $("window-height").value,
    });
    drawWindow(state.window);
    scheduleConversion(kTypingMs);
  };
  for (const id of ["window-col", "window-row", "window-width", "window-height"]) {
    $(id).addEventListener("input", fromInputs);
    // Once a box is left, it shows the value the command uses.
    $(id).addEventListener("change", () => showWindowInputs(state.window));
  }
  $("window-reset").addEventListener("click", () => setWindow({ ...kDefaultWindow }));
  $("window-tool").addEventListener("click", () => {
    state.windowTool = !state.windowTool;
    $("window-tool").setAttribute("aria-pressed", String(state.windowTool));
    screen.classList.toggle("drawing", state.windowTool);
  });
}

// ---- the divider between the photograph and the page ----

function setSplit(split) {
  const value = Math.max(0, Math.min(100, split));
  $("screen").style.setProperty("--split", value.toFixed(2) + "%");
  $("divider").setAttribute("aria-valuenow", String(Math.round(value)));
}

function setupDivider() {
  const divider = $("divider");
  const screen = $("screen");
  let dragging = false;
  divider.addEventListener("pointerdown", (event) => {
    event.stopPropagation();
    dragging = true;
    divider.setPointerCapture(event.pointerId);
  });
  divider.addEventListener("pointermove", (event) => {
    if (!dragging) return;
    const area = screen.getBoundingClientRect();
    setSplit((event.clientX - area.left) / area.width * 100);
  });
  const release = () => { dragging = false; };
  divider.addEventListener("pointerup", release);
  divider.addEventListener("pointercancel", release);
  divider.addEventListener("keydown", (event) => {
    const now = +divider.getAttribute("aria-valuenow");
    const step = event.shiftKey ? 1 : 5;
    const moves = { ArrowLeft: now - step, ArrowDown: now - step, ArrowRight: now + step, ArrowUp: now + step,
                    PageDown: now - 25, PageUp: now + 25, Home: 0, End: 100 };
    if (!(event.key in moves)) return;
    event.preventDefault();
    setSplit(moves[event.key]);
  });
}

// ---- the photograph beside the page ----

// A PCX picture decoded for the canvas (browsers do not read PCX): run-length
// lines of 1, 2, 4 or 8 bits in 1 to 4 planes, the 256-colour palette at
// the end of the file, the 16-colour one in the header.
function decodePcx(bytes) {
  const word = (at) => bytes[at] | (bytes[at + 1] << 8);
  if (bytes.length < 128 || bytes[0] !== 0x0A) throw new Error("not a PCX file");
  const bits = bytes[3], planes = bytes[65], perLine = word(66);
  const width = word(8) - word(4) + 1, height = word(10) - word(6) + 1;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || !perLine || !planes) {
    throw new Error("a PCX header this page cannot read");
  }
  const lineBytes = planes * perLine;
  const raw = new Uint8Array(lineBytes * height);
  for (let i = 128, o = 0; o < raw.length && i < bytes.length;) {
    const c = bytes[i++];
    if (bytes[2] === 1 && (c & 0xC0) === 0xC0) {
      const value = bytes[i++];
      for (let n = c & 0x3F; n > 0 && o < raw.length; --n) raw[o++] = value;
    } else {
      raw[o++] = c;
    }
  }
  let palette;
  if (bits === 8 && planes === 1) {
    const at = bytes.length - 768;
    palette = at > 128 && bytes[at - 1] === 0x0C ? bytes.subarray(at)
        : Uint8Array.from({ length: 768 }, (_, i) => Math.floor(i / 3));
  } else if (bits === 1 && planes === 1) {
    palette = Uint8Array.of(0, 0, 0, 255, 255, 255);
  } else {
    palette = bytes.subarray(16, 64);
  }
  const picture = new ImageData(width, height);
  const pixels = picture.data;
  for (let y = 0; y < height; ++y) {
    const line = y * lineBytes;
    for (let x = 0; x < width; ++x) {
      const out = (y * width + x) * 4;
      if (bits === 8 && planes >= 3) {
        pixels[out] = raw[line + x];
        pixels[out + 1] = raw[line + perLine + x];
        pixels[out + 2] = raw[line + 2 * perLine + x];
      } else {
        let index = 0;
        for (let p = 0; p < planes; ++p) {
          const bit = x * bits;
          const byte = raw[line + p * perLine + (bit >> 3)];
          index |= ((byte >> (8 - bits - (bit & 7))) & ((1 << bits) - 1)) << (p * bits);
        }
        pixels[out] = palette[index * 3] || 0;
        pixels[out + 1] = palette[index * 3 + 1] || 0;
        pixels[out + 2] = palette[index * 3 + 2] || 0;
      }
      pixels[out + 3] = 255;
    }
  }
  return picture;
}

// The format of a picture by its first bytes, as the studio reads them; null
// for a file that is no picture it converts.
function pictureFormat(bytes) {
  const text = String.fromCharCode(...bytes.subarray(0, 12));
  if (bytes[0] === 0x0A && bytes.length >= 128) return "PCX";
  if (text.startsWith("\x89PNG")) return "PNG";
  if (bytes[0] === 0xFF && bytes[1] === 0xD8 && bytes[2] === 0xFF) return "JPEG";
  if (text.startsWith("GIF8")) return "GIF";
  if (text.startsWith("BM")) return "BMP";
  if (text.startsWith("II*\0") || text.startsWith("MM\0*")) return "TIFF";
  if (text.startsWith("RIFF") && text.slice(8, 12) === "WEBP") return "WebP";
  if (/^P[1-7]\s/.test(text)) return "PNM";
  return null;
}

async function showOriginal(file) {
  const canvas = $("original");
  const context = canvas.getContext("2d");
  $("picture-name").textContent = file.name;
  $("drop-hint").hidden = true;
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    state.isPcx = bytes[0] === 0x0A;
    fitPhotograph();
    if (bytes[0] === 0x0A) {
      const picture = decodePcx(bytes);
      canvas.width = picture.width;
      canvas.height = picture.height;
      context.putImageData(picture, 0, 0);
    } else {
      const bitmap = await createImageBitmap(file);
      canvas.width = bitmap.width;
      canvas.height = bitmap.height;
      context.drawImage(bitmap, 0, 0);
    }
  } catch (error) {
    canvas.width = 1;
    canvas.height = 1;
    $("picture-name").textContent = file.name + " (the browser cannot show it; the studio converts it all the same)";
  }
}

// The photograph lies in the window as the conversion puts it there: a PCX
// picture read as it is stretched to it, a prepared one fitted, cropped or
// stretched as asked (the one-step path fits).
function fitPhotograph() {
  const fit = $("fit").value;
  const shape = fit === "fill" ? "cover" : fit === "stretch" || (!fit && state.isPcx) ? "fill" : "contain";
  $("original").style.objectFit = shape;
}

// The pictures chosen or dropped: those the studio reads are added (the
// first shown), the others refused here, before anything is sent.
async function choosePictures(files) {
  const refused = [];
  const added = [];
  for (const file of files) {
    const start = new Uint8Array(await file.slice(0, 128).arrayBuffer());
    if (!pictureFormat(start)) {
      refused.push(file.name);
      continue;
    }
    const picture = { file, name: file.name, id: null, key: null, result: null, error: null, busy: false };
    state.pictures.push(picture);
    added.push(picture);
  }
  if (added.length) {
    showPicture(added[0]);
    updateArchive();
  }
  if (refused.length) {
    setStatus(refused.join(", ") + (refused.length > 1 ? " are" : " is") +
              " not a picture the studio reads (PCX, PNG, JPEG, GIF, BMP, TIFF, WebP, PNM).", "error");
  }
}

// Pictures dropped anywhere on the page are the ones converted (and never
// opened by the browser in place of the page).
function setupDrop() {
  const stage = $("stage");
  const over = (event) => {
    event.preventDefault();
    stage.classList.add("dragging");
  };
  window.addEventListener("dragenter", over);
  window.addEventListener("dragover", over);
  window.addEventListener("dragleave", (event) => {
    if (!event.relatedTarget) stage.classList.remove("dragging");
  });
  window.addEventListener("drop", (event) => {
    event.preventDefault();
    stage.classList.remove("dragging");
    if (event.dataTransfer && event.dataTransfer.files.length) choosePictures([...event.dataTransfer.files]);
  });
  $("picture").addEventListener("change", () => {
    choosePictures([...$("picture").files]);
    $("picture").value = "";
  });
}

// ---- sending to the Minitel ----

async function send() {
  if (!state.result) return;
  const id = state.result.id;
  const log = $("send-log");
  const progress = $("send-progress");
  $("send").disabled = true;
  log.hidden = false;
  log.className = "log";
  progress.hidden = false;
  progress.value = 0;
  const sending = "Sending to " + sendTarget() + "\u2026";
  log.textContent = sending;
  const address = "/api/send/" + id;
  // Empty: the studio's own port.
  const form = new URLSearchParams();
  if ($("send-to").value.trim()) form.set("to", $("send-to").value.trim());
  try {
    const response = await fetch(address, { method: "POST", headers: { "X-Miralux-Token": token }, body: form });
    let answer = await response.json();
    if (!response.ok) {
      log.textContent = answer.error;
      log.className = "log failed";
      progress.hidden = true;
      $("send").disabled = !state.result;
      return;
    }
    while (answer.state === "sending") {
      progress.value = answer.percent;
      log.textContent = answer.lines.join("\n") || sending;
      await new Promise((resolve) => setTimeout(resolve, kSendPollMs));
      answer = await (await fetch(address, { headers: { "X-Miralux-Token": token } })).json();
    }
    progress.value = answer.percent;
    // The warning first: the lines alone ("Ok.") would read as a success.
    log.textContent = (answer.warning ? "Warning: " + answer.warning + "\n\n" : "") + answer.lines.join("\n");
    log.className = "log" + (answer.state === "warning" ? " warning" : answer.state === "failed" ? " failed" : "");
  } catch (error) {
    log.textContent = "The studio does not answer: " + error.message;
    log.className = "log failed";
  }
  $("send").disabled = !state.result;
}

// ---- the controls ----

function showSliderValues() {
  for (const [id, unit] of [["contrast", ""], ["black", " %"], ["white", " %"]]) {
    $(id + "-value").textContent = $(id).value + unit;
  }
}

function setupControls() {
  $("mode").addEventListener("change", () => {
    followModeColour();
    scheduleConversion(0);
  });
  $("fit").addEventListener("change", () => {
    showTonesChoice();
    fitPhotograph();
    scheduleConversion(0);
  });
  $("tones").addEventListener("change", () => scheduleConversion(0));
  // Typing converts when it pauses, Enter or leaving the box at once.
  $("options").addEventListener("input", () => scheduleConversion(kTypingMs));
  $("options").addEventListener("change", () => scheduleConversion(0));
  $("options").addEventListener("keydown", (event) => { if (event.key === "Enter") scheduleConversion(0); });
  for (const id of ["contrast", "black", "white"]) {
    $(id).addEventListener("input", () => {
      showSliderValues();
      scheduleConversion();
    });
  }
  $("colour").addEventListener("change", () => {
    saveSettings();
    if (state.result && !state.playing) showPreview(previewAddress());
  });
  $("play-speed").addEventListener("change", saveSettings);
  $("play").addEventListener("click", play);
  $("send").addEventListener("click", send);
  showSendTarget();
  $("send-to").addEventListener("input", () => {
    showSendTarget();
    saveSettings();
  });
  $("copy").addEventListener("click", async () => {
    try {
      await navigator.clipboard.writeText($("command").textContent);
      $("copy").textContent = "copied";
    } catch (error) {
      getSelection().selectAllChildren($("command"));
    }
    setTimeout(() => { $("copy").textContent = "copy"; }, 1500);
  });
}

restoreSettings();
setupDrop();
setupWindowDrag();
setupDivider();
setupControls();
