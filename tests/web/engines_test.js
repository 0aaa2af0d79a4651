// One table of rows, run in each engine the page's users have: Chromium,
// Firefox ESR and WebKitGTK (tests/web/engines.js starts them), each started
// once in Europe/London and once more in America/New_York for the stamp in
// that zone's summer-time gap. Every row compares with the program's core
// (the scenario table) or the host program on the same files:
//
// - the scenario table through window.baudlift.run, served and from disk
//   (baudlift.html as file://);
// - a run on files where the browser gives no storage estimate: told
//   2,147,450,880 bytes free, never 0;
// - a 64 MB HDI as a Blob, /P then /B, given back as `baudlift --image`
//   leaves it;
// - the page's own controls: files chosen in its file input (ASCII,
//   Japanese and a space in their names), /P run, the screen, the downloads
//   and BAUDLIFT.ZIP unpacked by Info-ZIP's unzip; the line the page shows
//   about writing into the user's file; the early start; each role control
//   named for its file; the downloads announced;
// - the language switched after the run; a folder DOS cannot be given, told
//   in Japanese on the Japanese page; names a browser would change, shown
//   and saved alike in the downloads and the ZIP; a file chosen during a
//   run refused with a line;
// - an image chosen in the file input, patched: its copy as
//   `baudlift --image` leaves it; then changed on disk after the run: its
//   copy's link refused with a line;
// - a 360-pixel page with a 42- and a 300-character name;
// - stamps in a summer-time gap shown from their DOS fields;
// - where the engine gives a dropped file's handle (Chromium), a real file
//   on disk dropped, run on, touched before the answer: not written, as
//   its date tells.
//
// A screenshot of the page in each engine is left in the output folder.
//
//   node engines_test.js WEB_FOLDER SINGLE_PAGE CASES_JSON BAUDLIFT MAKE_SAMPLE_DRIVER MAKE_DISK_IMAGE OUT [ENGINE...]
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { serve, Checks, screenOf, hostRun, zipEntries, playTable, checkTable } = require('./browser.js');
const { kEngines, withEngine, waitFor } = require('./engines.js');

const kLondon = 'Europe/London';
const kNewYork = 'America/New_York';
const kUnknownFree = 2147450880;
const kImageContainer = 'hdi-fat16-512:64';
const kSmallContainer = 'hdi-fat16-512';
// Names as users have them, for the ZIP through unzip.
const kNames = ['READ ME.TXT', '通信ドライバの控え.TXT'];
const kFreeLine = /Disk Free Space is (\d+) bytes/;

// A DOS stamp in `zone` of a time given as its local fields.
function zoneStamp(zone, milliseconds) {
  const parts = Object.fromEntries(new Intl.DateTimeFormat('en-US', {
    timeZone: zone, hourCycle: 'h23', year: 'numeric', month: 'numeric', day: 'numeric', hour: 'numeric',
    minute: 'numeric', second: 'numeric',
  }).formatToParts(new Date(milliseconds)).map((p) => [p.type, Number(p.value)]));
  const date = (parts.year - 1980) << 9 | parts.month << 5 | parts.day;
  return ((date << 16 | parts.hour << 11 | parts.minute << 5 | parts.second >> 1) >>> 0);
}

function stampText(stamp) {
  const two = (n) => String(n).padStart(2, '0');
  return `${1980 + (stamp >>> 25)}-${two(stamp >>> 21 & 15)}-${two(stamp >>> 16 & 31)} ` +
         `${two(stamp >>> 11 & 31)}:${two(stamp >>> 5 & 63)}:${two((stamp & 31) * 2)}`;
}

function folderFiles(folder, zone) {
  return fs.readdirSync(folder).sort().map((name) => {
    const file = path.join(folder, name);
    return { name, bytes: fs.readFileSync(file), stamp: zoneStamp(zone, fs.statSync(file).mtimeMs) };
  });
}

const inZone = (zone) => ({ env: { ...process.env, TZ: zone, MTOOLS_SKIP_CHECK: '1' } });

