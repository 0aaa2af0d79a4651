// The page as people with other means and other names use it, in Chromium:
// the keyboard alone from the first focus to the file chooser and Run, the
// status in the live region, the focus kept after a run, one run for a
// double click; a new file clearing the old results; a file changed on disk
// after it was chosen told as unreadable; a 360-pixel screen without a
// horizontal scroll; a ja-JP browser given Japanese controls and lang="ja",
// the program's transcript as in English; "COMM (1).DRV" taken as COMM.DRV;
// two files of one DOS name refused; names beyond Latin-1 kept whole and
// flagged UTF-8 in the ZIP, whose names are the DOS names the program left;
// an image with a driver refused; no request of the page unanswered (the
// icon among them); the folder's page opened from disk telling why it does
// not start. Screenshots at 1280 and 360 pixels, in English and
// Japanese, are left in the output folder.
//
//   node access_test.js WEB_FOLDER BAUDLIFT MAKE_SAMPLE_DRIVER OUT_FOLDER
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { withPage, withFilePage, Checks, hostRun, screenText, zipEntries } = require('./browser.js');

const kWide = { width: 1280, height: 900 };
const kNarrow = { width: 360, height: 740 };

async function run(page) {
  await page.getByRole('button', { name: /Run BAUDLIFT|BAUDLIFT を実行/ }).click();
  await page.locator('#status', { hasText: /Exit code|終了コード/ }).waitFor();
}

async function downloads(page, out) {
  const saved = {};
  const links = page.locator('#downloads a');
  for (let i = 0; i < await links.count(); ++i) {
    const [download] = await Promise.all([page.waitForEvent('download'), links.nth(i).click()]);
    saved[download.suggestedFilename()] = fs.readFileSync(await download.path());
  }
  return saved;
}

// Presses Tab until `id` has the focus; false if it never does.
async function tabTo(page, id) {
  for (let i = 0; i < 40; ++i) {
    await page.keyboard.press('Tab');
    if (await page.evaluate((want) => document.activeElement?.id === want, id)) return true;
  }
  return false;
}

const noHorizontalScroll = (page) => page.evaluate(() =>
  document.documentElement.scrollWidth <= document.documentElement.clientWidth);

