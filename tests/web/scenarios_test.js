// The scenario table through window.baudlift.run in Chromium, each run's
// transcript and exit code and the files left at the end, with their
// stamps, compared with what the program's core gives on the host for the
// same inputs (written by web_cases): in the page served from its folder,
// and in the page in one file opened from disk (file://).
//
//   node scenarios_test.js WEB_FOLDER SINGLE_PAGE CASES_JSON
'use strict';
const fs = require('node:fs');
const { withPage, withFilePage, Checks, playTable, checkTable } = require('./browser.js');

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
    outcomes = await page.evaluate(playTable, cases);
    checkTable(checks, cases, outcomes, how);
    console.log(`${cases.length} cases, ${cases.reduce((n, c) => n + c.runs.length, 0)} runs in the page ${how}`);
  });
  return outcomes;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