// An HDI holding \WINDOWS\SYSTEM\COMM.DRV.
function makeImage(tools, out, name, container) {
  const volume = path.join(out, `${name}.volume`);
  execFileSync(tools.makeImage, ['format', container, volume]);
  execFileSync('mmd', ['-i', volume, '::/WINDOWS', '::/WINDOWS/SYSTEM'], inZone(kLondon));
  execFileSync('mcopy', ['-m', '-i', volume, tools.driver, '::/WINDOWS/SYSTEM/'], inZone(kLondon));
  const image = path.join(out, name);
  execFileSync(tools.makeImage, ['wrap', container, volume, image]);
  fs.rmSync(volume);
  return image;
}

// In the page: the screen's text without the blanks that end its rows.
const pageScreen = () => document.getElementById('screen').innerText.replace(/[ \t]+$/gm, '').replace(/\n+$/, '');

// In the page: every download offered, sent back to the test's server.
async function sendDownloads() {
  const names = [];
  for (const link of document.querySelectorAll('#downloads a')) {
    const blob = await (await fetch(link.href)).blob();
    await fetch(`/upload/${encodeURIComponent(link.download)}`, { method: 'PUT', body: blob });
    names.push(link.download);
  }
  return names;
}

const statusSays = (text) => document.getElementById('status').textContent.includes(text) &&
                             document.getElementById('status').textContent;

// Opens the page and waits for it to start: a driver may give the page
// back before its module scripts have run.
async function open(session, url) {
  await session.goto(url);
  await waitFor(session, () => window.baudlift !== undefined, null, 'the page to start');
}

// Picks the radio or box of `value` and presses Run on the page.
async function runWith(session, value) {
  await session.click(`input[value="${value}"]`);
  await session.click('#run');
}

