// Runs the program on files or a disk image held in the page. The module is
// compiled once; every run is a new instance of it in a worker (worker.js),
// one run at a time. Nothing leaves the page.
//
// The page opened from disk, as one file, carries the worker's script and
// the module within itself; served as a folder it loads them beside it.

const kDefaultMachineByte = 0x24;
// The longest name the module holds, in UTF-8 bytes.
const kMaxNameBytes = 255;

function embedded(id) {
  return document.getElementById(id)?.textContent ?? null;
}

function hexBytes(hex) {
  const bytes = new Uint8Array(hex.length >> 1);
  for (let i = 0; i < bytes.length; ++i) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
  return bytes;
}

let compiled = null;
function moduleReady() {
  compiled ??= (async () => {
    const hex = embedded('baudlift-module');
    if (hex !== null) return WebAssembly.compile(hexBytes(hex.trim()));
    const response = await fetch(new URL('baudlift.wasm', document.baseURI));
    if (!response.ok) throw new Error(`baudlift.wasm: ${response.status}`);
    return WebAssembly.compile(await response.arrayBuffer());
  })();
  return compiled;
}

let worker = null;
let nextId = 0;
const waiting = new Map();
function theWorker() {
  if (worker) return worker;
  const source = embedded('baudlift-worker');
  worker = new Worker(source === null
    ? new URL('worker.js', document.baseURI)
    : URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
  worker.onmessage = (event) => {
    const { id, result, error } = event.data;
    const { resolve, reject } = waiting.get(id);
    waiting.delete(id);
    if (error !== undefined) reject(new Error(error));
    else resolve(result);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    for (const { reject } of waiting.values()) reject(new Error(`the worker: ${event.message}`));
    waiting.clear();
    worker = null;
  };
  return worker;
}

// Compiles the module and starts the worker ahead of the first run, so the
// first run costs no more than the next.
export function startEarly() {
  theWorker();
  return moduleReady().then(() => true, () => false);
}

let queue = Promise.resolve();
function inWorker(request, transfer) {
  const turn = queue.then(async () => {
    const module = await moduleReady();
    return new Promise((resolve, reject) => {
      const id = nextId++;
      waiting.set(id, { resolve, reject });
      theWorker().postMessage({ id, module, request }, transfer);
    });
  });
  queue = turn.catch(() => {});
  return turn;
}

// A date as DOS packs it, in the page's local time: the date word above the
// time word, seconds in steps of two, clamped to the years DOS holds.
export function dosStamp(date) {
  const year = date.getFullYear();
  if (year < 1980) return (1 << 5 | 1) << 16;
  if (year > 2107) return ((127 << 9 | 12 << 5 | 31) << 16 | (23 << 11 | 59 << 5 | 29)) >>> 0;
  const day = (year - 1980) << 9 | (date.getMonth() + 1) << 5 | date.getDate();
  const time = date.getHours() << 11 | date.getMinutes() << 5 | date.getSeconds() >> 1;
  return (day << 16 | time) >>> 0;
}

// A DOS stamp as text, "YYYY-MM-DD HH:MM:SS", from its own fields: no local
// time is made of it, so an hour that summer time skips is shown as held.
export function stampText(stamp) {
  const two = (n) => String(n).padStart(2, '0');
  return `${1980 + (stamp >>> 25)}-${two(stamp >>> 21 & 15)}-${two(stamp >>> 16 & 31)} ` +
         `${two(stamp >>> 11 & 31)}:${two(stamp >>> 5 & 63)}:${two((stamp & 31) * 2)}`;
}

// What a run on files is told is free where the browser gives no estimate
// of the page's storage (WebKit, a page not served securely): the most
// INT 21h function 36h can tell, 64 sectors of 512 bytes in each of 65,535
// clusters.
export const kUnknownFreeBytes = 64 * 512 * 65535;

// The free space the browser gives the page's storage, for runs on files.
export async function storageFreeBytes() {
  try {
    const { quota, usage = 0 } = await navigator.storage.estimate();
    if (!(quota > 0)) return kUnknownFreeBytes;
    return Math.max(0, Math.floor(quota - usage));
  } catch {
    return kUnknownFreeBytes;
  }
}

function keyCode(key) {
  if (key === null || key === undefined) return -1;
  if (typeof key === 'number') return key & 0xFF;
  return key.length === 0 ? 0 : key.charCodeAt(0) & 0xFF;
}

// The first character of `text` that no byte stands for, or null: such a
// character cannot reach the program in a command tail or a folder.
export function notLatin1(text) {
  const found = /[^\x00-\xff]/u.exec(text);
  return found ? found[0] : null;
}

// A command tail or a folder as the program reads it, a byte a character;
// a character no byte stands for is refused, never cut.
function latin1Bytes(text, what) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) {
    const code = text.charCodeAt(i);
    if (code > 0xFF) throw new TypeError(`baudlift: ${what} holds ${text[i]}, which DOS cannot be given`);
    bytes[i] = code;
  }
  return bytes;
}

// A name DOS can hold in one folder: no folder separator, no control
// character, not . or ..; as UTF-8 bytes, whole.
export function nameProblem(name) {
  if (name === '' || name === '.' || name === '..') return 'is not a file name';
  if (/[\x00-\x1f\x7f/\\:]/.test(name)) return 'holds a character no DOS name may hold';
  if (new TextEncoder().encode(name).length > kMaxNameBytes) return 'is too long';
  return null;
}

// DOS finds names without regard to the case of their letters.
export function dosKey(name) {
  return name.replace(/[a-z]/g, (c) => c.toUpperCase());
}

