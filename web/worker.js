// The program's runs, in a worker of their own: a new instance of the
// compiled module for every run, on the files the page gives it or inside a
// disk image. An image is read where its bytes lie, a slice at a time, as
// the module asks for them (FileReaderSync reads a slice synchronously, as
// the module's calls need); what the program writes stays in an overlay of
// changed blocks, which the page writes into the user's file or assembles
// into a copy once the run is over. So the memory a run takes does not
// depend on the image's size.
'use strict';

const kReadFault = 161;
const kWriteFault = 160;
// The overlay's unit: a block at a multiple of this offset in the image.
const kBlockBytes = 512;
// Reads from a file go ahead in chunks this size, a few of them kept: the
// module asks for a sector at a time, and every read of a file is a trip
// through the browser.
const kChunkBytes = 65536;
const kChunksKept = 16;

// How the instance ends a run: the program's own end, or the key wait with
// no key given yet.
class ProgramEnded {
  constructor(exitCode) {
    this.exitCode = exitCode;
  }
}
class KeyWanted {}

function latin1(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 8192) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  }
  return text;
}

// The image's original bytes: a Uint8Array, or a Blob read a chunk at a time.
class Source {
  constructor(image) {
    this.bytes = image.bytes ?? null;
    this.blob = image.blob ?? null;
    this.size = this.bytes ? this.bytes.length : this.blob.size;
    this.reader = this.blob ? new FileReaderSync() : null;
    this.chunks = new Map();
    this.bytesRead = 0;
    this.reads = 0;
  }

  chunk(index) {
    let chunk = this.chunks.get(index);
    if (chunk) return chunk;
    const start = index * kChunkBytes;
    const end = Math.min(this.size, start + kChunkBytes);
    chunk = new Uint8Array(this.reader.readAsArrayBuffer(this.blob.slice(start, end)));
    if (chunk.length !== end - start) throw new Error(`a short read at ${start}`);
    this.bytesRead += chunk.length;
    this.reads += 1;
    if (this.chunks.size >= kChunksKept) this.chunks.delete(this.chunks.keys().next().value);
    this.chunks.set(index, chunk);
    return chunk;
  }

  // `count` bytes from `at` into `to` (a Uint8Array at `into`).
  copy(at, count, to, into) {
    if (this.bytes) {
      to.set(this.bytes.subarray(at, at + count), into);
      return;
    }
    while (count > 0) {
      const index = Math.floor(at / kChunkBytes);
      const within = at - index * kChunkBytes;
      const n = Math.min(count, kChunkBytes - within);
      to.set(this.chunk(index).subarray(within, within + n), into);
      at += n;
      into += n;
      count -= n;
    }
  }
}

// The image as the program sees it: the source with the overlay on top.
// A format that grows its file (a sector appended, a short hard disk
// written past its end) makes it longer: zeros up to what is written.
class Overlay {
  constructor(source) {
    this.source = source;
    this.size = source.size;
    this.blocks = new Map();
    this.originals = new Map();
  }

  blockLength(index) {
    return Math.min(kBlockBytes, this.size - index * kBlockBytes);
  }

  // The source's bytes of [at, at + count), zeros past its end.
  fromSource(at, count, to, into) {
    const inSource = Math.max(0, Math.min(count, this.source.size - at));
    if (inSource > 0) this.source.copy(at, inSource, to, into);
    to.fill(0, into + inSource, into + count);
  }

  grow(size) {
    const last = Math.floor((this.size - 1) / kBlockBytes);
    this.size = size;
    const block = this.blocks.get(last);
    if (block && block.length < this.blockLength(last)) {
      const longer = new Uint8Array(this.blockLength(last));
      longer.set(block);
      this.blocks.set(last, longer);
    }
  }

  read(at, to, into, count) {
    this.fromSource(at, count, to, into);
    const first = Math.floor(at / kBlockBytes);
    const last = Math.floor((at + count - 1) / kBlockBytes);
    for (let index = first; index <= last && this.blocks.size > 0; ++index) {
      const block = this.blocks.get(index);
      if (!block) continue;
      const start = Math.max(at, index * kBlockBytes);
      const end = Math.min(at + count, index * kBlockBytes + block.length);
      to.set(block.subarray(start - index * kBlockBytes, end - index * kBlockBytes), into + start - at);
    }
  }

  write(at, from, count) {
    if (at + count > this.size) this.grow(at + count);
    const first = Math.floor(at / kBlockBytes);
    const last = Math.floor((at + count - 1) / kBlockBytes);
    for (let index = first; index <= last; ++index) {
      let block = this.blocks.get(index);
      if (!block) {
        block = new Uint8Array(this.blockLength(index));
        this.fromSource(index * kBlockBytes, block.length, block, 0);
        this.blocks.set(index, block);
        // What the file held there: nothing past its end.
        const held = Math.max(0, Math.min(block.length, this.source.size - index * kBlockBytes));
        this.originals.set(index, block.slice(0, held));
      }
      const start = Math.max(at, index * kBlockBytes);
      const end = Math.min(at + count, index * kBlockBytes + block.length);
      block.set(from.subarray(start - at, end - at), start - index * kBlockBytes);
    }
  }

