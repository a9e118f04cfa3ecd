// What the atlas's browser tests share (tests/atlas.test.mjs, the page;
// tests/atlas_try.test.mjs, its Try panel; tests/atlas_links.test.mjs,
// hostile values and links; tests/atlas_access.test.mjs, keyboards, screens
// and axe-core): an atlas built by the real generator from recordings of the
// real viewer (into a scratch folder, or once for all by CTest),
// headless Chromium (Debian's) opening it from a file:// URL, and the
// readings and checks the tests make of it. The folder goes when the tests
// pass, and is kept, and named, when one fails.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test as nodeTest } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import { launch } from '../learn/atlas/scripts/browser.mjs';
import { views } from '../learn/atlas/scripts/views.mjs';
import { expectedModelview, expectedProjection, expectedVolume, planesOf, PRESETS, times } from './atlas_expected.mjs';

export const run = promisify(execFile);
export const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const build = path.resolve(process.env.BUILD_DIR ?? path.join(top, 'build'));
export const make = path.join(top, 'learn', 'atlas', 'scripts', 'make.mjs');
export const explain = path.join(build, 'viewer-explain');

export const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'atlas-test-'));
// CTest builds one atlas for all the test files (ATLAS_DIR); run alone, a file
// builds its own.
export const atlasDir = process.env.ATLAS_DIR ?? path.join(scratch, 'atlas');
export let browser;
let failed = false;

// The same numbers as explain prints them in its text (each view recorded
// once, all of them at the start, side by side).
const printedText = new Map();
export const explainText = (view) => {
  if (!printedText.has(view)) printedText.set(view, readExplainText(view));
  return printedText.get(view);
};


// A failing test keeps its files, and says where.
export function test(name, fn) {
  nodeTest(name, async (t) => {
    try {
      await fn(t);
    } catch (error) {
      failed = true;
      throw error;
    }
  });
}

before(async () => {
  if (!process.env.ATLAS_DIR) await run(process.execPath, [make, build, atlasDir], { timeout: 120_000 });
  browser = await launch();
});

after(async () => {
  await browser?.close();
  if (failed) console.log(`test files kept in ${scratch}`);
  else fs.rmSync(scratch, { recursive: true, force: true });
});

// A fresh page on the atlas, with every console error, page error and
// request it makes recorded.
export async function open(fragment, dir = atlasDir) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  const seen = { errors: [], requests: [] };
  page.on('console', (m) => m.type() === 'error' && seen.errors.push(m.text()));
  page.on('pageerror', (e) => seen.errors.push(e.message));
  page.on('request', (r) => seen.requests.push(r.url()));
  await page.goto(`${pathToFileURL(path.join(dir, 'index.html'))}#${fragment}`);
  await page.waitForFunction(() => window.atlas !== undefined);
  await openTables(page);
  return { page, seen };
}

// Every table of every section open (a learner opens them one click at a
// time; the page keeps them so for the visit).
export const openTables = (page) => page.evaluate(() => document.querySelectorAll('main details.tables').forEach((d) => (d.open = true)));

export const embedded = (page) => page.evaluate(() => JSON.parse(document.getElementById('atlas-data').textContent));

// A canvas of the page, as the page drew it, in raw RGBA: the outside view's
// (atlas.renderer) or the preview's (atlas.previewRenderer).
export async function canvasPixels(page, renderer = 'renderer') {
  const { width, height, base64 } = await page.evaluate((name) => {
    const canvas = window.atlas[name].domElement;
    const copy = document.createElement('canvas');
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext('2d');
    context.drawImage(canvas, 0, 0);
    const bytes = context.getImageData(0, 0, copy.width, copy.height).data;
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { width: copy.width, height: copy.height, base64: btoa(text) };
  }, renderer);
  return { width, height, data: Buffer.from(base64, 'base64') };
}

// The outside view: how many pixels are not white, and a digest of all.
export async function outsidePixels(page) {
  const { data } = await canvasPixels(page);
  let drawn = 0;
  let digest = 2166136261;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i] < 250 || data[i + 1] < 250 || data[i + 2] < 250) drawn += 1;
    digest = Math.imul(digest ^ (data[i] | (data[i + 1] << 8) | (data[i + 2] << 16)), 16777619);
  }
  return { drawn, digest, total: data.length / 4 };
}

// Column-major 4 x 4 matrices, as three.js keeps them.
export const apply = (m, [x, y, z]) => [0, 1, 2, 3].map((r) => m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r]);

