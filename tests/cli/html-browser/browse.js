// Drives Chromium over an HTML report: the table of files sorted, filtered and paged, the
// totals per item leading to their files, a link followed to a file's findings (drawn when
// opened), an address naming a section opened straight at it, printing, the comparison at the
// top. Prints what it saw, with the times it took, as JSON; exits 1 with the reasons when
// anything is wrong.
// Usage: node browse.js CHROMIUM PAGE.html SHOT-PREFIX
'use strict';
const puppeteer = require('puppeteer-core');
const {tablePainted, keystroke} = require('./timing.js');

const [chromium, pagePath, shots] = process.argv.slice(2);
const problems = [];
function check(ok, what) {
  if (!ok) problems.push(what);
}

async function rows(page) {
  return page.$$eval('#f-rows tr', (trs) => trs.map((tr) => ({
    rank: +tr.cells[0].textContent,
    n: +/#file-(\d+)/.exec(tr.cells[1].querySelector('a').getAttribute('href'))[1],
    path: tr.cells[1].textContent,
    href: tr.cells[1].querySelector('a').getAttribute('href'),
    verdict: tr.cells[2].textContent,
    score: tr.cells[3].textContent === '' ? null : +tr.cells[3].textContent,
    ng: +tr.cells[4].textContent || 0,
  })));
}

function sorted(list, before) {
  return list.every((x, i) => i === 0 || !before(x, list[i - 1]));
}

