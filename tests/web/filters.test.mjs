// The four filters through the page, in a real browser: open the bundled example, select,
// open the filter, change a field and see the preview, go through the pages (a screenshot of
// each), press Tumble, Cancel and find the drawing as it was; open again, change a field, OK
// and find the preview kept; undo and redo; save, and compare the saved file with what the
// command line writes for the same actions and seed.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import * as h from './harness.mjs';

const example = path.join(h.source, 'examples/shapes.svg');

// Per filter: its menu title, a number field on its first page, the value the first run
// types and the value the second run types, and its number of pages.
const filters = [
  { name: 'angulon', title: 'Angulon...', field: 7, first: 150, second: 120, pages: 3 },
  { name: 'puffora', title: 'Puffora...', field: 4, first: 60, second: 140, pages: 4 },
  { name: 'wedgery', title: 'Wedgery...', field: 4, first: 80, second: 30, pages: 5 },
  { name: 'fissura', title: 'Fissura...', field: 4, first: 35, second: 10, pages: 5 },
];

// The drawing as the page shows it: each keyed element's geometry and paint.
function signature(page) {
  return page.evaluate(() => [...document.querySelectorAll('#drawing [data-qv-art]')]
    .map((el) => [el.getAttribute('data-qv-art'), el.tagName, el.getAttribute('d'),
      el.getAttribute('fill'), el.getAttribute('style'), el.childElementCount].join('|'))
    .join('\n'));
}

let browser;
before(async () => { browser = await h.launchBrowser(); });
after(async () => { await browser.close(); });

describe('filters through the page', () => {
  for (const f of filters) {
    test(f.name, async () => {
      const host = await h.openHost(example);
      try {
        const page = await h.openPage(browser.context, host.url);
        const original = await signature(page);

        // The Filter menu follows the selection.
        await page.click('.menu-title:text-is("Filter")');
        assert.ok(await page.isDisabled(`.menu-items button[data-filter]:text-is("${f.title}")`),
          'the filter is disabled while nothing is selected');
        await page.click('.menu-title:text-is("Filter")');
        await h.selectAll(page);

        // First run: change, pages, Tumble, Cancel.
        await h.openFilter(page, f.title);
        await h.setField(page, f.field, f.first);
        const preview = await signature(page);
        assert.notEqual(preview, original, 'the preview shows the change');
        for (let n = 1; n <= f.pages; ++n) {
          await h.dialogAction(page, () => page.click(`.window.dialog [data-page="${n}"]`));
          await page.screenshot({ path: path.join(h.outDir, `${f.name}-page${n}.png`) });
        }
        await h.dialogAction(page, () => page.click(`.window.dialog [data-page="1"]`));
        await h.dialogAction(page, () => page.click('.window.dialog button.item:text-is("Tumble")'));
        await page.click('.window.dialog button.item:text-is("Cancel")');
        await page.waitForFunction(() => !window.qv.dialogOpen);
        assert.equal(await signature(page), original, 'Cancel takes the preview away');

        // Second run: change, OK: the preview stays as the result.
        await h.openFilter(page, f.title);
        await h.setField(page, f.field, f.second);
        const kept = await signature(page);
        assert.notEqual(kept, original);
        await page.click('.window.dialog button.item:text-is("OK")');
        await page.waitForFunction(() => !window.qv.dialogOpen);
        // What the preview drew stays drawn (a filter may still take its source art away
        // when it runs for good).
        const applied = await signature(page);
        const lines = (text) => new Set(text.split('\n'));
        const drawnBefore = lines(original), drawnAfter = lines(applied);
        const previewed = [...lines(kept)].filter((l) => !drawnBefore.has(l) && l.split('|')[2]);
        assert.ok(previewed.length > 0);
        for (const l of previewed) assert.ok(drawnAfter.has(l), `OK keeps the preview: ${l}`);

        // Undo and redo whole invocations.
        await h.menu(page, 'Edit', 'Undo');
        await page.waitForFunction(() => document.getElementById('status').textContent === 'Undone');
        assert.equal(await signature(page), original, 'undo brings the drawing back');
        await h.menu(page, 'Edit', 'Redo');
        await page.waitForFunction(() => document.getElementById('status').textContent === 'Redone');
        assert.equal(await signature(page), applied, 'redo applies it again');

        // Save, and the command line for the same actions and seed.
        await h.menu(page, 'File', 'Save');
        await page.waitForFunction(() => /^Saved/.test(document.getElementById('status').textContent));
        const dir = h.scratch();
        const state = path.join(dir, 'state.json');
        const pageArgs = [];
        for (let n = 1; n <= f.pages; ++n) pageArgs.push('--page', String(n));
        const first = await h.run(['apply', f.name, example, '-o', path.join(dir, 'first.svg'),
          '--state', state, '--seed', '1', '--set', `${f.field}=${f.first}`, ...pageArgs,
          '--page', '1', '--press', 'Tumble', '--press', '2']);
        assert.equal(first.code, 0, first.err);
        const second = await h.run(['apply', f.name, example, '-o', path.join(dir, 'cli.svg'),
          '--state', state, '--seed', '1', '--set', `${f.field}=${f.second}`]);
        assert.equal(second.code, 0, second.err);
        assert.ok(fs.readFileSync(host.copy).equals(fs.readFileSync(path.join(dir, 'cli.svg'))),
          'the saved drawing is the command line\'s, byte for byte');
        assert.deepEqual(page.errors, []);
        await page.close();
      } finally {
        await host.stop();
      }
    });
  }
});