// The outline of a view volume in the outside view, where the documented
// preset puts it for the page's own observer: dark pixels near each edge
// (unless the scene or the eye hides it there).
export async function assertOutline(page, corners, what) {
  const observer = await page.evaluate(() => ({
    projection: window.atlas.camera.projectionMatrix.elements,
    view: window.atlas.camera.matrixWorldInverse.elements,
    width: window.atlas.renderer.domElement.width,
    height: window.atlas.renderer.domElement.height,
  }));
  const edges = [[0, 1], [1, 2], [2, 3], [3, 0], [4, 5], [5, 6], [6, 7], [7, 4], [0, 4], [1, 5], [2, 6], [3, 7]];
  const samples = [];
  for (const [a, b] of edges) {
    for (let t = 0.05; t < 1; t += 0.1) {
      const world = corners[a].map((c, k) => c + (corners[b][k] - c) * t);
      const eye = apply(observer.view, world);
      if (eye[2] > -1) continue; // behind the observer
      const clip = apply(observer.projection, eye.slice(0, 3));
      const px = ((clip[0] / clip[3] + 1) / 2) * observer.width;
      const py = ((1 - clip[1] / clip[3]) / 2) * observer.height;
      if (px < 3 || px > observer.width - 3 || py < 3 || py > observer.height - 3) continue;
      samples.push([px, py]);
    }
  }
  const canvas = await canvasPixels(page);
  const verdicts = samples.map(([x, y]) => {
    let dark = false;
    let scene = false;
    for (let dy = -2; dy <= 2; ++dy) {
      for (let dx = -2; dx <= 2; ++dx) {
        const i = 4 * ((Math.round(y) + dy) * canvas.width + Math.round(x) + dx);
        const [r, g, b] = canvas.data.subarray(i, i + 3);
        // An edge's grey, lighter where it is smoothed over two pixels or seen
        // through a face, but never a colour.
        if (r + g + b < 450 && Math.max(r, g, b) - Math.min(r, g, b) < 60) dark = true;
        // A saturated colour: the scene's, or the eye's magenta.
        if (Math.max(r, g, b) > 180 && Math.min(r, g, b) < 60) scene = true;
      }
    }
    return { dark, scene };
  });
  const checked = verdicts.filter((v) => v.dark || !v.scene); // the scene or the eye may hide an edge
  assert.ok(checked.length > 20, `${what}: only ${checked.length} points of the outline to check`);
  const missing = samples.filter((_, i) => !verdicts[i].dark && !verdicts[i].scene);
  assert.deepEqual(missing, [], `${what}: no outline at these canvas points`);
}

export const sceneWorld = (record) => record.vertices.map((v) => v.world);

// ---- One state at a time, and the "Try" panel -----------------------------------

// The matrices the section shows, read back at full precision.
export const shownMatrices = (page, view) =>
  page.evaluate((v) => {
    const rows = (table) => [...table.querySelectorAll('tbody tr')].map((tr) => [...tr.querySelectorAll('td')].map((td) => Number(td.title)));
    const [projection, modelview] = [...document.querySelectorAll(`#view-${v} .matrices table`)].map(rows);
    return { projection, modelview };
  }, view);

// Every number the section shows as text: both matrices, for each vertex
// its eye, clip, normalised-device and window coordinates, the ideal
// rounding of its depth and its verdict, what clipping leaves of each cut
// primitive, and the note on float rounding of 0.
export const shownText = (page, view) =>
  page.evaluate((v) => {
    const section = document.getElementById(`view-${v}`);
    const matrices = [...section.querySelectorAll('.matrices table')].map((t) => [...t.querySelectorAll('tbody tr')].map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent)));
    const vertices = [...section.querySelectorAll('table.vertices tbody tr[data-vertex]')].map((tr) => [...[...tr.children].slice(2, 7), tr.children[8], tr.children[7]].map((td) => td.textContent));
    const clipped = [...section.querySelectorAll('.clipped-primitive')].map((block) => ({
      vertices: block.dataset.vertices,
      dropped: block.dataset.dropped || null,
      // Clip, device and window, as explain prints them (the world that the
      // page adds comes after them).
      rows: [...block.querySelectorAll('tbody tr:not(.steps-row)')].map((tr) => [tr.classList.contains('new') ? 'new' : 'old', ...[...tr.querySelectorAll('td')].slice(0, 3).map((td) => td.textContent)]),
    }));
    const noise = section.querySelector('.rounding-noise');
    return { matrices, vertices, clipped, noise: noise.hidden ? null : noise.textContent };
  }, view);

