// Boots a floppy image in DOSBox-X's PC-98 mode, headless, and reads what
// its boot sector puts on the text screen.
//
//   node boot_pc98.js IMAGE OUT_DIR [--timeout SECONDS] [--expect TEXT ROW]
//
// The image is mounted as drive A: (by its extension: .HDM, .FDI, .D88)
// and booted with DOSBox-X's BOOT command. Once the screen has stopped
// changing, the runner writes screen.png, the frame, and screen.txt, the
// 25 rows of the text VRAM (character codes at A000:0000, one 16-bit cell
// a character, the ASCII ones as the character and 00h), found in the
// emulator's memory by a text the boot sector writes at the start of a row
// (--expect, by default "This is not a system disk" in row 1). No such
// text: screen.txt is empty.
"use strict";
const fs = require("fs");
const path = require("path");
const { PNG } = require("pngjs");

const COLUMNS = 80;
const ROWS = 25;

function fail(message) {
  process.stderr.write(`pc98 boot runner: ${message}\n`);
  process.exit(3);
}

const args = process.argv.slice(2);
const image = args[0];
const outDir = args[1];
let timeoutSeconds = 60;
let expect = "This is not a system disk";
let expectRow = 1;
for (let i = 2; i < args.length; i++) {
  if (args[i] === "--timeout") timeoutSeconds = Number(args[++i]);
  else if (args[i] === "--expect") {
    expect = args[++i];
    expectRow = Number(args[++i]);
  }
  else fail(`unknown argument ${args[i]}`);
}
if (!image || !outDir) fail("usage: boot_pc98.js IMAGE OUT_DIR [--timeout SECONDS] [--expect TEXT ROW]");

const emulators = require("./load_emulators")(fail);
setTimeout(() => fail(`the screen did not settle within ${timeoutSeconds} s`), timeoutSeconds * 1000).unref();
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function frame(ci) {
  const shot = await ci.screenshot();
  return { width: shot.width, height: shot.height, data: Buffer.from(shot.data) };
}

function writePng(shot, file) {
  const png = new PNG({ width: shot.width, height: shot.height });
  shot.data.copy(png.data);
  for (let i = 3; i < png.data.length; i += 4) png.data[i] = 255;
  fs.writeFileSync(file, PNG.sync.write(png));
}

// The text as the PC-98 text VRAM holds it: each character, then 00h.
function cells(text) {
  const bytes = Buffer.alloc(text.length * 2);
  for (let i = 0; i < text.length; i++) bytes[2 * i] = text.charCodeAt(i);
  return bytes;
}

function rowsAt(memory, start) {
  const rows = [];
  for (let row = 0; row < ROWS; row++) {
    let line = "";
    for (let col = 0; col < COLUMNS; col++) {
      const at = start + 2 * (row * COLUMNS + col);
      const code = at + 1 < memory.length ? memory[at] | (memory[at + 1] << 8) : 0;
      line += code >= 0x20 && code < 0x7f ? String.fromCharCode(code) : code === 0 ? " " : "?";
    }
    rows.push(line.trimEnd());
  }
  return rows;
}

(async () => {
  const name = path.basename(image).toUpperCase();
  const conf = [
    "[dosbox]", "machine=pc98", "memsize=16", "fastbioslogo=true",
    "[cpu]", "core=normal", "cputype=auto", "cycles=max",
    "[autoexec]", "mount c .", "c:", `imgmount a ${name} -t floppy`, "boot -l a", "",
  ].join("\n");
  const ci = await emulators.dosboxXJspiDirect([
    conf, { path: name, contents: new Uint8Array(fs.readFileSync(image)) },
  ]);
  // Still for two seconds after the boot has had a second to start.
  await sleep(1000);
  let last = null;
  let still = 0;
  let shot = null;
  while (still < 8) {
    await sleep(250);
    shot = await frame(ci);
    still = last && shot.data.equals(last) ? still + 1 : 0;
    last = shot.data;
  }
  fs.mkdirSync(outDir, { recursive: true });
  writePng(shot, path.join(outDir, "screen.png"));
  const memory = Buffer.from(ci.transport.module.HEAPU8.buffer);
  const at = memory.indexOf(cells(expect));
  fs.writeFileSync(path.join(outDir, "screen.txt"),
    at === -1 ? "" : rowsAt(memory, at - 2 * COLUMNS * expectRow).join("\n") + "\n");
  await ci.exit();
  process.exit(0);
})().catch((error) => fail(String(error && error.stack ? error.stack : error)));
