// The scenario table through window.baudlift.run in Chromium, each run's
// transcript and exit code and the files left at the end, with their
// stamps, compared with what the program's core gives on the host for the
// same inputs (written by web_cases): in the page served from its folder,
// and in the page in one file opened from disk (file://).
//
//   node scenarios_test.js WEB_FOLDER SINGLE_PAGE CASES_JSON
'use strict';
const fs = require('node:fs');
const { withPage, withFilePage, Checks } = require('./browser.js');

async function main() {
  const [folder, singlePage, casesFile] = process.argv.slice(2);
  const cases = JSON.parse(fs.readFileSync(casesFile, 'utf8'));
  const checks = new Checks();
  const served = await tableIn(withPage, folder, cases, checks, 'served');
  const fromDisk = await tableIn(withFilePage, singlePage, cases, checks, 'from disk');
  checks.equal(fromDisk, served, 'the page from disk gives what the served page gives');
  checks.end('scenario table in the page');
}

async function tableIn(open, where, cases, checks, how) {
  let outcomes = null;
  await open(where, async ({ page }) => {
    outcomes = await page.evaluate(async (all) => {
      const bytesOf = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
      const shown = (files) => files.map((f) => ({ name: f.name, bytes: btoa(String.fromCharCode(...f.bytes)),
                                                   stamp: f.stamp }));
      const out = [];
      for (const c of all) {
        let files = c.before.map((f) => ({ name: f.name, bytes: bytesOf(f.bytes), stamp: f.stamp }));
        const runs = [];
        for (const r of c.runs) {
          const result = await window.baudlift.run({ args: r.args, files, key: r.key,
                                                     machineByte: c.machineByte, freeBytes: c.freeBytes });
          runs.push({ transcript: btoa(result.transcript), exitCode: result.exitCode,
                      waitingForKey: result.waitingForKey });
          files = result.files;
        }
        out.push({ runs, after: shown(files) });
      }
      return out;
    }, cases);
    cases.forEach((c, i) => {
      const what = `${how}: ${c.name} at machine byte ${c.machineByte.toString(16)}h`;
      c.runs.forEach((run, r) => {
        const got = outcomes[i].runs[r];
        checks.equal(Buffer.from(got.transcript, 'base64').toString('latin1'),
                     Buffer.from(run.transcript, 'base64').toString('latin1'),
                     `${what}, run ${r} (${run.args}): transcript`);
        checks.equal(got.exitCode, run.exitCode, `${what}, run ${r}: exit code`);
        checks.equal(got.waitingForKey, false, `${what}, run ${r}: ran to its end`);
      });
      checks.equal(outcomes[i].after, c.after, `${what}: files left`);
    });
    console.log(`${cases.length} cases, ${cases.reduce((n, c) => n + c.runs.length, 0)} runs in the page ${how}`);
  });
  return outcomes;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
