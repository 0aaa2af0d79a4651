// Disk images in the page as its users have them, in Chromium:
// - a FAT16 hard disk of 1 GiB, its volume well used (files over nearly all
//   of it, a few of the last deleted again, so every cluster the program
//   may take is told by the FAT's last sectors), picked with the page's own
//   file input, patched with /P: the screen the host program's, free space
//   and all, and given back as a download: the same bytes as
//   `baudlift --image` leaves in a copy, while the page's renderer takes
//   less memory than kMostRendererBytes above what it took for the empty
//   page (it reads the image a slice at a time); and through
//   window.baudlift.run as a Blob: the places it changed are the sectors
//   the host program changed, byte for byte;
// - a small HDI in the origin-private file system, whose handle has the API
//   of a user's file: through window.baudlift.run, only the changed blocks
//   written into it (each write the page made is one of the places it
//   names, every byte outside them as it was), the file then as the host
//   program leaves it; the same image as a Blob (a copy comes back) and as
//   bytes (changed where they lie); and through the page's own button and
//   its one confirmation, written in place and told so; not written when
//   the file changed between the run and the answer.
//
//   node large_image_test.js WEB_FOLDER BAUDLIFT MAKE_SAMPLE_DRIVER MAKE_DISK_IMAGE OUT_FOLDER
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { withPage, rendererMemory, Checks, kTimeZone, hostRun, screenOf, screenText } = require('./browser.js');

const kLargeContainer = 'hdi-fat16-512:1024';
const kSmallContainer = 'hdi-fat16-512';
const kMostRendererBytes = 128 * 1024 * 1024;
// The files that fill the large volume: this many of this size, and the
// ones deleted again.
const kFillFiles = 68;
const kFillBytes = 15000000;
const kFillDeleted = [61, 63, 65, 67];
const inZone = { env: { ...process.env, TZ: kTimeZone, MTOOLS_SKIP_CHECK: '1' } };

// Bytes no two 4-byte words of which repeat nearby: a file's clusters read
// from the wrong place show.
function filler(size) {
  const bytes = Buffer.alloc(size);
  let x = 0x12345678;
  for (let at = 0; at + 4 <= size; at += 4) {
    x = (Math.imul(x, 1664525) + 1013904223) >>> 0;
    bytes.writeUInt32LE(x, at);
  }
  return bytes;
}

// A volume's clusters mostly used: kFillFiles files in \DATA, some of the
// last deleted again.
function fill(volume, out) {
  const part = path.join(out, 'FILL.BIN');
  fs.writeFileSync(part, filler(kFillBytes));
  execFileSync('mmd', ['-i', volume, '::/DATA'], inZone);
  for (let i = 1; i <= kFillFiles; ++i) execFileSync('mcopy', ['-i', volume, part, `::/DATA/F${i}.BIN`], inZone);
  execFileSync('mdel', ['-i', volume, ...kFillDeleted.map((i) => `::/DATA/F${i}.BIN`)], inZone);
  fs.rmSync(part);
}

// An HDI holding \WINDOWS\SYSTEM\COMM.DRV (its volume filled first if
// `filled`), and a copy the host program patched with /P.
function makeImages(out, name, container, makeDriver, makeImage, program, filled = false) {
  const volume = path.join(out, `${name}.volume`);
  const driver = path.join(out, 'COMM.DRV');
  if (!fs.existsSync(driver)) execFileSync(makeDriver, [driver]);
  execFileSync(makeImage, ['format', container, volume]);
  if (filled) fill(volume, out);
  execFileSync('mmd', ['-i', volume, '::/WINDOWS', '::/WINDOWS/SYSTEM'], inZone);
  execFileSync('mcopy', ['-m', '-i', volume, driver, '::/WINDOWS/SYSTEM/'], inZone);
  const image = path.join(out, name);
  execFileSync(makeImage, ['wrap', container, volume, image]);
  fs.rmSync(volume);
  const host = path.join(out, 'host', name);
  fs.mkdirSync(path.dirname(host), { recursive: true });
  execFileSync('cp', ['--sparse=always', image, host]);
  const run = hostRun(program, out, ['--image', host, '/P']);
  return { image, host, run };
}