describe('selection', () => {
  test('click, shift-click, marquee, all and none; locked and hidden layers are left out', async () => {
    const host = await h.openHost(path.join(h.source, 'tests/data/cli/layers.svg'));
    try {
      const page = await h.openPage(browser.context, host.url);
      const origin = await page.locator('#drawing svg').boundingBox();
      const at = (x, y) => [origin.x + x, origin.y + y];
      const selected = () => page.locator('#overlay .sel').count();
      const settle = (text) => page.waitForFunction((t) => document.getElementById('status').textContent === t, text);

      await page.mouse.click(...at(110, 100));  // the locked layer's curve
      await settle('Nothing selected');
      assert.equal(await selected(), 0);
      await page.mouse.click(...at(150, 18));   // the compound path
      await settle('1 selected');
      await page.keyboard.down('Shift');
      await page.mouse.click(...at(10, 100));   // the open curve
      await settle('2 selected');
      await page.mouse.click(...at(150, 18));   // off again
      await settle('1 selected');
      await page.keyboard.up('Shift');
      assert.equal(await selected(), 1);

      await page.mouse.move(...at(2, 2));
      await page.mouse.down();
      await page.mouse.move(...at(298, 198), { steps: 4 });
      await page.mouse.up();
      await settle('3 selected');
      await h.menu(page, 'Edit', 'Select none');
      await settle('Nothing selected');
      await h.menu(page, 'Edit', 'Select all');
      await settle('3 selected');
      const ids = await page.evaluate(() => [...document.querySelectorAll('#overlay .sel')].length);
      assert.equal(ids, 3, 'the open layer\'s curve, grouped curve and compound path only');
      assert.deepEqual(page.errors, []);
      await page.close();
    } finally {
      await host.stop();
    }
  });
});

