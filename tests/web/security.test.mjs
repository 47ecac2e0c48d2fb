// The page's server against requests that are not the page's: without the token, with a
// foreign Host or Origin, for paths outside the page's files; and a drawing the user opens
// names no file on this machine; bodies are read only for requests that pass, up to a limit
// per request; clients that send slowly hold up no other.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { after, before, test } from 'node:test';
import * as h from './harness.mjs';

let host, base, token, port;
before(async () => {
  host = await h.openHost(path.join(h.source, 'examples/shapes.svg'));
  const url = new URL(host.url);
  port = Number(url.port);
  token = url.pathname.split('/')[1];
  base = url;
});
after(async () => {
  assert.equal(await host.stop(), 0, 'qvhost open ends cleanly on SIGTERM');
});

// A raw request: the path goes out exactly as given, headers as given.
function request(method, rawPath, headers = {}, body) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path: rawPath,
      headers: { Host: `127.0.0.1:${port}`, ...headers } }, (res) => {
      let data = '';
      res.on('data', (d) => (data += d));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: data }));
    });
    req.on('error', reject);
    if (body !== undefined) req.end(body); else req.end();
  });
}

test('listens on loopback only', () => {
  assert.equal(base.hostname, '127.0.0.1');
});

test('a second host on the same port is refused', async () => {
  const second = await h.run(['open', host.copy, '--port', String(port)]);
  assert.equal(second.code, 1);
  assert.match(second.err, /cannot listen on 127\.0\.0\.1:\d+/);
});

test('the page and its requests with the token', async () => {
  const page = await request('GET', `/${token}/`);
  assert.equal(page.status, 200);
  assert.match(page.headers['content-security-policy'], /script-src 'self'/);
  assert.equal((await request('GET', `/${token}/app.js`)).status, 200);
  const doc = await request('GET', `/${token}/api/document`);
  assert.equal(doc.status, 200);
  assert.ok(JSON.parse(doc.body).drawing.full.includes('<svg'));
  // Save as: the drawing as a download, written as a file for users is (no page keys).
  const download = await request('GET', `/${token}/api/download`);
  assert.equal(download.status, 200);
  assert.equal(download.headers['content-disposition'], 'attachment; filename="shapes.svg"');
  assert.ok(download.body.includes('<svg') && !download.body.includes('data-qv-art'));
});

test('refuses requests without the token, with a foreign Host or Origin', async () => {
  const cases = [
    ['GET', '/', {}, 403],
    ['GET', '/app.js', {}, 403],
    ['GET', '/api/document', {}, 403],
    ['GET', `/${token.slice(0, -1)}x/`, {}, 403],
    ['GET', `/${token}/`, { Host: 'evil.example' }, 403],
    ['GET', `/${token}/`, { Host: `evil.example:${port}` }, 403],
    ['GET', `/${token}/api/download`, { Host: `attacker.localhost:${port}` }, 403],
    ['POST', `/${token}/api/select`, { Origin: 'http://evil.example', 'Content-Type': 'application/json' }, 403],
    ['PUT', `/${token}/app.js`, {}, 405],
  ];
  for (const [method, p, headers, status] of cases) {
    const r = await request(method, p, headers, method === 'POST' ? '{"ids":[]}' : undefined);
    assert.equal(r.status, status, `${method} ${p} ${JSON.stringify(headers)}`);
  }
});

test('serves nothing outside the page\'s files', async () => {
  for (const p of ['../../../etc/passwd', '%2e%2e/%2e%2e/etc/passwd', '..%2f..%2fetc%2fpasswd',
    'page/app.js', 'host/web/page/index.html', 'index.html/../../README.md', '/etc/passwd',
    'api/../../README.md', 'api/state', 'shapes.svg']) {
    const r = await request('GET', `/${token}/${p}`);
    assert.ok(r.status === 404 || r.status === 400, `${p}: ${r.status}`);
    assert.ok(!r.body.includes('root:'), p);
  }
});

test('a drawing opened from the page names no file here', async () => {
  const svg = fs.readFileSync(path.join(h.source, 'examples/shapes.svg'));
  const before = fs.readFileSync(host.copy);
  const target = path.join(host.dir, 'escaped.svg');
  const r = await request('POST', `/${token}/api/open`,
    { 'Content-Type': 'image/svg+xml', 'X-File-Name': '../escaped.svg' }, svg);
  assert.equal(r.status, 200);
  assert.equal(JSON.parse(r.body).name, 'escaped.svg', 'the name loses its folders');
  // Save has no file to write: the drawing came from the browser.
  const save = await request('POST', `/${token}/api/save`, { 'Content-Type': 'application/json' }, '{}');
  assert.equal(save.status, 409);
  assert.ok(!fs.existsSync(target));
  assert.ok(fs.readFileSync(host.copy).equals(before), 'the opened file is untouched');
  // A broken drawing is refused with a message and the drawing stays.
  const bad = await request('POST', `/${token}/api/open`,
    { 'Content-Type': 'image/svg+xml', 'X-File-Name': 'bad.svg' }, '<svg');
  assert.equal(bad.status, 400);
  assert.ok(JSON.parse(bad.body).error.length > 0);
  const doc = JSON.parse((await request('GET', `/${token}/api/document`)).body);
  assert.equal(doc.name, 'escaped.svg');
});