async function main() {
  const [folder, program, makeDriver, out] = process.argv.slice(2).map((p) => path.resolve(p));
  fs.rmSync(out, { recursive: true, force: true });
  const picked = path.join(out, 'picked');
  fs.mkdirSync(picked, { recursive: true });
  const driver = path.join(picked, 'COMM.DRV');
  execFileSync(makeDriver, [driver]);
  const pick = (name, from = driver) => {
    const file = path.join(picked, name);
    if (file !== from) fs.copyFileSync(from, file);
    return file;
  };
  const hostFolder = path.join(out, 'host');
  fs.mkdirSync(hostFolder);
  fs.copyFileSync(driver, path.join(hostFolder, 'COMM.DRV'));
  const host = hostRun(program, hostFolder, ['/P']);
  const hostNames = fs.readdirSync(hostFolder).sort();
  const checks = new Checks();
  const unanswered = [];

  await withPage(folder, async ({ page }) => {
    page.on('response', (response) => response.status() >= 400 && unanswered.push(response.url()));
    checks.expect(await page.locator('link[rel=icon]').count() === 1, 'the page has an icon');
    checks.equal(await page.locator('#not-started').count(), 0, 'the notice for a page that did not start is gone');

    // The keyboard alone.
    // Waited for first: the browser's chooser is caught only once asked for.
    const chosen = page.waitForEvent('filechooser');
    checks.expect(await tabTo(page, 'choose'), 'Tab reaches the file chooser\'s button');
    await page.keyboard.press('Enter');
    const chooser = await chosen;
    checks.expect(chooser.isMultiple(), 'the chooser takes several files');
    await chooser.setFiles(driver);
    await page.locator('#inputs li').waitFor();
    checks.expect(await tabTo(page, 'run'), 'Tab reaches Run');
    await page.keyboard.press('Enter');
    await page.locator('#status', { hasText: 'Exit code' }).waitFor();
    checks.equal(await page.locator('#status').innerText(), `Exit code ${host.exitCode}`, 'the keyboard\'s run: its exit code');
    checks.equal(await page.locator('#status').evaluate((e) => [e.getAttribute('role'), e.getAttribute('aria-live')]),
                 ['status', 'polite'], 'the status line is a live region');
    checks.expect(await page.evaluate(() => document.activeElement?.id === 'run'), 'the focus stays on Run after the run');
    checks.equal(await page.locator('#downloads a').allInnerTexts(), [...hostNames, 'BAUDLIFT.ZIP'], 'the results offered');
    await page.setViewportSize(kWide);
    await page.screenshot({ path: path.join(out, 'web-page-1280-en.png'), fullPage: true });
    await page.setViewportSize(kNarrow);
    checks.expect(await noHorizontalScroll(page), '360 pixels wide, after a run: no horizontal scroll');
    await page.screenshot({ path: path.join(out, 'web-page-360-en.png'), fullPage: true });
    await page.setViewportSize(kWide);

    // A new file clears the old results.
    await page.setInputFiles('#picker', pick('comm (1).drv'));
    checks.equal([await screenText(page), await page.locator('#status').innerText(), await page.locator('#command').innerText(),
                  await page.locator('#downloads a').count(), await page.locator('#results').isVisible()],
                 ['', '', '', 0, false], 'a new file: the old screen, status and results gone');

    // A name the browser changed, and names that become one for DOS.
    checks.equal([await page.locator('#inputs select').inputValue(),
                  (await page.locator('#inputs .facts').innerText()).endsWith(', taken as COMM.DRV')],
                 ['COMM.DRV', true], '"comm (1).drv" taken as COMM.DRV');
    await page.getByRole('button', { name: 'Run BAUDLIFT' }).dblclick();
    await page.locator('#status', { hasText: 'Exit code' }).waitFor();
    await page.waitForTimeout(300);
    checks.equal(await page.locator('#downloads a').allInnerTexts(), [...hostNames, 'BAUDLIFT.ZIP'],
                 'a double click on Run: one run, its results once, under the DOS names');
    checks.expect(!(await screenText(page)).includes('File not found'), 'the renamed driver found as COMM.DRV');
    const zip = zipEntries((await downloads(page, out))['BAUDLIFT.ZIP']);
    checks.equal(zip.map((e) => [e.name, e.flags]), hostNames.map((n) => [n, 0]), 'the ZIP: the DOS names the program left');

    await page.setInputFiles('#picker', [driver, pick('comm.drv')]);
    checks.expect((await page.locator('#problems').innerText()).includes('COMM.DRV and comm.drv would both be COMM.DRV for DOS'),
                  'COMM.DRV and comm.drv: refused with a line');
    checks.expect(await page.getByRole('button', { name: 'Run BAUDLIFT' }).isDisabled(), 'no run while two names are one');
    await page.locator('#inputs select').nth(1).selectOption('COMM_ORG.DRV');
    checks.equal(await page.locator('#problems').innerText(), '', 'another role given: nothing refused');
    checks.expect(await page.getByRole('button', { name: 'Run BAUDLIFT' }).isEnabled(), 'then Run can be pressed');

    // Names beyond Latin-1: whole in the list, the results and the ZIP.
    const wide = ['COMM.DRV\u0100', '\u4e00.DRV'];
    await page.setInputFiles('#picker', [driver, ...wide.map((name) => pick(name))]);
    checks.equal(await page.locator('#inputs .name').allInnerTexts(), ['COMM.DRV', ...wide], 'the names listed whole');
    checks.equal(await page.locator('#inputs select').evaluateAll((all) => all.map((s) => s.value)),
                 ['COMM.DRV', 'other', 'other'], 'the names beyond Latin-1 are other files');
    await run(page);
    const names = await page.locator('#downloads a').allInnerTexts();
    checks.equal(names, [...[...hostNames, ...wide].sort(), 'BAUDLIFT.ZIP'], 'the results: every name whole');
    const saved = await downloads(page, out);
    for (const name of wide) checks.expect(saved[name]?.equals(fs.readFileSync(driver)), `${name}: its bytes unchanged`);
    const entries = zipEntries(saved['BAUDLIFT.ZIP']);
    checks.equal(entries.map((e) => [e.name, e.flags]),
                 [...hostNames, ...wide].sort().map((n) => [n, /^[ -~]*$/.test(n) ? 0 : 0x800]),
                 'the ZIP: names whole, flagged UTF-8 where not ASCII');
    checks.equal(await page.evaluate(() => window.baudlift.run({ args: '/P', files: [{ name: '../../EVIL.DRV', bytes: [], stamp: 0 }] })
      .then(() => 'taken', (error) => error.name)), 'TypeError', 'run() refuses a name with folders in it');

    // An image with a driver; a file changed after it was chosen.
    const image = path.join(picked, 'WIN31.HDI');
    fs.writeFileSync(image, Buffer.alloc(200 * 1024));
    await page.setInputFiles('#picker', [driver, image]);
    checks.expect((await page.locator('#problems').innerText()).startsWith('A disk image goes alone'),
                  'an image with a driver: refused with a line');
    const changing = pick('CHANGED.DRV');
    await page.setInputFiles('#picker', changing);
    await page.locator('#inputs select').selectOption('COMM.DRV');
    fs.writeFileSync(changing, 'changed');
    fs.utimesSync(changing, 1e9, 1e9);
    await page.getByRole('button', { name: 'Run BAUDLIFT' }).click();
    await page.locator('#problems', { hasText: 'cannot be read' }).waitFor();
    checks.equal(await page.locator('#problems').innerText(), 'CHANGED.DRV cannot be read (NotReadableError). Choose it again.',
                 'a file changed on disk after it was chosen: told on the page');
    checks.equal([await screenText(page), await page.locator('#downloads a').count()], ['', 0], 'and nothing run');
    await page.setInputFiles('#picker', image);
    fs.writeFileSync(image, Buffer.alloc(300 * 1024));
    await page.getByRole('button', { name: 'Run BAUDLIFT' }).click();
    await page.locator('#problems', { hasText: 'could not be read' }).waitFor();
    checks.expect((await page.locator('#problems').innerText()).startsWith('WIN31.HDI could not be read to its end (NotReadableError)'),
                  'an image changed on disk after it was chosen: told on the page');
  });

  // In Japanese, from the browser's language; the transcript as in English.
  let english = '';
  await withPage(folder, async ({ page }) => {
    await page.setInputFiles('#picker', driver);
    await run(page);
    english = await screenText(page);
  }, {}, { viewport: kWide });
  await withPage(folder, async ({ page }) => {
    checks.equal(await page.evaluate(() => document.documentElement.lang), 'ja', 'ja-JP: lang="ja"');
    checks.equal(await page.locator('#choose').innerText(), 'ファイルを選ぶ…', 'ja-JP: the chooser in Japanese');
    checks.equal(await page.locator('#run').innerText(), 'BAUDLIFT を実行', 'ja-JP: Run in Japanese');
    await page.setInputFiles('#picker', driver);
    await run(page);
    checks.equal(await page.locator('#status').innerText(), `終了コード ${host.exitCode}`, 'ja-JP: the status in Japanese');
    checks.equal(await screenText(page), english, 'ja-JP: the program\'s transcript as in English');
    await page.screenshot({ path: path.join(out, 'web-page-1280-ja.png'), fullPage: true });
    await page.setViewportSize(kNarrow);
    checks.expect(await noHorizontalScroll(page), 'ja-JP, 360 pixels wide: no horizontal scroll');
    await page.screenshot({ path: path.join(out, 'web-page-360-ja.png'), fullPage: true });
    await page.locator('#language').selectOption('en');
    checks.equal([await page.evaluate(() => document.documentElement.lang), await page.locator('#run').innerText()],
                 ['en', 'Run BAUDLIFT'], 'the switch to English');
  }, {}, { locale: 'ja-JP', viewport: kWide });
  checks.equal(unanswered, [], 'every request of the page answered');

  // The folder's page opened from disk does not start, and says why.
  await withFilePage(path.join(folder, 'index.html'), async ({ page }) => {
    const notice = page.locator('#not-started');
    await notice.waitFor({ state: 'visible' });
    checks.expect((await notice.innerText()).includes('open baudlift.html, the page in one file'),
                  'the folder\'s page from disk: told to open baudlift.html');
  }, {}, false);
  checks.end('the page for everyone');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
