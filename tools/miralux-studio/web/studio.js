// MIRALUX studio's page: the picture goes to POST /api/convert at each
// change of a setting, the page that comes back is shown as a Minitel shows
// it, with its size and time, the command that made it, its download and
// the send to the Minitel. Every request carries the studio's token.
"use strict";

const token = document.body.dataset.token;
const serialPort = document.body.dataset.com;
const $ = (id) => document.getElementById(id);

const kColumns = 40;
const kRows = 25;
const kDefaultWindow = { col: 0, row: 1, width: 40, height: 24 };
const kSettleMs = 250;       // a change is converted once the settings rest this long
const kSendPollMs = 400;
const kFrameMs = 60;         // the play button asks a new picture at most this often

const state = {
  file: null,         // the picture chosen
  result: null,       // the answer of the last conversion
  request: null,      // the AbortController of the conversion under way
  timer: 0,           // the pending conversion after a change
  window: { ...kDefaultWindow },
  playing: null,      // the play button's animation
  isPcx: false,       // the picture is a PCX file by its first byte
  shownKey: null,     // the requestKey of the page shown
};

function withToken(address) {
  return address + (address.includes("?") ? "&" : "?") + "token=" + encodeURIComponent(token);
}

function seconds(value) {
  return value < 10 ? value.toFixed(2) : value.toFixed(1);
}

// ---- the options a conversion is asked with ----

function isDefaultWindow(w) {
  return w.col === kDefaultWindow.col && w.row === kDefaultWindow.row &&
         w.width === kDefaultWindow.width && w.height === kDefaultWindow.height;
}

function controlOptions() {
  const items = [];
  const w = state.window;
  if (!isDefaultWindow(w)) items.push(`/M=${w.col},${w.row},${w.width},${w.height}`);
  const black = +$("black").value, white = +$("white").value, contrast = +$("contrast").value;
  if (black !== 0 || white !== 100 || contrast !== 0) items.push(`/L=${black},${white},${contrast}`);
  return items;
}

function requestOptions() {
  return [...controlOptions(), $("options").value.trim()].filter(Boolean).join(" ");
}

// ---- converting ----

function scheduleConversion(delay = kSettleMs) {
  clearTimeout(state.timer);
  if (state.file) state.timer = setTimeout(convert, delay);
}

function setStatus(text, error = false) {
  $("status").textContent = text;
  $("status").classList.toggle("error", error);
}

// What a conversion is asked with: the same twice gives the same page.
function requestKey() {
  return [state.file, $("mode").value, requestOptions(), $("fit").value, $("fit").value && $("tones").value];
}

function sameRequest(a, b) {
  return a && b && a.length === b.length && a.every((value, i) => value === b[i]);
}

async function convert() {
  if (!state.file) return;
  const key = requestKey();
  if (sameRequest(key, state.shownKey) && !state.request) return;  // that page is shown already
  if (state.request) state.request.abort();
  const request = new AbortController();
  state.request = request;
  $("busy").hidden = false;
  setStatus("Converting\u2026");
  const form = new FormData();
  form.append("picture", state.file, state.file.name);
  form.append("mode", $("mode").value);
  form.append("options", requestOptions());
  if ($("fit").value) {
    form.append("fit", $("fit").value);
    form.append("tones", $("tones").value);
  }
  try {
    const response = await fetch("/api/convert", {
      method: "POST", body: form, headers: { "X-Miralux-Token": token }, signal: request.signal,
    });
    const answer = await response.json();
    if (state.request !== request) return;
    if (!response.ok) {
      state.shownKey = null;
      showFailure(answer);
    } else {
      state.shownKey = key;
      showResult(answer);
    }
  } catch (error) {
    if (error.name !== "AbortError") setStatus("The studio does not answer: " + error.message, true);
  } finally {
    if (state.request === request) {
      state.request = null;
      $("busy").hidden = true;
    }
  }
}

function showFailure(answer) {
  let error = answer.error || "The conversion failed.";
  if (state.file && !state.file.name.toLowerCase().endsWith(".pcx") && !$("fit").value) {
    error += " \u2014 choose a preparation to convert it through miralux-prep.";
  }
  setStatus(error, true);
  $("report").textContent = (answer.lines || []).join("\n");
}

function showResult(answer) {
  stopPlaying();
  state.result = answer;
  $("bytes").textContent = answer.bytes;
  $("seconds").textContent = seconds(answer.times["1200"]);
  $("seconds-4800").textContent = seconds(answer.times["4800"]);
  $("seconds-9600").textContent = seconds(answer.times["9600"]);
  $("command").textContent = answer.command;
  $("report").textContent = answer.lines.join("\n");
  setStatus(answer.summary || "");

  const download = $("download");
  download.href = withToken(answer.page);
  download.download = answer.page_name;
  download.textContent = "Download " + answer.page_name;
  download.classList.remove("disabled");
  const drcs = $("download-drcs");
  drcs.hidden = !answer.drcs;
  if (answer.drcs) {
    drcs.href = withToken(answer.drcs);
    drcs.download = answer.drcs_name;
    drcs.textContent = answer.drcs_name;
    drcs.classList.remove("disabled");
  }
  $("send").disabled = false;
  $("play").disabled = false;
  showPreview(previewAddress());
  drawWindow(state.window);
  placeOnCells($("original"), state.window);
  for (const id of ["divider", "photo-badge", "page-badge"]) $(id).hidden = false;
}

