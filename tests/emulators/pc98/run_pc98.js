// Runs one batch of cases in DOSBox-X's PC-98 mode, headless.
//
//   node run_pc98.js CASE_DIR OUT_DIR [--timeout SECONDS] [--prompt-check]
//        [--cpu TYPE] [--mount LINE]... [--timer-mhz 8] [--key-after TEXT CODE]...
//
// CASE_DIR holds RUN.BAT and every file the emulator's home folder needs
// (sub-folders included). The runner sets up the machine (the options choose
// the CPU, the 8 MHz series' timer and the drive mounts after C:, the home
// folder), runs C:\RUN.BAT and echoes @@DONE@@; a dosbox.conf in CASE_DIR,
// whose autoexec ends by echoing @@DONE@@, replaces that set-up. When the
// marker appears, every file of the home folder is written to OUT_DIR.
// With --prompt-check the runner also watches the screen: frames while the
// program waits at its help prompt (written as prompt.png), a key, and frames
// after it; cursor.json tells which frames show a lit cursor cell.
// Each --key-after presses the key CODE (js-dos key codes; "341+67", left
// Ctrl with C, for keys held together) once a console line holding TEXT has
// been written after the previous such key; TEXT is best a line the program
// writes just before it waits, so that the key goes to the program.
//
// A file READONLY.TXT in CASE_DIR lists home files (one per line) to make
// read-only. The batch then starts with ECHO @@READY@@, PAUSE, ECHO @@GO@@:
// at @@READY@@ the runner turns on the emulator's permission checks and
// takes the write permission of those files, then presses a key until
// @@GO@@ shows, so that no case runs before the files are read-only.
"use strict";
const fs = require("fs");
const path = require("path");
const { PNG } = require("pngjs");

const MARKER = "@@DONE@@";
const READY = "@@READY@@";
const GO = "@@GO@@";
const READ_ONLY_LIST = "READONLY.TXT";
const KEY_A = 65;
// A key pressed and let go within one emulator slice can be lost.
const KEY_HOLD_MS = 100;
const CELL_WIDTH = 8;
const CELL_HEIGHT = 16;
const TEXT_ROWS = 24; // the 25th row is the function-key bar
const FRAMES = 8;
const FRAME_GAP_MS = 200;

function fail(message) {
  process.stderr.write(`pc98 runner: ${message}\n`);
  process.exit(3);
}

const args = process.argv.slice(2);
const caseDir = args[0];
const outDir = args[1];
let timeoutSeconds = 120;
let promptCheck = false;
let cpu = "auto";
let timerMhz = null;
const mounts = [];
const keysAfter = [];
for (let i = 2; i < args.length; i++) {
  if (args[i] === "--timeout") timeoutSeconds = Number(args[++i]);
  else if (args[i] === "--prompt-check") promptCheck = true;
  else if (args[i] === "--cpu") cpu = args[++i];
  else if (args[i] === "--mount") mounts.push(args[++i]);
  else if (args[i] === "--timer-mhz") timerMhz = args[++i];
  else if (args[i] === "--key-after") {
    keysAfter.push({ text: args[i + 1], codes: args[i + 2].split("+").map(Number) });
    i += 2;
  } else fail(`unknown argument ${args[i]}`);
}
if (!caseDir || !outDir) fail("usage: run_pc98.js CASE_DIR OUT_DIR [options], see the file's head");

// The machine every PC-98 run uses.
function machineConf() {
  return [
    "[dosbox]", "machine=pc98", "memsize=16", "fastbioslogo=true",
    ...(timerMhz ? ["[pc98]", `pc-98 timer master frequency=${timerMhz}`] : []),
    "[cpu]", "core=normal", `cputype=${cpu}`, "cycles=max",
    "[autoexec]", "mount c .", ...mounts, "c:", "call RUN.BAT", `echo ${MARKER}`, "",
  ].join("\n");
}

const emulators = require("./load_emulators")(fail);
setTimeout(() => fail(`the emulator did not finish within ${timeoutSeconds} s`), timeoutSeconds * 1000).unref();

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function caseFiles(dir, prefix = "") {
  const entries = [];
  for (const name of fs.readdirSync(dir).sort()) {
    const full = path.join(dir, name);
    const relative = prefix + name;
    if (fs.statSync(full).isDirectory()) entries.push(...caseFiles(full, relative + "/"));
    else if (relative !== "dosbox.conf") {
      // A fresh array: the emulator takes over the whole underlying buffer.
      entries.push({ path: relative, contents: new Uint8Array(fs.readFileSync(full)) });
    }
  }
  return entries;
}

function homeFiles(node, prefix = "") {
  const files = [];
  for (const child of node.nodes || []) {
    const relative = prefix + child.name;
    if (child.nodes) files.push(...homeFiles(child, relative + "/"));
    else files.push(relative);
  }
  return files;
}