// Bytes sent as given on a connection of their own; resolves with the status of the answer
// (0: none) and whether the server closed the connection, once it closes or after `waitMs`.
function exchange(chunks, waitMs = 3000) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    let data = '';
    let closed = false;
    const done = () => {
      clearTimeout(timer);
      socket.destroy();
      const m = data.match(/^HTTP\/1\.1 (\d{3})/);
      resolve({ status: m ? Number(m[1]) : 0, closed, data });
    };
    const timer = setTimeout(done, waitMs);
    socket.on('data', (d) => (data += d));
    socket.on('end', () => { closed = true; done(); });
    socket.on('error', () => { closed = true; done(); });
    socket.on('connect', () => { for (const c of chunks) socket.write(c); });
  });
}

test('a request is refused on its headers, before any of its body is read', async () => {
  // Each announces a large body and sends none: the answer comes from the headers alone, and
  // the connection is closed (what the client sends next is never read as a request).
  const head = (method, p, length, extra = '') =>
    `${method} ${p} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nContent-Length: ${length}\r\n` +
    `Content-Type: application/json\r\n${extra}\r\n`;
  const cases = [
    ['no token', head('POST', '/api/open', 200e6), 403],
    ['a wrong token', head('POST', `/${token.slice(0, -1)}x/api/open`, 200e6), 403],
    ['a foreign Host', head('POST', `/${token}/api/open`, 200e6).replace(`127.0.0.1:${port}`,
      `evil.example:${port}`), 403],
    ['a foreign Origin', head('POST', `/${token}/api/save`, 100e6, 'Origin: http://evil.example\r\n'), 403],
    ['a file by POST', head('POST', `/${token}/app.js`, 100e6), 405],
    ['an unknown request', head('POST', `/${token}/api/shutdown`, 100e6), 404],
    ['a request past its limit', head('POST', `/${token}/api/select`, 2 << 20), 413],
    ['an upload past its limit', head('POST', `/${token}/api/open`, 300 << 20), 413],
  ];
  for (const [what, request, status] of cases) {
    const r = await exchange([request]);
    assert.equal(r.status, status, `${what}: ${r.data}`);
    assert.ok(r.closed, `${what}: the connection is closed`);
  }
});

test('a body sent in chunks stops at its limit', async () => {
  const chunk = 'x'.repeat(64 << 10);
  const chunks = [`POST /${token}/api/select HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n` +
    'Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n'];
  for (let i = 0; i < 32; ++i) chunks.push(`${chunk.length.toString(16)}\r\n${chunk}\r\n`);
  chunks.push('0\r\n\r\n');
  const r = await exchange(chunks);
  assert.equal(r.status, 413, r.data);
  // A request within its limit still passes.
  const fine = await request('POST', `/${token}/api/select`, { 'Content-Type': 'application/json' },
    JSON.stringify({ ids: [] }));
  assert.equal(fine.status, 200, fine.body);
});

test('clients that send slowly hold up no other request', async () => {
  // Sixteen connections on loopback that send a request one byte a second (more than the few
  // a browser opens), for a bounded time.
  const line = `GET /${token}/ HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n`;
  const slow = [];
  const timers = [];
  for (let i = 0; i < 16; ++i) {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.on('error', () => {});
    let at = 0;
    timers.push(setInterval(() => { if (at < line.length) socket.write(line[at++]); }, 1000));
    slow.push(socket);
  }
  try {
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const started = Date.now();
    const r = await new Promise((resolve, reject) => {
      const req = http.request({ host: '127.0.0.1', port, path: `/${token}/api/document`,
        agent: false, headers: { Host: `127.0.0.1:${port}` } }, (res) => {
        res.resume();
        res.on('end', () => resolve(res.statusCode));
      });
      req.setTimeout(10000, () => req.destroy(new Error('no answer in 10 s')));
      req.on('error', reject);
      req.end();
    });
    const took = Date.now() - started;
    assert.equal(r, 200);
    assert.ok(took < 1000, `answered in ${took} ms`);
  } finally {
    for (const t of timers) clearInterval(t);
    for (const s of slow) s.destroy();
  }
});
