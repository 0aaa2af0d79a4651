// A disk image dropped on the page in Chromium, patched there with /P and
// given back whole under its own name: the same bytes as the host program's
// --image makes of the same image, a volume fsck.fat -n finds clean, and
// files mtools reads back as the host program leaves them in a folder, with
// their stamps. Then an image without a FAT volume, refused with its line;
// and a T98 hard disk, a format picked by the file's extension whose file
// ends before its disk, grown where the new file goes as --image grows it.
//
//   node image_test.js WEB_FOLDER BAUDLIFT MAKE_SAMPLE_DRIVER MAKE_DISK_IMAGE OUT_FOLDER
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { withPage, tokyoStamp, Checks, kTimeZone, screenOf, screenText, hostRun } = require('./browser.js');

const kContainer = 'hdi-fat16-512';
const kImageName = 'WIN31.HDI';
const kShortContainer = 'thd-fat16-512';
const kShortName = 'WIN31.THD';
// The driver's date: 2 February 1995, 09:08:06 in Tokyo.
const kDriverTime = Date.UTC(1995, 1, 2, 0, 8, 6);
const kFreeLine = /Disk Free Space is (\d+) bytes/;

const inZone = { env: { ...process.env, TZ: kTimeZone, MTOOLS_SKIP_CHECK: '1' } };

function files(folder) {
  return fs.readdirSync(folder).sort().map((name) => {
    const file = path.join(folder, name);
    return { name, bytes: fs.readFileSync(file), stamp: tokyoStamp(fs.statSync(file).mtimeMs) };
  });
}

// Drops `name`, served at /name, on the drop zone as a browser drops a file.
async function drop(page, name) {
  await page.evaluate(async (fileName) => {
    const bytes = await (await fetch(`/${fileName}`)).blob();
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], fileName));
    const zone = document.getElementById('drop');
    zone.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    zone.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, name);
  await page.locator('#inputs li', { hasText: name }).waitFor();
}