(async () => {
  // CI runs as root, where Chromium refuses its sandbox; nothing but the report is loaded.
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--hide-scrollbars'],
  });
  const seen = {};
  try {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 900});
    const requests = [];
    page.on('request', (r) => { if (!r.url().startsWith('file:') && !r.url().startsWith('data:')) requests.push(r.url()); });
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    const started = Date.now();
    await page.goto('file://' + pagePath, {waitUntil: 'load', timeout: 300000});
    seen.loadMs = Date.now() - started;
    seen.paintedMs = await tablePainted(page);
    const data = await page.$eval('#veltro-files', (s) => JSON.parse(s.textContent));
    seen.files = data.length;
    seen.lazy = await page.$eval('#veltro-meta', (s) => JSON.parse(s.textContent).lazy);
    await page.screenshot({path: shots + '-top.png'});

    // Where the run stands comes before any table.
    seen.overview = await page.evaluate(() => {
      const o = document.getElementById('overview');
      const first = document.querySelector('table');
      return o && {
        analysed: +o.querySelector('#ov-analysed').textContent,
        failed: +o.querySelector('#ov-failed').textContent,
        worst: o.querySelectorAll('div.worst p').length,
        beforeTables: !!(o.compareDocumentPosition(first) & Node.DOCUMENT_POSITION_FOLLOWING),
      };
    });
    check(seen.overview && seen.overview.beforeTables, 'the overview comes before any table');
    check(seen.overview && seen.overview.analysed + seen.overview.failed === data.length,
          'the overview counts every file: ' + JSON.stringify(seen.overview));

    // Worst first: failed files last, otherwise score rising, equal scores by path.
    let list = await rows(page);
    seen.firstPage = list.length;
    check(list.length === Math.min(100, data.length), 'first page holds min(100, files) rows: ' + list.length);
    const worstFirst = sorted(list, (a, b) => (a.score === null) !== (b.score === null) ? a.score !== null :
      a.score !== null && a.score !== b.score ? a.score < b.score : a.path < b.path);
    check(worstFirst, 'rows start with the worst files, equal scores by path');
    check(list.every((r, i) => r.rank === i + 1), 'the first column is the rank in the table');
    // Every name as the data holds it: no markup made out of a name.
    const byN = new Map(data.map((f) => [f.n, f]));
    check(list.every((r) => byN.get(r.n).p === r.path), 'each row shows its file name as text');

    // Sorting by path both ways, and by a number.
    await page.click('th[data-k="p"]');
    list = await rows(page);
    check(sorted(list, (a, b) => a.path < b.path), 'sorted by path, rising');
    await page.click('th[data-k="p"]');
    list = await rows(page);
    check(sorted(list, (a, b) => a.path > b.path), 'sorted by path, falling');
    seen.firstByPathDesc = list[0] && list[0].path;
    await page.click('th[data-k="g"]');
    list = await rows(page);
    check(sorted(list, (a, b) => a.ng < b.ng || (a.ng === b.ng && a.path < b.path)), 'sorted by NG count, ties by path');

    // Paging through every file once.
    if (data.length > 100) {
      const all = new Set((await rows(page)).map((r) => r.n));
      for (let guard = 0; guard < 1000 && !(await page.$eval('#f-next', (b) => b.disabled)); ++guard) {
        await page.click('#f-next');
        for (const r of await rows(page)) all.add(r.n);
      }
      check(all.size === data.length, 'the pages hold every file once: ' + all.size);
      seen.paged = all.size;
    }

    // The path filter: only matching names, as many as the data has. The first keystroke is timed
    // until its rows are painted.
    const needle = data[Math.floor(data.length / 2)].p.split('/').pop().slice(0, 4);
    seen.filterMs = await keystroke(page, needle[0]);
    await page.$eval('#f-path', (i) => { i.value = ''; });
    await page.type('#f-path', needle);
    await page.waitForFunction((n) => Array.from(document.querySelectorAll('#f-rows tr')).every(
      (tr) => tr.cells[1].textContent.toLowerCase().includes(n)), {timeout: 10000}, needle.toLowerCase());
    list = await rows(page);
    const expected = data.filter((f) => f.p.toLowerCase().includes(needle.toLowerCase())).length;
    check(list.length === Math.min(100, expected) && list.every((r) => r.path.toLowerCase().includes(needle.toLowerCase())),
          'path filter "' + needle + '" keeps ' + expected + ' files, shows ' + list.length);
    seen.pathFilter = {needle, rows: list.length};
    await page.screenshot({path: shots + '-path-filter.png'});
    await page.$eval('#f-path', (i) => { i.value = ''; i.dispatchEvent(new Event('input')); });

    // An item's totals row leads to the files with its findings, as many as it counts.
    const total = await page.$eval('table.items tr:nth-child(2)', (tr) => ({
      item: tr.querySelector('a[data-item]').getAttribute('data-item'),
      files: +tr.cells[2].textContent,
    }));
    await page.click('table.items tr:nth-child(2) a[data-item]');
    check(await page.$eval('#f-item', (s) => s.value) === total.item, 'the totals row sets the item filter');
    list = await rows(page);
    const countText = await page.$eval('#f-count', (s) => s.textContent);
    check(countText.startsWith(total.files + ' ファイル中') || (total.files === 0 && list.length === 0),
          'item ' + total.item + ': ' + total.files + ' files in its totals, the table says ' + countText);
    check(list.every((r) => r.href.endsWith('-item-' + total.item)), 'rows link to the item\'s findings');
    seen.itemFilter = {item: total.item, files: total.files, rows: list.length};
    await page.screenshot({path: shots + '-item-filter.png'});

    // Following a row's link shows that file's findings of the item.
    const target = list[0].href.slice(1);
    const hadIt = await page.$('#' + target) !== null;
    await page.click('#f-rows tr:first-child a');
    await page.waitForFunction((id) => document.getElementById(id) !== null, {timeout: 10000}, target);
    const place = await page.$eval('#' + target, (h) => ({top: h.getBoundingClientRect().top, text: h.textContent}));
    check(Math.abs(place.top) < 5, 'the link scrolls its heading to the top: ' + place.top);
    check(place.text.includes('解析番号: ' + total.item), 'the heading is the item\'s: ' + place.text);
    check(await page.evaluate(() => location.hash) === '#' + target, 'the address names the anchor');
    const findings = await page.$$eval('#' + target + ' + ul.findings li', (lis) => lis.length);
    check(findings > 0, 'the item\'s findings follow its heading');
    seen.link = {target, drawnOnDemand: !hadIt, findings};
    await page.screenshot({path: shots + '-link.png'});

    // The address of a section not drawn yet, opened in a new tab, shows that section at the top.
    const other = data[data.length - 1].n;
    const tab = await browser.newPage();
    await tab.setViewport({width: 1280, height: 900});
    await tab.goto('file://' + pagePath + '#file-' + other, {waitUntil: 'load', timeout: 300000});
    await tab.waitForFunction((n) => document.getElementById('file-' + n) !== null, {timeout: 10000}, other);
    const top = await tab.$eval('#file-' + other, (s) => s.getBoundingClientRect().top);
    check(Math.abs(top) < 5, 'an address naming a section opens at it: ' + top);
    seen.address = {file: other, top: Math.round(top)};

    // Printing prints every file's section, each once. The print media the browser switches to
    // stands in for printing itself, which over hundreds of sections outlasts any test.
    await tab.emulateMediaType('print');
    // The section the address opened stands already: wait for the rest, which come at once.
    await tab.waitForFunction((n) => document.querySelectorAll('#sections section.file').length >= n,
                              {timeout: 60000}, data.length).catch(() => {});
    seen.printed = await tab.$$eval('#sections section.file', (s) => new Set(s.map((x) => x.id)).size === s.length ? s.length : -1);
    check(seen.printed === data.length, 'printing drew every section once: ' + seen.printed);
    await tab.close();

    // The comparison at the top.
    if (await page.$('#compare')) {
      seen.compare = await page.$eval('#compare', (s) => ({
        added: +s.querySelector('#new-count').textContent,
        fixed: +s.querySelector('#fixed-count').textContent,
        score: s.querySelector('#score-change').textContent,
        newRows: s.querySelectorAll('table.new-findings tr').length - 1,
        fixedRows: s.querySelectorAll('table.fixed-findings tr').length - 1,
        firstChange: s.querySelector('table.changes a') ? s.querySelector('table.changes a').textContent : null,
      }));
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({path: shots + '-compare.png'});
    }
    check(errors.length === 0, 'script errors: ' + errors.join('; '));
    check(requests.length === 0, 'requests outside the file: ' + requests.join(' '));
  } finally {
    await browser.close();
  }
  console.log(JSON.stringify(seen));
  if (problems.length) {
    console.error(problems.join('\n'));
    process.exit(1);
  }
})().catch((e) => {
  console.error(e);
  process.exit(2);
});
