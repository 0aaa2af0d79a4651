// Times the page in each engine (tools/bench_web.sh runs it): the first run
// on a driver once the page has loaded, and the next; a disk image chosen
// with the page's file input and run with /P, from Run to the result on the
// page, and through window.baudlift.run on the same file the best of a few
// runs and the bytes it read. An engine that cannot read the image says
// why.
//
//   node bench_engines.js WEB_FOLDER DRIVER IMAGE [ENGINE...]
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { serve } = require('./browser.js');
const { kEngines, withEngine, waitFor } = require('./engines.js');

const ms = (t) => `${t.toFixed(1)} ms`;

async function main() {
  const [folder, driver, image, ...only] = process.argv.slice(2);
  const server = await serve(path.resolve(folder), { '/bench/COMM.DRV': path.resolve(driver) });
  const url = `http://127.0.0.1:${server.address().port}/`;
  const size = fs.statSync(image).size;
  try {
    for (const engine of only.length > 0 ? only : kEngines) {
      try {
        await withEngine(engine, { timeZone: 'Asia/Tokyo' }, async (session) => {
          await session.goto(url);
          const first = await session.evaluate(async () => {
            const bytes = new Uint8Array(await (await fetch('/bench/COMM.DRV')).arrayBuffer());
            const files = [{ name: 'COMM.DRV', bytes, stamp: 0x1A6D83C0 }];
            const times = [];
            for (let i = 0; i < 2; ++i) {
              const start = performance.now();
              await window.baudlift.run({ args: '/P', files, freeBytes: 1e9 });
              times.push(performance.now() - start);
            }
            return times;
          });
          console.log(`${engine}: the first run on a driver after the page loaded ${ms(first[0])}, the next ` +
                      `${ms(first[1])}`);
          await session.setFiles('#picker', [path.resolve(image)]);
          await waitFor(session, () => !document.getElementById('image-options').hidden, null, 'the image taken');
          await session.evaluate(() => {
            window.benchTimes = {};
            document.getElementById('run').addEventListener('click', () => {
              window.benchTimes.run = performance.now();
            }, { capture: true });
            new MutationObserver(() => {
              if (/Exit code|cannot/.test(document.getElementById('status').textContent)) {
                window.benchTimes.result ??= performance.now();
              }
            }).observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
          });
          await session.click('#run');
          const status = await waitFor(session, () => document.getElementById('problems').textContent ||
            window.benchTimes.result !== undefined && document.getElementById('status').textContent, null,
                                       'the result', 600000);
          const page = await session.evaluate(() => window.benchTimes.result - window.benchTimes.run);
          console.log(`${engine}: image ${size} bytes chosen in the page, /P: ${ms(page)} from Run to the result ` +
                      `(${status})`);
          await session.evaluate(() => {
            const input = document.createElement('input');
            input.type = 'file';
            input.id = 'bench-input';
            document.body.append(input);
          });
          await session.setFiles('#bench-input', [path.resolve(image)]);
          const runs = await session.evaluate(async () => {
            const file = document.getElementById('bench-input').files[0];
            const times = [];
            let last;
            for (let i = 0; i < 3; ++i) {
              const start = performance.now();
              last = await window.baudlift.run({ args: '/P', image: file });
              times.push(performance.now() - start);
            }
            return { best: Math.min(...times), bytesRead: last.bytesRead, reads: last.reads, exitCode: last.exitCode,
                     message: last.message ?? '' };
          });
          console.log(`${engine}: window.baudlift.run on the image, /P: best of 3 ${ms(runs.best)}, ${runs.bytesRead} ` +
                      `bytes read in ${runs.reads} reads (exit code ${runs.exitCode}${runs.message ? `: ${runs.message}` : ''})`);
        });
      } catch (error) {
        console.log(`${engine}: the image could not be run: ${String(error.message ?? error).split('\n')[0]}`);
      }
    }
  } finally {
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