async function main() {
  const [folder, program, makeDriver, makeImage, out] = process.argv.slice(2).map((p) => path.resolve(p));
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });
  const driver = path.join(out, 'COMM.DRV');
  execFileSync(makeDriver, [driver]);
  fs.utimesSync(driver, kDriverTime / 1000, kDriverTime / 1000);
  const volume = path.join(out, 'volume');
  execFileSync(makeImage, ['format', kContainer, volume]);
  execFileSync('mmd', ['-i', volume, '::/WINDOWS', '::/WINDOWS/SYSTEM'], inZone);
  execFileSync('mcopy', ['-m', '-i', volume, driver, '::/WINDOWS/SYSTEM/'], inZone);
  const image = path.join(out, kImageName);
  execFileSync(makeImage, ['wrap', kContainer, volume, image]);
  const notFat = path.join(out, 'BLANK.HDM');
  fs.writeFileSync(notFat, Buffer.alloc(1261568));
  const shortVolume = path.join(out, 'short-volume');
  execFileSync(makeImage, ['format', kShortContainer, shortVolume]);
  execFileSync('mmd', ['-i', shortVolume, '::/WINDOWS', '::/WINDOWS/SYSTEM'], inZone);
  execFileSync('mcopy', ['-m', '-i', shortVolume, driver, '::/WINDOWS/SYSTEM/'], inZone);
  const short = path.join(out, kShortName);
  execFileSync(makeImage, ['wrap', kShortContainer, shortVolume, short]);
  const hostShort = path.join(out, 'host', kShortName);

  const hostImage = path.join(out, 'host', kImageName);
  fs.mkdirSync(path.dirname(hostImage));
  fs.copyFileSync(image, hostImage);
  const host = hostRun(program, out, ['--image', hostImage, '/P']);
  fs.copyFileSync(short, hostShort);
  const hostOnShort = hostRun(program, out, ['--image', hostShort, '/P']);
  const hostFolder = path.join(out, 'host-folder');
  fs.mkdirSync(hostFolder);
  fs.copyFileSync(driver, path.join(hostFolder, 'COMM.DRV'));
  fs.utimesSync(path.join(hostFolder, 'COMM.DRV'), kDriverTime / 1000, kDriverTime / 1000);
  hostRun(program, hostFolder, ['/P']);
  const expected = files(hostFolder);
  const checks = new Checks();

  const served = { [`/${kImageName}`]: image, '/BLANK.HDM': notFat, [`/${kShortName}`]: short };
  await withPage(folder, async ({ page }) => {
    await drop(page, kImageName);
    checks.expect(await page.locator('#image-options').isVisible(), 'the image options shown');
    await page.getByLabel('/P patch').check();
    await page.getByRole('button', { name: 'Run BAUDLIFT' }).click();
    await page.locator('#status', { hasText: 'Exit code' }).waitFor();
    checks.equal(await screenText(page), screenOf(host.transcript), 'the screen: the host --image transcript');
    checks.expect(kFreeLine.test(host.transcript), 'the volume\'s free space told');
    checks.equal(await page.locator('#status').innerText(), `Exit code ${host.exitCode}`, 'the exit code');
    const links = page.locator('#downloads a');
    checks.equal(await links.allInnerTexts(), [kImageName], 'the image offered, under its own name');
    const [download] = await Promise.all([page.waitForEvent('download'), links.first().click()]);
    checks.equal(download.suggestedFilename(), kImageName, 'the download\'s name');
    const given = path.join(out, 'page', kImageName);
    await download.saveAs(given);
    checks.expect(fs.readFileSync(given).equals(fs.readFileSync(hostImage)),
                  'the image given back: the bytes the host program\'s --image leaves');
    checks.expect(!fs.readFileSync(given).equals(fs.readFileSync(image)), 'the image changed');

    const back = path.join(out, 'page', 'volume');
    execFileSync(makeImage, ['unwrap', kContainer, given, back]);
    let report = '';
    try {
      report = execFileSync('fsck.fat', ['-n', back], { encoding: 'utf8' });
      checks.expect(true, 'fsck.fat -n');
    } catch (error) {
      checks.expect(false, `fsck.fat -n: ${error.stdout}`);
    }
    console.log(report.trim());
    const listing = execFileSync('mdir', ['-b', '-i', back, '::/WINDOWS/SYSTEM'], { ...inZone, encoding: 'utf8' });
    checks.equal(listing.trim().split('\n').map((line) => path.posix.basename(line)).sort(),
                 expected.map((f) => f.name), 'mdir lists the files the host program leaves');
    const copied = path.join(out, 'page', 'files');
    fs.mkdirSync(copied);
    for (const file of expected) {
      execFileSync('mcopy', ['-m', '-n', '-i', back, `::/WINDOWS/SYSTEM/${file.name}`, copied], inZone);
    }
    checks.equal(files(copied).map((f) => [f.name, f.stamp]), expected.map((f) => [f.name, f.stamp]),
                 'the files in the image, with their stamps, as the host program leaves them');
    files(copied).forEach((f, i) => checks.expect(f.bytes.equals(expected[i].bytes), `the bytes of ${f.name}`));

    await drop(page, 'BLANK.HDM');
    await page.getByRole('button', { name: 'Run BAUDLIFT' }).click();
    await page.locator('#status', { hasText: 'cannot be worked on' }).waitFor();
    const refused = hostRun(program, out, ['--image', notFat, '/P']);
    const line = refused.errors.trim().replace('baudlift: --image: ', '');
    checks.equal(await page.locator('#status').innerText(),
                 `The image cannot be worked on: ${line} (exit code ${refused.exitCode})`,
                 'the page tells the refusal line and its exit code');
    checks.equal(await screenText(page), '', 'nothing on the screen for an image refused');

    await drop(page, kShortName);
    await page.getByRole('button', { name: 'Run BAUDLIFT' }).click();
    await page.locator('#status', { hasText: 'Exit code' }).waitFor();
    checks.equal(await screenText(page), screenOf(hostOnShort.transcript), 'the THD: the host transcript');
    const [shortDownload] = await Promise.all([page.waitForEvent('download'),
                                               page.locator('#downloads a').first().click()]);
    const givenShort = path.join(out, 'page', kShortName);
    await shortDownload.saveAs(givenShort);
    checks.expect(fs.statSync(hostShort).size > fs.statSync(short).size, 'the THD grew under --image');
    checks.expect(fs.readFileSync(givenShort).equals(fs.readFileSync(hostShort)),
                  'the THD given back: the bytes the host program\'s --image leaves, grown alike');
  }, served);
  checks.end('a disk image in the page');
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