async function pressKeys(ci, codes) {
  for (const code of codes) ci.sendKeyEvent(code, true);
  await sleep(KEY_HOLD_MS);
  for (const code of [...codes].reverse()) ci.sendKeyEvent(code, false);
}

async function frame(ci) {
  const image = await ci.screenshot();
  return { width: image.width, height: image.height, data: Buffer.from(image.data) };
}

// Cells of the text rows lit nearly all over: only the block cursor is.
function solidCells(image) {
  const cells = [];
  for (let row = 0; row < TEXT_ROWS; row++) {
    for (let col = 0; col < image.width / CELL_WIDTH; col++) {
      let lit = 0;
      for (let y = 0; y < CELL_HEIGHT; y++) {
        for (let x = 0; x < CELL_WIDTH; x++) {
          const i = ((row * CELL_HEIGHT + y) * image.width + col * CELL_WIDTH + x) * 4;
          if (image.data[i] + image.data[i + 1] + image.data[i + 2] > 384) lit++;
        }
      }
      if (lit >= (CELL_WIDTH * CELL_HEIGHT * 3) / 4) cells.push([row, col]);
    }
  }
  return cells;
}

function writePng(image, file) {
  const png = new PNG({ width: image.width, height: image.height });
  image.data.copy(png.data);
  for (let i = 3; i < png.data.length; i += 4) png.data[i] = 255;
  fs.writeFileSync(file, PNG.sync.write(png));
}

async function framesOver(ci) {
  const frames = [];
  for (let i = 0; i < FRAMES; i++) {
    frames.push(await frame(ci));
    await sleep(FRAME_GAP_MS);
  }
  return frames;
}

// The prompt is up when the screen has stopped changing.
async function waitForStillScreen(ci) {
  let last = null;
  let still = 0;
  while (still < 4) {
    await sleep(250);
    const current = (await frame(ci)).data;
    still = last && current.equals(last) ? still + 1 : 0;
    last = current;
  }
}

(async () => {
  const confPath = path.join(caseDir, "dosbox.conf");
  const conf = fs.existsSync(confPath) ? fs.readFileSync(confPath, "latin1") : machineConf();
  const listPath = path.join(caseDir, READ_ONLY_LIST);
  const readOnly = fs.existsSync(listPath)
    ? fs.readFileSync(listPath, "latin1").split(/\r?\n/).filter((line) => line.length > 0)
    : [];
  const ci = await emulators.dosboxXJspiDirect([conf, ...caseFiles(caseDir)]);
  let done = false;
  let ready = false;
  let go = false;
  // A key's line counts only once the key before it is on its way.
  let linesSeen = 0;
  let keysStarted = 0;
  ci.events().onStdout((message) => {
    if (message.includes(MARKER)) done = true;
    if (message.includes(READY)) ready = true;
    if (message.includes(GO)) go = true;
    if (linesSeen === keysStarted && linesSeen < keysAfter.length &&
        message.includes(keysAfter[linesSeen].text)) linesSeen++;
  });
  if (readOnly.length > 0) {
    while (!ready) await sleep(50);
    const FS = ci.transport.module.FS;
    FS.ignorePermissions = false;
    for (const file of readOnly) FS.chmod(file, 0o444);
    while (!go) {
      ci.simulateKeyPress(KEY_A);
      await sleep(200);
    }
  }
  // Keys are pressed from here, not from the output callback, where the
  // emulator does not take them.
  for (let key = 0; key < keysAfter.length; key++) {
    while (linesSeen <= key && !done) await sleep(20);
    if (linesSeen <= key) fail(`the batch ended before a line with "${keysAfter[key].text}" for key ${key + 1}`);
    keysStarted = key + 1;
    await pressKeys(ci, keysAfter[key].codes);
  }
  fs.mkdirSync(outDir, { recursive: true });
  if (promptCheck) {
    await waitForStillScreen(ci);
    const waiting = await framesOver(ci);
    writePng(waiting[0], path.join(outDir, "prompt.png"));
    await pressKeys(ci, [KEY_A]);
    while (!done) await sleep(100);
    const after = await framesOver(ci);
    fs.writeFileSync(path.join(outDir, "cursor.json"), JSON.stringify({
      waiting: waiting.map(solidCells),
      after: after.map(solidCells),
    }));
  }
  while (!done) await sleep(100);
  for (const file of homeFiles(await ci.fsTree())) {
    if (file.startsWith(".jsdos/")) continue;
    const target = path.join(outDir, file);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, Buffer.from(await ci.fsReadFile(file)));
  }
  await ci.exit();
  process.exit(0);
})().catch((error) => fail(String(error && error.stack ? error.stack : error)));