// The rows. Each gets the session, the test's context and the checks, and
// names its checks after itself.
const kRows = [
  ['the scenario table, served', async (s, c, checks, how) => {
    await open(s, c.url);
    checkTable(checks, c.cases, await s.evaluate(playTable, c.cases), how);
  }],
  ['the scenario table, from disk', async (s, c, checks, how) => {
    await open(s, `file://${c.singlePage}`);
    checkTable(checks, c.cases, await s.evaluate(playTable, c.cases), how);
  }],
  ['served without a free figure', async (s, c, checks, how) => {
    await open(s, c.url);
    const got = await s.evaluate(async (driver) => {
      Object.defineProperty(Navigator.prototype, 'storage', { get: () => undefined, configurable: true });
      const bytes = Uint8Array.from(atob(driver), (ch) => ch.charCodeAt(0));
      const result = await window.baudlift.run({ args: '/P', files: [{ name: 'COMM.DRV', bytes, stamp: 0x1A6D83C0 }] });
      return { transcript: result.transcript, exitCode: result.exitCode };
    }, c.driverBase64);
    checks.equal(kFreeLine.exec(got.transcript)?.[1], String(kUnknownFree), `${how}: the free space told`);
    checks.equal(got.exitCode, 0, `${how}: the driver patched`);
  }],
  ['a 64 MB image as a Blob, /P then /B', async (s, c, checks, how) => {
    await open(s, c.url);
    c.uploads.clear();
    const got = await s.evaluate(async () => {
      let image = await (await fetch('/IMAGE.HDI')).blob();
      const codes = [];
      for (const args of ['/P', '/B']) {
        const result = await window.baudlift.run({ args, image });
        codes.push([result.exitCode, result.imageChange]);
        image = result.image;
        await fetch(`/upload/${args.slice(1)}.HDI`, { method: 'PUT', body: image });
      }
      return codes;
    });
    checks.equal(got, [[c.image.p.exitCode, 'copy'], [c.image.b.exitCode, 'copy']], `${how}: exit codes`);
    checks.expect(c.uploads.get('P.HDI')?.equals(fs.readFileSync(c.image.afterP)), `${how}: /P as --image leaves it`);
    checks.expect(c.uploads.get('B.HDI')?.equals(fs.readFileSync(c.image.afterB)), `${how}: /B as --image leaves it`);
  }],
  ['the page\'s own controls', async (s, c, checks, how) => {
    await open(s, c.url);
    const early = await waitFor(s, () => performance.getEntriesByType('resource')
      .some((e) => e.name.endsWith('/baudlift.wasm')), null, 'the module fetched at load, before any run', 10000)
      .catch(() => false);
    checks.expect(early, `${how}: the module fetched at load, before any run`);
    const inPlace = await s.evaluate(() => ({
      button: !document.getElementById('open-in-place').hidden, line: !document.getElementById('no-in-place').hidden,
      text: document.getElementById('no-in-place').textContent.replace(/\s+/g, ' ').trim(),
      handles: typeof window.showOpenFilePicker === 'function',
    }));
    checks.equal([inPlace.button, inPlace.line], [inPlace.handles, !inPlace.handles],
                 `${how}: the in-place button where the engine gives handles, else the line`);
    if (!inPlace.handles) {
      checks.equal(inPlace.text, 'This browser cannot write into a file on your disk: a disk image comes back as a ' +
                   'changed copy to download, which you save over the original or beside it.', `${how}: the line`);
    }
    await s.setFiles('#picker', c.picked);
    await waitFor(s, (n) => document.querySelectorAll('#inputs li').length === n, c.picked.length, 'the files listed');
    checks.equal(await s.evaluate(() => [...document.querySelectorAll('#inputs select')].map((e) => e.getAttribute('aria-label'))),
                 c.pickedNames.map((name) => `Role of ${name}`), `${how}: each role control named for its file`);
    await runWith(s, '/P');
    await waitFor(s, statusSays, 'Exit code', 'the run');
    const shown = await s.evaluate(pageScreen);
    const free = kFreeLine.exec(shown);
    checks.expect(free !== null && Number(free[1]) > 0, `${how}: the free space told, not 0:\n${shown}`);
    checks.equal(shown, screenOf(c.host.transcript.replace(kFreeLine.exec(c.host.transcript)[1], free?.[1] ?? '')),
                 `${how}: the screen after /P`);
    checks.equal(await s.evaluate(() => [document.getElementById('status').textContent,
                                         document.getElementById('outcome').textContent,
                                         document.getElementById('outcome').getAttribute('role')]),
                 [`Exit code ${c.host.exitCode}`, `${c.expected.length} files are offered below, and BAUDLIFT.ZIP with all ` +
                  'of them.', 'status'], `${how}: the status and the downloads announced`);
    c.uploads.clear();
    checks.equal(await s.evaluate(sendDownloads), [...c.expected.map((f) => f.name), 'BAUDLIFT.ZIP'],
                 `${how}: the downloads`);
    for (const file of c.expected) {
      checks.expect(c.uploads.get(file.name)?.equals(file.bytes), `${how}: the bytes of ${file.name}`);
    }
    checks.equal(await s.evaluate(() => [...document.querySelectorAll('#downloads li')].map((e) => e.textContent)),
                 [...c.expected.map((f) => `${f.name} (${f.bytes.length} bytes, ${stampText(f.stamp)})`),
                  'BAUDLIFT.ZIP (every file above, with its DOS date and time)'], `${how}: the downloads' notes`);
    const zip = c.uploads.get('BAUDLIFT.ZIP');
    checks.equal(zipEntries(zip).map((e) => [e.name, e.stamp]), c.expected.map((f) => [f.name, f.stamp]),
                 `${how}: the ZIP's names and stamps`);
    const unzipped = path.join(c.out, `${how.split(':')[0]}-unzipped`);
    fs.rmSync(unzipped, { recursive: true, force: true });
    fs.writeFileSync(`${unzipped}.zip`, zip);
    execFileSync('unzip', ['-q', `${unzipped}.zip`, '-d', unzipped], { env: { ...process.env, TZ: kLondon, LANG: 'C.UTF-8' } });
    const names = fs.readdirSync(unzipped).sort();
    const expectedNames = c.expected.map((f) => f.name);
    checks.equal(names, expectedNames, `${how}: unzip gives the names`);
    if (names.join('/') === expectedNames.join('/')) {
      checks.equal(folderFiles(unzipped, kLondon).map((f, i) => [f.stamp, f.bytes.equals(c.expected[i].bytes)]),
                   c.expected.map((f) => [f.stamp, true]), `${how}: unzip gives the stamps and bytes`);
    }

    // The same run's lines in Japanese, and back.
    await s.evaluate(() => {
      const select = document.getElementById('language');
      select.value = 'ja';
      select.dispatchEvent(new Event('change'));
    });
    checks.equal(await s.evaluate(() => [document.getElementById('status').textContent,
                                         document.getElementById('outcome').textContent,
                                         document.querySelector('#downloads li').textContent,
                                         document.querySelector('#inputs select').getAttribute('aria-label')]),
                 [`終了コード ${c.host.exitCode}`, `${c.expected.length} 個のファイルと、それを全部まとめた BAUDLIFT.ZIP を下から` +
                  'ダウンロードできます。', `${c.expected[0].name}（${c.expected[0].bytes.length} バイト、` +
                  `${stampText(c.expected[0].stamp)}）`, `${c.expected[0].name} の役割`],
                 `${how}: the run's lines after the switch to Japanese`);
    await s.screenshot(path.join(c.out, `web-page-${how.split(':')[0]}.png`));

    // A file chosen while the help waits for its key: refused with a line.
    await runWith(s, '/?');
    await waitFor(s, () => document.getElementById('status').classList.contains('waiting'), null, 'the key wait');
    await s.setFiles('#picker', [c.picked[0]]);
    const refused = await waitFor(s, () => document.getElementById('problems').textContent, null, 'the refusal');
    checks.equal(refused, 'COMM.DRV は受け付けませんでした（実行中です）。実行が終わってから、もう一度選んでください。',
                 `${how}: a file chosen during a run, refused in the page's language`);
    await s.press('x');
    await waitFor(s, statusSays, '終了コード', 'the help\'s end');
    checks.equal(await s.evaluate(() => document.querySelectorAll('#inputs li').length), c.expected.length,
                 `${how}: the files of the run kept`);
    await s.evaluate(() => {
      const select = document.getElementById('language');
      select.value = 'en';
      select.dispatchEvent(new Event('change'));
    });
  }],
  ['names a browser would change', async (s, c, checks, how) => {
    await open(s, c.url);
    await s.evaluate((driver) => {
      const bytes = Uint8Array.from(atob(driver), (ch) => ch.charCodeAt(0));
      const transfer = new DataTransfer();
      for (const name of ['COMM.DRV', 'COMM.DRV ', '../x.drv']) transfer.items.add(new File([bytes], name));
      const zone = document.getElementById('drop');
      zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, c.driverBase64);
    await waitFor(s, () => document.querySelectorAll('#inputs li').length === 3, null, 'the files dropped');
    const facts = await s.evaluate(() => [...document.querySelectorAll('#inputs .facts')]
      .map((e) => e.textContent.replace(/^[\d,]+ bytes, [\d :-]+/, '')));
    await s.click('#run');
    await waitFor(s, statusSays, 'Exit code', 'the run');
    c.uploads.clear();
    await s.evaluate(sendDownloads);
    const got = await s.evaluate(() => ({
      links: [...document.querySelectorAll('#downloads a')].map((a) => [a.textContent, a.download]),
      notes: [...document.querySelectorAll('#downloads li')].map((e) => e.textContent),
    }));
    checks.equal(facts, ['', ', saved as COMM.DRV_', ', taken as .._X.DRV, saved as ___X.DRV'],
                 `${how}: the names' changes told beside them`);
    const saved = ['COMM.DRV', 'COMM.DRV_', 'COMM_ORG.DRV', '___X.DRV'];
    checks.equal(got.links.slice(0, -1).map(([text, name]) => text === name && name).sort(), saved,
                 `${how}: the downloads under the names told`);
    checks.equal(zipEntries(c.uploads.get('BAUDLIFT.ZIP')).map((e) => e.name).sort(), saved, `${how}: the ZIP alike`);
    checks.expect(got.notes.some((note) => note.includes('the program\'s "COMM.DRV "')),
                  `${how}: the program's own name given beside the download`);
  }],
  ['a folder DOS cannot be given, in Japanese', async (s, c, checks, how) => {
    await open(s, c.url);
    await s.evaluate(() => {
      const select = document.getElementById('language');
      select.value = 'ja';
      select.dispatchEvent(new Event('change'));
    });
    await s.setFiles('#picker', [c.smallImage]);
    await waitFor(s, () => !document.getElementById('image-options').hidden, null, 'the image options');
    await s.evaluate(() => { document.getElementById('folder').value = '\\WINDOWS\\日本'; });
    await s.click('#run');
    const line = await waitFor(s, () => document.getElementById('problems').textContent, null, 'the line');
    checks.equal([line, await s.evaluate(() => document.getElementById('status').textContent)],
                 ['ディレクトリ \\WINDOWS\\日本 には DOS に渡せない文字「日」があります。DOS で使える文字で指定するか、空欄に' +
                  'してください。', ''], `${how}: told in the problems line, in Japanese`);
  }],
  ['an image changed on disk after the run', async (s, c, checks, how) => {
    await open(s, c.url);
    const image = path.join(c.out, `${how.split(':')[0]}-CHANGING.HDI`);
    fs.copyFileSync(c.smallImage, image);
    await s.setFiles('#picker', [image]);
    await waitFor(s, () => !document.getElementById('image-options').hidden, null, 'the image options');
    await s.click('#run');
    await waitFor(s, statusSays, 'Exit code', 'the run');
    checks.equal(await s.evaluate(() => document.getElementById('outcome').textContent),
                 `The changed copy of ${path.basename(image)} is offered below.`, `${how}: the copy offered`);
    c.uploads.clear();
    await s.evaluate(sendDownloads);
    checks.expect(c.uploads.get(path.basename(image))?.equals(fs.readFileSync(c.smallImagePatched)),
                  `${how}: the copy, chosen in the file input, as --image leaves it`);
    fs.copyFileSync(c.smallImagePatched, image);
    fs.utimesSync(image, new Date(), new Date(Date.now() + 5000));
    await s.click('#downloads a');
    const line = await waitFor(s, () => document.getElementById('problems').textContent, null, 'the line');
    checks.equal([line, await s.evaluate(() => document.querySelectorAll('#downloads a').length)],
                 [`${path.basename(image)} changed or went away on your disk since the run, so its changed copy cannot ` +
                  'be made: choose it again and run once more.', 0], `${how}: its link refused with a line`);
  }],
  ['360 pixels with long names', async (s, c, checks, how) => {
    await open(s, c.url);
    const got = await s.evaluate(async ({ driver, url }) => {
      const frame = document.createElement('iframe');
      frame.style.cssText = 'width: 360px; height: 740px; border: 0';
      document.body.append(frame);
      const until = async (test, what) => {
        for (const end = Date.now() + 60000; !test();) {
          if (Date.now() > end) throw new Error(`waited a minute for ${what}`);
          await new Promise((r) => setTimeout(r, 20));
        }
      };
      await new Promise((resolve) => { frame.onload = resolve; frame.src = url; });
      const inner = frame.contentWindow;
      await until(() => inner.baudlift, 'the page in the frame');
      const bytes = Uint8Array.from(atob(driver), (ch) => ch.charCodeAt(0));
      const page = inner.document;
      const drop = async (names) => {
        const transfer = new inner.DataTransfer();
        for (const name of names) transfer.items.add(new inner.File([bytes], name));
        page.getElementById('drop').dispatchEvent(new inner.DragEvent('drop', { dataTransfer: transfer, bubbles: true,
                                                                                 cancelable: true }));
        const listed = () => [...page.querySelectorAll('#inputs .name')].map((e) => e.textContent).join('/');
        await until(() => listed() === names.join('/'), 'the files dropped');
      };
      const width = () => [page.documentElement.scrollWidth, page.documentElement.clientWidth];
      const long = `${'N'.repeat(296)}.DRV`;
      await drop(['COMM.DRV', `${'LONG'.repeat(10)}.X`]);
      page.getElementById('run').click();
      await until(() => /Exit code/.test(page.getElementById('status').textContent), 'the run');
      const afterRun = [...width(), page.querySelectorAll('#downloads a').length];
      await drop(['COMM.DRV', long]);
      return { long: long.length, afterRun, refused: [...width(), page.getElementById('problems').textContent] };
    }, { driver: c.driverBase64, url: c.url });
    checks.expect(got.afterRun[0] <= got.afterRun[1] && got.afterRun[2] === 4,
                  `${how}: a 42-character name, after the run: ${got.afterRun[0]} pixels wide in ${got.afterRun[1]}, ` +
                  `${got.afterRun[2]} downloads`);
    checks.expect(got.long === 300 && got.refused[0] <= got.refused[1] &&
                  got.refused[2] === `${'N'.repeat(296)}.DRV cannot be given to DOS under this name.`,
                  `${how}: a 300-character name, refused: ${got.refused[0]} pixels wide in ${got.refused[1]}: ${got.refused[2]}`);
  }],
  ['a stamp in London\'s summer-time gap', async (s, c, checks, how) => {
    await open(s, c.url);
    await s.setFiles('#picker', [c.gapDriver]);
    await waitFor(s, () => document.querySelectorAll('#inputs li').length === 1, null, 'the file listed');
    await runWith(s, '/P');
    await waitFor(s, statusSays, 'Exit code', 'the run');
    const notes = await s.evaluate(() => [...document.querySelectorAll('#downloads li')].map((e) => e.textContent));
    checks.expect(notes.includes('COMM.DRV (10480 bytes, 2026-03-29 01:11:00)'),
                  `${how}: the patched driver's stamp as the program set it:\n${notes.join('\n')}`);
  }],
  ['a real file\'s handle, its date checked', async (s, c, checks, how) => {
    await open(s, c.url);
    const real = path.join(c.out, 'real', 'WIN31.HDI');
    fs.mkdirSync(path.dirname(real), { recursive: true });
    fs.copyFileSync(c.smallImage, real);
    await s.dropFiles('#drop', [real]);
    await waitFor(s, () => /can be changed in place/.test(document.getElementById('inputs').textContent), null,
                  'the handle of the file dropped');
    // Headless, the browser's question for writing cannot be answered: the
    // page is told it was granted, and the write is refused before it asks.
    await s.evaluate(() => { FileSystemHandle.prototype.requestPermission = async () => 'granted'; });
    await s.click('#run');
    await waitFor(s, () => !document.getElementById('confirm').hidden, null, 'the question');
    const later = Date.now() / 1000 + 60;
    fs.utimesSync(real, later, later);
    await s.click('#confirm-write');
    checks.equal(await waitFor(s, () => document.getElementById('outcome').textContent, null, 'the outcome'),
                 'WIN31.HDI was not written (InvalidStateError): the changed copy is offered below.',
                 `${how}: touched after the run, its bytes the same: not written`);
    checks.expect(fs.readFileSync(real).equals(fs.readFileSync(c.smallImage)), `${how}: the file as it was`);
  }, ['chromium']],
];

// In New York: a driver BAUDLIFT patched in Tokyo, where 2026-03-08 02:30:00
// was a time, undone with /R: the stamp it recorded, shown as held.
const kNewYorkRow = ['a stamp in New York\'s summer-time gap', async (s, c, checks, how) => {
  await open(s, c.url);
  await s.setFiles('#picker', [c.patchedInTokyo]);
  await waitFor(s, () => document.querySelectorAll('#inputs li').length === 1, null, 'the file listed');
  await runWith(s, '/R');
  await waitFor(s, statusSays, 'Exit code', 'the run');
  const notes = await s.evaluate(() => [...document.querySelectorAll('#downloads li')].map((e) => e.textContent));
  checks.expect(notes.includes('COMM_ORG.DRV (10480 bytes, 2026-03-08 02:30:00)'),
                `${how}: the restored driver's stamp as recorded:\n${notes.join('\n')}`);
}];

async function rowsIn(engine, zone, rows, context, checks) {
  await withEngine(engine, { timeZone: zone }, async (session) => {
    for (const [name, row, only = kEngines] of rows) {
      if (!only.includes(engine)) continue;
      const start = Date.now();
      const before = checks.failed.length;
      try {
        await row(session, context, checks, `${engine}: ${name}`);
      } catch (error) {
        checks.expect(false, `${engine}: ${name}: ${error.stack ?? error}`);
      }
      const held = checks.failed.length === before;
      console.log(`${held ? 'passed' : 'FAILED'} ${engine}: ${name} (${Date.now() - start} ms)`);
    }
  });
}

async function main() {
  const [folder, singlePage, casesFile, program, makeDriver, makeImageTool, out, ...only] =
    process.argv.slice(2).map((p, i) => (i < 7 ? path.resolve(p) : p));
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(path.join(out, 'picked'), { recursive: true });
  const driver = path.join(out, 'picked', 'COMM.DRV');
  execFileSync(makeDriver, [driver]);
  // The driver's date: 15 June 1994, 10:20:30 in London.
  const driverTime = Date.UTC(1994, 5, 15, 9, 20, 30) / 1000;
  fs.utimesSync(driver, driverTime, driverTime);
  const picked = [driver];
  for (const name of kNames) {
    fs.writeFileSync(path.join(out, 'picked', name), `${name}\r\n`);
    fs.utimesSync(path.join(out, 'picked', name), driverTime, driverTime);
    picked.push(path.join(out, 'picked', name));
  }
  const hostFolder = path.join(out, 'host');
  fs.mkdirSync(hostFolder);
  for (const file of picked) fs.copyFileSync(file, path.join(hostFolder, path.basename(file)));
  for (const file of picked) fs.utimesSync(path.join(hostFolder, path.basename(file)), driverTime, driverTime);
  const host = hostRun(program, hostFolder, ['/P'], '', kLondon);

  const tools = { makeImage: makeImageTool, driver };
  const image = makeImage(tools, out, 'IMAGE.HDI', kImageContainer);
  const afterP = path.join(out, 'host-P.HDI');
  fs.copyFileSync(image, afterP);
  const p = hostRun(program, out, ['--image', afterP, '/P'], '', kLondon);
  const afterB = path.join(out, 'host-B.HDI');
  fs.copyFileSync(afterP, afterB);
  const b = hostRun(program, out, ['--image', afterB, '/B'], '', kLondon);
  const smallImage = makeImage(tools, out, 'WIN31.HDI', kSmallContainer);
  const smallImagePatched = path.join(out, 'WIN31-patched.HDI');
  fs.copyFileSync(smallImage, smallImagePatched);
  hostRun(program, out, ['--image', smallImagePatched, '/P'], '', kLondon);

  // Dated at noon of the day London's clocks go forward; /P stamps the
  // patched driver 01:11:00 of that day, an hour London skips.
  const gapDriver = path.join(out, 'gap', 'COMM.DRV');
  fs.mkdirSync(path.dirname(gapDriver));
  fs.copyFileSync(driver, gapDriver);
  fs.utimesSync(gapDriver, Date.UTC(2026, 2, 29, 11) / 1000, Date.UTC(2026, 2, 29, 11) / 1000);
  const tokyo = path.join(out, 'tokyo');
  fs.mkdirSync(tokyo);
  fs.copyFileSync(driver, path.join(tokyo, 'COMM.DRV'));
  const inTokyo = Date.UTC(2026, 2, 7, 17, 30) / 1000;
  fs.utimesSync(path.join(tokyo, 'COMM.DRV'), inTokyo, inTokyo);
  hostRun(program, tokyo, ['/N'], '', 'Asia/Tokyo');
  const patchedInTokyo = path.join(out, 'tokyo-patched', 'COMM.DRV');
  fs.mkdirSync(path.dirname(patchedInTokyo));
  fs.copyFileSync(path.join(tokyo, 'BAUDLIFT.DRV'), patchedInTokyo);

  const uploads = new Map();
  const server = await serve(folder, { '/IMAGE.HDI': image }, uploads);
  const context = {
    url: `http://127.0.0.1:${server.address().port}/`, singlePage, out, uploads, picked,
    cases: JSON.parse(fs.readFileSync(casesFile, 'utf8')), pickedNames: picked.map((f) => path.basename(f)),
    host, expected: folderFiles(hostFolder, kLondon), driverBase64: fs.readFileSync(driver).toString('base64'),
    image: { p, b, afterP, afterB }, smallImage, smallImagePatched, gapDriver, patchedInTokyo,
  };
  const checks = new Checks();
  try {
    for (const engine of only.length > 0 ? only : kEngines) {
      await rowsIn(engine, kLondon, kRows, context, checks);
      await rowsIn(engine, kNewYork, [kNewYorkRow], context, checks);
    }
  } finally {
    server.close();
  }
  for (const name of ['IMAGE.HDI', 'host-P.HDI', 'host-B.HDI']) fs.rmSync(path.join(out, name));
  checks.end('the page in every engine');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
