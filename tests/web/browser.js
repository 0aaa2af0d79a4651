// What the browser tests share: the page's folder served over http on
// 127.0.0.1 (a port of the system's choice), or the page in one file opened
// from disk; Debian's Chromium started headless by playwright-core, and a
// page opened in a pinned time zone and language; the memory its renderer
// takes.
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { chromium } = require('playwright-core');

const kTimeZone = 'Asia/Tokyo';
// Chromium's own calls to the network, off: the machine reaches none.
const kClosedNetwork = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                        '--disable-component-update', '--disable-sync'];
const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// `extra`: more files to serve, by path ('/WIN31.HDI': a file of the test).
// `uploads`: where a page's PUT /upload/NAME leaves its body, by NAME (a
// download the page offers, fetched and sent back to the test).
function serve(folder, extra, uploads = new Map()) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    if (request.method === 'PUT' && url.pathname.startsWith('/upload/')) {
      const parts = [];
      request.on('data', (part) => parts.push(part));
      request.on('end', () => {
        uploads.set(decodeURIComponent(url.pathname.slice('/upload/'.length)), Buffer.concat(parts));
        response.writeHead(204).end();
      });
      return;
    }
    const name = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    const file = extra[url.pathname] ?? path.join(folder, name);
    if (!(url.pathname in extra) && !file.startsWith(folder + path.sep) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] ?? 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function chromiumOnPath() {
  return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
}

// Opens `url` in a new browser; `body` gets {page, context, url}, once the
// page has started unless `started` is false. `options`: the browser
// context's, over the pinned zone and English. Everything is closed again
// whatever `body` does; the page's own errors fail the test.
async function withBrowser(url, body, options, started = true) {
  const browser = await chromium.launch({ executablePath: chromiumOnPath(), args: kClosedNetwork });
  try {
    const context = await browser.newContext({ timezoneId: kTimeZone, locale: 'en-US', acceptDownloads: true,
                                               ...options });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(url);
    if (started) await page.waitForFunction(() => window.baudlift !== undefined);
    await body({ page, context, url });
    if (errors.length > 0) throw new Error(`errors in the page:\n${errors.join('\n')}`);
  } finally {
    await browser.close();
  }
}

// The page of `folder`, served; `extra` as for serve.
async function withPage(folder, body, extra = {}, options = {}) {
  const server = await serve(path.resolve(folder), extra);
  try {
    await withBrowser(`http://127.0.0.1:${server.address().port}/`, body, options);
  } finally {
    server.close();
  }
}

// A page opened from disk: the page in one file, or `started` false for
// one that is not expected to start.
async function withFilePage(file, body, options = {}, started = true) {
  await withBrowser(`file://${path.resolve(file)}`, body, options, started);
}

// The renderer processes of the browsers this test started (its own
// descendants): resident and peak resident memory, in bytes, summed.
function rendererMemory() {
  const parents = new Map();
  const renderers = [];
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      parents.set(pid, stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) renderers.push(pid);
    } catch {
      // gone meanwhile
    }
  }
  const ours = (pid) => {
    for (let at = pid; at && at !== '0' && at !== '1'; at = parents.get(at)) {
      if (at === String(process.pid)) return true;
    }
    return false;
  };
  let resident = 0;
  let peak = 0;
  for (const pid of renderers.filter(ours)) {
    try {
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      resident += Number(/VmRSS:\s+(\d+)/.exec(status)[1]) * 1024;
      peak += Number(/VmHWM:\s+(\d+)/.exec(status)[1]) * 1024;
    } catch {
      // gone meanwhile
    }
  }
  return { resident, peak };
}

// A time in the pinned zone as DOS packs it (Tokyo keeps no summer time).
function tokyoStamp(milliseconds) {
  const d = new Date(milliseconds + 9 * 3600 * 1000);
  const date = (d.getUTCFullYear() - 1980) << 9 | (d.getUTCMonth() + 1) << 5 | d.getUTCDate();
  const time = d.getUTCHours() << 11 | d.getUTCMinutes() << 5 | d.getUTCSeconds() >> 1;
  return (date << 16 | time) >>> 0;
}

