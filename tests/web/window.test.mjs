// The page as a person works in it: Apply last filter follows the runs that were kept, and
// the filter dialog behaves as a window (dragged by its title bar, on screen, the keyboard
// kept inside it, Esc as Cancel); About boxes show all of their text.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as h from './harness.mjs';

const example = path.join(h.source, 'examples/shapes.svg');

let browser, host, page;
before(async () => {
  browser = await h.launchBrowser();
  host = await h.openHost(example);
  page = await h.openPage(browser.context, host.url);
});
after(async () => {
  await browser.close();
  await host.stop();
});

const lastItem = () => page.locator('.menu-items button[data-action="last"]');

// The Apply last filter item as the Filter menu shows it: its text and whether it is enabled.
async function lastFilterItem() {
  await page.click('.menu-title:text-is("Filter")');
  const item = { text: (await lastItem().textContent()).trim(), enabled: await lastItem().isEnabled() };
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.menu.open').count(), 0, 'Esc closes the menu');
  return item;
}

async function closeDialog(button) {
  await page.click(`.window.dialog button.item:text-is("${button}")`);
  await page.waitForFunction(() => !window.qv.dialogOpen);
}

test('Apply last filter is enabled after a kept run only, and names it', async () => {
  await h.selectAll(page);
  assert.deepEqual(await lastFilterItem(), { text: 'Apply last filter', enabled: false });

  // A cancelled dialog keeps no run.
  await h.openFilter(page, 'Angulon...');
  await h.setField(page, 11, 20);
  await closeDialog('Cancel');
  assert.deepEqual(await lastFilterItem(), { text: 'Apply last filter', enabled: false });

  await h.openFilter(page, 'Angulon...');
  await h.setField(page, 11, 20);
  await closeDialog('OK');
  assert.deepEqual(await lastFilterItem(), { text: 'Apply last filter (Angulon)', enabled: true });

  // Then a cancelled Puffora dialog: the last kept run is still Angulon's.
  await h.openFilter(page, 'Puffora...');
  await closeDialog('Cancel');
  assert.deepEqual(await lastFilterItem(), { text: 'Apply last filter (Angulon)', enabled: true });

  // Without selected paths Angulon cannot run; a reloaded page knows the last run too.
  await h.menu(page, 'Edit', 'Select none');
  await page.waitForFunction(() => document.querySelectorAll('#overlay .sel').length === 0);
  assert.deepEqual(await lastFilterItem(), { text: 'Apply last filter (Angulon)', enabled: false });
  await page.reload();
  await page.waitForFunction(() => window.qv && window.qv.ready);
  await h.selectAll(page);
  assert.deepEqual(await lastFilterItem(), { text: 'Apply last filter (Angulon)', enabled: true });
  await h.menu(page, 'Edit', 'Undo');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Undone');
});

test('the dialog moves by its title bar, keeps its size and stays on screen', async () => {
  await h.openFilter(page, 'Angulon...');
  const win = page.locator('.window.dialog');
  const bar = page.locator('.window.dialog .title-bar');
  const start = await win.boundingBox();
  const grab = { x: start.x + 40, y: start.y + 10 };
  const drag = async (dx, dy) => {
    await page.mouse.move(grab.x, grab.y);
    await page.mouse.down();
    await page.mouse.move(grab.x + dx, grab.y + dy, { steps: 6 });
    await page.mouse.up();
    grab.x += dx;
    grab.y += dy;
  };
  await drag(-500, 120);
  const moved = await win.boundingBox();
  assert.ok(Math.abs(moved.x - (start.x - 500)) < 1 && Math.abs(moved.y - (start.y + 120)) < 1,
    `moved by the pointer: ${JSON.stringify({ start, moved })}`);
  assert.ok(Math.abs(moved.width - start.width) < 1 && Math.abs(moved.height - start.height) < 1,
    `the same size: ${JSON.stringify({ start, moved })}`);
  await page.screenshot({ path: path.join(h.outDir, 'dialog-moved.png') });

  // Far past the edges: it stops at them, whole.
  const view = page.viewportSize();
  for (const [dx, dy] of [[-3000, -3000], [3000, 3000]]) {
    await drag(dx, dy);
    const box = await win.boundingBox();
    assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.width <= view.width + 0.5 &&
      box.y + box.height <= view.height + 0.5, `on screen: ${JSON.stringify(box)}`);
    assert.ok(Math.abs(box.width - start.width) < 1 && Math.abs(box.height - start.height) < 1);
    grab.x = box.x + 40;
    grab.y = box.y + 10;
  }
  assert.ok(await bar.isVisible());
  await closeDialog('Cancel');
});

test('Tab stays inside the dialog; Esc is Cancel', async () => {
  await h.selectAll(page);
  const drawn = () => page.evaluate(() => document.getElementById('drawing').innerHTML);
  const original = await drawn();
  await h.openFilter(page, 'Angulon...');
  await h.setField(page, 11, 25);
  assert.notEqual(await drawn(), original);
  const inside = () => page.evaluate(() => !!document.activeElement &&
    document.activeElement.closest('.window.dialog') !== null);
  const seen = new Set();
  for (let i = 0; i < 60; ++i) {
    await page.keyboard.press(i % 7 === 6 ? 'Shift+Tab' : 'Tab');
    assert.ok(await inside(), `focus left the dialog after ${i + 1} presses`);
    seen.add(await page.evaluate(() => document.activeElement.dataset.item || document.activeElement.className));
  }
  assert.ok(seen.size > 5, 'Tab goes round the dialog\'s controls');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !window.qv.dialogOpen);
  assert.equal(await drawn(), original, 'Esc cancels the preview');
  assert.equal(await page.textContent('#status'), 'Cancelled');
});

test('About boxes show all of their text', async () => {
  for (const title of ['Angulon', 'Puffora', 'Wedgery', 'Fissura']) {
    await h.menu(page, 'Help', `About ${title}…`);
    await page.waitForSelector('.window.info');
    // Every text of the box lies inside the box, descenders included.
    const clipped = await page.evaluate(() => {
      const win = document.querySelector('.window.info').getBoundingClientRect();
      const out = [];
      for (const el of document.querySelectorAll('.window.info .item.static')) {
        if (!el.textContent.trim()) continue;
        const range = document.createRange();
        range.selectNodeContents(el);
        const text = range.getBoundingClientRect();
        const box = el.getBoundingClientRect();
        const style = getComputedStyle(el);
        const cut = style.overflow !== 'visible' &&
          (text.bottom > box.bottom + 0.5 || text.right > box.right + 0.5);
        if (cut || text.bottom > win.bottom || text.right > win.right)
          out.push(`${el.textContent}: ${JSON.stringify({ text, box })}`);
      }
      return out;
    });
    assert.deepEqual(clipped, [], `${title}: texts cut off`);
    await page.screenshot({ path: path.join(h.outDir, `about-${title.toLowerCase()}.png`) });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.querySelector('.window.info'));
  }
  assert.deepEqual(page.errors, []);
});
