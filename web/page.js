// The page: files or an image picked or dropped, the option chosen, the run
// shown on a PC-98 screen, the help's key taken from the page, and the
// results offered as downloads. The program itself runs in engine.js.
import { dateOfStamp, dosStamp, run, storageFreeBytes } from './engine.js';
import { Screen } from './screen.js';
import { storedZip } from './zip.js';

window.baudlift = { run };

const kDriverNames = ['COMM.DRV', 'COMM_ORG.DRV', 'BAUDLIFT.DRV'];
const kImageExtensions =
  /\.(hdi|nhd|fdi|d88|d98|88d|98d|hdm|img|ima|dsk|xdf|tfd|hdd|vfd|nfd|dim|fdd|dcp|dcu|thd|slh|hdn)$/i;
// The smallest disk there is, a 160 KB floppy; any driver is far smaller.
const kLeastImageBytes = 160 * 1024;

const $ = (id) => document.getElementById(id);
const state = { files: [], image: null };
let downloadUrls = [];

function twoDigits(n) {
  return String(n).padStart(2, '0');
}

function stampText(stamp) {
  const d = dateOfStamp(stamp);
  return `${d.getFullYear()}-${twoDigits(d.getMonth() + 1)}-${twoDigits(d.getDate())} ` +
         `${twoDigits(d.getHours())}:${twoDigits(d.getMinutes())}:${twoDigits(d.getSeconds())}`;
}

function isImage(file) {
  return kImageExtensions.test(file.name) || file.size >= kLeastImageBytes;
}

// A dropped driver keeps its name as DOS writes it; one whose name the
// browser changed on the way (COMM (1).DRV) is taken as COMM.DRV.
function dosName(name, only) {
  const upper = name.toUpperCase();
  if (kDriverNames.includes(upper)) return upper;
  return only ? 'COMM.DRV' : upper;
}

async function take(fileList) {
  const picked = [...fileList];
  if (picked.length === 0) return;
  const image = picked.find(isImage);
  if (image) {
    state.image = { name: image.name, bytes: new Uint8Array(await image.arrayBuffer()) };
    state.files = [];
  } else {
    state.image = null;
    state.files = await Promise.all(picked.map(async (file) => ({
      name: dosName(file.name, picked.length === 1),
      bytes: new Uint8Array(await file.arrayBuffer()),
      stamp: dosStamp(new Date(file.lastModified)),
    })));
  }
  showInputs();
}

function showInputs() {
  const list = $('inputs');
  list.replaceChildren();
  const add = (text) => {
    const item = document.createElement('li');
    item.textContent = text;
    list.append(item);
  };
  if (state.image) add(`${state.image.name}  ${state.image.bytes.length.toLocaleString('en')} bytes (disk image)`);
  for (const file of state.files) {
    add(`${file.name.padEnd(12)} ${String(file.bytes.length).padStart(6)} bytes  ${stampText(file.stamp)}`);
  }
  $('image-options').hidden = !state.image;
  $('run').disabled = !state.image && state.files.length === 0 && mainOption() !== '/?';
}

function mainOption() {
  return document.querySelector('input[name=main]:checked').value;
}

function commandArgs() {
  const args = [mainOption()];
  for (const name of ['compulsive', 'fax']) {
    const box = document.querySelector(`input[name=${name}]`);
    if (box.checked) args.push(box.value);
  }
  return args;
}

// The cursor stands where the program left it, unless the program hid it.
function show(transcript) {
  const screen = new Screen().write(transcript);
  const pre = $('screen');
  pre.replaceChildren();
  screen.lines().forEach((line, row) => {
    if (row > 0) pre.append('\n');
    if (row !== screen.row || !screen.cursorShown) return pre.append(line);
    const padded = line.padEnd(screen.column + 1);
    const cursor = document.createElement('span');
    cursor.className = 'cursor';
    cursor.textContent = padded[screen.column];
    pre.append(padded.slice(0, screen.column), cursor, padded.slice(screen.column + 1));
  });
}

// The key a PC-98 keyboard would send for a key pressed on the page; null
// for a modifier alone.
function keyOf(event) {
  if (['Shift', 'Control', 'Alt', 'Meta', 'CapsLock'].includes(event.key)) return null;
  if (event.ctrlKey && event.key.length === 1) return event.key.toUpperCase().charCodeAt(0) & 0x1F;
  const named = { Enter: 13, Escape: 27, Backspace: 8, Tab: 9 };
  if (event.key in named) return named[event.key];
  if (event.key.length === 1 && event.key.charCodeAt(0) < 0x100) return event.key.charCodeAt(0);
  return 0;
}

function nextKey() {
  return new Promise((resolve) => {
    const listener = (event) => {
      const code = keyOf(event);
      if (code === null) return;
      event.preventDefault();
      document.removeEventListener('keydown', listener);
      resolve(code);
    };
    document.addEventListener('keydown', listener);
  });
}

function offerDownloads(result) {
  for (const url of downloadUrls) URL.revokeObjectURL(url);
  downloadUrls = [];
  const list = $('downloads');
  list.replaceChildren();
  const offer = (name, blob, note) => {
    const url = URL.createObjectURL(blob);
    downloadUrls.push(url);
    const item = document.createElement('li');
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = name;
    item.append(link, note);
    list.append(item);
  };
  if (state.image) {
    offer(state.image.name, new Blob([result.image]), ` (${result.image.length.toLocaleString('en')} bytes, the whole image)`);
  } else {
    for (const file of result.files) {
      offer(file.name, new Blob([file.bytes]), ` (${file.bytes.length} bytes, ${stampText(file.stamp)})`);
    }
    if (result.files.length > 0) {
      offer('BAUDLIFT.ZIP', storedZip(result.files), ' (every file above, with its DOS date and time)');
    }
  }
  $('results').hidden = list.children.length === 0;
}

async function runOnce(event) {
  event.preventDefault();
  const args = commandArgs();
  const options = {
    args,
    machineByte: Number(document.querySelector('input[name=machine]:checked').value),
  };
  if (state.image) {
    options.image = state.image.bytes;
    options.imageName = state.image.name;
    options.partition = Number($('partition').value) || 0;
    options.folder = $('folder').value.trim() || null;
  } else {
    options.files = state.files;
    options.freeBytes = await storageFreeBytes();
  }
  $('command').textContent = `A>BAUDLIFT ${args.join(' ')}`;
  $('run').disabled = true;
  $('results').hidden = true;
  const status = $('status');
  status.className = 'status';
  status.textContent = '';
  try {
    let result = await run(options);
    while (result.waitingForKey) {
      show(result.transcript);
      status.className = 'status waiting';
      status.textContent = 'Press any key (the program waits for it).';
      options.key = await nextKey();
      status.className = 'status';
      status.textContent = '';
      result = await run(options);
    }
    show(result.transcript);
    status.textContent = result.message
      ? `The image cannot be worked on: ${result.message} (exit code ${result.exitCode})`
      : `Exit code ${result.exitCode}`;
    if (state.image) {
      state.image.bytes = result.image;
    } else {
      state.files = result.files;
    }
    showInputs();
    offerDownloads(result);
  } catch (error) {
    status.textContent = String(error);
  } finally {
    $('run').disabled = false;
  }
}

function setUp() {
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    take(event.dataTransfer.files);
  });
  $('picker').addEventListener('change', (event) => take(event.target.files));
  $('options').addEventListener('submit', runOnce);
  for (const radio of document.querySelectorAll('input[name=main]')) {
    radio.addEventListener('change', showInputs);
  }
  show('');
  showInputs();
}

setUp();