// A screen as the program's output leaves it: lines of CR LF, tabs to every
// eighth column, the cursor sequences shown nowhere, and a line erased from
// its start by CR and ESC[2K.
function screenOf(transcript) {
  return transcript.split('\r\n').map((line) => {
    const erased = line.lastIndexOf('\r\x1b[2K');
    const kept = (erased >= 0 ? line.slice(erased + 5) : line).replace(/\x1b\[>5[hl]/g, '');
    let out = '';
    for (const c of kept) {
      if (c === '\t') do out += ' '; while (out.length % 8 !== 0);
      else out += c;
    }
    return out.replace(/\s+$/, '');
  }).join('\n').replace(/\n+$/, '');
}

// The page's screen as text, without the blanks that end its rows.
async function screenText(page) {
  return (await page.locator('#screen').innerText()).replace(/[ \t]+$/gm, '').replace(/\n+$/, '');
}

// The program run on the host with its output captured, in the pinned zone
// unless another is given.
function hostRun(program, folder, args, input = '', zone = kTimeZone) {
  const options = { cwd: folder, input, stdio: 'pipe', env: { ...process.env, TZ: zone } };
  try {
    const out = execFileSync(program, args, options);
    return { transcript: out.toString('latin1'), errors: '', exitCode: 0 };
  } catch (error) {
    if (error.stdout === undefined) throw error;
    return { transcript: error.stdout.toString('latin1'), errors: error.stderr.toString('latin1'),
             exitCode: error.status };
  }
}

// The entries of a ZIP of stored entries: name (UTF-8 where the entry's
// flag says so), flags, method, DOS stamp, bytes.
function zipEntries(zip) {
  const entries = [];
  for (let at = 0; zip.readUInt32LE(at) === 0x04034B50;) {
    const flags = zip.readUInt16LE(at + 6);
    const method = zip.readUInt16LE(at + 8);
    const time = zip.readUInt16LE(at + 10);
    const date = zip.readUInt16LE(at + 12);
    const size = zip.readUInt32LE(at + 18);
    const nameLength = zip.readUInt16LE(at + 26);
    const extra = zip.readUInt16LE(at + 28);
    const name = zip.toString(flags & 0x800 ? 'utf8' : 'latin1', at + 30, at + 30 + nameLength);
    const start = at + 30 + nameLength + extra;
    entries.push({ name, flags, method, stamp: (date << 16 | time) >>> 0, bytes: zip.subarray(start, start + size) });
    at = start + size;
  }
  return entries;
}

// Counts checks and names each failure; the exit code says whether all held.
class Checks {
  constructor() {
    this.passed = 0;
    this.failed = [];
  }
  expect(held, what) {
    if (held) this.passed += 1;
    else this.failed.push(what);
  }
  equal(actual, expected, what) {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    this.expect(a === e, `${what}:\n  got      ${a}\n  expected ${e}`);
  }
  end(name) {
    for (const failure of this.failed) console.log(`FAIL ${failure}`);
    console.log(`${name}: ${this.passed} checks held, ${this.failed.length} failed`);
    process.exitCode = this.failed.length === 0 ? 0 : 1;
  }
}

// In the page: every case of the scenario table (web_cases' JSON) played
// through window.baudlift.run; each run's transcript (base64), exit code and
// whether it waits for a key, and the files left, as the JSON holds them.
async function playTable(all) {
  const bytesOf = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const base64 = (bytes) => {
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
    return btoa(text);
  };
  const shown = (files) => files.map((f) => ({ name: f.name, bytes: base64(f.bytes), stamp: f.stamp }));
  const out = [];
  for (const c of all) {
    let files = c.before.map((f) => ({ name: f.name, bytes: bytesOf(f.bytes), stamp: f.stamp }));
    const runs = [];
    for (const r of c.runs) {
      const result = await window.baudlift.run({ args: r.args, files, key: r.key, machineByte: c.machineByte,
                                                 freeBytes: c.freeBytes });
      runs.push({ transcript: btoa(result.transcript), exitCode: result.exitCode, waitingForKey: result.waitingForKey });
      files = result.files;
    }
    out.push({ runs, after: shown(files) });
  }
  return out;
}

// Each case's outcome in the page against the core's, one check a run and
// one for the files left.
function checkTable(checks, cases, outcomes, how) {
  cases.forEach((c, i) => {
    const what = `${how}: ${c.name} at machine byte ${c.machineByte.toString(16)}h`;
    c.runs.forEach((run, r) => {
      const got = outcomes[i].runs[r];
      checks.equal(Buffer.from(got.transcript, 'base64').toString('latin1'),
                   Buffer.from(run.transcript, 'base64').toString('latin1'), `${what}, run ${r} (${run.args}): transcript`);
      checks.equal(got.exitCode, run.exitCode, `${what}, run ${r}: exit code`);
      checks.equal(got.waitingForKey, false, `${what}, run ${r}: ran to its end`);
    });
    // In one key order whatever the driver gives back.
    const files = (list) => list.map((f) => ({ name: f.name, bytes: f.bytes, stamp: f.stamp }));
    checks.equal(files(outcomes[i].after), files(c.after), `${what}: files left`);
  });
}

module.exports = { kClosedNetwork, serve, withPage, withFilePage, rendererMemory, tokyoStamp, Checks, kTimeZone, screenOf,
                   screenText, hostRun, zipEntries, playTable, checkTable };
