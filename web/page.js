// The page: files or an image picked or dropped, each with the role it
// plays, the option chosen, the run shown on a PC-98 screen, the help's key
// taken from the page, and the results offered as downloads or written into
// the user's own image file. The program itself runs in engine.js.
import {
  changedBytes, changedCopy, dosKey, dosStamp, nameProblem, notLatin1, run, runProgram, stampText, startEarly,
  storageFreeBytes, writeInPlace,
} from './engine.js';
import { Screen } from './screen.js';
import { browserLanguage, setLanguage, t } from './texts.js';
import { storedZip } from './zip.js';

window.baudlift = { run };

const kDriverNames = ['COMM.DRV', 'COMM_ORG.DRV', 'BAUDLIFT.DRV'];
const kOther = 'other';
const kImage = 'image';
const kImageExtensions =
  /\.(hdi|nhd|fdi|d88|d98|88d|98d|hdm|img|ima|dsk|xdf|tfd|hdd|vfd|nfd|dim|fdd|dcp|dcu|thd|slh|hdn)$/i;
// The smallest disk there is, a 160 KB floppy; any driver is far smaller.
const kLeastImageBytes = 160 * 1024;
// No driver comes near this: a file larger than this is read only as an image.
const kMostFileBytes = 1 << 20;
// What a browser adds to a download's name when the name is taken: "COMM (1).DRV".
const kCopySuffix = / \(\d+\)(?=(\.[^.]*)?$)/;