// The numbers of explain's text, as explainText (above) reads them.
export async function readExplainText(view) {
  const { stdout } = await run(explain, [view], { timeout: 60_000 });
  const lines = stdout.split('\n');
  const matrices = ['Projection matrix', 'Modelview matrix'].map((head) => {
    const at = lines.findIndex((line) => line.startsWith(head));
    return lines.slice(at + 1, at + 5).map((line) => line.trim().split(/\s+/));
  });
  const vertices = [];
  for (let i = 0; i < lines.length; ++i) {
    const head = /^ ?\d+ (line|triangle) +world (\(.*\))$/.exec(lines[i]);
    if (!head) continue;
    const eye = /^ {3}eye (\(.*\)) {2}clip (\(.*\))$/.exec(lines[i + 1]);
    const ndc = /^ {3}ndc (\(.*?\)|\S+) {2}window (\(.*?\)|\S+) {2}(.+?)(?: {2}depth (\d+) \(ideal rounding\))?$/.exec(lines[i + 2]);
    // The verdict as the page's column writes it: the planes without "plane(s)".
    vertices.push([head[2], eye[1], eye[2], ndc[1], ndc[2], ndc[4] ?? '\u2014', ndc[3].replace(/ planes?$/, '')]);
  }
  // What clipping leaves: each cut primitive's vertices, old or new, with
  // their clip, device and window coordinates; or the plane that drops it.
  const clipped = [];
  for (const line of lines.slice(lines.findIndex((l) => l.startsWith('Clipped')))) {
    const head = /^ {2}(?:line|triangle) ([\d, ]+): (?:cut to \d+ vertices|dropped[,:] .*?nothing of it is inside the (\w+) plane.*)$/.exec(line);
    if (head) clipped.push({ vertices: head[1].split(', ').join(','), dropped: head[2] ?? null, rows: [] });
    const row = /^ {4}(vertex \d+|new, \w+ plane) +clip (\(.*\)) {2}ndc (\(.*\)) {2}window (\(.*\))$/.exec(line);
    if (row) clipped.at(-1).rows.push([row[1].startsWith('new') ? 'new' : 'old', row[2], row[3], row[4]]);
  }
  // The line on float rounding of 0, when there is one.
  const noise = lines.find((line) => line.startsWith('Values such as ')) ?? null;
  return { matrices, vertices, clipped, noise };
}

