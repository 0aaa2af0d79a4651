// The page used as a person uses it, in Chromium: COMM.DRV picked with the
// file picker (its date taken from the file), /P chosen and run, the screen
// read, every download saved and the ZIP's entries read; then the help,
// its key pressed on the page, and Ctrl-C pressed there. Everything is compared with the host
// program's run on the same driver in a folder: the transcript (the free
// space aside, which is the page's storage), the files, their DOS stamps.
// Screenshots of both screens are left in the output folder.
//
//   node person_test.js WEB_FOLDER BAUDLIFT MAKE_SAMPLE_DRIVER OUT_FOLDER
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { withPage, tokyoStamp, Checks, kTimeZone, screenOf, screenText, hostRun, zipEntries } = require('./browser.js');

// The driver's date: 15 June 1994, 10:20:30 in Tokyo.
const kDriverTime = Date.UTC(1994, 5, 15, 1, 20, 30);
const kFreeLine = /Disk Free Space is (\d+) bytes/;

function hostFiles(folder) {
  return fs.readdirSync(folder).sort().map((name) => {
    const file = path.join(folder, name);
    return { name, bytes: fs.readFileSync(file), stamp: tokyoStamp(fs.statSync(file).mtimeMs) };
  });
}

async function main() {
  const [folder, program, makeDriver, out] = process.argv.slice(2).map((p) => path.resolve(p));
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(path.join(out, 'picked'), { recursive: true });
  const driver = path.join(out, 'picked', 'COMM.DRV');
  execFileSync(makeDriver, [driver]);
  fs.utimesSync(driver, kDriverTime / 1000, kDriverTime / 1000);
  const hostFolder = path.join(out, 'host');
  fs.mkdirSync(hostFolder);
  fs.copyFileSync(driver, path.join(hostFolder, 'COMM.DRV'));
  fs.utimesSync(path.join(hostFolder, 'COMM.DRV'), kDriverTime / 1000, kDriverTime / 1000);
  const host = hostRun(program, hostFolder, ['/P']);
  const expected = hostFiles(hostFolder);
  const hostHelp = hostRun(program, hostFolder, ['/?'], 'x');
  const checks = new Checks();

  await withPage(folder, async ({ page }) => {
    await page.setInputFiles('#picker', driver);
    await page.locator('#inputs li').first().waitFor();
    checks.equal([await page.locator('#inputs .name').innerText(), await page.locator('#inputs .facts').innerText(),
                  await page.locator('#inputs select').inputValue()],
                 ['COMM.DRV', '10,480 bytes, 1994-06-15 10:20:30', 'COMM.DRV'], 'the picked file, with its date and role');
    await page.getByLabel('/P patch').check();
    await page.getByLabel('5 MHz series').check();
    await page.getByRole('button', { name: 'Run BAUDLIFT' }).click();
    await page.locator('#status', { hasText: 'Exit code' }).waitFor();
    const shown = await screenText(page);
    const free = kFreeLine.exec(shown);
    checks.expect(free !== null, `the screen tells the free space:\n${shown}`);
    const hostFree = kFreeLine.exec(host.transcript);
    checks.equal(shown, screenOf(host.transcript.replace(hostFree[1], free ? free[1] : '')),
                 'the screen after /P');
    checks.equal(await page.locator('#status').innerText(), `Exit code ${host.exitCode}`, 'the exit code');
    await page.screenshot({ path: path.join(out, 'web-page-patched.png'), fullPage: true });

    const links = page.locator('#downloads a');
    const names = await links.allInnerTexts();
    checks.equal(names, [...expected.map((f) => f.name), 'BAUDLIFT.ZIP'], 'the downloads offered');
    const saved = {};
    for (const name of names) {
      const [download] = await Promise.all([page.waitForEvent('download'),
                                            links.filter({ hasText: name }).click()]);
      checks.equal(download.suggestedFilename(), name, `the download's name ${name}`);
      const file = path.join(out, 'downloads', name);
      await download.saveAs(file);
      saved[name] = fs.readFileSync(file);
    }
    for (const file of expected) {
      checks.expect(saved[file.name] && saved[file.name].equals(file.bytes), `the bytes of ${file.name}`);
    }
    const entries = zipEntries(saved['BAUDLIFT.ZIP']);
    checks.equal(entries.map((e) => [e.name, e.method, e.stamp]),
                 expected.map((f) => [f.name, 0, f.stamp]), 'the ZIP: names, stored, DOS dates');
    entries.forEach((e, i) => checks.expect(e.bytes.equals(expected[i].bytes), `the ZIP's bytes of ${e.name}`));
    const unzipped = path.join(out, 'unzipped');
    execFileSync('unzip', ['-q', '-o', path.join(out, 'downloads', 'BAUDLIFT.ZIP'), '-d', unzipped],
                 { env: { ...process.env, TZ: kTimeZone } });
    for (const file of expected) {
      const stamp = tokyoStamp(fs.statSync(path.join(unzipped, file.name)).mtimeMs);
      checks.equal(stamp, file.stamp, `unzip sets ${file.name}'s date`);
    }

    await page.getByLabel('/? the help').check();
    await page.getByRole('button', { name: 'Run BAUDLIFT' }).click();
    await page.locator('#status.waiting').waitFor();
    // Up to the prompt: the key's echo and the erase come after the key.
    const prompt = hostHelp.transcript.slice(0, hostHelp.transcript.indexOf('x\r\x1b[2K'));
    checks.equal(await screenText(page), screenOf(prompt), 'the help, waiting for its key');
    checks.equal(await page.locator('#screen .cursor').count(), 0, 'the cursor hidden at the prompt');
    await page.screenshot({ path: path.join(out, 'web-page-help.png'), fullPage: true });
    await page.keyboard.press('x');
    await page.locator('#status', { hasText: 'Exit code' }).waitFor();
    checks.equal(await screenText(page), screenOf(hostHelp.transcript), 'the help after the key');
    checks.equal(await page.locator('#status').innerText(), `Exit code ${hostHelp.exitCode}`,
                 'the exit code of the help');

    // Ctrl-C at the prompt is the break: the cursor shown again, exit code 255.
    await page.getByRole('button', { name: 'Run BAUDLIFT' }).click();
    await page.locator('#status.waiting').waitFor();
    await page.keyboard.press('Control+C');
    await page.locator('#status', { hasText: 'Exit code' }).waitFor();
    checks.equal(await page.locator('#status').innerText(), 'Exit code 255', 'Ctrl-C at the help');
    checks.equal(await screenText(page), screenOf(prompt), 'the screen after Ctrl-C at the help');
    checks.equal(await page.locator('#screen .cursor').count(), 1, 'the cursor shown after Ctrl-C');
  });
  checks.end('the page used by hand');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
