// A ZIP archive of stored (uncompressed) entries, each with its DOS date and
// time: a download gets the current time as its date, an entry in a ZIP
// keeps the one the program set. Entries are named as the program left the
// files, in one folder: a name that would reach outside it is refused.

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
  return (crc ^ 0xFFFFFFFF) >>> 0;
}

const kLocalHeader = 0x04034B50;
const kCentralHeader = 0x02014B50;
const kEndOfDirectory = 0x06054B50;
const kVersion = 10;  // 1.0: stored entries only
// Made on Unix (3) by a writer of version 3.0: unpackers then take the
// names flagged UTF-8 as UTF-8 (Info-ZIP reads an MS-DOS entry's name as
// code page 437 whatever its flag) and the mode below for the file's.
const kMadeBy = 3 << 8 | 30;
// A plain file, read and write for its owner, read for everyone else.
const kUnixMode = 0o100644;
// General purpose flag: the name is UTF-8 (else it is read as code page 437).
const kUtf8Name = 1 << 11;

function entryName(name) {
  if (name === '' || name === '.' || name === '..' || /[\x00-\x1f\x7f/\\:]/.test(name)) {
    throw new TypeError(`no ZIP entry may be named ${JSON.stringify(name)}`);
  }
  return new TextEncoder().encode(name);
}

// `files`: [{name, bytes, stamp}], stamp a DOS packed date/time.
export function storedZip(files) {
  const parts = [];
  const central = [];
  let offset = 0;
  for (const file of files) {
    const name = entryName(file.name);
    const flags = /^[\x20-\x7e]*$/.test(file.name) ? 0 : kUtf8Name;
    const crc = crc32(file.bytes);
    const header = new DataView(new ArrayBuffer(30));
    header.setUint32(0, kLocalHeader, true);
    header.setUint16(4, kVersion, true);
    header.setUint16(6, flags, true);
    header.setUint16(10, file.stamp & 0xFFFF, true);
    header.setUint16(12, file.stamp >>> 16, true);
    header.setUint32(14, crc, true);
    header.setUint32(18, file.bytes.length, true);
    header.setUint32(22, file.bytes.length, true);
    header.setUint16(26, name.length, true);
    parts.push(new Uint8Array(header.buffer), name, file.bytes);
    const entry = new DataView(new ArrayBuffer(46));
    entry.setUint32(0, kCentralHeader, true);
    entry.setUint16(4, kMadeBy, true);
    entry.setUint16(6, kVersion, true);
    entry.setUint16(8, flags, true);
    entry.setUint16(12, file.stamp & 0xFFFF, true);
    entry.setUint16(14, file.stamp >>> 16, true);
    entry.setUint32(16, crc, true);
    entry.setUint32(20, file.bytes.length, true);
    entry.setUint32(24, file.bytes.length, true);
    entry.setUint16(28, name.length, true);
    entry.setUint32(38, kUnixMode * 0x10000, true);
    entry.setUint32(42, offset, true);
    central.push(new Uint8Array(entry.buffer), name);
    offset += 30 + name.length + file.bytes.length;
  }
  const directorySize = central.reduce((sum, part) => sum + part.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, kEndOfDirectory, true);
  end.setUint16(8, files.length, true);
  end.setUint16(10, files.length, true);
  end.setUint32(12, directorySize, true);
  end.setUint32(16, offset, true);
  return new Blob([...parts, ...central, new Uint8Array(end.buffer)], { type: 'application/zip' });
}
