// The page as a person works in it: Apply last filter follows the runs that were kept.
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
  await page.click('.menu-title:text-is("Filter")');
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