// The section's facts agree with each other and with the documented
// formulas for the setting in force (the one in the address, else the
// documented preset): the summary's count is the count of "inside" verdicts
// (drawn or hidden), every verdict is an independent clip test of the shown
// clip coordinates (behind the eye where w < 0), and those are the
// documented matrices' (to 1e-6).
export async function assertConsistent(page, view) {
  const shown = await page.evaluate((v) => {
    const section = document.getElementById(`view-${v}`);
    return {
      summary: section.querySelector('.reading > .summary').textContent,
      // What the page says, but for the messages that quote a refused text.
      hiddenNote: section.querySelector('.depth-hidden').textContent,
      text: [...section.querySelectorAll('*')].filter((e) => !e.closest('.problem')).flatMap((e) => [...e.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent)).join(' '),
      query: location.hash.split('?')[1] ?? null,
      rows: [...section.querySelectorAll('table.vertices tbody tr[data-vertex]')].map((tr) => ({
        world: tr.children[2].textContent,
        clip: tr.children[4].title.split(', ').map(Number),
        verdict: tr.children[7].textContent,
      })),
    };
  }, view);
  assert.doesNotMatch(shown.text, /NaN|Infinity|undefined/, `view ${view}`);
  const count = /^All (\d+)/.exec(shown.summary)?.[1] ?? (/^(Every one|None of)/.test(shown.summary) ? 0 : /^(\d+) of/.exec(shown.summary)?.[1]);
  const inside = shown.rows.filter((r) => r.verdict.startsWith('inside, ')).length;
  assert.equal(Number(count), inside, `view ${view}: "${shown.summary}" beside ${inside} vertices inside`);
  // The depth note names each hidden vertex, as its verdict does.
  const hidden = shown.rows.flatMap((r, i) => (r.verdict.startsWith('inside, hidden by the ') ? [`vertex ${i + 1} is hidden by the ${r.verdict.slice(22)}`] : []));
  assert.deepEqual(shown.hiddenNote.match(/vertex \d+ is hidden by the [a-z ]+?(?=,|:)/g) ?? [], hidden, `view ${view}: ${shown.hiddenNote}`);
  let state = PRESETS[view];
  if (shown.query) {
    const q = new URLSearchParams(shown.query);
    const vector = (name) => q.get(name).split(',').map(Number);
    const kind = q.get('try');
    const names = kind === 'persp' ? ['fovy', 'near', 'far'] : ['left', 'right', 'bottom', 'top', 'near', 'far'];
    state = { perspective: kind !== 'ortho', kind, values: Object.fromEntries(names.map((n) => [n, Number(q.get(n))])), eye: vector('eye'), centre: vector('centre'), up: vector('up') };
  }
  const matrix = times.bind(null, expectedProjection(state));
  const modelview = expectedModelview(state);
  shown.rows.forEach((row, i) => {
    const planes = planesOf(row.clip);
    const what = `view ${view} vertex ${i + 1}`;
    if (row.clip[3] < 0) assert.equal(row.verdict, 'clipped: behind the eye (w < 0)', what);
    else if (planes.length) assert.equal(row.verdict, `clipped: outside ${planes.join(', ')}`, what);
    else assert.match(row.verdict, /^inside, (drawn|hidden by the (x axis|y axis|z axis|red triangle|green triangle|blue triangle))$/, what);
    const world = row.world.slice(1, -1).split(', ').map(Number);
    const want = matrix(times(modelview, [...world, 1]));
    const scale = Math.max(1, ...want.map(Math.abs));
    want.forEach((w, k) => assert.ok(Math.abs(row.clip[k] - w) <= 1e-6 * scale, `view ${view} vertex ${i + 1} clip[${k}]: ${row.clip[k]}, want ${w}`));
  });
}

export async function setField(page, view, field, value) {
  await page.fill(`#view-${view} .try input.value[data-field="${field}"]`, String(value));
}

export const triedShown = (page, view) => page.locator(`#view-${view} .tried-banner`).isVisible();

// Waits until the page has shown the view in the address.
export const shownView = (page, view) => page.waitForFunction((v) => window.atlas?.shown?.view === v, view);

// The real window, as raw RGB, through ImageMagick.
export async function pixelsOf(png) {
  const { stdout } = await run('convert', [png, '-depth', '8', 'rgb:-'], { encoding: 'buffer', maxBuffer: 1 << 24 });
  return stdout;
}

export const previewPixels = async (page) => (await canvasPixels(page, 'previewRenderer')).data;

// The preview against the real window on a grid of sample pixels, each where
// the real picture is one colour for two pixels around (edges aside), with
// the picture tests' tolerance of 8 a channel.
export function assertSamePicture(real, preview, what) {
  const at = (x, y) => [real[3 * (y * 800 + x)], real[3 * (y * 800 + x) + 1], real[3 * (y * 800 + x) + 2]];
  const near = (a, b) => a.every((v, k) => Math.abs(v - b[k]) <= 8);
  const wrong = [];
  const colours = new Set();
  for (let y = 4; y < 596; y += 8) {
    for (let x = 4; x < 796; x += 8) {
      const want = at(x, y);
      let uniform = true;
      for (let dy = -2; dy <= 2 && uniform; ++dy) for (let dx = -2; dx <= 2 && uniform; ++dx) uniform = near(at(x + dx, y + dy), want);
      if (!uniform) continue;
      colours.add(want.join());
      const i = 4 * (y * 800 + x);
      const got = [preview[i], preview[i + 1], preview[i + 2]];
      if (!near(got, want)) wrong.push(`(${x}, ${y}): ${got} for ${want}`);
    }
  }
  assert.deepEqual(wrong.slice(0, 5), [], `${what}: ${wrong.length} sample pixels differ`);
  return colours;
}

// Entry by entry, to 1e-6 of the matrix's largest entry.
export function assertSameMatrix(got, want, what) {
  const scale = Math.max(...want.flat().map(Math.abs));
  want.forEach((row, r) =>
    row.forEach((value, c) =>
      assert.ok(Math.abs(got[r][c] - value) <= 1e-6 * scale, `${what} row ${r} column ${c}: ${got[r][c]}, want ${value}`),
    ),
  );
}
