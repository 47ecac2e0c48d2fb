// The host's page: draws the document the host holds, lets the user select art, runs the
// filters with their dialogs and saves. Everything the page shows comes from the host; the
// page sends the user's actions back one at a time and draws what the answers say.
'use strict';

(() => {
  const SVG_NS = 'http://www.w3.org/2000/svg';
  const DIALOG_SCALE = 1.5;  // page pixels per dialog unit

  const $ = (id) => document.getElementById(id);
  const view = $('view');
  const canvas = $('canvas');
  const drawing = $('drawing');
  const overlay = $('overlay');
  const backdrop = $('backdrop');

  const state = {
    filters: [],
    selectable: new Set(),
    selected: new Set(),
    canUndo: false,
    canRedo: false,
    canSave: false,
    lastFilter: null,
    lastFilterIndex: null,
    modified: false,  // changes since the drawing was opened or saved
    unit: 1,           // CSS pixels per user unit at actual size
    showSelection: true,
    zoom: 1,
    frame: { x: 0, y: 0, width: 1, height: 1 },  // the root's viewBox
    dialog: null,    // the open filter dialog's window, or null
    busy: false,
  };

  // What the browser tests read: the timings of the last dialog event and counters.
  const qv = (window.qv = {
    events: 0,       // dialog events answered
    batches: 0,      // requests that carried them
    redraws: 0,      // redraws applied
    lastTiming: null,
    dialogOpen: false,
    ready: false,
    hostStopped: false,
  });

  // ---- Requests ------------------------------------------------------------------------
  // One request at a time, in order: the host handles them one by one anyway, and a dialog
  // event must not overtake the one before it.
  let chain = Promise.resolve();
  function call(name, body, options = {}) {
    const run = async () => {
      const init = { method: options.method || 'POST', headers: {} };
      if (init.method === 'POST') {
        if (options.raw !== undefined) {
          init.body = options.raw;
          init.headers['Content-Type'] = 'image/svg+xml';
          Object.assign(init.headers, options.headers || {});
        } else {
          init.body = JSON.stringify(body || {});
          init.headers['Content-Type'] = 'application/json';
        }
      }
      let response;
      try {
        response = await fetch('api/' + name, init);
      } catch (e) {
        hostStopped();
        throw new Error('the host has stopped');
      }
      let answer = {};
      const text = await response.text();
      try { answer = JSON.parse(text); } catch (e) { answer = { error: response.statusText }; }
      if (options.measure) answer._bytes = Number(response.headers.get('Content-Length')) || text.length;
      if (!response.ok) {
        const error = new Error(answer.error || ('request failed: ' + response.status));
        error.status = response.status;
        throw error;
      }
      return answer;
    };
    const result = chain.then(run, run);
    chain = result.catch(() => {});
    return result;
  }

  function status(text) {
    if (qv.hostStopped) return;  // nothing the page does now reaches the host
    $('status').textContent = text;
  }

  function selectionStatus() {
    status(state.selected.size ? `${state.selected.size} selected` : 'Nothing selected');
  }

  // The host runs as long as its server answers; a page whose host has stopped says so
  // (its requests fail at once) instead of waiting for answers that never come.
  function hostStopped() {
    if (qv.hostStopped) return;
    $('status').textContent = 'The host has stopped: nothing more can be done in this page';
    qv.hostStopped = true;
    document.body.classList.add('stopped');
  }
  setInterval(async () => {
    if (qv.hostStopped || document.hidden) return;
    try {
      const r = await fetch('api/status');
      if (!r.ok) throw new Error(r.statusText);
    } catch (e) { hostStopped(); }
  }, 2000);

  // ---- The drawing ---------------------------------------------------------------------
  // Scripts and event handler attributes never run: the page's policy forbids them, and
  // they are taken out besides.
  // An element taken out is replaced by an empty group, so that the elements keep the places
  // the host counts them at.
  function sanitize(root) {
    const owner = root.ownerDocument;
    for (const s of root.querySelectorAll('script, foreignObject'))
      s.replaceWith(owner.createElementNS(SVG_NS, 'g'));
    const all = [root, ...root.querySelectorAll('*')];
    for (const el of all)
      for (const a of [...el.attributes])
        if (unsafeAttribute(a.name, a.value)) el.removeAttribute(a.name);
    return root;
  }

  function unsafeAttribute(name, value) {
    return /^on/i.test(name) || (/href$/i.test(name) && /^\s*javascript:/i.test(value));
  }

  function parseSvg(text) {
    const parsed = new DOMParser().parseFromString(text, 'image/svg+xml');
    if (parsed.getElementsByTagName('parsererror').length) throw new Error('the drawing does not parse');
    return sanitize(parsed.documentElement);
  }

  function rootSvg() { return drawing.firstElementChild; }

  // A length of the root element in CSS pixels at actual size (96 per inch), or null for a
  // percentage or nothing.
  const UNITS = { '': 1, px: 1, pt: 96 / 72, pc: 16, in: 96, mm: 96 / 25.4, cm: 96 / 2.54 };
  function pixels(text) {
    const m = /^\s*([+]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)\s*(px|pt|pc|in|mm|cm)?\s*$/i.exec(text || '');
    if (!m) return null;
    const value = parseFloat(m[1]) * UNITS[(m[2] || '').toLowerCase()];
    return value > 0 && isFinite(value) ? value : null;
  }

  // Loads the whole drawing; `fit`: a drawing newly opened, shown whole in the window (made
  // smaller when it is larger than the window; a small drawing opens at actual size).
  function loadDrawing(text, fit = false) {
    const svg = document.importNode(parseSvg(text), true);
    drawing.replaceChildren(svg);
    const width = pixels(svg.getAttribute('width')), height = pixels(svg.getAttribute('height'));
    const vb = svg.viewBox && svg.viewBox.baseVal;
    if (vb && vb.width > 0 && vb.height > 0) {
      state.frame = { x: vb.x, y: vb.y, width: vb.width, height: vb.height };
    } else {
      const w = width || 612, h = height || 792;
      state.frame = { x: 0, y: 0, width: w, height: h };
      svg.setAttribute('viewBox', `0 0 ${w} ${h}`);
    }
    // CSS pixels per user unit at actual size: 100 % shows the drawing at its own size.
    state.unit = width ? width / state.frame.width : height ? height / state.frame.height : 1;
    // Art beyond the page's edge is drawn (dimmed by the veil), not cut away.
    svg.style.overflow = 'visible';
    if (fit) state.zoom = Math.min(1, fitZoom());
    applyZoom();
  }

  const MARGIN = 24;  // the view's margin around the page, in CSS pixels
  function fitZoom() {
    const w = view.clientWidth - 2 * MARGIN, h = view.clientHeight - 2 * MARGIN;
    const zoom = Math.min(w / (state.frame.width * state.unit), h / (state.frame.height * state.unit));
    return clampZoom(zoom > 0 && isFinite(zoom) ? zoom : 1);
  }
  function clampZoom(zoom) { return Math.min(64, Math.max(0.01, zoom)); }

  // The page's elements by art key, found once per redraw.
  function keyedElements() {
    const map = new Map();
    for (const el of drawing.querySelectorAll('[data-qv-art]')) map.set(el.getAttribute('data-qv-art'), el);
    return map;
  }

  // Applies the host's changes to the elements the page has, all in one task (one frame):
  // elements taken out, elements replaced whole and changed attributes (each named by the
  // key the page has; a changed data-qv-art gives the element its new key), then elements
  // inserted (their parents named by their new keys).
  function applyChanges(r) {
    const byKey = keyedElements();
    const find = (key) => {
      const el = byKey.get(String(key));
      if (!el) throw new Error('no element for art ' + key);
      return el;
    };
    for (const key of r.deleted || []) find(key).remove();
    // The new elements are parsed together, in one parse.
    const fresh = [...(r.replaced || []), ...(r.inserted || [])];
    let parsed = [];
    if (fresh.length) {
      const wrapped = parseSvg(r.wrapper + fresh.map((f) => f.svg).join('') + '</svg>');
      parsed = [...wrapped.children].map((el) => document.importNode(el, true));
      if (parsed.length !== fresh.length) throw new Error('the redraw does not parse');
    }
    let i = 0;
    for (const { key } of r.replaced || []) find(key).replaceWith(parsed[i++]);
    for (const change of r.attributes || []) {
      const el = find(change.key);
      for (const [name, value] of Object.entries(change.set || {}))
        if (!unsafeAttribute(name, value)) el.setAttribute(name, value);
      for (const name of change.remove || []) el.removeAttribute(name);
    }
    if (r.inserted) {
      const now = keyedElements();
      for (const { parent, at } of r.inserted) {
        const into = parent === 0 ? rootSvg() : now.get(String(parent));
        if (!into) throw new Error('no element for art ' + parent);
        into.insertBefore(parsed[i++], into.children[at] || null);
      }
    }
  }

  function applyRedraw(redraw) {
    if (!redraw || !Object.keys(redraw).length) return;
    if (redraw.full !== undefined) {
      loadDrawing(redraw.full);
    } else {
      try {
        applyChanges(redraw);
      } catch (e) {
        // The page no longer has what the host changed: load the whole drawing again.
        console.warn('qvhost: ' + e.message + '; reloading the drawing');
        reloadDrawing();
        return;
      }
    }
    qv.redraws++;
    drawSelection();
  }

  async function reloadDrawing() {
    try {
      const s = await call('document', null, { method: 'GET' });
      loadDrawing(s.drawing.full);
      applyState(s);
    } catch (e) { status('Cannot load the document: ' + e.message); }
  }

  function applyZoom() {
    const svg = rootSvg();
    if (!svg) return;
    const w = state.frame.width * state.unit * state.zoom, h = state.frame.height * state.unit * state.zoom;
    svg.setAttribute('width', w);
    svg.setAttribute('height', h);
    svg.style.width = svg.style.height = '';
    $('zoom').value = Math.round(state.zoom * 10000) / 100;
    // The veil over what lies beyond the page's edge: everything but the page, dimmed.
    $('veil').replaceChildren();
    const veil = document.createElementNS(SVG_NS, 'path');
    veil.setAttribute('d', `M -100000 -100000 H 100000 V 100000 H -100000 Z M 0 0 V ${h} H ${w} V 0 Z`);
    veil.setAttribute('fill-rule', 'evenodd');
    $('veil').appendChild(veil);
    drawSelection();
  }

  // Zooms the view; with a client point, the artwork under it stays under it.
  function setZoom(zoom, clientX, clientY) {
    if (!(zoom > 0) || !isFinite(zoom)) return;
    const svg = rootSvg();
    let anchor = null;
    if (svg && clientX !== undefined) {
      anchor = new DOMPoint(clientX, clientY).matrixTransform(svg.getScreenCTM().inverse());
    }
    state.zoom = clampZoom(zoom);
    applyZoom();
    if (anchor) {
      const now = anchor.matrixTransform(svg.getScreenCTM());
      view.scrollLeft += now.x - clientX;
      view.scrollTop += now.y - clientY;
    }
  }

  // The view's centre, for zooming from the buttons and keys.
  function viewCentre() {
    const r = view.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  }

  // Ctrl (or Cmd) with the wheel zooms about the pointer; the wheel alone scrolls. Both work
  // while a filter dialog is open: it is modal for the document, not for the view.
  view.addEventListener('wheel', (e) => {
    if (!(e.ctrlKey || e.metaKey)) return;
    e.preventDefault();
    const steps = Math.max(-5, Math.min(5, -e.deltaY / (e.deltaMode === 1 ? 3 : 100)));
    setZoom(state.zoom * Math.pow(1.25, steps), e.clientX, e.clientY);
  }, { passive: false });

  // The artwork point (points, v up) under a client point.
  function artworkPoint(clientX, clientY) {
    const svg = rootSvg();
    const m = svg.getScreenCTM().inverse();
    const p = new DOMPoint(clientX, clientY).matrixTransform(m);
    return { h: p.x - state.frame.x, v: state.frame.y + state.frame.height - p.y };
  }

  // ---- Selection -------------------------------------------------------------------------
  function elementOf(key) { return drawing.querySelector(`[data-qv-art="${key}"]`); }

  // The selectable art at an element: itself or the nearest art holding it.
  function selectableAt(target) {
    for (let el = target; el && el !== drawing; el = el.parentElement) {
      const key = el.getAttribute && el.getAttribute('data-qv-art');
      if (key !== null && state.selectable.has(Number(key))) return Number(key);
    }
    return null;
  }

  function drawSelection() {
    overlay.replaceChildren();
    if (!state.showSelection) return;
    const origin = canvas.getBoundingClientRect();
    for (const key of state.selected) {
      const el = elementOf(key);
      if (!el) continue;
      const r = el.getBoundingClientRect();
      const rect = document.createElementNS(SVG_NS, 'rect');
      rect.setAttribute('class', 'sel');
      rect.setAttribute('x', r.left - origin.left - 2);
      rect.setAttribute('y', r.top - origin.top - 2);
      rect.setAttribute('width', r.width + 4);
      rect.setAttribute('height', r.height + 4);
      overlay.appendChild(rect);
    }
  }

  function applyState(s) {
    if (s.filters) state.filters = s.filters;
    if (s.selectable) state.selectable = new Set(s.selectable);
    if (s.selected) state.selected = new Set(s.selected);
    for (const k of ['canUndo', 'canRedo', 'canSave', 'lastFilter', 'lastFilterIndex', 'modified'])
      if (k in s) state[k] = s[k];
    if (s.name !== undefined) $('doc-name').textContent = s.name;
    updateMenus();
    drawSelection();
  }

  async function select(keys) {
    try {
      applyState(await call('select', { ids: [...keys] }));
      selectionStatus();
    } catch (e) { status(e.message); }
  }

  // Click, shift-click and marquee on the document.
  let drag = null;
  view.addEventListener('pointerdown', (e) => {
    if (e.button !== 0 || state.dialog || picking) return;
    drag = { x: e.clientX, y: e.clientY, shift: e.shiftKey, target: e.target, moved: false, box: null };
    view.setPointerCapture(e.pointerId);
  });
  view.addEventListener('pointermove', (e) => {
    if (!drag) return;
    if (!drag.moved && Math.hypot(e.clientX - drag.x, e.clientY - drag.y) < 4) return;
    drag.moved = true;
    const origin = canvas.getBoundingClientRect();
    if (!drag.box) {
      drag.box = document.createElementNS(SVG_NS, 'rect');
      drag.box.setAttribute('class', 'marquee');
      overlay.appendChild(drag.box);
    }
    const x = Math.min(drag.x, e.clientX), y = Math.min(drag.y, e.clientY);
    drag.box.setAttribute('x', x - origin.left);
    drag.box.setAttribute('y', y - origin.top);
    drag.box.setAttribute('width', Math.abs(e.clientX - drag.x));
    drag.box.setAttribute('height', Math.abs(e.clientY - drag.y));
  });
  view.addEventListener('pointerup', (e) => {
    if (!drag) return;
    const d = drag;
    drag = null;
    if (d.box) d.box.remove();
    const keys = d.shift ? new Set(state.selected) : new Set();
    if (d.moved) {
      const left = Math.min(d.x, e.clientX), right = Math.max(d.x, e.clientX);
      const top = Math.min(d.y, e.clientY), bottom = Math.max(d.y, e.clientY);
      for (const key of state.selectable) {
        const el = elementOf(key);
        if (!el) continue;
        const r = el.getBoundingClientRect();
        if (r.right >= left && r.left <= right && r.bottom >= top && r.top <= bottom) keys.add(key);
      }
    } else {
      const hit = selectableAt(document.elementFromPoint(e.clientX, e.clientY));
      if (hit !== null) {
        if (d.shift && keys.has(hit)) keys.delete(hit); else keys.add(hit);
      }
    }
    select(keys);
  });

  // ---- Menus -----------------------------------------------------------------------------
  function closeMenus() { for (const m of document.querySelectorAll('.menu.open')) m.classList.remove('open'); }

  for (const menu of document.querySelectorAll('.menu')) {
    const title = menu.querySelector('.menu-title');
    title.addEventListener('click', (e) => {
      e.stopPropagation();
      const wasOpen = menu.classList.contains('open');
      closeMenus();
      if (!wasOpen && !state.dialog) menu.classList.add('open');
    });
    title.addEventListener('mouseenter', () => {
      if (document.querySelector('.menu.open') && !menu.classList.contains('open')) {
        closeMenus();
        menu.classList.add('open');
      }
    });
  }
  document.addEventListener('click', closeMenus);

  function updateMenus() {
    const filterMenu = $('filter-menu');
    for (const el of filterMenu.querySelectorAll('.dynamic')) el.remove();
    const helpMenu = $('help-menu');
    helpMenu.replaceChildren();
    // The filters under their categories, as they were registered.
    const categories = new Map();
    state.filters.forEach((f, index) => {
      if (!categories.has(f.category)) categories.set(f.category, []);
      categories.get(f.category).push({ f, index });
    });
    for (const [category, entries] of categories) {
      const head = document.createElement('div');
      head.className = 'submenu-title dynamic';
      head.textContent = category;
      filterMenu.appendChild(head);
      for (const { f, index } of entries) {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'dynamic in-category';
        b.textContent = f.title;
        b.dataset.filter = index;
        b.disabled = !f.enabled;
        b.setAttribute('role', 'menuitem');
        b.addEventListener('click', () => openFilter(index));
        filterMenu.appendChild(b);
      }
    }
    state.filters.forEach((f, index) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = 'About ' + f.title.replace(/\.\.\.$|…$/, '') + '…';
      b.dataset.about = index;
      b.setAttribute('role', 'menuitem');
      b.addEventListener('click', () => about(index));
      helpMenu.appendChild(b);
    });
    const action = (name) => document.querySelector(`[data-action="${name}"]`);
    action('undo').disabled = !state.canUndo;
    action('redo').disabled = !state.canRedo;
    // Apply last filter: the last run that was kept, named, while it can run on the selection.
    const last = state.lastFilterIndex === null || state.lastFilterIndex === undefined
      ? null : state.filters[state.lastFilterIndex];
    action('last').disabled = !last || !last.enabled;
    action('last').textContent = last ? 'Apply last filter (' + last.title.replace(/\.\.\.$|…$/, '') + ')' : 'Apply last filter';
  }

  const actions = {
    open: () => {
      if (state.modified && !confirm(`Discard the unsaved changes to ${$('doc-name').textContent || 'the drawing'}?`))
        return;
      $('file-input').click();
    },
    save: () => save(),
    download: () => download(),
    undo: () => undoRedo('undo'),
    redo: () => undoRedo('redo'),
    'select-all': () => select(state.selectable),
    'select-none': () => select([]),
    last: () => applyLast(),
  };
  for (const b of document.querySelectorAll('[data-action]'))
    b.addEventListener('click', () => { closeMenus(); actions[b.dataset.action](); });

  document.addEventListener('keydown', (e) => {
    if (e.key === 'Tab' && trapTab(e)) return;
    if (!infoOpen() && viewKey(e)) return;
    if (e.key === 'Escape') {
      // Esc closes an open menu first, then the box on top, then the dialog (Cancel).
      if (document.querySelector('.menu.open')) { e.preventDefault(); closeMenus(); return; }
      if (infoOpen()) { e.preventDefault(); closeInfo(); return; }
      if (state.dialog) { e.preventDefault(); sendEvent({ kind: 'close' }); return; }
    }
    if (state.dialog || infoOpen()) return;
    const mod = e.ctrlKey || e.metaKey;
    if (mod && e.key.toLowerCase() === 'z') { e.preventDefault(); undoRedo(e.shiftKey ? 'redo' : 'undo'); }
    else if (mod && e.key.toLowerCase() === 'y') { e.preventDefault(); undoRedo('redo'); }
    else if (mod && e.key.toLowerCase() === 'a') { e.preventDefault(); select(state.selectable); }
    else if (mod && e.key.toLowerCase() === 's') { e.preventDefault(); save(); }
    else if (mod && e.key.toLowerCase() === 'f') { e.preventDefault(); applyLast(); }
  });

  $('zoom').addEventListener('change', () => setZoom(parseFloat($('zoom').value) / 100, ...viewCentre()));
  $('zoom-in').addEventListener('click', () => setZoom(state.zoom * 1.25, ...viewCentre()));
  $('zoom-out').addEventListener('click', () => setZoom(state.zoom / 1.25, ...viewCentre()));
  $('zoom-fit').addEventListener('click', () => setZoom(fitZoom()));
  $('show-selection').addEventListener('change', () => {
    state.showSelection = $('show-selection').checked;
    drawSelection();
  });

  // The view's keys, also while a filter dialog is open: Ctrl + and Ctrl - zoom, Ctrl 0 fits
  // the page in the window, Ctrl 1 shows it at actual size.
  function viewKey(e) {
    if (!(e.ctrlKey || e.metaKey) || e.altKey) return false;
    if (e.key === '+' || e.key === '=') setZoom(state.zoom * 1.25, ...viewCentre());
    else if (e.key === '-') setZoom(state.zoom / 1.25, ...viewCentre());
    else if (e.key === '0') setZoom(fitZoom());
    else if (e.key === '1') setZoom(1, ...viewCentre());
    else return false;
    e.preventDefault();
    return true;
  }

  async function undoRedo(which) {
    try {
      const s = await call(which, {});
      applyRedraw(s.redraw);
      applyState(s);
      status(which === 'undo' ? 'Undone' : 'Redone');
    } catch (e) { status(e.message); }
  }

  async function save() {
    if (!state.canSave) return download();
    try {
      const s = await call('save', {});
      applyState(s);
      status('Saved ' + s.saved);
    } catch (e) { showInfo('Save', [e.message]); }
  }

  function download() {
    if (!state.canSave) { state.modified = false; }
    const a = document.createElement('a');
    a.href = 'api/download';
    a.download = $('doc-name').textContent || 'drawing.svg';
    document.body.appendChild(a);
    a.click();
    a.remove();
  }

  $('file-input').addEventListener('change', async () => {
    const file = $('file-input').files[0];
    $('file-input').value = '';
    if (!file) return;
    try {
      const text = await file.text();
      const name = file.name.replace(/[^\x20-\x7e]/g, '_');
      const s = await call('open', null, { raw: text, headers: { 'X-File-Name': name } });
      loadDrawing(s.drawing.full, true);
      applyState(s);
      status('Opened ' + s.name);
    } catch (e) { showInfo('Open', [e.message]); }
  });

  // ---- Boxes that only inform: About, the plug-in's error dialog, alerts ------------------
  const infoQueue = [];
  function infoOpen() { return document.querySelector('.window.info') !== null; }
  function closeInfo() {
    const wins = document.querySelectorAll('.window.info');
    if (!wins.length) return;
    wins[wins.length - 1].remove();
    nextInfo();
  }

  function showInfo(title, texts, layout) {
    infoQueue.push({ title, texts, layout });
    if (!infoOpen()) nextInfo();
  }

  function nextInfo() {
    const next = infoQueue.shift();
    if (!next) { updateBackdrop(); return; }
    const win = makeWindow(next.title, 'info', () => { win.remove(); nextInfo(); });
    const body = win.querySelector('.body');
    if (next.layout) {
      // The plug-in's own dialog, laid out as its resources say.
      body.style.width = next.layout.width * DIALOG_SCALE + 'px';
      body.style.height = next.layout.height * DIALOG_SCALE + 'px';
      body.style.padding = '0';
      for (const item of next.layout.items) {
        if (!item.visible) continue;
        const el = document.createElement(/Button/.test(item.type) ? 'button' : 'div');
        el.className = 'item ' + (/Button/.test(item.type) ? 'button' : /Frame/.test(item.type) ? 'frame' : 'static');
        if (item.bold) el.classList.add('bold');
        el.textContent = (item.text || '').replace(/&(.)/g, '$1');
        place(el, item.bounds);
        if (el.tagName === 'BUTTON') el.addEventListener('click', () => { win.remove(); nextInfo(); });
        body.appendChild(el);
      }
    } else {
      for (const t of next.texts) {
        const p = document.createElement('p');
        p.textContent = t;
        body.appendChild(p);
      }
      const buttons = document.createElement('div');
      buttons.className = 'buttons';
      const ok = document.createElement('button');
      ok.textContent = 'OK';
      ok.addEventListener('click', () => { win.remove(); nextInfo(); });
      buttons.appendChild(ok);
      win.appendChild(buttons);
      setTimeout(() => ok.focus(), 0);
    }
    document.body.appendChild(win);
    updateBackdrop();
  }

  // The backdrop holds off the document while a window is open; a filter dialog alone
  // leaves the view (scroll, zoom, the selection boxes' switch) to the user.
  function updateBackdrop() {
    backdrop.hidden = !state.dialog && !infoOpen();
    backdrop.classList.toggle('view-free', !!state.dialog && !infoOpen());
  }

  function makeWindow(title, kind, onClose) {
    const win = document.createElement('div');
    win.className = 'window ' + kind;
    win.setAttribute('role', 'dialog');
    win.setAttribute('aria-modal', 'true');
    const bar = document.createElement('div');
    bar.className = 'title-bar';
    const span = document.createElement('span');
    span.textContent = title;
    const close = document.createElement('button');
    close.className = 'close-box';
    close.type = 'button';
    close.title = 'Close';
    close.textContent = '×';
    close.addEventListener('click', onClose);
    bar.append(span, close);
    const body = document.createElement('div');
    body.className = 'body';
    win.append(bar, body);
    // The window moves by its title bar, so that the artwork under it can be reached; it
    // keeps its size and stays on screen.
    bar.addEventListener('pointerdown', (e) => {
      if (e.target === close || e.button !== 0) return;
      e.preventDefault();
      const r = win.getBoundingClientRect();
      const dx = e.clientX - r.left, dy = e.clientY - r.top;
      bar.setPointerCapture(e.pointerId);
      const move = (m) => moveWindow(win, m.clientX - dx, m.clientY - dy);
      const up = () => {
        bar.removeEventListener('pointermove', move);
        bar.removeEventListener('pointerup', up);
        bar.removeEventListener('pointercancel', up);
      };
      bar.addEventListener('pointermove', move);
      bar.addEventListener('pointerup', up);
      bar.addEventListener('pointercancel', up);
    });
    return win;
  }

  // Puts a window's top left corner at (left, top), kept inside the browser's window (its
  // title bar first, should the window be larger); its size stays as it is.
  function moveWindow(win, left, top) {
    const r = win.getBoundingClientRect();
    const maxLeft = Math.max(0, window.innerWidth - r.width);
    const maxTop = Math.max(0, window.innerHeight - r.height);
    win.style.transform = 'none';
    win.style.right = 'auto';
    win.style.left = Math.min(Math.max(0, left), maxLeft) + 'px';
    win.style.top = Math.min(Math.max(0, top), maxTop) + 'px';
  }

  // A smaller browser window brings the windows it would hide back into sight.
  window.addEventListener('resize', () => {
    for (const win of document.querySelectorAll('.window')) {
      const r = win.getBoundingClientRect();
      if (r.right > window.innerWidth || r.bottom > window.innerHeight || r.left < 0 || r.top < 0)
        moveWindow(win, r.left, r.top);
    }
  });

  // The window that takes the keyboard: the topmost box that informs, else the dialog.
  function topWindow() {
    const windows = document.querySelectorAll('.window');
    return windows.length ? windows[windows.length - 1] : null;
  }

  function focusables(win) {
    return [...win.querySelectorAll('button, input, select, textarea, [tabindex]')].filter((el) =>
      !el.disabled && el.tabIndex >= 0 && el.getClientRects().length > 0 &&
      getComputedStyle(el).visibility !== 'hidden');
  }

  // Tab and Shift-Tab go round the controls of the modal window and never leave it.
  function trapTab(e) {
    const win = topWindow();
    if (!win) return false;
    const list = focusables(win);
    if (!list.length) { e.preventDefault(); return true; }
    const at = list.indexOf(document.activeElement);
    let next;
    if (at < 0) next = e.shiftKey ? list[list.length - 1] : list[0];
    else next = list[(at + (e.shiftKey ? list.length - 1 : 1)) % list.length];
    e.preventDefault();
    next.focus();
    return true;
  }

  function place(el, bounds) {
    const [l, t, r, b] = bounds;
    el.style.left = l * DIALOG_SCALE + 'px';
    el.style.top = t * DIALOG_SCALE + 'px';
    el.style.width = (r - l) * DIALOG_SCALE + 'px';
    el.style.height = (b - t) * DIALOG_SCALE + 'px';
  }

  async function about(index) {
    try {
      const s = await call('about', { filter: index });
      if (s.dialog) showInfo(s.dialog.title || 'About', [], s.dialog);
      for (const a of s.alerts || []) showInfo('Alert', [a]);
      if (s.message) showInfo('About', [s.message]);
    } catch (e) { showInfo('About', [e.message]); }
  }

  function showOutcome(s) {
    // The dialogs the plug-in showed to inform (its error dialog), laid out as it built them.
    for (const d of s.dialogs || []) showInfo(d.title || 'Plug-in Error', [], d);
    if (s.outcome === 'failed' && !(s.dialogs || []).length) {
      if (s.errorDialog) {
        showInfo(s.errorDialog.title || 'Plug-in Error',
                 [s.errorDialog.message, 'Code: ' + s.errorDialog.code]);
      } else if (!(s.alerts || []).length) {
        showInfo('Filter', [s.message || 'The filter failed.']);
      }
    }
    for (const a of s.alerts || []) showInfo('Alert', [a]);
  }

  // ---- The filter dialog -------------------------------------------------------------------
  // Pictures we draw for the picture push buttons: the page buttons carry their page's
  // number, the value pickers a cross hair.
  function pagePicture(n) {
    return `<svg xmlns="${SVG_NS}" viewBox="0 0 50 30"><rect x="14" y="3" width="22" height="24" rx="2" fill="#fff" stroke="#555"/>` +
      `<path d="M18 9h14M18 13h14M18 17h10" stroke="#aaa"/><text x="25" y="26" font-size="9" text-anchor="middle" font-family="sans-serif" fill="#222">${n}</text></svg>`;
  }
  const pickerPicture =
    `<svg xmlns="${SVG_NS}" viewBox="0 0 20 20"><circle cx="10" cy="10" r="5.5" fill="none" stroke="#333" stroke-width="1.4"/>` +
    `<path d="M10 1.5v5M10 13.5v5M1.5 10h5M13.5 10h5" stroke="#333" stroke-width="1.4"/></svg>`;

  function formatNumber(item) {
    const d = item.decimals;
    return d === null || d === undefined ? String(item.value) : Number(item.value).toFixed(d);
  }

  let dialogHostZoom = null;  // the view zoom the host last reported during this dialog
  let picking = null;         // the picker item being dragged onto the artwork

  function buildDialog(d) {
    const win = makeWindow(d.title, 'dialog', () => sendEvent({ kind: 'close' }));
    win.dataset.name = d.name;
    const body = win.querySelector('.body');
    body.style.width = d.width * DIALOG_SCALE + 'px';
    body.style.height = d.height * DIALOG_SCALE + 'px';
    const note = document.createElement('div');
    note.className = 'note';
    body.appendChild(note);
    const els = new Map();
    let page = 0;
    for (const item of d.items) {
      let el;
      const type = item.type;
      if (/Spin Edit/.test(type)) {
        el = document.createElement('input');
        el.type = 'number';
        el.step = 'any';
        el.className = 'item number';
        el.addEventListener('change', () => {
          const value = parseFloat(el.value);
          if (!isFinite(value)) { el.value = formatNumber(el._item); return; }
          sendEvent({ kind: 'set', item: item.id, value });
        });
      } else if (/Popup List/.test(type)) {
        el = document.createElement('select');
        el.className = 'item popup';
        el.addEventListener('change', () => sendEvent({ kind: 'choose', item: item.id, index: el.selectedIndex }));
      } else if (/Check Box/.test(type)) {
        el = document.createElement('label');
        el.className = 'item check';
        const box = document.createElement('input');
        box.type = 'checkbox';
        const text = document.createElement('span');
        el.append(box, text);
        box.addEventListener('change', () => sendEvent({ kind: 'check', item: item.id, checked: box.checked }));
      } else if (/Picture Push Button/.test(type)) {
        el = document.createElement('button');
        el.type = 'button';
        el.className = 'item picture';
        if (item.picker) {
          el.innerHTML = pickerPicture;
          el.title = 'Press and drag onto the artwork';
          el.classList.add('picker');
          el.addEventListener('pointerdown', (e) => startPick(e, item.id));
        } else {
          page += 1;
          el.innerHTML = pagePicture(page);
          el.title = 'Page ' + page;
          el.classList.add('page');
          el.dataset.page = page;
          el.addEventListener('click', () => sendEvent({ kind: 'press', item: item.id }));
        }
      } else if (/Push Button/.test(type)) {
        el = document.createElement('button');
        el.type = 'button';
        el.className = 'item button';
        el.addEventListener('click', () => sendEvent({ kind: 'press', item: item.id }));
      } else if (/Static/.test(type)) {
        el = document.createElement('div');
        el.className = 'item static';
      } else if (/Frame/.test(type)) {
        el = document.createElement('div');
        el.className = 'item frame';
      } else {
        el = document.createElement('div');
        el.className = 'item unknown';
        el.title = type;
      }
      el.dataset.item = item.id;
      place(el, item.bounds);
      body.appendChild(el);
      els.set(item.id, el);
    }
    win._els = els;
    win._note = note;
    return win;
  }

  function updateDialog(win, d) {
    win.querySelector('.title-bar span').textContent = d.title;
    for (const item of d.items) {
      const el = win._els.get(item.id);
      if (!el) continue;
      el._item = item;
      el.style.display = item.visible ? '' : 'none';
      el.classList.toggle('bold', !!item.bold);
      const control = el.tagName === 'LABEL' ? el.querySelector('input') : el;
      control.disabled = !item.enabled;
      el.classList.toggle('disabled', !item.enabled);
      if (/Spin Edit/.test(item.type)) {
        el.value = formatNumber(item);
        el.min = item.min === null ? '' : item.min;
        el.max = item.max === null ? '' : item.max;
        el.title = (item.min !== null && item.max !== null) ? `${item.min} to ${item.max}` : '';
      } else if (/Popup List/.test(item.type)) {
        const texts = item.entries.map((t) => t.trim());
        if (el.options.length !== texts.length || [...el.options].some((o, i) => o.text !== texts[i]))
          el.replaceChildren(...texts.map((t) => new Option(t)));
        el.selectedIndex = item.selected;
      } else if (/Check Box/.test(item.type)) {
        el.querySelector('input').checked = item.checked;
        el.querySelector('span').textContent = item.text;
      } else if (/Push Button/.test(item.type) && !/Picture/.test(item.type)) {
        el.textContent = item.text.replace(/&&/g, '\u0000').replace(/&/g, '').replace(/\u0000/g, '&');
      } else if (/Static/.test(item.type)) {
        el.textContent = item.text;
      }
    }
    // The page button of the page shown: the one whose label is bold.
    const pages = [...win._els.values()].filter((el) => el.classList.contains('page'));
    for (const p of pages) p.classList.remove('page-current');
  }

  function showDialog(answer) {
    const d = answer.dialog;
    let win = state.dialog;
    if (!win || win.dataset.name !== d.name || win._depth !== d.depth) {
      if (win) win.remove();
      win = buildDialog(d);
      win._depth = d.depth;
      document.body.appendChild(win);
      state.dialog = win;
      dialogHostZoom = answer.zoom;
    }
    qv.dialogOpen = true;
    updateBackdrop();
    updateDialog(win, d);
    win._note.textContent = answer.note || '';
    // The keyboard works in the dialog from the start.
    if (!win.contains(document.activeElement) && topWindow() === win) {
      const first = focusables(win)[0];
      if (first) first.focus({ preventScroll: true });
    }
    // The dialog's zoom field sets the zoom of document view 0: the page's view follows.
    if (answer.zoom !== undefined && answer.zoom !== dialogHostZoom) {
      dialogHostZoom = answer.zoom;
      setZoom(answer.zoom);
    }
  }

  function finishFilter(s) {
    if (state.dialog) state.dialog.remove();
    state.dialog = null;
    qv.dialogOpen = false;
    updateBackdrop();
    applyRedraw(s.redraw);
    applyState(s);
    status(s.outcome === 'applied' ? 'Applied' : s.outcome === 'cancelled' ? 'Cancelled' : 'Failed: ' + s.message);
    showOutcome(s);
  }

  function handleAnswer(s) {
    if (s.done) finishFilter(s);
    else {
      applyRedraw(s.redraw);
      showDialog(s);
    }
  }

  async function openFilter(index) {
    closeMenus();
    if (state.dialog || state.busy) return;
    state.busy = true;
    status('Opening ' + state.filters[index].title);
    try {
      handleAnswer(await call('filter', { filter: index }));
      if (state.dialog) status(state.filters[index].title.replace(/\.\.\.$|…$/, '') + ': the preview shows the dialog\'s settings');
    }
    catch (e) { showInfo('Filter', [e.message]); }
    finally { state.busy = false; }
  }

  async function applyLast() {
    if (state.dialog || state.busy || !state.lastFilter) return;
    state.busy = true;
    status('Running ' + state.lastFilter + ' again');
    try { finishFilter(await call('last', {})); }
    catch (e) { showInfo('Filter', [e.message]); }
    finally { state.busy = false; }
  }

  // Every user change in the dialog is one event; its answer carries the dialog as it now is
  // and the redraw of the preview. Changes made while a preview is on its way wait, and go
  // together in the next request: the host gives each to the dialog in turn and answers
  // with the preview of the last, so that the page draws only what it will keep.
  const waiting = [];     // events not sent yet, each with the time it was made
  let inFlight = false;

  function sendEvent(event) {
    if (!state.dialog) return;
    waiting.push({ event, changed: performance.now() });
    if (!inFlight) flushEvents();
  }

  async function flushEvents() {
    if (!waiting.length || !state.dialog) { waiting.length = 0; return; }
    inFlight = true;
    const batch = waiting.splice(0);
    const body = batch.length === 1 ? batch[0].event : { events: batch.map((b) => b.event) };
    const closing = batch.some((b) => b.event.kind === 'close');
    status(closing ? 'Closing the dialog…' : 'Previewing…');
    try {
      const response = await call('event', body, { measure: true });
      const s = response;
      const answered = performance.now();
      handleAnswer(s);
      if (state.dialog && !waiting.length) status(s.note ? s.note : 'Preview shown');
      const applied = performance.now();
      qv.batches++;
      // Drawn: the frame after the changes were applied has been painted.
      requestAnimationFrame(() => setTimeout(() => {
        qv.events += batch.length;
        qv.lastTiming = {
          event: batch.at(-1).event, events: batch.length, changed: batch.at(-1).changed,
          first: batch[0].changed, answered, applied, drawn: performance.now(), bytes: s._bytes,
        };
      }, 0));
    } catch (e) {
      qv.events += batch.length;
      if (state.dialog) state.dialog._note.textContent = e.message;
      status(e.message);
    } finally {
      inFlight = false;
    }
    if (waiting.length) flushEvents();
  }

  // A value picker: press on it and drag onto the artwork; where the pointer is released
  // goes to the plug-in as an artwork point.
  function startPick(e, itemId) {
    if (e.button !== 0) return;
    e.preventDefault();
    picking = itemId;
    view.classList.add('picking');
    const win = state.dialog;
    win.style.pointerEvents = 'none';
    backdrop.classList.add('picking');
    const up = (u) => {
      document.removeEventListener('pointerup', up, true);
      view.classList.remove('picking');
      backdrop.classList.remove('picking');
      win.style.pointerEvents = '';
      picking = null;
      const svg = rootSvg();
      const r = svg.getBoundingClientRect();
      if (u.clientX < r.left || u.clientX > r.right || u.clientY < r.top || u.clientY > r.bottom) {
        status('Drop the picker onto the artwork');
        return;
      }
      const p = artworkPoint(u.clientX, u.clientY);
      sendEvent({ kind: 'pick', item: itemId, h: p.h, v: p.v });
    };
    document.addEventListener('pointerup', up, true);
  }

  // Closing or leaving the page with changes not saved asks first.
  window.addEventListener('beforeunload', (e) => {
    if (state.modified && !qv.hostStopped) { e.preventDefault(); e.returnValue = ''; }
  });

  // Leaving the page with the dialog open is Cancel.
  window.addEventListener('pagehide', () => {
    if (state.dialog)
      navigator.sendBeacon('api/event', new Blob([JSON.stringify({ kind: 'close' })], { type: 'application/json' }));
  });

  // ---- Start -------------------------------------------------------------------------------
  (async () => {
    try {
      let s;
      try {
        s = await call('document', null, { method: 'GET' });
      } catch (e) {
        // The page was left with a filter dialog open (reloaded): close it (Cancel), then load.
        if (e.status !== 409) throw e;
        await call('event', { kind: 'close' }).catch(() => {});
        s = await call('document', null, { method: 'GET' });
      }
      loadDrawing(s.drawing.full, true);
      applyState(s);
      for (const a of s.alerts || []) showInfo('Alert', [a]);
      selectionStatus();
      qv.ready = true;
    } catch (e) {
      status('Cannot load the document: ' + e.message);
    }
  })();
})();