function fileBytes(files) {
  const seen = new Set();
  return files.map((file) => {
    const problem = nameProblem(file.name);
    if (problem) throw new TypeError(`baudlift: the name ${JSON.stringify(file.name)} ${problem}`);
    if (seen.has(dosKey(file.name))) {
      throw new TypeError(`baudlift: two files are named ${dosKey(file.name)} for DOS`);
    }
    seen.add(dosKey(file.name));
    const bytes = file.bytes instanceof Uint8Array ? file.bytes : new Uint8Array(file.bytes);
    return { name: new TextEncoder().encode(file.name), bytes, stamp: file.stamp >>> 0 };
  });
}

function isHandle(image) {
  return typeof FileSystemFileHandle !== 'undefined' && image instanceof FileSystemFileHandle;
}

// One run, the image not yet changed: an image's result holds `changes`,
// [{offset, bytes}] of the blocks the program wrote, for applyChanges.
// `image`: bytes or a Blob.
export async function runProgram({ args = [], files = [], image = null, key = null,
                                   machineByte = kDefaultMachineByte, freeBytes, partition = 0,
                                   folder = null, imageName = image?.name ?? null } = {}) {
  if (freeBytes === undefined) freeBytes = image ? 0 : await storageFreeBytes();
  const tail = Array.isArray(args) ? args.join(' ') : String(args);
  const request = {
    tail: latin1Bytes(tail, 'the command tail'),
    key: keyCode(key),
    machineByte: machineByte & 0xFF,
    freeBytes: Math.max(0, Math.floor(Number(freeBytes))),
    now: dosStamp(new Date()),
    partition,
    folder: folder ? latin1Bytes(folder, 'the folder') : null,
    // The image file's name: its extension picks the formats without magic.
    name: imageName ? new TextEncoder().encode(imageName) : null,
    files: [],
    image: null,
  };
  const transfer = [];
  if (image instanceof Blob) {
    request.image = { blob: image };
  } else if (image) {
    const view = image instanceof Uint8Array ? image : new Uint8Array(image.buffer ?? image,
                                                                       image.byteOffset ?? 0,
                                                                       image.byteLength);
    request.image = { bytes: view.slice() };
    transfer.push(request.image.bytes.buffer);
  } else {
    request.files = fileBytes(files);
  }
  return inWorker(request, transfer);
}

// The image given back as a copy: the original's bytes as slices of it
// (nothing is read or held) with the changed blocks between them, zeros
// where a format that grows its file wrote past its end with a gap.
export function changedCopy(blob, changes) {
  const parts = [];
  let at = 0;
  for (const { offset, bytes } of changes) {
    if (offset > at && at < blob.size) parts.push(blob.slice(at, Math.min(offset, blob.size)));
    if (offset > Math.max(at, blob.size)) parts.push(new Uint8Array(offset - Math.max(at, blob.size)));
    parts.push(bytes);
    at = offset + bytes.length;
  }
  if (at < blob.size) parts.push(blob.slice(at));
  return new Blob(parts, { type: blob.type });
}

// The changed blocks written into the user's file where they lie, and
// nothing else. The browser makes the file's new contents whole before it
// puts them in place, so a failure on the way leaves the file as it was.
// `readFrom`: the file as the run read it; a file changed since (another
// program wrote it: its size, its date or the bytes about to be written
// over are not what the run found) is not written.
export async function writeInPlace(handle, changes, readFrom) {
  const now = await handle.getFile();
  let changed = now.size !== readFrom.size || now.lastModified !== readFrom.lastModified;
  for (const { offset, before } of changes) {
    if (changed) break;
    const found = new Uint8Array(await now.slice(offset, offset + before.length).arrayBuffer());
    changed = found.some((byte, i) => byte !== before[i]);
  }
  if (changed) throw new DOMException(`${handle.name} changed since it was read`, 'InvalidStateError');
  const writable = await handle.createWritable({ keepExistingData: true });
  try {
    for (const { offset, bytes } of changes) {
      await writable.write({ type: 'write', position: offset, data: bytes });
    }
  } catch (error) {
    await writable.abort();
    throw error;
  }
  await writable.close();
}

export function changedBytes(changes) {
  return changes.reduce((n, change) => n + change.bytes.length, 0);
}

// One run, as runProgram. `image`: bytes (changed where they lie), a Blob
// (the result's image is a copy with the changes) or a FileSystemFileHandle
// (written in place; the result's image is the handle). The result's
// `imageChange` says which: 'bytes', 'copy', 'in place', or 'none' when
// nothing was written; `written` lists the places, [{offset, length}].
export async function run(options = {}) {
  const { image = null } = options;
  const handle = image && isHandle(image) ? image : null;
  const readFrom = handle ? await handle.getFile() : image;
  const result = await runProgram({ ...options, image: readFrom });
  if (!image) return result;
  const changes = result.readError || result.waitingForKey ? [] : result.changes;
  delete result.changes;
  result.written = changes.map(({ offset, bytes }) => ({ offset, length: bytes.length }));
  result.image = image;
  result.imageChange = 'none';
  if (changes.length === 0) return result;
  if (handle) {
    await writeInPlace(handle, changes, readFrom);
    result.imageChange = 'in place';
  } else if (image instanceof Blob) {
    result.image = changedCopy(image, changes);
    result.imageChange = 'copy';
  } else {
    const view = image instanceof Uint8Array ? image : new Uint8Array(image.buffer ?? image,
                                                                       image.byteOffset ?? 0,
                                                                       image.byteLength);
    const grown = changes.reduce((n, { offset, bytes }) => Math.max(n, offset + bytes.length), 0);
    // Grown by the format: the same bytes in a longer array.
    const target = grown > view.length ? new Uint8Array(grown) : view;
    if (target !== view) target.set(view);
    for (const { offset, bytes } of changes) target.set(bytes, offset);
    result.image = target;
    result.imageChange = 'bytes';
  }
  return result;
}
