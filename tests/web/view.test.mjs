// The view a person works in: a drawing opens fitted to the window, the zoom is a percentage
// of actual size (96 pixels per inch), the wheel, keys and buttons zoom while a filter dialog
// is open, the selection boxes can be hidden, and art beyond the page's edge is shown.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as h from './harness.mjs';

let browser;
before(async () => { browser = await h.launchBrowser(); });
after(async () => { await browser.close(); });

const zoomField = async (page) => Number(await page.inputValue('#zoom'));
const svgBox = (page) => page.locator('#drawing > svg').boundingBox();

async function withPage(file, body) {
  const host = await h.openHost(file);
  try {
    const page = await h.openPage(browser.context, host.url);
    await body(page);
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    await host.stop();
  }
}

test('a large drawing opens fitted to the window; 100 % is its size at 96 pixels per inch', async () => {
  const dir = h.scratch();
  const large = path.join(dir, 'large.svg');
  assert.equal(spawnSync('python3', [path.join(h.source, 'bench/make-drawing.py'), '900', '4', large]).status, 0);
  await withPage(large, async (page) => {
    const box = await svgBox(page);
    const view = await page.locator('#view').boundingBox();
    assert.ok(box.width <= view.width && box.height <= view.height, JSON.stringify({ box, view }));
    // 30 x 30 cells of 40 px: 1200 px at actual size.
    const zoom = await zoomField(page);
    assert.ok(zoom < 100 && Math.abs(box.width - 1200 * zoom / 100) < 2, JSON.stringify({ zoom, box }));
    const scroll = await page.evaluate(() => [document.getElementById('view').scrollWidth,
      document.getElementById('view').clientWidth]);
    assert.ok(scroll[0] <= scroll[1] + 1, `nothing to scroll when fitted: ${scroll}`);
    await page.screenshot({ path: path.join(h.outDir, 'view-fitted.png') });
  });

  // A letter page in inches, drawn in points: 816 x 1056 pixels at 100 %.
  const letter = path.join(dir, 'letter.svg');
  fs.writeFileSync(letter, `<svg xmlns="http://www.w3.org/2000/svg" width="8.5in" height="11in" viewBox="0 0 612 792">
  <path id="a" d="M 72,72 L 540,72 L 540,720 Z" fill="#468"/>
</svg>
`);
  await withPage(letter, async (page) => {
    await page.fill('#zoom', '100');
    await page.press('#zoom', 'Enter');
    const box = await svgBox(page);
    assert.ok(Math.abs(box.width - 816) < 1 && Math.abs(box.height - 1056) < 1, JSON.stringify(box));
    await page.keyboard.press('Control+0');
    const fitted = await svgBox(page);
    assert.ok(fitted.height < 1056 && (await zoomField(page)) < 100);
  });
});

test('wheel, keys and buttons zoom while a filter dialog is open; the selection boxes can be hidden', async () => {
  await withPage(path.join(h.source, 'examples/shapes.svg'), async (page) => {
    await h.selectAll(page);
    await h.openFilter(page, 'Angulon...');
    // The zoom field while the dialog is open: 400 % makes the page larger than the window.
    await page.fill('#zoom', '400');
    await page.press('#zoom', 'Enter');
    const start = await zoomField(page);
    assert.equal(start, 400);
    // Ctrl and the wheel over the artwork: zoomed about the pointer.
    const at = { x: 500, y: 400 };
    const under = () => page.evaluate(({ x, y }) => {
      const p = new DOMPoint(x, y).matrixTransform(document.querySelector('#drawing > svg').getScreenCTM().inverse());
      return [p.x, p.y];
    }, at);
    const before = await under();
    await page.mouse.move(at.x, at.y);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -200);
    await page.keyboard.up('Control');
    await page.waitForFunction((z) => Number(document.getElementById('zoom').value) > z, start);
    const after = await under();
    assert.ok(Math.hypot(after[0] - before[0], after[1] - before[1]) < 2,
      `the artwork under the pointer stays: ${before} ${after}`);
    const wheeled = await zoomField(page);

    await page.click('#zoom-out');
    assert.ok((await zoomField(page)) < wheeled, 'the zoom out button');
    await page.focus('.window.dialog [data-item="11"]');
    await page.keyboard.press('Control+=');
    assert.ok(Math.abs((await zoomField(page)) - wheeled) < 0.1, 'Ctrl + with the focus in the dialog');
    assert.ok(await page.isVisible('.window.dialog'), 'the dialog stays open');

    // The selection boxes: hidden and shown again while previewing.
    await h.setField(page, 11, 20);
    assert.ok((await page.locator('#overlay .sel').count()) > 0);
    await page.click('#show-selection');
    assert.equal(await page.locator('#overlay .sel').count(), 0);
    await h.setField(page, 11, 25);
    assert.equal(await page.locator('#overlay .sel').count(), 0, 'hidden through a new preview');
    await page.screenshot({ path: path.join(h.outDir, 'view-dialog-zoomed.png') });
    await page.click('#show-selection');
    assert.ok((await page.locator('#overlay .sel').count()) > 0);
    await page.click('.window.dialog button.item:text-is("Cancel")');
    await page.waitForFunction(() => !window.qv.dialogOpen);
  });
});

test('art beyond the page\'s edge is shown, dimmed', async () => {
  const dir = h.scratch();
  const file = path.join(dir, 'beyond.svg');
  fs.writeFileSync(file, `<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100" viewBox="0 0 200 100">
  <path id="over" d="M 150,20 L 215,20 L 215,80 L 150,80 Z" fill="#c33"/>
</svg>
`);
  await withPage(file, async (page) => {
    const svg = await svgBox(page);
    const scale = svg.width / 200;
    // A point of the square 10 units beyond the right edge: drawn there, and under the veil.
    const hit = await page.evaluate(([x, y]) => {
      const el = document.elementFromPoint(x, y);
      return el && el.id;
    }, [svg.x + 210 * scale, svg.y + 50 * scale]);
    assert.equal(hit, 'over', 'the art is drawn beyond the edge');
    const veiled = await page.evaluate(() => document.querySelectorAll('#veil path').length);
    assert.equal(veiled, 1);
    await page.screenshot({ path: path.join(h.outDir, 'view-beyond-page.png'), clip: {
      x: svg.x - 20, y: svg.y - 20, width: svg.width + 80, height: svg.height + 40 } });
  });
});
