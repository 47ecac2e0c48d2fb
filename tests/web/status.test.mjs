// What the page tells its user: the status line (the selection after a reload, "Previewing…"
// only while a preview is computed, a host that stopped), and a warning before unsaved
// changes are discarded by File › Open or by closing the page.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as h from './harness.mjs';

const example = path.join(h.source, 'examples/shapes.svg');
const statusText = (page) => page.textContent('#status');
const waitStatus = (page, pattern) =>
  page.waitForFunction((p) => new RegExp(p).test(document.getElementById('status').textContent), pattern.source);

let browser;
before(async () => { browser = await h.launchBrowser(); });
after(async () => { await browser.close(); });

test('the status line says what is selected, and "Previewing…" only while a preview computes', async () => {
  const host = await h.openHost(example);
  try {
    const page = await h.openPage(browser.context, host.url);
    await h.selectAll(page);
    const count = await page.evaluate(() => document.querySelectorAll('#overlay .sel').length);
    await page.reload();
    await page.waitForFunction(() => window.qv && window.qv.ready);
    assert.equal(await statusText(page), `${count} selected`, 'the host\'s selection after a reload');

    await h.openFilter(page, 'Angulon...');
    assert.doesNotMatch(await statusText(page), /Previewing/);
    // Hold the dialog event back for a moment: the preview is being computed meanwhile.
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    await page.route('**/api/event', async (route) => { await held; await route.continue(); });
    await page.fill('.window.dialog [data-item="11"]', '30');
    await page.press('.window.dialog [data-item="11"]', 'Tab');
    await waitStatus(page, /^Previewing…$/);
    release();
    await waitStatus(page, /^Preview shown$/);
    await page.unroute('**/api/event');
    await page.click('.window.dialog button.item:text-is("Cancel")');
    await page.waitForFunction(() => !window.qv.dialogOpen);
    assert.equal(await statusText(page), 'Cancelled');
    await page.close();
  } finally {
    await host.stop();
  }
});

test('File › Open and closing the page warn before unsaved changes are lost', async () => {
  const host = await h.openHost(example);
  try {
    const page = await h.openPage(browser.context, host.url);
    const dialogs = [];
    page.on('dialog', (d) => { dialogs.push({ type: d.type(), message: d.message() }); d.dismiss(); });
    // Nothing changed: Open asks nothing.
    let chooser = page.waitForEvent('filechooser', { timeout: 5000 });
    await h.menu(page, 'File', 'Open…');
    await chooser;
    assert.deepEqual(dialogs, []);

    await h.selectAll(page);
    await h.openFilter(page, 'Angulon...');
    await h.setField(page, 11, 20);
    await page.click('.window.dialog button.item:text-is("OK")');
    await page.waitForFunction(() => !window.qv.dialogOpen);
    // A change not saved: Open asks, and dismissed it opens nothing.
    await h.menu(page, 'File', 'Open…');
    await page.waitForFunction(() => true);
    assert.equal(dialogs.length, 1);
    assert.equal(dialogs[0].type, 'confirm');
    assert.match(dialogs[0].message, /unsaved changes to shapes\.svg/);

    // Closing the page asks too; after Save it does not.
    await page.close({ runBeforeUnload: true });
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(dialogs.at(-1).type, 'beforeunload', JSON.stringify(dialogs));
    assert.ok(!page.isClosed(), 'the page stays when the warning is dismissed');
    await h.menu(page, 'File', 'Save');
    await waitStatus(page, /^Saved/);
    const asked = dialogs.length;
    chooser = page.waitForEvent('filechooser', { timeout: 5000 });
    await h.menu(page, 'File', 'Open…');
    await chooser;
    await page.close({ runBeforeUnload: true });
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(dialogs.length, asked, 'nothing to warn about once saved');
  } finally {
    await host.stop();
  }
});

test('a host that stopped is said so', async () => {
  const host = await h.openHost(example);
  const page = await h.openPage(browser.context, host.url);
  await host.stop();
  await waitStatus(page, /^The host has stopped/);
  await page.screenshot({ path: path.join(h.outDir, 'host-stopped.png') });
  await page.close();
});
