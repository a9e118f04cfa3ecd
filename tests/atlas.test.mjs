// The atlas page in a real browser (Debian's Chromium, headless): built by
// the real generator from recordings of the real viewer, opened from a
// file:// URL, and checked against what viewer-explain prints, against the
// documented presets, and (its "Try" panel) against the real viewer built
// from the row it prints.
// Usage: BUILD_DIR=build node --test tests/atlas.test.mjs
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test as nodeTest } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import { launch } from '../learn/atlas/browser.mjs';
import { views } from '../learn/atlas/views.mjs';
import { expectedModelview, expectedProjection, expectedVolume, planesOf, PRESETS, times } from './atlas_expected.mjs';

const run = promisify(execFile);
const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const build = path.resolve(process.env.BUILD_DIR ?? path.join(top, 'build'));
const make = path.join(top, 'learn', 'atlas', 'make.mjs');
const explain = path.join(build, 'viewer-explain');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'atlas-test-'));
const atlasDir = path.join(scratch, 'atlas');
let browser;
let failed = false;

// The same numbers as explain prints them in its text (each view recorded
// once, all of them at the start, side by side).
const printedText = new Map();
const explainText = (view) => {
  if (!printedText.has(view)) printedText.set(view, readExplainText(view));
  return printedText.get(view);
};


// A failing test keeps its files, and says where.
function test(name, fn) {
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
  for (const view of Object.keys(PRESETS)) explainText(view).catch(() => {}); // the drawing views
  await run(process.execPath, [make, build, atlasDir], { timeout: 120_000 });
  browser = await launch();
});

after(async () => {
  await browser?.close();
  if (failed) console.log(`test files kept in ${scratch}`);
  else fs.rmSync(scratch, { recursive: true, force: true });
});

// A fresh page on the atlas, with every console error, page error and
// request it makes recorded.
async function open(fragment, dir = atlasDir) {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  const seen = { errors: [], requests: [] };
  page.on('console', (m) => m.type() === 'error' && seen.errors.push(m.text()));
  page.on('pageerror', (e) => seen.errors.push(e.message));
  page.on('request', (r) => seen.requests.push(r.url()));
  await page.goto(`${pathToFileURL(path.join(dir, 'index.html'))}#${fragment}`);
  await page.waitForFunction(() => window.atlas !== undefined);
  return { page, seen };
}

const embedded = (page) => page.evaluate(() => JSON.parse(document.getElementById('atlas-data').textContent));

// A canvas of the page, as the page drew it, in raw RGBA: the outside view's
// (atlas.renderer) or the preview's (atlas.previewRenderer).
async function canvasPixels(page, renderer = 'renderer') {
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
async function outsidePixels(page) {
  const { data } = await canvasPixels(page);
  let drawn = 0;
  let digest = 2166136261;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i] < 250 || data[i + 1] < 250 || data[i + 2] < 250) drawn += 1;
    digest = Math.imul(digest ^ (data[i] | (data[i + 1] << 8) | (data[i + 2] << 16)), 16777619);
  }
  return { drawn, digest, total: data.length / 4 };
}

test('the page loads from file:// with no console error and no request beyond its own files', async () => {
  const { page, seen } = await open('view-1');
  for (const fragment of [...views.map((v) => `view-${v}`), 'compare-2-3', 'compare-8-1', 'nonsense']) {
    await page.evaluate((f) => (location.hash = f), fragment);
    await page.waitForFunction((f) => location.hash === `#${f}`, fragment);
  }
  await page.close();
  assert.deepEqual(seen.errors, []);
  const own = pathToFileURL(atlasDir).href + '/';
  const foreign = seen.requests.filter((url) => !url.startsWith(own));
  assert.deepEqual(foreign, []);
  assert.ok(seen.requests.some((url) => url.endsWith('/atlas.js')));
});