// ---- the preview ----

function previewAddress(time) {
  let address = state.result.preview;
  const query = [];
  if ($("colour").checked) query.push("colour=1");
  if (time !== undefined) query.push("t=" + time.toFixed(2));
  if (query.length) address += "?" + query.join("&");
  return withToken(address);
}

// Shows the picture once it has loaded, so that the page never flickers;
// `wanted` says whether it is still to be shown then.
function showPreview(address, then, wanted = () => true) {
  const picture = new Image();
  picture.onload = () => {
    if (!wanted()) return;
    const preview = $("preview");
    preview.src = address;
    preview.dataset.page = state.result ? state.result.id : "";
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
  const total = state.result.times["1200"];  // the page's seconds at 1200 baud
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
  box.hidden = !state.result;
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
    state.window = w;
    showWindowInputs(w);
    drawWindow(w);
    scheduleConversion(0);
  };
  const fromInputs = () => {
    const number = (id, low, high) => Math.max(low, Math.min(high, Math.round(+$(id).value) || low));
    state.window = {
      col: number("window-col", 0, kColumns - 1),
      row: number("window-row", 0, kRows - 1),
      width: number("window-width", 1, kColumns),
      height: number("window-height", 1, kRows),
    };
    drawWindow(state.window);
    scheduleConversion();
  };
  for (const id of ["window-col", "window-row", "window-width", "window-height"]) {
    $(id).addEventListener("input", fromInputs);
  }
  $("window-reset").addEventListener("click", () => setWindow({ ...kDefaultWindow }));
}

// ---- the divider between the photograph and the page ----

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
    const split = Math.max(0, Math.min(100, (event.clientX - area.left) / area.width * 100));
    screen.style.setProperty("--split", split.toFixed(2) + "%");
  });
  const release = () => { dragging = false; };
  divider.addEventListener("pointerup", release);
  divider.addEventListener("pointercancel", release);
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

function choosePicture(file) {
  if (!file) return;
  state.file = file;
  showOriginal(file);
  scheduleConversion(0);
}

// A picture dropped anywhere on the page is the one converted (and never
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
    if (event.dataTransfer && event.dataTransfer.files.length) choosePicture(event.dataTransfer.files[0]);
  });
  $("picture").addEventListener("change", () => choosePicture($("picture").files[0]));
}

// ---- sending to the Minitel ----

async function send() {
  if (!state.result) return;
  const id = state.result.id;
  const log = $("send-log");
  const progress = $("send-progress");
  $("send").disabled = true;
  log.hidden = false;
  progress.hidden = false;
  progress.value = 0;
  log.textContent = "Sending\u2026";
  const address = withToken("/api/send/" + id);
  try {
    const response = await fetch(address, { method: "POST", headers: { "X-Miralux-Token": token } });
    let answer = await response.json();
    if (!response.ok) {
      log.textContent = answer.error;
      progress.hidden = true;
      $("send").disabled = false;
      return;
    }
    while (answer.state === "sending") {
      progress.value = answer.percent;
      log.textContent = answer.lines.join("\n") || "Sending\u2026";
      await new Promise((resolve) => setTimeout(resolve, kSendPollMs));
      answer = await (await fetch(address, { headers: { "X-Miralux-Token": token } })).json();
    }
    progress.value = answer.percent;
    log.textContent = answer.lines.join("\n");
  } catch (error) {
    log.textContent = "The studio does not answer: " + error.message;
  }
  $("send").disabled = false;
}

// ---- the controls ----

function setupControls() {
  $("mode").addEventListener("change", () => scheduleConversion(0));
  $("fit").addEventListener("change", () => {
    $("tones").disabled = !$("fit").value;
    fitPhotograph();
    scheduleConversion(0);
  });
  $("tones").addEventListener("change", () => scheduleConversion(0));
  $("options").addEventListener("input", () => scheduleConversion());
  $("options").addEventListener("change", () => scheduleConversion(0));
  $("options").addEventListener("keydown", (event) => { if (event.key === "Enter") scheduleConversion(0); });
  const sliders = [["contrast", ""], ["black", " %"], ["white", " %"]];
  for (const [id, unit] of sliders) {
    $(id).addEventListener("input", () => {
      $(id + "-value").textContent = $(id).value + unit;
      scheduleConversion();
    });
  }
  $("colour").addEventListener("change", () => { if (state.result && !state.playing) showPreview(previewAddress()); });
  $("play").addEventListener("click", play);
  $("send").addEventListener("click", send);
  $("send").title = "Send the page to the Minitel on COM " + serialPort;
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

setupDrop();
setupWindowDrag();
setupDivider();
setupControls();
