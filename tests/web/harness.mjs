// What the page's browser tests share: a qvhost serving a copy of a drawing, and Debian's
// Chromium driven by Playwright with an empty profile of its own.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

const here = path.dirname(new URL(import.meta.url).pathname);
export const source = path.resolve(here, '../..');
export const qvhost = process.env.QVHOST || path.join(source, 'build/qvhost');
export const outDir = process.env.QV_WEB_OUT || path.join(source, 'build/web-tests');
export const chromiumPath = process.env.QV_CHROMIUM || '/usr/bin/chromium';
fs.mkdirSync(outDir, { recursive: true });

// Scratch folders, removed when the test process ends.
const scratches = [];
process.on('exit', () => {
  for (const dir of scratches) fs.rmSync(dir, { recursive: true, force: true });
});
export function scratch(prefix = 'qvpage-') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  scratches.push(dir);
  return dir;
}

// Runs `qvhost args...` to its end; resolves with its exit code and output.
export function run(args) {
  return new Promise((resolve) => {
    const p = spawn(qvhost, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '', err = '';
    p.stdout.on('data', (d) => (out += d));
    p.stderr.on('data', (d) => (err += d));
    p.on('close', (code) => resolve({ code, out, err }));
  });
}

// `qvhost open` on a copy of `file` (the page may save over it); resolves once it prints
// the page's address.
export async function openHost(file, extra = []) {
  const dir = scratch();
  const copy = path.join(dir, path.basename(file));
  fs.copyFileSync(file, copy);
  const proc = spawn(qvhost, ['open', copy, ...extra], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '';
  proc.stderr.on('data', (d) => (err += d));
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('qvhost open printed no address: ' + err)), 15000);
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]+\//);
      if (m) { clearTimeout(timer); resolve(m[0]); }
    });
    proc.on('exit', (code) => reject(new Error(`qvhost open ended (${code}): ${err}`)));
  });
  const stop = () => new Promise((resolve) => {
    if (proc.exitCode !== null) return resolve(proc.exitCode);
    proc.on('exit', (code) => resolve(code));
    proc.kill('SIGTERM');
  });
  return { url, copy, dir, proc, stop, stderr: () => err };
}

export async function launchBrowser() {
  const profile = scratch('qvpage-profile-');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    acceptDownloads: true,
    viewport: { width: 1400, height: 900 },
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  const close = () => context.close();
  return { context, close };
}

// The page at `url`, loaded and drawn.
export async function openPage(context, url) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await page.waitForFunction(() => window.qv && window.qv.ready);
  page.errors = errors;
  return page;
}

// --- Page actions -----------------------------------------------------------------------
export async function menu(page, title, item) {
  await page.click(`.menu-title:text-is("${title}")`);
  await page.click(`.menu.open .menu-items button:text-is("${item}")`);
}

export async function selectAll(page) {
  await menu(page, 'Edit', 'Select all');
  await page.waitForFunction(() => document.querySelectorAll('#overlay .sel').length > 0);
}

export async function openFilter(page, title) {
  await page.click('.menu-title:text-is("Filter")');
  await page.click(`.menu.open .menu-items button[data-filter]:text-is("${title}")`);
  await page.waitForSelector('.window.dialog');
}

// Waits until the dialog answered `count` events in all.
export async function answered(page, count) {
  await page.waitForFunction((n) => window.qv.events >= n && window.qv.lastTiming, count);
}

// Does one dialog action and waits for its answer.
export async function dialogAction(page, action) {
  const before = await page.evaluate(() => window.qv.events);
  await action();
  await page.waitForFunction((n) => window.qv.events > n, before);
}

export async function setField(page, id, value) {
  await dialogAction(page, async () => {
    await page.fill(`.window.dialog [data-item="${id}"]`, String(value));
    await page.press(`.window.dialog [data-item="${id}"]`, 'Tab');
  });
}

export async function press(page, id) {
  await dialogAction(page, () => page.click(`.window.dialog [data-item="${id}"]`));
}

export async function drawingText(page) {
  return page.evaluate(() => document.getElementById('drawing').innerHTML);
}
