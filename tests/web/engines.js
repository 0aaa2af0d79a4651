// The three engines the page's users have, each started from Debian's
// package and driven the same way: Chromium and Firefox ESR by
// puppeteer-core (Firefox through WebDriver BiDi), WebKitGTK's MiniBrowser
// by selenium-webdriver through WebKitWebDriver on an Xvfb screen. A
// session gives what the tests need of a page whatever the engine: open,
// evaluate, choose files in a file input, click, press a key, size the
// window, screenshot. The browser runs in the time zone given (TZ), with a
// profile of its own and nothing that reaches the network on its own.
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { Builder, By } = require('selenium-webdriver');
const { kClosedNetwork } = require('./browser.js');

const kEngines = ['chromium', 'firefox', 'webkit'];
const kMiniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
// The longest a script or a page load may take: a hang fails its row, not the
// whole test.
const kScriptMilliseconds = 150000;

// Chromium's switches for a closed network; --no-sandbox only as root,
// where its sandbox cannot start.
function chromiumArgs(profile) {
  const args = ['--headless', ...kClosedNetwork, `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
}

// Firefox's updates, telemetry, remote settings and other calls home, off.
const kFirefoxPrefs = {
  'app.update.enabled': false,
  'app.update.auto': false,
  'app.update.checkInstallTime': false,
  'toolkit.telemetry.enabled': false,
  'toolkit.telemetry.unified': false,
  'toolkit.telemetry.server': '',
  'datareporting.policy.dataSubmissionEnabled': false,
  'datareporting.healthreport.uploadEnabled': false,
  'services.settings.server': 'data:,',
  'browser.safebrowsing.malware.enabled': false,
  'browser.safebrowsing.phishing.enabled': false,
  'browser.safebrowsing.downloads.enabled': false,
  'browser.region.network.url': '',
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'extensions.update.enabled': false,
  'extensions.getAddons.cache.enabled': false,
  'browser.download.useDownloadDir': true,
  'browser.download.folderList': 2,
};

function commandPath(name) {
  for (const folder of (process.env.PATH ?? '').split(':')) {
    const file = path.join(folder, name);
    if (fs.existsSync(file)) return file;
  }
  throw new Error(`${name} is not on the PATH`);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// What evaluate sends: the function's source, called with one value.
const called = (fn) => `return (${fn}).apply(null, arguments)`;

class PuppeteerSession {
  constructor(browser, page) {
    this.browser = browser;
    this.page = page;
  }
  async goto(url) {
    await this.page.goto(url, { waitUntil: 'load' });
  }
  evaluate(fn, arg) {
    return this.page.evaluate(fn, arg);
  }
  async setFiles(selector, files) {
    const input = await this.page.$(selector);
    await input.uploadFile(...files);
  }
  async click(selector) {
    await this.page.click(selector);
  }
  // Files from disk dropped on `selector` as a file manager drops them
  // (Chromium only: the page then gets their handles).
  async dropFiles(selector, files) {
    const box = await (await this.page.$(selector)).boundingBox();
    const cdp = await this.page.createCDPSession();
    const data = { items: [], files, dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await cdp.send('Input.dispatchDragEvent', { type, x: box.x + 10, y: box.y + 10, data });
    }
    await cdp.detach();
  }
  async press(key) {
    await this.page.keyboard.press(key);
  }
  async setWindow(width, height) {
    await this.page.setViewport({ width, height });
  }
  async screenshot(file) {
    await this.page.screenshot({ path: file, fullPage: true });
  }
  async close() {
    await this.browser.close();
  }
}

class WebDriverSession {
  constructor(driver, service) {
    this.driver = driver;
    this.service = service;
  }
  async goto(url) {
    await this.driver.get(url);
  }
  async evaluate(fn, arg) {
    const outcome = await this.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${fn})(arguments[0]))
         .then((value) => done({ value }), (error) => done({ error: String(error?.stack ?? error) }));`, arg);
    if (outcome.error !== undefined) throw new Error(outcome.error);
    return outcome.value;
  }
  async setFiles(selector, files) {
    // WebDriver types into a file input only while it can be seen.
    await this.driver.executeScript(called((s) => { document.querySelector(s).hidden = false; }), selector);
    await this.driver.findElement(By.css(selector)).sendKeys(files.join('\n'));
    await this.driver.executeScript(called((s) => { document.querySelector(s).hidden = true; }), selector);
  }
  async click(selector) {
    await this.driver.findElement(By.css(selector)).click();
  }
  async press(key) {
    await this.driver.actions().sendKeys(key).perform();
  }
  async setWindow(width, height) {
    await this.driver.manage().window().setRect({ width, height });
  }
  async screenshot(file) {
    fs.writeFileSync(file, Buffer.from(await this.driver.takeScreenshot(), 'base64'));
  }
  async close() {
    try {
      await this.driver.quit();
    } finally {
      process.kill(-this.service.pid, 'SIGTERM');
    }
  }
}

