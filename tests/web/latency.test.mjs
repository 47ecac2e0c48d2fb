// A large drawing in the page: a path of 10,000 anchors beside small ones. From a changed
// field to the redrawn preview must stay quick, and a change to small art sends only that
// art's element, not the drawing.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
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
  assert.deepEqual(body.redraw.attributes.map((r) => String(r.key)), [key]);
  assert.ok((await response.body()).length < 20000, 'the answer does not carry the large path');
  await page.click('.window.dialog .close-box');
  await page.waitForFunction(() => !window.qv.dialogOpen);
});

// ---- 500 paths of 20 anchors, everything selected ---------------------------------------
// Each filter at its defaults with one field changed back and forth: the time from the
// change to the painted preview, and the bytes of each answer, printed and kept in
// build/web-tests/preview-latency.txt. The answers name only what changed: the path data of
// the moved art, new and deleted art, never the whole drawing.
const PATHS = 500, PATH_ANCHORS = 20;
const previewed = [
  { title: 'Angulon...', field: 11, values: [5, 10, 15, 20, 25, 30, 35] },
  { title: 'Puffora...', field: 4, values: [60, 70, 80, 90, 100, 110, 120] },
  { title: 'Wedgery...', field: 4, values: [80, 70, 60, 50, 40] },
  { title: 'Fissura...', field: 4, values: [35, 30, 25, 20, 15] },
];

function makeDrawing(file) {
  const made = spawnSync('python3', [path.join(h.source, 'bench/make-drawing.py'),
    String(PATHS), String(PATH_ANCHORS), file]);
  assert.equal(made.status, 0, String(made.stderr));
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

test(`previews of ${PATHS} x ${PATH_ANCHORS} anchors keep up`, async () => {
  const dir = h.scratch();
  const file = path.join(dir, `paths${PATHS}x${PATH_ANCHORS}.svg`);
  makeDrawing(file);
  const fullBytes = fs.statSync(file).size;
  const big = await h.openHost(file);
  const lines = [`load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}, ` +
    `${os.cpus().length} cores; drawing ${fullBytes} bytes`];
  try {
    const p = await h.openPage(browser.context, big.url);
    await h.selectAll(p);
    for (const f of previewed) {
      await h.openFilter(p, f.title);
      const times = [], bytes = [], answered = [], applied = [];
      for (const value of f.values) {
        await h.setField(p, f.field, value);
        const t = await p.evaluate(() => window.qv.lastTiming);
        times.push(t.drawn - t.changed);
        answered.push(t.answered - t.changed);
        applied.push(t.applied - t.answered);
        bytes.push(t.bytes);
      }
      const line = `${f.title.replace('...', '')} on ${PATHS} x ${PATH_ANCHORS}: changed field to ` +
        `painted preview median ${median(times).toFixed(0)} ms (min ${Math.min(...times).toFixed(0)}, ` +
        `max ${Math.max(...times).toFixed(0)}; answered ${median(answered).toFixed(0)}, applied ` +
        `${median(applied).toFixed(0)}); ${Math.round(median(bytes) / 1024)} KB per change`;
      console.log(line);
      lines.push(line);
      await p.screenshot({ path: path.join(h.outDir, `preview-${f.title.replace('...', '').toLowerCase()}.png`) });
      await p.click('.window.dialog button.item:text-is("Cancel")');
      await p.waitForFunction(() => !window.qv.dialogOpen);
    }
    // Angulon again with the selection boxes hidden: what drawing 500 boxes costs.
    await p.click('#show-selection');
    await h.openFilter(p, 'Angulon...');
    const hidden = [];
    for (const value of previewed[0].values) {
      await h.setField(p, previewed[0].field, value + 1);
      const t = await p.evaluate(() => window.qv.lastTiming);
      hidden.push(t.drawn - t.changed);
    }
    const boxless = `Angulon on ${PATHS} x ${PATH_ANCHORS} without selection boxes: median ` +
      `${median(hidden).toFixed(0)} ms (min ${Math.min(...hidden).toFixed(0)}, max ${Math.max(...hidden).toFixed(0)})`;
    console.log(boxless);
    lines.push(boxless);
    await p.click('.window.dialog button.item:text-is("Cancel")');
    await p.waitForFunction(() => !window.qv.dialogOpen);
    await p.click('#show-selection');

    // Angulon moves anchors only: its answers carry path data and nothing else.
    await h.openFilter(p, 'Angulon...');
    const answer = p.waitForResponse((r) => r.url().endsWith('/api/event'));
    await h.setField(p, 11, 12);
    const redraw = (await (await answer).json()).redraw;
    assert.deepEqual(Object.keys(redraw), ['attributes']);
    assert.equal(redraw.attributes.length, PATHS);
    for (const change of redraw.attributes) assert.deepEqual(Object.keys(change.set), ['d']);
    await p.click('.window.dialog button.item:text-is("Cancel")');
    await p.waitForFunction(() => !window.qv.dialogOpen);
    assert.deepEqual(p.errors, []);
    await p.close();
  } finally {
    fs.writeFileSync(path.join(h.outDir, 'preview-latency.txt'), lines.join('\n') + '\n');
    await big.stop();
  }
});

test('changes made while a preview computes go together, and the last value wins', async () => {
  const dir = h.scratch();
  const file = path.join(dir, 'paths200.svg');
  const made = spawnSync('python3', [path.join(h.source, 'bench/make-drawing.py'), '200', '20', file]);
  assert.equal(made.status, 0, String(made.stderr));
  const host2 = await h.openHost(file);
  try {
    const p = await h.openPage(browser.context, host2.url);
    await h.selectAll(p);
    const shape = () => p.evaluate(() => [...document.querySelectorAll('#drawing path')]
      .map((el) => el.getAttribute('d')).join('\n'));
    // The preview of 40 alone.
    await h.openFilter(p, 'Angulon...');
    await h.setField(p, 11, 40);
    const alone = await shape();
    await p.click('.window.dialog button.item:text-is("Cancel")');
    await p.waitForFunction(() => !window.qv.dialogOpen);

    // 10, 20, 30, 40 typed one after another without waiting.
    await h.openFilter(p, 'Angulon...');
    const before = await p.evaluate(() => ({ events: window.qv.events, batches: window.qv.batches }));
    await p.evaluate(() => {
      const field = document.querySelector('.window.dialog [data-item="11"]');
      for (const v of [10, 20, 30, 40]) {
        field.value = String(v);
        field.dispatchEvent(new Event('change'));
      }
    });
    await p.waitForFunction((n) => window.qv.events >= n + 4, before.events);
    const after = await p.evaluate(() => ({ events: window.qv.events, batches: window.qv.batches }));
    assert.ok(after.batches - before.batches < 4, `4 changes went in ${after.batches - before.batches} requests`);
    assert.equal(Number(await p.inputValue('.window.dialog [data-item="11"]')), 40);
    assert.equal(await shape(), alone, 'the preview is the last value\'s');
    await p.click('.window.dialog button.item:text-is("Cancel")');
    await p.waitForFunction(() => !window.qv.dialogOpen);
    await p.close();
  } finally {
    await host2.stop();
  }
});