function sameFiles(a, b) {
  const size = fs.statSync(a).size;
  if (size !== fs.statSync(b).size) return false;
  const chunk = 16 << 20;
  const one = Buffer.alloc(chunk);
  const two = Buffer.alloc(chunk);
  const fa = fs.openSync(a, 'r');
  const fb = fs.openSync(b, 'r');
  try {
    for (let at = 0; at < size; at += chunk) {
      const n = fs.readSync(fa, one, 0, chunk, at);
      fs.readSync(fb, two, 0, chunk, at);
      if (!one.subarray(0, n).equals(two.subarray(0, n))) return false;
    }
    return true;
  } finally {
    fs.closeSync(fa);
    fs.closeSync(fb);
  }
}

const mb = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;

async function largeImage(checks, folder, images) {
  const { image, host, run } = images;
  await withPage(folder, async ({ page }) => {
    const empty = rendererMemory();
    await page.setInputFiles('#picker', image);
    checks.equal(await page.locator('#inputs select').inputValue(), 'image', 'the large file taken as a disk image');
    await page.getByLabel('/P patch').check();
    await page.getByRole('button', { name: 'Run BAUDLIFT' }).click();
    // Ended either way: an exit code, or a line that the image could not be read.
    await page.waitForFunction(() => /Exit code|cannot be worked on/.test(document.getElementById('status').textContent) ||
                                      document.getElementById('problems').textContent !== '');
    checks.equal([await page.locator('#status').innerText(), await page.locator('#problems').innerText()],
                 [`Exit code ${run.exitCode}`, ''], 'the exit code, as the host\'s');
    checks.equal(await screenText(page), screenOf(run.transcript), 'the screen: the host --image transcript');
    if (await page.locator('#downloads a').count() !== 1) {
      checks.expect(false, 'the changed image offered');
      return;
    }
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#downloads a').first().click()]);
    const given = await download.path();
    const used = rendererMemory();
    checks.expect(sameFiles(given, host), 'the 1 GiB image given back: the bytes the host program\'s --image leaves');
    checks.expect(!sameFiles(given, image), 'the image changed');
    await download.delete();
    const above = used.peak - empty.resident;
    console.log(`renderer: ${mb(empty.resident)} for the empty page, peak ${mb(used.peak)}: ` +
                `${mb(above)} above it for a ${mb(fs.statSync(image).size)} image (at most ${mb(kMostRendererBytes)})`);
    checks.expect(above < kMostRendererBytes, `the renderer took ${mb(above)} more, at most ${mb(kMostRendererBytes)}`);

    await page.evaluate(() => {
      const input = document.createElement('input');
      input.type = 'file';
      input.id = 'picked-again';
      input.hidden = true;
      document.body.append(input);
    });
    await page.setInputFiles('#picked-again', image);
    const places = await page.evaluate(async () => {
      const file = document.getElementById('picked-again').files[0];
      const result = await window.baudlift.run({ args: '/P', image: file });
      const out = [];
      for (const { offset, length } of result.written) {
        const bytes = new Uint8Array(await result.image.slice(offset, offset + length).arrayBuffer());
        out.push({ offset, length, bytes: btoa(String.fromCharCode(...bytes)) });
      }
      return out;
    });
    const hostSectors = changedSectors(image, host);
    const pageSectors = new Map();
    for (const { offset, length, bytes } of places) {
      const data = Buffer.from(bytes, 'base64');
      for (let at = 0; at < length; at += 512) pageSectors.set(offset + at, data.subarray(at, at + 512));
    }
    const fromOriginal = readAt(image, [...pageSectors.keys()]);
    for (const [offset, data] of [...pageSectors]) {
      if (data.equals(fromOriginal.get(offset))) pageSectors.delete(offset);
    }
    checks.equal([...pageSectors.keys()], [...hostSectors.keys()],
                 'run() on the large image: the sectors it changed are the host program\'s');
    checks.expect([...hostSectors].every(([offset, data]) => pageSectors.get(offset)?.equals(data)),
                  'run() on the large image: each changed sector, byte for byte as the host program wrote it');
  });
}

// The bytes of 512-byte sectors of `file` at the offsets given.
function readAt(file, offsets) {
  const sectors = new Map();
  const fd = fs.openSync(file, 'r');
  try {
    for (const offset of offsets) {
      const data = Buffer.alloc(512);
      fs.readSync(fd, data, 0, 512, offset);
      sectors.set(offset, data);
    }
  } finally {
    fs.closeSync(fd);
  }
  return sectors;
}

