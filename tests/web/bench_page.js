// Times the page in Chromium (tools/bench_web.sh runs it): one run of
// window.baudlift.run on a driver, the best of many and their median; and
// on a disk image, the page reading the dropped file apart from the run.
//
//   node bench_page.js WEB_FOLDER DRIVER IMAGE RUNS
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { withPage } = require('./browser.js');

async function main() {
  const [folder, driver, image, runs] = process.argv.slice(2);
  const served = { '/bench/COMM.DRV': path.resolve(driver), '/bench/DISK.HDI': path.resolve(image) };
  await withPage(folder, async ({ page }) => {
    const timing = await page.evaluate(async (count) => {
      const statistics = (times) => {
        const sorted = [...times].sort((a, b) => a - b);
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
      const file = new File([await (await fetch('/bench/DISK.HDI')).blob()], 'DISK.HDI');
      const readTimes = [];
      const runTimes = [];
      let imageExit;
      for (let i = 0; i < Math.min(count, 5); ++i) {
        let start = performance.now();
        const bytes = new Uint8Array(await file.arrayBuffer());
        readTimes.push(performance.now() - start);
        start = performance.now();
        const result = await window.baudlift.run({ args: '/P', image: bytes });
        runTimes.push(performance.now() - start);
        imageExit = result.exitCode;
      }
      return { driver: statistics(driverTimes), driverExit, read: statistics(readTimes),
               image: statistics(runTimes), imageExit, imageSize: file.size };
    }, Number(runs));
    const ms = (t) => `${t.toFixed(1)} ms`;
    console.log(`driver ${fs.statSync(driver).size} bytes, /P: best ${ms(timing.driver.best)}, ` +
                `median ${ms(timing.driver.median)} (exit code ${timing.driverExit}; goal at most 50 ms)`);
    console.log(`image ${timing.imageSize} bytes: reading the file best ${ms(timing.read.best)}, ` +
                `median ${ms(timing.read.median)}; the run /P best ${ms(timing.image.best)}, ` +
                `median ${ms(timing.image.median)} (exit code ${timing.imageExit})`);
  }, served);
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
