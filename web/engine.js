// Runs the program on files or a disk image held in the page: one compiled
// module, a new instance for every run. Nothing leaves the page.

const moduleReady = fetch(new URL('baudlift.wasm', import.meta.url))
  .then((response) => {
    if (!response.ok) throw new Error(`baudlift.wasm: ${response.status}`);
    return response.arrayBuffer();
  })
  .then((bytes) => WebAssembly.compile(bytes));

// How the instance ends a run: the program's own end, or the key wait with
// no key given yet.
class ProgramEnded {
  constructor(exitCode) {
    this.exitCode = exitCode;
  }
}
class KeyWanted {}

const kReadFault = 161;
const kWriteFault = 160;
const kDefaultMachineByte = 0x24;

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

export function dateOfStamp(stamp) {
  return new Date(1980 + (stamp >>> 25), (stamp >>> 21 & 15) - 1, stamp >>> 16 & 31,
                  stamp >>> 11 & 31, stamp >>> 5 & 63, (stamp & 31) * 2);
}

// The free space the browser gives the page's storage, for runs on files.
export async function storageFreeBytes() {
  try {
    const { quota = 0, usage = 0 } = await navigator.storage.estimate();
    return Math.max(0, Math.floor(quota - usage));
  } catch {
    return 0;
  }
}

function keyCode(key) {
  if (key === null || key === undefined) return -1;
  if (typeof key === 'number') return key & 0xFF;
  return key.length === 0 ? 0 : key.charCodeAt(0) & 0xFF;
}

function latin1(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return text;
}

function textBytes(text) {
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xFF;
  return bytes;
}

// One run. `args`: the command tail, as a text or as a list of arguments.
// `files`: [{name, bytes, stamp}] the program finds; or `image`, a disk
// image's bytes (optionally `partition` and `folder` within it, and
// `imageName`, the file's name, whose extension picks the formats without
// magic), which the program changes where they are, as it changes an image
// file on a disk: the result's `image` is the same bytes, or longer ones
// where the format grows its file. `key`: the
// key pressed at the help (a code or a character); without one a run that
// reaches the key wait ends there with `waitingForKey` set and exitCode null.
export async function run({ args = [], files = [], image = null, key = null,
                            machineByte = kDefaultMachineByte, freeBytes, partition = 0,
                            folder = null, imageName = null } = {}) {
  if (freeBytes === undefined) freeBytes = image ? 0 : await storageFreeBytes();
  const module = await moduleReady;
  let source = image ? new Uint8Array(image.buffer ?? image, image.byteOffset ?? 0,
                                        image.byteLength) : null;
  let exports = null;
  const memory = () => new Uint8Array(exports.memory.buffer);
  const imports = {
    page: {
      end_program(exitCode) { throw new ProgramEnded(exitCode); },
      wait_for_key() { throw new KeyWanted(); },
      read_image(offset, pointer, count) {
        const at = Number(offset);
        if (at + count > source.length) return kReadFault;
        memory().set(source.subarray(at, at + count), pointer);
        return 0;
      },
      write_image(offset, pointer, count) {
        const at = Number(offset);
        if (at + count > source.length) {
          const grown = new Uint8Array(at + count);
          grown.set(source);
          source = grown;
        }
        source.set(memory().subarray(pointer, pointer + count), at);
        return 0;
      },
    },
  };
  exports = (await WebAssembly.instantiate(module, imports)).exports;

  const put = (bytes) => {
    const pointer = exports.reserve(bytes.length + 1);
    if (pointer === 0) throw new Error('baudlift: out of memory');
    memory().set(bytes, pointer);
    return pointer;
  };
  const cString = (text) => put(textBytes(text + '\0'));
  const readCString = (pointer) => {
    const bytes = memory();
    let end = pointer;
    while (bytes[end] !== 0) ++end;
    return latin1(bytes.subarray(pointer, end));
  };

  const tail = Array.isArray(args) ? args.join(' ') : String(args);
  const tailBytes = textBytes(tail);
  exports.set_command_tail(put(tailBytes), tailBytes.length);
  exports.set_key(keyCode(key));
  exports.set_machine_byte(machineByte & 0xFF);
  exports.set_free_bytes(BigInt(Math.max(0, Math.floor(Number(freeBytes)))));
  exports.set_now(dosStamp(new Date()));
  const result = { transcript: '', exitCode: null, files: [], waitingForKey: false };
  if (source) {
    const code = exports.open_image(BigInt(source.length), partition,
                                    folder ? cString(folder) : 0,
                                    imageName ? cString(imageName) : 0);
    if (code !== 0) {
      result.exitCode = code;
      result.message = readCString(exports.message()).trimEnd();
      result.image = source;
      return result;
    }
  } else {
    for (const file of files) {
      const bytes = file.bytes instanceof Uint8Array ? file.bytes : new Uint8Array(file.bytes);
      const pointer = exports.reserve(bytes.length);
      if (pointer === 0 && bytes.length > 0) throw new Error('baudlift: out of memory');
      memory().set(bytes, pointer);
      if (!exports.put_file(cString(file.name), pointer, bytes.length, file.stamp >>> 0)) {
        throw new Error(`baudlift: cannot hold ${file.name}`);
      }
    }
  }

  try {
    exports.run();
    throw new Error('baudlift: the program returned');
  } catch (end) {
    if (end instanceof ProgramEnded) result.exitCode = end.exitCode;
    else if (end instanceof KeyWanted) result.waitingForKey = true;
    else throw end;
  }
  const bytes = memory();
  const consoleAt = exports.console_text();
  result.transcript = latin1(bytes.subarray(consoleAt, consoleAt + exports.console_length()));
  if (source) {
    result.image = source;
    return result;
  }
  for (let slot = 0; slot < exports.file_slots(); ++slot) {
    const name = readCString(exports.file_name(slot));
    if (name === '') continue;
    const at = exports.file_bytes(slot);
    result.files.push({ name, bytes: bytes.slice(at, at + exports.file_length(slot)),
                        stamp: exports.file_stamp(slot) >>> 0 });
  }
  result.files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  return result;
}