// The 512-byte sectors where `after` differs from `before`, by offset, with
// their bytes in `after`.
function changedSectors(before, after) {
  const sectors = new Map();
  const size = fs.statSync(before).size;
  const chunk = 16 << 20;
  const one = Buffer.alloc(chunk);
  const two = Buffer.alloc(chunk);
  const fa = fs.openSync(before, 'r');
  const fb = fs.openSync(after, 'r');
  try {
    for (let at = 0; at < size; at += chunk) {
      const n = fs.readSync(fa, one, 0, chunk, at);
      fs.readSync(fb, two, 0, chunk, at);
      for (let s = 0; s < n; s += 512) {
        if (one.compare(two, s, s + 512, s, s + 512) !== 0) sectors.set(at + s, Buffer.from(two.subarray(s, s + 512)));
      }
    }
  } finally {
    fs.closeSync(fa);
    fs.closeSync(fb);
  }
  return sectors;
}

// In the page: the image in the origin-private file system, as `name`.
async function intoPrivateFile(page, name) {
  await page.evaluate(async (fileName) => {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle(fileName, { create: true });
    const writable = await handle.createWritable();
    await writable.write(await (await fetch(`/${fileName}`)).blob());
    await writable.close();
  }, name);
}

async function inPlace(checks, folder, images) {
  const name = path.basename(images.image);
  const served = { [`/${name}`]: images.image, '/HOST.HDI': images.host };
  await withPage(folder, async ({ page }) => {
    await intoPrivateFile(page, name);
    const got = await page.evaluate(async (fileName) => {
      const bytesOf = async (blob) => new Uint8Array(await blob.arrayBuffer());
      const same = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);
      const original = await bytesOf(await (await fetch(`/${fileName}`)).blob());
      const host = await bytesOf(await (await fetch('/HOST.HDI')).blob());
      const root = await navigator.storage.getDirectory();
      const handle = await root.getFileHandle(fileName);
      const writes = [];
      const write = FileSystemWritableFileStream.prototype.write;
      FileSystemWritableFileStream.prototype.write = function (data) {
        writes.push({ offset: data.position, length: data.data.byteLength });
        return write.call(this, data);
      };
      const result = await window.baudlift.run({ args: '/P', image: handle });
      FileSystemWritableFileStream.prototype.write = write;
      const after = await bytesOf(await handle.getFile());
      const inside = new Uint8Array(after.length);
      for (const { offset, length } of result.written) inside.fill(1, offset, offset + length);
      const outsideKept = after.every((x, i) => inside[i] === 1 || x === original[i]);

      const asBlob = await window.baudlift.run({ args: '/P', image: new Blob([original]) });
      const bytes = original.slice();
      const asBytes = await window.baudlift.run({ args: '/P', image: bytes });
      const unchanged = await window.baudlift.run({ args: '/?', key: 'x', image: new Blob([host]) });
      return {
        change: result.imageChange, sameHandle: result.image === handle, exitCode: result.exitCode,
        written: result.written, writes, outsideKept, asHost: same(after, host),
        blobChange: asBlob.imageChange, blobAsHost: same(await bytesOf(asBlob.image), host),
        bytesChange: asBytes.imageChange, bytesSame: asBytes.image === bytes, bytesAsHost: same(bytes, host),
        unchangedChange: unchanged.imageChange, unchangedWritten: unchanged.written.length,
        writtenBytes: result.written.reduce((n, w) => n + w.length, 0), size: after.length,
      };
    }, name);
    checks.equal(got.change, 'in place', 'a handle: the result says it was written in place');
    checks.expect(got.sameHandle, 'a handle: the result\'s image is the handle');
    checks.equal(got.exitCode, images.run.exitCode, 'a handle: the exit code');
    checks.expect(got.written.length > 0, 'a handle: the places written named');
    checks.equal(got.writes, got.written, 'a handle: the page wrote the places it names, nothing more');
    checks.expect(got.writtenBytes < 64 * 1024, `a handle: ${got.writtenBytes} bytes written of ${got.size}`);
    checks.expect(got.outsideKept, 'a handle: every byte outside the places written as it was');
    checks.expect(got.asHost, 'a handle: the file as the host program\'s --image leaves it');
    checks.equal([got.blobChange, got.blobAsHost], ['copy', true], 'a Blob: a copy with the changes comes back');
    checks.equal([got.bytesChange, got.bytesSame, got.bytesAsHost], ['bytes', true, true],
                 'bytes: changed where they lie');
    checks.equal([got.unchangedChange, got.unchangedWritten], ['none', 0], 'the help on an image: nothing written');

    // The page's own way: its button gives a handle (here the private
    // file's, as the browser's picker would), the page asks once, writes.
    await intoPrivateFile(page, name);
    await page.evaluate((fileName) => {
      window.showOpenFilePicker = async () => [await (await navigator.storage.getDirectory()).getFileHandle(fileName)];
    }, name);
    await page.getByRole('button', { name: 'Open a disk image to change in place…' }).click();
    await page.locator('#inputs li', { hasText: 'can be changed in place' }).waitFor();
    await page.getByLabel('/P patch').check();
    await page.getByRole('button', { name: 'Run BAUDLIFT' }).click();
    const write = page.getByRole('button', { name: `Write into ${name}` });
    await write.waitFor();
    checks.expect(/changed \d[\d,]* bytes in \d+ places? of WIN31\.HDI/.test(await page.locator('#confirm-text').innerText()),
                  'the page asks, saying how much it would write');
    checks.expect(await write.evaluate((button) => document.activeElement === button), 'the question has the focus');
    await write.press('Enter');
    await page.locator('#outcome', { hasText: 'Wrote' }).waitFor();
    checks.expect(/^Wrote \d[\d,]* bytes in \d+ places? into WIN31\.HDI; the rest of the file is as it was\.$/
      .test(await page.locator('#outcome').innerText()), 'the page says what it wrote');
    checks.equal(await page.locator('#downloads a').count(), 0, 'nothing to download: the file itself changed');
    const asHost = await page.evaluate(async (fileName) => {
      const file = await (await navigator.storage.getDirectory()).getFileHandle(fileName);
      const after = new Uint8Array(await (await file.getFile()).arrayBuffer());
      const host = new Uint8Array(await (await fetch('/HOST.HDI')).arrayBuffer());
      return after.length === host.length && after.every((x, i) => x === host[i]);
    }, name);
    checks.expect(asHost, 'written in place by the page: the file as the host program leaves it');

    // A file another program changed between the run and the answer (here
    // patched meanwhile) is not written; the copy is offered instead.
    await intoPrivateFile(page, name);
    await page.getByRole('button', { name: 'Open a disk image to change in place…' }).click();
    await page.getByRole('button', { name: 'Run BAUDLIFT' }).click();
    await write.waitFor();
    await page.evaluate(async (fileName) => {
      const file = await (await navigator.storage.getDirectory()).getFileHandle(fileName);
      const writable = await file.createWritable();
      await writable.write(await (await fetch('/HOST.HDI')).blob());
      await writable.close();
    }, name);
    await write.click();
    await page.locator('#outcome', { hasText: 'not written' }).waitFor();
    checks.equal(await page.locator('#outcome').innerText(),
                 `${name} was not written (InvalidStateError): the changed copy is offered below.`,
                 'a file changed after the run: not written, told');
    checks.equal(await page.locator('#downloads a').allInnerTexts(), [name], 'and the copy offered');
  }, served);
}

async function main() {
  const [folder, program, makeDriver, makeImage, out] = process.argv.slice(2).map((p) => path.resolve(p));
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  const checks = new Checks();
  const large = makeImages(out, 'LARGE.HDI', kLargeContainer, makeDriver, makeImage, program, true);
  checks.expect(fs.statSync(large.image).size >= 1 << 30, 'the large image holds at least 1 GiB');
  checks.equal(large.run.exitCode, 0, 'the host program patched the large image');
  await largeImage(checks, folder, large);
  await inPlace(checks, folder, makeImages(out, 'WIN31.HDI', kSmallContainer, makeDriver, makeImage, program));
  fs.rmSync(path.join(out, 'LARGE.HDI'));
  fs.rmSync(path.join(out, 'host', 'LARGE.HDI'));
  checks.end('disk images as users have them');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
