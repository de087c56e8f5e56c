// Times an HTML report in Chromium: until the load event, until the table is painted, one filter
// keystroke until its rows are painted (a pause in typing included, when the page waits for one),
// and opening the last file's section. Usage: node measure.js CHROMIUM PAGE.html
'use strict';
const puppeteer = require('puppeteer-core');
const {tablePainted, keystroke: keystrokeTimed} = require('./timing.js');

const [chromium, pagePath] = process.argv.slice(2);
(async () => {
  // Run as root, Chromium refuses its sandbox; nothing but the report is loaded.
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args: ['--no-sandbox', '--disable-gpu']});
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 900});
  const started = Date.now();
  await page.goto('file://' + pagePath, {waitUntil: 'load', timeout: 600000});
  const loaded = Date.now() - started;
  const painted = await tablePainted(page);
  const keystroke = (text) => keystrokeTimed(page, text);
  // The first keystroke and the second, which narrows it.
  const filtered = [await keystroke('f'), await keystroke('f1')];
  const last = await page.$eval('#veltro-files', (s) => JSON.parse(s.textContent).length);
  const t = Date.now();
  await page.evaluate((n) => { location.hash = '#file-' + n; }, last);
  await page.waitForFunction((n) => document.getElementById('file-' + n), {}, last);
  const opened = Date.now() - t;
  const m = await page.metrics();
  console.log(JSON.stringify({files: last, loadMs: loaded, paintedMs: painted, filterMs: filtered, openMs: opened,
                              jsHeapMB: Math.round(m.JSHeapUsedSize / 1048576), domNodes: m.Nodes}));
  await browser.close();
})().catch((e) => { console.error(e); process.exit(2); });