  // The changed blocks as runs of adjacent ones, in the image's order:
  // [{offset, bytes, before}], `before` the bytes the run found there
  // (shorter where the file grew).
  changes() {
    const indexes = [...this.blocks.keys()].sort((a, b) => a - b);
    const joined = (blocks, run) => {
      const parts = run.map((index) => blocks.get(index));
      const bytes = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
      parts.reduce((at, part) => (bytes.set(part, at), at + part.length), 0);
      return bytes;
    };
    const runs = [];
    for (let i = 0; i < indexes.length;) {
      let j = i + 1;
      while (j < indexes.length && indexes[j] === indexes[j - 1] + 1) ++j;
      const run = indexes.slice(i, j);
      runs.push({ offset: indexes[i] * kBlockBytes, bytes: joined(this.blocks, run),
                  before: joined(this.originals, run) });
      i = j;
    }
    return runs;
  }
}

// One run: `request` as engine.js makes it (names as UTF-8 bytes, the
// command tail and the folder as bytes).
function runOnce(module, request) {
  const source = request.image ? new Source(request.image) : null;
  const overlay = source ? new Overlay(source) : null;
  let readError = null;
  let exports = null;
  const memory = () => new Uint8Array(exports.memory.buffer);
  const imports = {
    page: {
      end_program(exitCode) { throw new ProgramEnded(exitCode); },
      wait_for_key() { throw new KeyWanted(); },
      read_image(offset, pointer, count) {
        const at = Number(offset);
        if (at + count > overlay.size) return kReadFault;
        try {
          overlay.read(at, memory(), pointer, count);
        } catch (error) {
          readError ??= `${error.name}: ${error.message}`;
          return kReadFault;
        }
        return 0;
      },
      write_image(offset, pointer, count) {
        const at = Number(offset);
        try {
          overlay.write(at, memory().subarray(pointer, pointer + count), count);
        } catch (error) {
          readError ??= `${error.name}: ${error.message}`;
          return kWriteFault;
        }
        return 0;
      },
    },
  };
  exports = new WebAssembly.Instance(module, imports).exports;

  const put = (bytes) => {
    const pointer = exports.reserve(bytes.length + 1);
    if (pointer === 0) throw new Error('baudlift: out of memory');
    memory().set(bytes, pointer);
    memory()[pointer + bytes.length] = 0;
    return pointer;
  };
  const cBytes = (pointer) => {
    const bytes = memory();
    let end = pointer;
    while (bytes[end] !== 0) ++end;
    return bytes.subarray(pointer, end);
  };

  exports.set_command_tail(put(request.tail), request.tail.length);
  exports.set_key(request.key);
  exports.set_machine_byte(request.machineByte);
  exports.set_free_bytes(BigInt(request.freeBytes));
  exports.set_now(request.now);
  const result = { transcript: '', exitCode: null, files: [], waitingForKey: false };
  const imageFigures = () => {
    result.changes = overlay.changes();
    result.size = overlay.size;
    result.bytesRead = source.bytesRead;
    result.reads = source.reads;
    if (readError) result.readError = readError;
  };
  if (source) {
    const code = exports.open_image(BigInt(source.size), request.partition,
                                    request.folder ? put(request.folder) : 0,
                                    request.name ? put(request.name) : 0);
    if (code !== 0) {
      result.exitCode = code;
      result.message = latin1(cBytes(exports.message())).trimEnd();
      imageFigures();
      return result;
    }
  } else {
    for (const file of request.files) {
      const pointer = exports.reserve(file.bytes.length);
      if (pointer === 0 && file.bytes.length > 0) throw new Error('baudlift: out of memory');
      memory().set(file.bytes, pointer);
      if (!exports.put_file(put(file.name), pointer, file.bytes.length, file.stamp >>> 0)) {
        throw new Error(`baudlift: cannot hold ${new TextDecoder().decode(file.name)}`);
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
    imageFigures();
    return result;
  }
  for (let slot = 0; slot < exports.file_slots(); ++slot) {
    const name = new TextDecoder().decode(cBytes(exports.file_name(slot)));
    if (name === '') continue;
    const at = exports.file_bytes(slot);
    result.files.push({ name, bytes: bytes.slice(at, at + exports.file_length(slot)),
                        stamp: exports.file_stamp(slot) >>> 0 });
  }
  result.files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  return result;
}

self.onmessage = (event) => {
  const { id, module, request } = event.data;
  try {
    self.postMessage({ id, result: runOnce(module, request) });
  } catch (error) {
    self.postMessage({ id, error: String(error?.message ?? error) });
  }
};
