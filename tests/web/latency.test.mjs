// A large drawing in the page: a path of 10,000 anchors beside small ones. From a changed
// field to the redrawn preview must stay quick, and a change to small art sends only that
// art's element, not the drawing.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as h from './harness.mjs';

const ANCHORS = 10000;

// A closed path of ANCHORS anchors on a wavy circle, and three small squares.
function largeDrawing(file) {
  const points = [];
  for (let i = 0; i < ANCHORS; ++i) {
    const a = (2 * Math.PI * i) / ANCHORS;
    const r = 400 + 30 * Math.sin(40 * a);
    points.push(`${(500 + r * Math.cos(a)).toFixed(3)},${(500 + r * Math.sin(a)).toFixed(3)}`);
  }
  const squares = [0, 1, 2].map((i) =>
    `<path id="square${i}" d="M ${20 + 40 * i},20 h 30 v 30 h -30 Z" fill="#c44"/>`).join('\n  ');
  fs.writeFileSync(file, `<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1000" viewBox="0 0 1000 1000">
  <path id="ring" d="M ${points.join(' L ')} Z" fill="#9cf" stroke="#036"/>
  ${squares}
</svg>
`);
}

let browser, host, page;
before(async () => {
  const dir = h.scratch();
  const file = path.join(dir, 'anchors10000.svg');
  largeDrawing(file);
  host = await h.openHost(file);
  browser = await h.launchBrowser();
  page = await h.openPage(browser.context, host.url);
});
after(async () => {
  await browser.close();
  await host.stop();
});

test('a changed field redraws the 10,000-anchor preview quickly', async () => {
  await h.selectAll(page);
  await h.openFilter(page, 'Angulon...');
  const ring = () => page.evaluate(() => document.querySelector('#ring').getAttribute('d'));
  const before = await ring();
  const times = [];
  // Shift anchor: every one of the path's anchors moves.
  for (const value of [5, 10, 15, 20, 25, 30, 35]) {
    await h.setField(page, 11, value);
    const t = await page.evaluate(() => window.qv.lastTiming);
    times.push(t.drawn - t.changed);
  }
  assert.ok((await ring()) !== before, 'the preview changed the large path');
  times.sort((a, b) => a - b);
  const median = times[Math.floor(times.length / 2)];
  const line = `Angulon on ${ANCHORS} anchors: changed field to redrawn preview ` +
    `median ${median.toFixed(1)} ms (min ${times[0].toFixed(1)}, max ${times.at(-1).toFixed(1)})`;
  console.log(line);
  fs.writeFileSync(path.join(h.outDir, 'latency.txt'), line + '\n');
  // The aim is under 100 ms; the bound leaves room for a loaded test machine.
  assert.ok(median < 1000, line);
  await page.click('.window.dialog button.item:text-is("Cancel")');
  await page.waitForFunction(() => !window.qv.dialogOpen);
});

test('a change to small art sends only that art', async () => {
  // Select one square by clicking it.
  const square = page.locator('#square1');
  const box = await square.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(() => document.querySelectorAll('#overlay .sel').length === 1);
  await h.openFilter(page, 'Angulon...');
  const answer = page.waitForResponse((r) => r.url().endsWith('/api/event'));
  await h.setField(page, 11, 5);
  const response = await answer;
  const body = await response.json();
  const key = await square.getAttribute('data-qv-art');
  assert.deepEqual(body.redraw.replace.map((r) => String(r.key)), [key]);
  assert.ok((await response.body()).length < 20000, 'the answer does not carry the large path');
  await page.click('.window.dialog .close-box');
  await page.waitForFunction(() => !window.qv.dialogOpen);
});
