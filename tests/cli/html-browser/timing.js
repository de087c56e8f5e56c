// The HTML report's own marks, read the same way by the browser test and by measure.js.
'use strict';

// When the page's script had its table painted, from the start of the navigation; a page of an
// older version, without the mark, counts until the frame after its load event.
function tablePainted(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const mark = performance.getEntriesByName('veltro-table-painted')[0];
    if (mark) resolve(Math.round(mark.startTime));
    else requestAnimationFrame(() => requestAnimationFrame(() => resolve(Math.round(performance.now()))));
  }));
}

// One keystroke into the path filter: `text` becomes the box's value, and the time runs until
// the page marked the filtering done (a pause in typing included, when it waits for one) and
// painted it.
function keystroke(page, text) {
  return page.evaluate((c) => new Promise((resolve) => {
    const box = document.getElementById('f-path');
    const t0 = performance.now();
    box.value = c;
    box.dispatchEvent(new Event('input'));
    (function wait() {
      if (performance.getEntriesByName('veltro-filtered').some((e) => e.startTime >= t0) ||
          performance.now() - t0 > 10000)
        requestAnimationFrame(() => setTimeout(() => resolve(Math.round(performance.now() - t0)), 0));
      else
        setTimeout(wait, 1);
    })();
  }), text);
}

module.exports = {tablePainted, keystroke};
