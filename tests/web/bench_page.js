// Times the page in Chromium (tools/bench_web.sh runs it): one run of
// window.baudlift.run on a driver, the best of many and their median; and a
// disk image chosen with the page's file input and run with /P: the time
// from the file chosen to the result on the page, the renderer's peak
// memory above the empty page's, and through window.baudlift.run the time
// of the run and the bytes it read of the image.
//
//   node bench_page.js WEB_FOLDER DRIVER IMAGE RUNS
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { withPage, rendererMemory } = require('./browser.js');

const ms = (t) => `${t.toFixed(1)} ms`;
const mb = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;

async function main() {
  const [folder, driver, image, runs] = process.argv.slice(2);
  const served = { '/bench/COMM.DRV': path.resolve(driver) };
  await withPage(folder, async ({ page }) => {
    const empty = rendererMemory();
    await page.evaluate(() => {
      window.benchTimes = {};
      document.getElementById('picker').addEventListener('change', () => {
        window.benchTimes.chosen = performance.now();
      }, { capture: true });
      document.getElementById('run').addEventListener('click', () => {
        window.benchTimes.run = performance.now();
      }, { capture: true });
      new MutationObserver(() => {
        if (/Exit code/.test(document.getElementById('status').textContent)) {
          window.benchTimes.result ??= performance.now();
        }
      }).observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
    });
    await page.setInputFiles('#picker', path.resolve(image));
    await page.getByRole('button', { name: 'Run BAUDLIFT' }).click();
    await page.locator('#status', { hasText: 'Exit code' }).waitFor();
    const used = rendererMemory();
    const times = await page.evaluate(() => window.benchTimes);
    const status = await page.locator('#status').innerText();

    await page.evaluate(() => {
      const input = document.createElement('input');
      input.type = 'file';
      input.id = 'bench-input';
      input.hidden = true;
      document.body.append(input);
    });
    await page.setInputFiles('#bench-input', path.resolve(image));
    const timing = await page.evaluate(async (count) => {
      const statistics = (all) => {
        const sorted = [...all].sort((a, b) => a - b);
        return { best: sorted[0], median: sorted[sorted.length >> 1] };
      };
      const driverBytes = new Uint8Array(await (await fetch('/bench/COMM.DRV')).arrayBuffer());
      const files = [{ name: 'COMM.DRV', bytes: driverBytes, stamp: 0x1A6D83C0 }];
      const driverTimes = [];
      let driverExit;
      for (let i = 0; i < count; ++i) {
        const start = performance.now();
        const result = await window.baudlift.run({ args: '/P', files, freeBytes: 1e9 });
        driverTimes.push(performance.now() - start);
        driverExit = result.exitCode;
      }
      const file = document.getElementById('bench-input').files[0];
      const imageTimes = [];
      let last;
      for (let i = 0; i < Math.min(count, 5); ++i) {
        const start = performance.now();
        last = await window.baudlift.run({ args: '/P', image: file });
        imageTimes.push(performance.now() - start);
      }
      return { driver: statistics(driverTimes), driverExit, image: statistics(imageTimes), imageExit: last.exitCode,
               bytesRead: last.bytesRead, reads: last.reads, written: last.written.length, size: file.size };
    }, Number(runs));
    console.log(`driver ${fs.statSync(driver).size} bytes, /P: best ${ms(timing.driver.best)}, ` +
                `median ${ms(timing.driver.median)} (exit code ${timing.driverExit}; goal at most 50 ms)`);
    console.log(`image ${timing.size} bytes chosen in the page, /P: ${ms(times.result - times.chosen)} from the file ` +
                `chosen to the result (${ms(times.result - times.run)} from Run; goal at most 300 ms; ${status})`);
    console.log(`renderer memory: ${mb(empty.resident)} with the empty page, peak ${mb(used.peak)}: ` +
                `${mb(used.peak - empty.resident)} above it (goal at most 64 MB)`);
    console.log(`window.baudlift.run on the image, /P: best ${ms(timing.image.best)}, median ${ms(timing.image.median)}, ` +
                `${timing.bytesRead} bytes read in ${timing.reads} reads, ${timing.written} places changed ` +
                `(exit code ${timing.imageExit})`);
  }, served);
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