// A character a browser changes or drops in a download's name, and a dot or
// a space it drops at the name's ends.
const kUnsavable = /[\x00-\x1f\x7f<>:"/\\|?*]/g;
const kUnsavableEnds = /^[. ]+|[. ]+$/g;

const $ = (id) => document.getElementById(id);
// entries: [{shown, dosName, role, blob, handle, stamp, size}], as picked or
// as the last run left them. The lines the page shows are kept as their
// texts' keys and values, [key, ...values], so a change of language shows
// them again in the new one: `status` and `waiting`, `outcome`, `notice`
// (the problems line of the last run), `offers` ([{name, blob, url, note,
// check}]) and `question` (the confirmation's).
const state = { entries: [], busy: false, status: null, waiting: false, outcome: null, notice: null, offers: [],
                question: null };

// The name a download is saved under, and its entry in BAUDLIFT.ZIP: the
// program's name with "_" for what a browser would change or drop, so both
// are saved alike and the page can say so.
function savedName(name) {
  return name.replace(kUnsavable, '_').replace(kUnsavableEnds, (ends) => '_'.repeat(ends.length));
}

function said(line) {
  return line ? t(...line) : '';
}

// The name DOS gets for a picked file: the browser's copy suffix dropped,
// the letters in capitals, a character no DOS name holds as "_". Nothing
// else of the name is dropped.
function dosNameOf(name) {
  return dosKey(name.replace(kCopySuffix, '')).replace(/[\x00-\x1f\x7f/\\:]/g, '_');
}

function roleOf(dosName, size) {
  if (kDriverNames.includes(dosName)) return dosName;
  return kImageExtensions.test(dosName) || size >= kLeastImageBytes ? kImage : kOther;
}

function entryOf({ file, handle = null }) {
  const dosName = dosNameOf(file.name);
  return { shown: file.name, dosName, role: roleOf(dosName, file.size), blob: file, handle,
           stamp: dosStamp(new Date(file.lastModified)), size: file.size };
}

// The name the program finds the file under.
function nameForDos(entry) {
  return kDriverNames.includes(entry.role) ? entry.role : entry.dosName;
}

function imageEntry() {
  return state.entries.find((entry) => entry.role === kImage) ?? null;
}

// What keeps the chosen files from a run, one line each.
function problems() {
  const lines = [];
  const images = state.entries.filter((entry) => entry.role === kImage);
  if (images.length > 1) lines.push(t('twoImages'));
  else if (images.length === 1 && state.entries.length > 1) lines.push(t('imageAndFiles'));
  if (images.length > 0) return lines;
  const byName = new Map();
  for (const entry of state.entries) {
    const name = nameForDos(entry);
    if (nameProblem(name)) lines.push(t('badName', entry.shown));
    if (entry.size > kMostFileBytes) lines.push(t('tooLarge', entry.shown));
    const key = dosKey(name);
    byName.set(key, [...(byName.get(key) ?? []), entry.shown]);
  }
  for (const [name, shown] of byName) {
    if (shown.length > 1) lines.push(t('sameDosName', shown, name));
  }
  return lines;
}

function roleChooser(entry) {
  const label = document.createElement('label');
  label.className = 'role';
  const select = document.createElement('select');
  select.setAttribute('aria-label', t('roleOf', entry.shown));
  const roles = [...kDriverNames.map((name) => [name, name]), [kOther, t('roleOther')],
                 [kImage, t('roleImage')]];
  for (const [value, text] of roles) {
    const option = document.createElement('option');
    option.value = value;
    option.textContent = text;
    select.append(option);
  }
  select.value = entry.role;
  select.addEventListener('change', () => {
    if (state.busy) {
      select.value = entry.role;
      return;
    }
    entry.role = select.value;
    clearResults();
    showInputs();
  });
  label.append(`${t('role')} `, select);
  return label;
}

function showInputs() {
  const list = $('inputs');
  list.replaceChildren();
  for (const entry of state.entries) {
    const item = document.createElement('li');
    const name = document.createElement('span');
    name.className = 'name';
    name.textContent = entry.shown;
    const facts = [t('bytes', entry.size)];
    if (entry.role !== kImage) {
      facts.push(stampText(entry.stamp));
      if (nameForDos(entry) !== entry.shown) facts.push(t('takenAs', nameForDos(entry)));
      if (savedName(nameForDos(entry)) !== nameForDos(entry)) facts.push(t('savedAs', savedName(nameForDos(entry))));
    } else if (entry.handle) {
      facts.push(t('writable'));
    }
    const details = document.createElement('span');
    details.className = 'facts';
    details.textContent = facts.join(t('factsJoin'));
    item.append(name, ' ', details, ' ', roleChooser(entry));
    list.append(item);
  }
  const lines = problems();
  $('problems').textContent = [...lines, said(state.notice)].filter((line) => line).join('\n');
  $('image-options').hidden = !imageEntry();
  $('run').disabled = lines.length > 0 || state.entries.length === 0 && mainOption() !== '/?';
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

// The last run's lines in the page's language.
function showResults() {
  const status = $('status');
  status.className = state.waiting ? 'status waiting' : 'status';
  status.textContent = said(state.status);
  $('outcome').textContent = said(state.outcome);
  $('confirm-text').textContent = said(state.question);
  if (state.question) $('confirm-write').textContent = t('confirmWrite', state.question[1]);
  const list = $('downloads');
  list.replaceChildren();
  for (const offered of state.offers) {
    const item = document.createElement('li');
    const link = document.createElement('a');
    link.href = offered.url;
    link.download = offered.name;
    link.textContent = offered.name;
    if (offered.check) link.addEventListener('click', (event) => checkedDownload(event, offered));
    item.append(link, said(offered.note));
    list.append(item);
  }
  $('results').hidden = !state.outcome && state.offers.length === 0;
}

function setStatus(line, waiting = false) {
  state.status = line;
  state.waiting = waiting;
  showResults();
}

function setNotice(line) {
  state.notice = line;
  showInputs();
}

// A new file, a new role: the previous run's screen, status and results go.
function clearResults() {
  for (const { url } of state.offers) URL.revokeObjectURL(url);
  Object.assign(state, { status: null, waiting: false, outcome: null, notice: null, offers: [], question: null });
  $('confirm').hidden = true;
  $('command').textContent = '';
  showResults();
  show('');
}

function take(picked) {
  if (picked.length === 0) return;
  if (state.busy) {
    setNotice(['busyRefused', picked.map(({ file }) => file.name)]);
    return;
  }
  clearResults();
  state.entries = picked.map(entryOf);
  showInputs();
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

// `check`: for a copy made of slices of the user's file, whether the file
// still reads as it did; a download of it is let go only then.
function offer(name, blob, note, check = null) {
  state.offers.push({ name, blob, url: URL.createObjectURL(blob), note, check });
  showResults();
}

// A link to a copy made of the user's file: checked first, saved only when
// the file is still there as the run read it, else taken away with a line.
async function checkedDownload(event, offered) {
  const link = event.currentTarget;
  if (link.dataset.checked) {
    delete link.dataset.checked;
    return;
  }
  event.preventDefault();
  if (await offered.check()) {
    link.dataset.checked = 'yes';
    link.click();
    return;
  }
  URL.revokeObjectURL(offered.url);
  state.offers = state.offers.filter((other) => other !== offered);
  showResults();
  setNotice(['copyGone', offered.name]);
}

function offerFiles(files) {
  const saved = files.map((file) => ({ ...file, name: savedName(file.name), programName: file.name }));
  for (const file of saved) {
    const note = file.name === file.programName ? ['fileNote', file.bytes.length, stampText(file.stamp)]
                                                : ['renamedNote', file.bytes.length, stampText(file.stamp),
                                                   file.programName];
    offer(file.name, new Blob([file.bytes]), note);
  }
  if (files.length > 0) offer('BAUDLIFT.ZIP', storedZip(saved), ['zipNote']);
}

function tell(...line) {
  state.outcome = line;
  showResults();
}

// Asks once whether the changes go into the user's file: true to write.
function confirmWrite(name, changes) {
  const box = $('confirm');
  state.question = ['confirm', name, changedBytes(changes), changes.length];
  showResults();
  box.hidden = false;
  $('confirm-write').focus();
  return new Promise((resolve) => {
    const answer = (write) => () => {
      box.hidden = true;
      state.question = null;
      $('run').focus();
      resolve(write);
    };
    $('confirm-write').onclick = answer(true);
    $('confirm-copy').onclick = answer(false);
  });
}

// A file the run cannot have: its problems line, [key, ...values].
class Unreadable extends Error {
  constructor(line) {
    super(line[0]);
    this.line = line;
  }
}

// Whether the user's file still holds what the run read where the changes
// go: a browser refuses to read a file changed or gone since it was chosen,
// or, where it reads on, gives other bytes.
async function stillAsRead(file, changes) {
  try {
    for (const { offset, before } of changes) {
      const found = new Uint8Array(await file.slice(offset, offset + before.length).arrayBuffer());
      if (found.length !== before.length || found.some((byte, i) => byte !== before[i])) return false;
    }
    return true;
  } catch {
    return false;
  }
}

async function readEntry(entry) {
  try {
    return { name: nameForDos(entry), bytes: new Uint8Array(await entry.blob.arrayBuffer()),
             stamp: entry.stamp };
  } catch (error) {
    throw new Unreadable(['unreadable', entry.shown, error.name]);
  }
}

async function imageFile(entry) {
  if (!entry.handle) return entry.blob;
  try {
    return await entry.handle.getFile();
  } catch (error) {
    throw new Unreadable(['unreadable', entry.shown, error.name]);
  }
}

// The image's changes: into the user's own file when it gave a handle and
// the user agrees, else a copy to download. The page works on the result.
async function finishImage(entry, blob, result) {
  if (result.readError) {
    setNotice(['unreadableImage', entry.shown, result.readError.split(':')[0]]);
    return;
  }
  const { changes } = result;
  if (changes.length === 0) return tell('unchanged', entry.shown);
  if (entry.handle && await confirmWrite(entry.shown, changes)) {
    try {
      if (await entry.handle.requestPermission({ mode: 'readwrite' }) !== 'granted') {
        throw new DOMException('not allowed', 'NotAllowedError');
      }
      await writeInPlace(entry.handle, changes, blob);
      return tell('wrote', entry.shown, changedBytes(changes), changes.length);
    } catch (error) {
      tell('notWritten', entry.shown, error.name);
    }
  }
  if (!entry.handle) tell('copyOffered', entry.shown);
  entry.blob = changedCopy(blob, changes);
  entry.handle = null;
  entry.size = entry.blob.size;
  offer(savedName(entry.shown), entry.blob, ['wholeImage', entry.blob.size, changes.length],
        () => stillAsRead(blob, changes));
  showInputs();
}

async function runOnce(event) {
  event.preventDefault();
  if (state.busy || $('run').disabled) return;
  state.busy = true;
  $('run').setAttribute('aria-disabled', 'true');
  clearResults();
  showInputs();
  const args = commandArgs();
  $('command').textContent = `A>BAUDLIFT ${args.join(' ')}`;
  setStatus(['running']);
  try {
    const options = { args, machineByte: Number(document.querySelector('input[name=machine]:checked').value) };
    const image = imageEntry();
    let blob = null;
    if (image) {
      blob = await imageFile(image);
      options.image = blob;
      options.imageName = image.shown;
      options.partition = Number($('partition').value) || 0;
      options.folder = $('folder').value.trim() || null;
      const wrong = notLatin1(options.folder ?? '');
      if (wrong) throw new Unreadable(['badFolder', options.folder, wrong]);
    } else {
      options.files = await Promise.all(state.entries.map(readEntry));
      options.freeBytes = await storageFreeBytes();
    }
    let result = await runProgram(options);
    while (result.waitingForKey) {
      show(result.transcript);
      setStatus(['waiting'], true);
      options.key = await nextKey();
      setStatus(['running']);
      result = await runProgram(options);
    }
    show(result.transcript);
    setStatus(result.message ? ['imageRefused', result.message, result.exitCode] : ['exitCode', result.exitCode]);
    if (image) {
      await finishImage(image, blob, result);
    } else {
      state.entries = result.files.map((file) => ({
        shown: file.name, dosName: file.name, role: roleOf(file.name, file.bytes.length),
        blob: new Blob([file.bytes]), handle: null, stamp: file.stamp, size: file.bytes.length,
      }));
      showInputs();
      offerFiles(result.files);
      if (result.files.length > 0) tell('offered', result.files.length);
    }
  } catch (error) {
    setStatus(null);
    setNotice(error instanceof Unreadable ? error.line : ['runFailed', error.name, error.message]);
  } finally {
    state.busy = false;
    $('run').removeAttribute('aria-disabled');
  }
}

async function openInPlace() {
  try {
    const handles = await window.showOpenFilePicker({ multiple: true });
    take(await Promise.all(handles.map(async (handle) => ({ file: await handle.getFile(), handle }))));
  } catch (error) {
    if (error.name !== 'AbortError') setNotice(['notOpened', error.name]);
  }
}

// A dropped file's handle, where the browser gives one: asked for while the
// drop lasts, used only to write an image in place.
async function dropped(items) {
  const asked = items.map((item) => ({
    file: item.getAsFile(),
    handle: item.getAsFileSystemHandle ? item.getAsFileSystemHandle().catch(() => null) : null,
  }));
  return Promise.all(asked.map(async ({ file, handle }) => {
    const got = await handle;
    return { file, handle: got && got.kind === 'file' ? got : null };
  }));
}

function setUp() {
  $('not-started').remove();
  const languages = $('language');
  languages.value = browserLanguage();
  setLanguage(languages.value);
  languages.addEventListener('change', () => {
    setLanguage(languages.value);
    showInputs();
    showResults();
  });
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', async (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    take(await dropped([...event.dataTransfer.items].filter((item) => item.kind === 'file')));
  });
  $('choose').addEventListener('click', () => $('picker').click());
  $('picker').addEventListener('change', (event) => {
    take([...event.target.files].map((file) => ({ file })));
    event.target.value = '';
  });
  if (window.showOpenFilePicker) {
    $('open-in-place').hidden = false;
    $('open-in-place').addEventListener('click', openInPlace);
  } else {
    $('no-in-place').hidden = false;
  }
  $('options').addEventListener('submit', runOnce);
  for (const radio of document.querySelectorAll('input[name=main]')) {
    radio.addEventListener('change', showInputs);
  }
  show('');
  showInputs();
  startEarly();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', setUp);
else setUp();