async function startPuppeteer(engine, timeZone, language, profile) {
  const env = { ...process.env, TZ: timeZone, LANG: 'C.UTF-8', LANGUAGE: language };
  const downloadBehavior = { policy: 'allow', downloadPath: profile };
  const browser = engine === 'chromium'
    ? await puppeteer.launch({ executablePath: commandPath('chromium'), headless: false, env, downloadBehavior,
                               args: [...chromiumArgs(profile), `--lang=${language}`] })
    : await puppeteer.launch({ browser: 'firefox', executablePath: commandPath('firefox-esr'), headless: true, env,
                               downloadBehavior,
                               userDataDir: profile,
                               extraPrefsFirefox: { ...kFirefoxPrefs, 'intl.accept_languages': language,
                                                    'browser.download.dir': profile } });
  const pages = await browser.pages();
  const page = pages[0] ?? await browser.newPage();
  return new PuppeteerSession(browser, page);
}

// WebKitWebDriver on a screen of its own (xvfb-run), in its own process
// group so the screen goes with it; MiniBrowser inherits its zone.
async function startWebKit(timeZone, language) {
  const port = await freePort();
  const service = spawn(commandPath('xvfb-run'), ['-a', commandPath('WebKitWebDriver'), `--port=${port}`], {
    env: { ...process.env, TZ: timeZone, LANG: 'C.UTF-8', LANGUAGE: language }, detached: true,
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let said = '';
  service.stderr.on('data', (chunk) => { said += chunk; });
  const url = `http://127.0.0.1:${port}`;
  for (let tries = 0; ; ++tries) {
    try {
      await fetch(`${url}/status`);
      break;
    } catch {
      if (tries > 100 || service.exitCode !== null) throw new Error(`WebKitWebDriver did not start: ${said}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  const driver = await new Builder().usingServer(url).withCapabilities({
    browserName: 'MiniBrowser',
    'webkitgtk:browserOptions': { binary: kMiniBrowser, args: ['--automation'] },
  }).build();
  await driver.manage().setTimeouts({ script: kScriptMilliseconds, pageLoad: kScriptMilliseconds });
  return new WebDriverSession(driver, service);
}

// Starts `engine` in `timeZone`, its language `language` (as a browser's
// setting: "en-US"), and gives `body` the session; the browser is closed
// whatever `body` does.
async function withEngine(engine, { timeZone, language = 'en-US' }, body) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), `baudlift-${engine}-`));
  try {
    const session = engine === 'webkit' ? await startWebKit(timeZone, language)
                                        : await startPuppeteer(engine, timeZone, language, profile);
    try {
      await body(session);
    } finally {
      await session.close();
    }
  } finally {
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

// Polls `fn` in the page until it gives something other than false, null,
// undefined or '', and gives that; fails after `milliseconds`.
async function waitFor(session, fn, arg, what, milliseconds = 120000) {
  const end = Date.now() + milliseconds;
  for (;;) {
    const value = await session.evaluate(fn, arg);
    if (value !== false && value !== null && value !== undefined && value !== '') return value;
    if (Date.now() > end) throw new Error(`waited ${milliseconds} ms for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

module.exports = { kEngines, withEngine, waitFor };