describe('the dialog window', () => {
  test('closing the window is Cancel; Apply last filter repeats without the dialog', async () => {
    const host = await h.openHost(example);
    try {
      const page = await h.openPage(browser.context, host.url);
      const original = await signature(page);
      await h.selectAll(page);
      await h.openFilter(page, 'Angulon...');
      await h.setField(page, 7, 150);
      assert.notEqual(await signature(page), original);
      await page.click('.window.dialog .close-box');
      await page.waitForFunction(() => !window.qv.dialogOpen);
      assert.equal(await signature(page), original);

      // Leaving the page with the dialog open is Cancel too.
      await h.openFilter(page, 'Angulon...');
      await h.setField(page, 7, 150);
      await page.reload();
      await page.waitForFunction(() => window.qv && window.qv.ready);
      assert.equal(await signature(page), original);
      await h.selectAll(page);

      await h.openFilter(page, 'Angulon...');
      await h.setField(page, 7, 150);
      await page.click('.window.dialog button.item:text-is("OK")');
      await page.waitForFunction(() => !window.qv.dialogOpen);
      const once = await signature(page);
      const redraws = await page.evaluate(() => window.qv.redraws);
      await h.menu(page, 'Filter', 'Apply last filter (Angulon)');
      await page.waitForFunction((n) => window.qv.redraws > n, redraws);
      assert.equal(await page.textContent('#status'), 'Applied');
      assert.equal(await page.locator('.window.dialog').count(), 0, 'no dialog on a repeat');
      const twice = await signature(page);
      assert.notEqual(twice, once);
      // The repeat is one step of its own.
      await h.menu(page, 'Edit', 'Undo');
      await page.waitForFunction(() => document.getElementById('status').textContent === 'Undone');
      assert.equal(await signature(page), once);
      await page.close();
    } finally {
      await host.stop();
    }
  });

  test('a value picker dragged onto the artwork sends the point', async () => {
    const host = await h.openHost(example);
    try {
      const page = await h.openPage(browser.context, host.url);
      await h.selectAll(page);
      await h.openFilter(page, 'Angulon...');
      const field = page.locator('.window.dialog [data-item="7"]');
      const before = await field.inputValue();
      const picker = page.locator('.window.dialog [data-item="70"]');
      const box = await picker.boundingBox();
      const art = await page.locator('#drawing svg').boundingBox();
      const events = await page.evaluate(() => window.qv.events);
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(art.x + 40, art.y + 40, { steps: 5 });
      await page.mouse.up();
      await page.waitForFunction((n) => window.qv.events > n, events);
      const timing = await page.evaluate(() => window.qv.lastTiming.event);
      assert.equal(timing.kind, 'pick');
      assert.equal(timing.item, 70);
      // The top left of a 400 x 300 drawing at 100 %: h small, v near the top.
      assert.ok(timing.h > 30 && timing.h < 50 && timing.v > 250 && timing.v < 270, JSON.stringify(timing));
      assert.notEqual(await field.inputValue(), before, 'the picker set its field');
      await page.click('.window.dialog button.item:text-is("Cancel")');
      await page.waitForFunction(() => !window.qv.dialogOpen);
      await page.close();
    } finally {
      await host.stop();
    }
  });

  test('the dialog\'s zoom field zooms the page\'s view', async () => {
    const host = await h.openHost(example);
    try {
      const page = await h.openPage(browser.context, host.url);
      await h.selectAll(page);
      await h.openFilter(page, 'Angulon...');
      const width = () => page.evaluate(() => document.querySelector('#drawing svg').getBoundingClientRect().width);
      const before = await width();
      await h.setField(page, 14, 200);
      assert.equal(await page.inputValue('#zoom'), '200');
      assert.ok(Math.abs((await width()) - 2 * before) < 1);
      await page.click('.window.dialog button.item:text-is("Cancel")');
      await page.waitForFunction(() => !window.qv.dialogOpen);
      await page.close();
    } finally {
      await host.stop();
    }
  });

  test('About boxes come from the plug-ins', async () => {
    const host = await h.openHost(example);
    try {
      const page = await h.openPage(browser.context, host.url);
      for (const f of filters) {
        await page.click('.menu-title:text-is("Help")');
        await page.click(`.menu.open .menu-items button[data-about]:has-text("${f.title.replace('...', '')}")`);
        const box = page.locator('.window.info');
        await box.waitFor();
        const cli = await h.run(['about', f.name]);
        const text = await box.innerText();
        for (const line of cli.out.split('\n').map((l) => l.trim()).filter(Boolean).slice(1))
          assert.ok(text.includes(line), `About ${f.name} shows "${line}"`);
        await page.screenshot({ path: path.join(h.outDir, `${f.name}-about.png`) });
        await box.locator('button').first().click();
        await box.waitFor({ state: 'detached' });
      }
      await page.close();
    } finally {
      await host.stop();
    }
  });
});