test("every drawing view's outside canvas is drawn, and a drag turns it", async () => {
  const { page, seen } = await open('view-1');
  const data = await embedded(page);
  const drawing = data.views.filter((v) => v.record.draws).map((v) => v.view);
  assert.deepEqual(drawing, ['1', '2', '3', '4', '5', '6', '7', '0']);
  for (const view of drawing) {
    await page.evaluate((v) => (location.hash = `view-${v}`), view);
    const canvas = page.locator(`#view-${view} .outside canvas`);
    await canvas.waitFor();
    const before = await outsidePixels(page);
    assert.ok(before.drawn > before.total * 0.05, `view ${view}: only ${before.drawn} pixels drawn`);
    const box = await canvas.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 120, box.y + box.height / 2 + 30, { steps: 6 });
    await page.mouse.up();
    const turned = await outsidePixels(page);
    assert.notEqual(turned.digest, before.digest, `view ${view}: the drag changed nothing`);
    // Reset brings the framing back, pixel for pixel.
    await page.click(`#view-${view} button.reset`);
    assert.equal((await outsidePixels(page)).digest, before.digest, `view ${view}: reset`);
  }
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test('selecting vertex 9 of view 7 marks the window where explain 7 puts it, and the outside view', async () => {
  const { stdout } = await run(explain, ['7'], { timeout: 60_000 });
  const lines = stdout.split('\n');
  const head = lines.findIndex((line) => /^ ?9 (line|triangle) /.test(line));
  assert.ok(head > 0, 'explain 7 lists vertex 9');
  const window = /window \(([-0-9.e+]+), ([-0-9.e+]+), /.exec(lines[head + 2]);
  assert.ok(window, lines[head + 2]);
  const [x, y] = [Number(window[1]), Number(window[2])];

  const { page, seen } = await open('view-7');
  const before = await outsidePixels(page);
  await page.click('#view-7 tr[data-vertex="9"]');
  const mark = await page.locator('#view-7 > .panes figure.window .mark').boundingBox();
  const picture = await page.locator('#view-7 > .panes .picture img').boundingBox();
  assert.ok(mark, 'the mark is shown');
  const markX = ((mark.x + mark.width / 2 - picture.x) * 800) / picture.width;
  const markY = 600 - ((mark.y + mark.height / 2 - picture.y) * 600) / picture.height;
  assert.ok(Math.abs(markX - x) <= 2 && Math.abs(markY - y) <= 2, `mark at (${markX}, ${markY}), explain says (${x}, ${y})`);
  assert.notEqual((await outsidePixels(page)).digest, before.digest, 'the outside view marks the vertex');
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test("view 4's summary names the far plane; comparing marks only the entries that differ", async () => {
  const { page, seen } = await open('view-4');
  assert.match(await page.locator('#view-4 > .summary').textContent(), /beyond the far plane/);

  // Views 2 and 3: the same picture, and only the modelview's z translation differs.
  await page.evaluate(() => (location.hash = 'compare-2-3'));
  await page.locator('#compare .differences').waitFor();
  assert.match(await page.locator('#compare .pictures-verdict').textContent(), /identical, pixel for pixel/);
  const marked = async () =>
    page.$$eval('#compare td.differs', (cells) =>
      cells.map((c) => `${c.closest('.matrices').previousElementSibling.textContent} ${c.dataset.row},${c.dataset.column}`),
    );
  assert.deepEqual(await marked(), ['Modelview 2,3', 'Modelview 2,3']);

  // Views 1 and 7: only the projection's x and y scale.
  await page.evaluate(() => (location.hash = 'compare-1-7'));
  await page.waitForFunction(() => document.querySelector('#compare select').value === '1' &&
    document.querySelectorAll('#compare select')[1].value === '7');
  assert.deepEqual(await marked(), ['Projection 0,0', 'Projection 1,1', 'Projection 0,0', 'Projection 1,1']);
  assert.match(await page.locator('#compare .pictures-verdict').textContent(), /differ/);
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test('the embedded data match explain --json for every view', async () => {
  const { page } = await open('view-1');
  const data = await embedded(page);
  await page.close();
  assert.deepEqual(data.views.map((v) => v.view), views);
  const printed = await Promise.all(views.map((v) => run(explain, [v, '--json'], { timeout: 60_000 })));
  views.forEach((view, i) => {
    assert.equal(data.views[i].error, null);
    assert.deepEqual(data.views[i].record, JSON.parse(printed[i].stdout), `view ${view}`);
  });
});

// Column-major 4 x 4 matrices, as three.js keeps them.
const apply = (m, [x, y, z]) => [0, 1, 2, 3].map((r) => m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r]);

// The outline of a view volume in the outside view, where the documented
// preset puts it for the page's own observer: dark pixels near each edge
// (unless the scene or the eye hides it there).
async function assertOutline(page, corners, what) {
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
        if (r < 120 && g < 120 && b < 120) dark = true;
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

const sceneWorld = (record) => record.vertices.map((v) => v.world);

test("the outside view shows view 2's box and view 1's cut frustum where the documented presets put them", async () => {
  const { page, seen } = await open('view-2');
  const data = await embedded(page);
  for (const view of ['2', '1']) {
    await page.evaluate((v) => (location.hash = `view-${v}`), view);
    const want = expectedVolume(PRESETS[view], sceneWorld(data.views.find((e) => e.view === view).record));
    await assertOutline(page, want.corners, `view ${view}`);
    const legend = await page.locator(`#view-${view} .legend`).textContent();
    if (want.cutDepth) assert.match(legend, new RegExp(`cut short at ${Math.round(want.cutDepth)} units`));
    else assert.doesNotMatch(legend, /cut short/);
  }
  // Tried values: view 1 with near = 50 is cut at 100, its legend says so.
  await setField(page, '1', 'near', 50);
  const tried = { ...PRESETS[1], values: { ...PRESETS[1].values, near: 50 } };
  const want = expectedVolume(tried, sceneWorld(data.views.find((e) => e.view === '1').record));
  assert.equal(Math.round(want.cutDepth), 100);
  await assertOutline(page, want.corners, 'view 1 with near 50');
  assert.match(await page.locator('#view-1 .legend').textContent(), /cut short at 100 units/);
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test('a folder with other files keeps them; a view that fails is said on the page and in the exit status', async () => {
  const dir = path.join(scratch, 'shared');
  fs.mkdirSync(path.join(dir, 'notes'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'notes.txt'), 'mine');
  const viewer = path.join(scratch, 'viewer-failing-8');
  fs.writeFileSync(
    viewer,
    `#!/bin/sh\nif [ "$1" = 8 ]; then echo "view 8 fails on purpose" >&2; exit 3; fi\nexec "${build}/viewer" "$@"\n`,
    { mode: 0o755 },
  );
  const result = await run(process.execPath, [make, build, dir], { env: { ...process.env, VIEWER_BINARY: viewer }, timeout: 120_000 }).then(
    () => ({ code: 0 }),
    (error) => error,
  );
  assert.equal(result.code, 1);
  assert.match(result.stderr, /^atlas: view 8: .*view 8 fails on purpose\n$/);
  assert.match(result.stdout, /^Wrote .*index\.html, .*atlas\.js and 13 window pictures/);
  const written = views.filter((v) => v !== '8').map((v) => `view-${v}.png`);
  assert.deepEqual(fs.readdirSync(dir).sort(), ['atlas.js', 'index.html', 'notes', 'notes.txt', ...written].sort());
  assert.equal(fs.readFileSync(path.join(dir, 'notes.txt'), 'utf8'), 'mine');

  const { page, seen } = await open('view-8', dir);
  assert.match(await page.locator('#view-8 .failed').textContent(), /view 8 fails on purpose/);
  await page.evaluate(() => (location.hash = 'view-1'));
  await page.locator('#view-1 .outside canvas').waitFor();
  await page.close();
  assert.deepEqual(seen.errors, []);

  // A folder that cannot be made: one line, status 1, nothing recorded.
  const blocked = path.join(dir, 'notes.txt', 'atlas');
  const refused = await run(process.execPath, [make, build, blocked]).then(() => ({ code: 0 }), (error) => error);
  assert.equal(refused.code, 1);
  assert.match(refused.stderr, /^atlas: cannot write .*notes\.txt\/atlas: .+\n$/);
});


// ---- One state at a time, and the "Try" panel -----------------------------------

// The matrices the section shows, read back at full precision.
const shownMatrices = (page, view) =>
  page.evaluate((v) => {
    const rows = (table) => [...table.querySelectorAll('tr')].map((tr) => [...tr.children].map((td) => Number(td.title)));
    const [projection, modelview] = [...document.querySelectorAll(`#view-${v} .matrices table`)].map(rows);
    return { projection, modelview };
  }, view);

// Every number the section shows as text: both matrices and, for each
// vertex, its eye, clip, normalised-device and window coordinates.
const shownText = (page, view) =>
  page.evaluate((v) => {
    const section = document.getElementById(`view-${v}`);
    const matrices = [...section.querySelectorAll('.matrices table')].map((t) => [...t.querySelectorAll('tr')].map((tr) => [...tr.children].map((td) => td.textContent)));
    const vertices = [...section.querySelectorAll('table.vertices tbody tr')].map((tr) => [...tr.children].slice(2, 7).map((td) => td.textContent));
    return { matrices, vertices };
  }, view);

// The numbers of explain's text, as explainText (above) reads them.
async function readExplainText(view) {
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
    const ndc = /^ {3}ndc (\(.*\)) {2}window (\(.*\)) {2}/.exec(lines[i + 2]);
    vertices.push([head[2], eye[1], eye[2], ndc[1], ndc[2]]);
  }
  return { matrices, vertices };
}

// The section's facts agree with each other and with the documented
// formulas for the setting in force (the one in the address, else the
// documented preset): the summary's count is the count of "visible"
// verdicts, every verdict is an independent clip test of the shown clip
// coordinates, and those are the documented matrices' (to 1e-6).
async function assertConsistent(page, view) {
  const shown = await page.evaluate((v) => {
    const section = document.getElementById(`view-${v}`);
    return {
      summary: section.querySelector(':scope > .summary').textContent,
      // What the page says, but for the messages that quote a refused text.
      text: [...section.querySelectorAll('*')].filter((e) => !e.closest('.problem')).flatMap((e) => [...e.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent)).join(' '),
      query: location.hash.split('?')[1] ?? null,
      rows: [...section.querySelectorAll('table.vertices tbody tr')].map((tr) => ({
        world: tr.children[2].textContent,
        clip: tr.children[4].title.split(', ').map(Number),
        verdict: tr.children[7].textContent,
      })),
    };
  }, view);
  assert.doesNotMatch(shown.text, /NaN|Infinity|undefined/, `view ${view}`);
  const count = /^All (\d+)/.exec(shown.summary)?.[1] ?? (/^Every one/.test(shown.summary) ? 0 : /^(\d+) of/.exec(shown.summary)?.[1]);
  const visible = shown.rows.filter((r) => r.verdict === 'visible').length;
  assert.equal(Number(count), visible, `view ${view}: "${shown.summary}" beside ${visible} visible vertices`);
  let state = PRESETS[view];
  if (shown.query) {
    const q = new URLSearchParams(shown.query);
    const vector = (name) => q.get(name).split(',').map(Number);
    const names = q.get('try') === 'persp' ? ['fovy', 'near', 'far'] : ['left', 'right', 'bottom', 'top', 'near', 'far'];
    state = { perspective: q.get('try') === 'persp', values: Object.fromEntries(names.map((n) => [n, Number(q.get(n))])), eye: vector('eye'), centre: vector('centre'), up: vector('up') };
  }
  const matrix = times.bind(null, expectedProjection(state));
  const modelview = expectedModelview(state);
  shown.rows.forEach((row, i) => {
    const planes = planesOf(row.clip);
    assert.equal(row.verdict, planes.length ? `clipped: beyond ${planes.join(', ')}` : 'visible', `view ${view} vertex ${i + 1}`);
    const world = row.world.slice(1, -1).split(', ').map(Number);
    const want = matrix(times(modelview, [...world, 1]));
    const scale = Math.max(1, ...want.map(Math.abs));
    want.forEach((w, k) => assert.ok(Math.abs(row.clip[k] - w) <= 1e-6 * scale, `view ${view} vertex ${i + 1} clip[${k}]: ${row.clip[k]}, want ${w}`));
  });
}

async function setField(page, view, field, value) {
  await page.fill(`#view-${view} .try input.value[data-field="${field}"]`, String(value));
}

const triedShown = (page, view) => page.locator(`#view-${view} .tried-banner`).isVisible();

// The real window, as raw RGB, through ImageMagick.
async function pixelsOf(png) {
  const { stdout } = await run('convert', [png, '-depth', '8', 'rgb:-'], { encoding: 'buffer', maxBuffer: 1 << 24 });
  return stdout;
}

const previewPixels = async (page) => (await canvasPixels(page, 'previewRenderer')).data;

// The preview against the real window on a grid of sample pixels, each where
// the real picture is one colour for two pixels around (edges aside), with
// the picture tests' tolerance of 8 a channel.
function assertSamePicture(real, preview, what) {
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
function assertSameMatrix(got, want, what) {
  const scale = Math.max(...want.flat().map(Math.abs));
  want.forEach((row, r) =>
    row.forEach((value, c) =>
      assert.ok(Math.abs(got[r][c] - value) <= 1e-6 * scale, `${what} row ${r} column ${c}: ${got[r][c]}, want ${value}`),
    ),
  );
}

test("every number shown is explain's, digit for digit: recorded, and tried at the recorded values, with the preview as the real window", async () => {
  const { page, seen } = await open('view-1');
  const data = await embedded(page);
  for (const entry of data.views.filter((v) => v.record.draws)) {
    const view = entry.view;
    await page.evaluate((v) => (location.hash = `view-${v}`), view);
    const printed = await explainText(view);
    assert.deepEqual(await shownText(page, view), printed, `view ${view}, recorded`);
    assert.equal(await triedShown(page, view), false);
    // The first value typed again as it stands: the tried setting is the
    // recorded one, and so is every number.
    const first = page.locator(`#view-${view} .try input.value`).first();
    await first.fill(await first.inputValue());
    assert.equal(await triedShown(page, view), true, `view ${view}: tried`);
    assert.deepEqual(await shownText(page, view), printed, `view ${view}, tried at the recorded values`);
    assert.equal(await page.locator(`#view-${view} td.differs`).count(), 0);
    assert.equal(await page.locator(`#view-${view} > .summary`).textContent(), entry.record.summary);
    await assertConsistent(page, view);
    const colours = assertSamePicture(await pixelsOf(path.join(atlasDir, entry.picture)), await previewPixels(page), `view ${view}`);
    if (view !== '4') assert.ok(colours.has('255,0,0'), `view ${view}: no red among the samples`);
    await page.click(`#view-${view} .try button.try-reset`);
    assert.equal(await triedShown(page, view), false);
  }
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test('tried values show every fact of the view they make: view 1 at 20 degrees is view 7, view 2 with the eye at 90 is view 3, at 300 view 4', async () => {
  const { page, seen } = await open('view-1');
  const data = await embedded(page);
  const record = (v) => data.views.find((e) => e.view === v);
  for (const [view, field, value, target] of [['1', 'fovy', 20, '7'], ['2', 'eye.2', 90, '3'], ['2', 'eye.2', 300, '4']]) {
    await page.evaluate((v) => (location.hash = `view-${v}`), view);
    await setField(page, view, field, value);
    const want = record(target);
    assert.deepEqual(await shownText(page, view), await explainText(target), `${view} as ${target}`);
    assert.equal(await page.locator(`#view-${view} > .summary`).textContent(), want.record.summary);
    assert.match(await page.locator(`#view-${view} > .caption`).textContent(), new RegExp(`^view ${view}, tried: `));
    await assertConsistent(page, view);
    assertSamePicture(await pixelsOf(path.join(atlasDir, want.picture)), await previewPixels(page), `${view} as ${target}`);
    // The entries that differ from the recording are marked.
    const marked = await page.$$eval(`#view-${view} td.differs`, (cells) => cells.map((c) => `${c.dataset.row},${c.dataset.column}`));
    assert.deepEqual(marked, target === '7' ? ['0,0', '1,1'] : ['2,3']);
    await page.click(`#view-${view} .try button.try-reset`);
  }
  // The comparison says where two views differ, row before column.
  await page.evaluate(() => (location.hash = 'compare-2-3'));
  assert.equal(await page.locator('#compare .differences').textContent(), 'Entries that differ: modelview row 3, column 4 (-45 against -90).');
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test('the matched projections are the documented ones in both directions', async () => {
  const { page, seen } = await open('view-1');
  // View 1 at 20 degrees as a box: its frustum's size at the centre's
  // distance, 49.7494 units, 800 / 600 wide.
  await setField(page, '1', 'fovy', 20);
  await page.click('#view-1 .try button.switch');
  const box = {};
  for (const key of ['left', 'right', 'bottom', 'top']) box[key] = Number(await page.inputValue(`#view-1 .try input.value[data-field="${key}"]`));
  const half = Math.hypot(15, 15, 45) * Math.tan((10 * Math.PI) / 180);
  assert.deepEqual(box, { left: -11.6962, right: 11.6962, bottom: -8.77216, top: 8.77216 });
  assert.ok(Math.abs(box.top - half) < 1e-5 && Math.abs(box.right - (half * 4) / 3) < 1e-5);
  await assertConsistent(page, '1');
  // View 2's box as a frustum: as high (15) at the eye's distance (45).
  await page.evaluate(() => (location.hash = 'view-2'));
  await page.click('#view-2 .try button.switch');
  const fovy = Number(await page.inputValue('#view-2 .try input.value[data-field="fovy"]'));
  assert.ok(Math.abs(fovy - (2 * Math.atan(7.5 / 45) * 180) / Math.PI) < 1e-4, `fovy ${fovy}`);
  await assertConsistent(page, '2');
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test('the row printed for a tried setting, pasted into a copy of the table and built, makes the real viewer record what the page showed', async () => {
  const { page, seen } = await open('view-1');
  await setField(page, '1', 'fovy', 20);
  await page.click('#view-1 .try button.switch'); // to the matched orthographic box
  const row = await page.locator('#view-1 .preset-row').textContent();
  assert.match(row, /^\/\* 1 \*\/ \{kOrtho, /);
  const shown = await shownMatrices(page, '1');
  const preview = await previewPixels(page);
  await page.close();
  assert.deepEqual(seen.errors, []);

  const copy = path.join(scratch, 'copy');
  for (const part of ['CMakeLists.txt', 'src', 'docs']) fs.cpSync(path.join(top, part), path.join(copy, part), { recursive: true });
  const table = path.join(copy, 'src', 'display.cpp');
  const source = fs.readFileSync(table, 'utf8');
  const pasted = source.replace(/^(\s*)\/\* 1 \*\/ \{.*$/m, (_, indent) => indent + row);
  assert.notEqual(pasted, source);
  fs.writeFileSync(table, pasted);
  const tree = path.join(copy, 'build');
  // Unoptimised: what matters here is the table, and it builds in half the time.
  await run('cmake', ['-S', copy, '-B', tree, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Debug', '-DVIEWER_TOOLS=OFF', '-DVIEWER_TESTS=OFF', '-DVIEWER_WERROR=ON'], { timeout: 60_000 });
  await run('cmake', ['--build', tree, '--target', 'viewer'], { timeout: 90_000 });
  const picture = path.join(scratch, 'tried-1.png');
  const { stdout } = await run(explain, ['1', '--json', '--window', picture], {
    env: { ...process.env, VIEWER_BINARY: path.join(tree, 'viewer') },
    timeout: 60_000,
  });
  const recorded = JSON.parse(stdout);
  assertSameMatrix(shown.projection, recorded.projection.rows, 'projection');
  assertSameMatrix(shown.modelview, recorded.modelview.rows, 'modelview');
  assert.equal(recorded.projection.gl_calls.filter((c) => c.startsWith('glOrtho')).length, 1);
  assertSamePicture(await pixelsOf(picture), preview, 'the tried box');
});

test('a value that cannot be drawn is named on its own field, keeps the last good setting and shows no NaN, Infinity or console error', async () => {
  const { page, seen } = await open('view-1');
  const long = '1'.repeat(100_000);
  const cases = [
    ['1', 'fovy', 'abc', 'fovy', /not a decimal number/],
    ['1', 'fovy', '0', 'fovy', /between 0 and 180/],
    ['1', 'fovy', '180', 'fovy', /between 0 and 180/],
    ['1', 'near', '0', 'near', /greater than 0/],
    ['1', 'near', '2000', 'near', /Far must be greater than near/],
    ['1', 'far', '1e309', 'far', /Too large/],
    ['1', 'near', '1e309', 'near', /Too large/],
    ['1', 'near', '1e-320', 'near', /Too small/],
    ['1', 'eye.0', '1e309', 'eye.0', /Too large/],
    ['1', 'eye.0', '1e200', 'eye.0', /Too large/],
    ['1', 'fovy', '0x1e', 'fovy', /not a decimal number/],
    ['1', 'fovy', 'Infinity', 'fovy', /not a decimal number/],
    ['1', 'fovy', long, 'fovy', /Too long/],
    ['1', 'eye.0', '0', null, null], // steps on the way to eye = centre
    ['1', 'eye.1', '5', null, null],
    ['1', 'eye.2', '0', 'eye.2', /differ from the eye/],
    ['2', 'left', 'x1', 'left', /not a decimal number/],
    ['2', 'right', '-5', 'right', /Left and right must differ/],
    ['2', 'right', '-4.99999999', 'right', /Left and right must differ/], // equal as floats
    ['2', 'top', '0', 'top', /Bottom and top must differ/],
    ['2', 'far', '0', 'far', /Near and far must differ/],
    ['2', 'right', '1e309', 'right', /Too large/],
    ['2', 'up.2', '1', null, null], // up (0, 1, 1), still fine
    ['2', 'up.1', '0', 'up.1', /along the line of sight/], // up (0, 0, 1)
  ];
  for (const [view, field, text, where, reason] of cases) {
    await page.evaluate((v) => (location.hash = `view-${v}`), view);
    const input = `#view-${view} .try input.value[data-field="${field}"]`;
    const before = await page.inputValue(input);
    const last = await shownMatrices(page, view);
    const address = await page.evaluate(() => location.hash);
    await setField(page, view, field, text);
    if (!where) continue;
    const what = `${field} = ${text.slice(0, 20)}`;
    const said = await page.$$eval(`#view-${view} .try .problem[data-for]`, (spans) => spans.filter((s) => s.textContent).map((s) => [s.dataset.for, s.textContent]));
    assert.equal(said.length, 1, `${what}: ${JSON.stringify(said)}`);
    assert.equal(said[0][0], where, what);
    assert.match(said[0][1], reason, what);
    assert.ok(said[0][1].length < 120, what);
    assert.deepEqual(await shownMatrices(page, view), last, `${what}: the last good setting stays`);
    assert.equal(await page.evaluate(() => location.hash), address, `${what}: the address keeps the setting in force`);
    assert.equal(await page.locator(`#view-${view} [aria-invalid="true"]`).count(), 1, what);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `${what}: the page grew wider`);
    await assertConsistent(page, view);
    await setField(page, view, field, before);
  }
  // "5." is 5, and the slider follows.
  await page.evaluate(() => (location.hash = 'view-1'));
  await setField(page, '1', 'fovy', '5.');
  assert.equal(await page.inputValue('#view-1 .try input[type="range"][data-field="fovy"]'), '5');
  assert.equal(await page.locator('#view-1 .try .problem[data-for]:not(:empty)').count(), 0);
  // Reset brings the recorded values back, without a word of complaint.
  await page.click('#view-1 .try button.try-reset');
  assert.equal(await page.locator('#view-1 .try .problem[data-for]:not(:empty)').count(), 0);
  assert.ok(await page.locator('#view-1 .try .stale').isHidden());
  assert.equal(await triedShown(page, '1'), false);
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test('links: each setting reopens exactly, a broken part is named and the rest applies, and the address follows the fields', async () => {
  const { page, seen } = await open('view-1');
  // A tried setting in the fragment opens the same in a fresh page.
  await setField(page, '1', 'fovy', 25.5);
  await setField(page, '1', 'near', 0.5);
  await setField(page, '1', 'eye.2', 60.25);
  const url = await page.evaluate(() => location.href);
  assert.match(url, /#view-1\?try=persp&fovy=25\.5&near=0\.5&far=1500&eye=15,20,60\.25&/);
  const shown = await shownText(page, '1');
  const row = await page.locator('#view-1 .preset-row').textContent();
  // Leaving the view and coming back keeps the fields and the address.
  await page.evaluate(() => (location.hash = 'view-2'));
  await page.evaluate(() => (location.hash = 'view-1'));
  assert.equal(await page.evaluate(() => location.href), url);
  assert.equal(await page.inputValue('#view-1 .try input.value[data-field="fovy"]'), '25.5');
  await page.close();

  const fresh = await open('view-2');
  await fresh.page.goto(url);
  await fresh.page.waitForFunction(() => window.atlas && window.atlas.shown && window.atlas.shown.view === '1');
  assert.equal(await fresh.page.inputValue('#view-1 .try input.value[data-field="fovy"]'), '25.5');
  assert.equal(await fresh.page.inputValue('#view-1 .try input.value[data-field="near"]'), '0.5');
  assert.deepEqual(await shownText(fresh.page, '1'), shown);
  assert.equal(await fresh.page.locator('#view-1 .preset-row').textContent(), row);
  assert.equal(await fresh.page.locator('#view-1 .link-note').isHidden(), true);

  // Broken links: the section is shown, what was dropped is said, the rest applies.
  const base = `${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-1?try=persp`;
  const cases = [
    ['&fovy=%&near=0.5', /“fovy=%” dropped: a malformed % escape/, { fovy: '40', near: '0.5' }],
    ['&fovy=25&fovy=30', /fovy is given more than once/, { fovy: '25' }],
    ['&fovy=abc&far=900', /“fovy=abc” dropped/, { fovy: '40', far: '900' }],
    ['&zoom=2&fovy=30', /“zoom=2” dropped/, { fovy: '30' }],
    ['&far=1e309', /“far=1e309” dropped: Too large/, { far: '1500' }],
    ['&near=2000', /“near=2000” dropped: Far must be greater than near/, { near: '1' }],
    ['&far=1e%2B3', null, { far: '1000' }],
  ];
  for (const [query, note, fields] of cases) {
    await fresh.page.goto(base + query);
    await fresh.page.waitForFunction(() => window.atlas && window.atlas.shown && window.atlas.shown.view === '1');
    assert.ok(await fresh.page.locator('#view-1').isVisible(), query);
    const said = await fresh.page.locator('#view-1 .link-note').textContent();
    if (note) assert.match(said, note, query);
    else assert.equal(said, '', query);
    for (const [key, want] of Object.entries(fields)) assert.equal(await fresh.page.inputValue(`#view-1 .try input.value[data-field="${key}"]`), want, `${query}: ${key}`);
    await assertConsistent(fresh.page, '1');
  }
  await fresh.page.close();
  assert.deepEqual([...seen.errors, ...fresh.seen.errors], []);
});

test('without WebGL every fact is still on the page, and the two drawings say why they are missing', async () => {
  const plain = await launch(['--disable-webgl', '--disable-3d-apis']);
  try {
    const page = await plain.newPage({ viewport: { width: 1400, height: 1000 } });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
    await page.goto(`${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-7`);
    await page.waitForFunction(() => window.atlas !== undefined && window.atlas.shown);
    assert.equal(await page.locator('#view-7 .no-webgl').count(), 2);
    assert.equal(await page.locator('#view-7 table.vertices tbody tr').count(), 15);
    await page.click('#view-7 tr[data-vertex="9"]');
    assert.ok(await page.locator('#view-7 > .panes figure.window .mark').isVisible());
    // The arithmetic needs no WebGL: view 7 at 40 degrees is view 1.
    await setField(page, '7', 'fovy', 40);
    assert.deepEqual(await shownText(page, '7'), await explainText('1'));
    assert.deepEqual(errors, []);
  } finally {
    await plain.close();
  }
});

test('the installed viewer-atlas writes the same page, all 14 views and the Try panel, with no Node.js', async (t) => {
  if (!process.env.INSTALLED_ATLAS) {
    t.skip('this build installs no viewer-atlas (VIEWER_ATLAS is off)');
    return;
  }
  const root = path.join(scratch, 'installed');
  await run('cmake', ['--install', build, '--prefix', root], { timeout: 60_000 });
  const dir = path.join(scratch, 'installed-atlas');
  const env = { ...process.env, PATH: `${path.join(root, 'bin')}:/usr/bin:/bin` };
  delete env.VIEWER_BINARY;
  await run(path.join(root, 'bin', 'viewer-atlas'), [dir], { env, timeout: 120_000 });
  const { page, seen } = await open('view-1', dir);
  assert.deepEqual(await page.$$eval('main > section.view', (s) => s.map((e) => e.id)), views.map((v) => `view-${v}`));
  for (const view of Object.keys(PRESETS)) {
    await page.evaluate((v) => (location.hash = `view-${v}`), view);
    assert.ok(await page.locator(`#view-${view} .try input.value`).first().isVisible(), `view ${view}: no Try panel`);
  }
  await page.evaluate(() => (location.hash = 'view-1'));
  await setField(page, '1', 'fovy', 20);
  assert.deepEqual(await shownText(page, '1'), await explainText('7'));
  await page.close();
  assert.deepEqual(seen.errors, []);
});
