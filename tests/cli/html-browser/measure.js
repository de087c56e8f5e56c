// Times an HTML report in Chromium: until the load event, until the table is painted, one filter
// keystroke until its rows are painted (a pause in typing included, when the page waits for one),
// and opening the last file's section. Usage: node measure.js CHROMIUM PAGE.html
'use strict';
const puppeteer = require('puppeteer-core');

const [chromium, pagePath] = process.argv.slice(2);
(async () => {
  // Run as root, Chromium refuses its sandbox; nothing but the report is loaded.
  const browser = await puppeteer.launch({executablePath: chromium, headless: true, args: ['--no-sandbox', '--disable-gpu']});
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 900});
  const started = Date.now();
  await page.goto('file://' + pagePath, {waitUntil: 'load', timeout: 600000});
  const loaded = Date.now() - started;
  // The page marks when the script's table was painted, from the start of the navigation; a page
  // of an older version, without the mark, counts until the frame after its load event.
  const painted = await page.evaluate(() => new Promise((resolve) => {
    const mark = performance.getEntriesByName('veltro-table-painted')[0];
    if (mark) resolve(Math.round(mark.startTime));
    else requestAnimationFrame(() => requestAnimationFrame(() => resolve(Math.round(performance.now()))));
  }));
  const keystroke = (text) => page.evaluate((c) => new Promise((resolve) => {
    const box = document.getElementById('f-path');
    const t0 = performance.now();
    box.value = c;
    box.dispatchEvent(new Event('input'));
    // The page marks each filtering it finished; the keystroke is answered once that is painted.
    (function wait() {
      if (performance.getEntriesByName('veltro-filtered').some((e) => e.startTime >= t0) ||
          performance.now() - t0 > 10000)
        requestAnimationFrame(() => setTimeout(() => resolve(Math.round(performance.now() - t0)), 0));
      else
        setTimeout(wait, 1);
    })();
  }), text);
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
