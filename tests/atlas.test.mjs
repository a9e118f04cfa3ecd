// The atlas page in a real browser (Debian's Chromium, headless), built from
// recordings of the real viewer and opened from a file:// URL: its loading,
// outside views, vertex marks, comparison, embedded records, the generator's
// handling of folders and failing views, and the page without WebGL.
// Usage: BUILD_DIR=build node --test tests/atlas.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from '../learn/atlas/scripts/browser.mjs';
import * as GL from '../learn/atlas/model/pipeline.js';
import { fmt } from '../learn/atlas/model/numbers.js';
import { views } from '../learn/atlas/scripts/views.mjs';
import { expectedModelview, expectedVolume, PRESETS } from './atlas_expected.mjs';
import { apply, assertOutline, atlasDir, canvasPixels, browser, build, embedded, explain, explainText, make, open, openTables, outsidePixels, run, sceneWorld, scratch, setField, shownText, test } from './atlas_fixture.mjs';

test('the page loads from file:// with no console error and no request beyond its own files', async () => {
  const { page, seen } = await open('view-1');
  for (const fragment of [...views.map((v) => `view-${v}`), 'compare-2-3', 'compare-8-1', 'nonsense']) {
    await page.evaluate((f) => (location.hash = f), fragment);
    // An address that names no view opens view 1, and says so.
    await page.waitForFunction((f) => location.hash === `#${f === 'nonsense' ? 'view-1' : f}`, fragment);
  }
  assert.equal(await page.locator('.route-note').textContent(), 'The address \u201c#nonsense\u201d names no view: view 1 is shown, as recorded.');
  await page.close();
  assert.deepEqual(seen.errors, []);
  const own = pathToFileURL(atlasDir).href + '/';
  const foreign = seen.requests.filter((url) => !url.startsWith(own));
  assert.deepEqual(foreign, []);
  assert.ok(seen.requests.some((url) => url.endsWith('/atlas.js')));
});

test("every drawing view's outside canvas is drawn from the camera's side, unmirrored, and a drag turns it", async () => {
  const { page, seen } = await open('view-1');
  const data = await embedded(page);
  const drawing = data.views.filter((v) => v.record.draws).map((v) => v.view);
  assert.deepEqual(drawing, ['1', '2', '3', '4', '5', '6', '7', '0']);
  for (const view of drawing) {
    await page.evaluate((v) => (location.hash = `view-${v}`), view);
    const canvas = page.locator(`#view-${view} .outside canvas`);
    await canvas.waitFor();
    const before = await outsidePixels(page);
    assert.ok(before.drawn > before.total * 0.01, `view ${view}: only ${before.drawn} pixels drawn`);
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
    // Seen from the camera's side: of each triangle's two base corners, the
    // one to the right in the window is to the right in the outside view.
    const outsideX = await page.evaluate(
      (points) =>
        points.map(([x, y, z]) => window.atlas.camera.position.clone().set(x, y, z).project(window.atlas.camera).x),
      data.views.find((v) => v.view === view).record.vertices.map((v) => v.world),
    );
    const vertices = data.views.find((v) => v.view === view).record.vertices;
    for (let i = 6; i < vertices.length; i += 3) {
      const windowOrder = Math.sign(vertices[i + 1].window[0] - vertices[i].window[0]);
      assert.equal(Math.sign(outsideX[i + 1] - outsideX[i]), windowOrder, `view ${view}, triangle at z = ${vertices[i].world[2]}: mirrored`);
    }
  }
  await page.close();
  assert.deepEqual(seen.errors, []);
});

// The outside view of a tried camera, through the page's real three.js
// camera: framed by the rule for that camera, from its side.
test('the outside view follows a tried camera: from its side, with its eye and near face in the picture, and reset goes to its home', async () => {
  const { page, seen } = await open('view-1');
  const project = (points) =>
    page.evaluate((list) => list.map(([x, y, z]) => {
      const p = window.atlas.camera.position.clone().set(x, y, z);
      const inFront = p.clone().applyMatrix4(window.atlas.camera.matrixWorldInverse).z < 0;
      return [...p.project(window.atlas.camera).toArray().slice(0, 2), inFront];
    }), points);
  const state = (view, eye, centre) => ({ ...PRESETS[view], eye: eye ?? PRESETS[view].eye, centre: centre ?? PRESETS[view].centre });
  for (const [view, query, eye, centre] of [
    ['3', 'try=ortho&eye=0,0,-90', [0, 0, -90]],
    ['1', 'try=persp&eye=-15,20,-45', [-15, 20, -45]],
    ['1', 'try=persp&eye=45,20,0&centre=0,5,0', [45, 20, 0], [0, 5, 0]],
    ['1', 'try=persp&centre=115,20,45', null, [115, 20, 45]],
  ]) {
    const what = `view ${view}?${query}`;
    await page.evaluate((f) => (location.hash = f), `view-${view}?${query}`);
    await page.waitForFunction((v) => window.atlas.shown?.view === v && window.atlas.shown.tried, view);
    const s = state(view, eye, centre);
    // Two points side by side along the tried camera's screen right keep their order.
    const right = expectedModelview(s)[0].slice(0, 3);
    const [a, b] = await project([s.centre, s.centre.map((c, k) => c + 5 * right[k])]);
    assert.ok(b[0] > a[0], `${what}: mirrored (${a[0]} then ${b[0]})`);
    // The tried eye and its near face inside the picture, in front of the observer.
    const volume = expectedVolume(s, sceneWorld((await embedded(page)).views.find((e) => e.view === view).record));
    for (const [x, y, inFront] of await project([s.eye, ...volume.corners.slice(0, 4)])) {
      assert.ok(inFront && Math.abs(x) <= 1 && Math.abs(y) <= 1, `${what}: (${x}, ${y}) outside the canvas`);
    }
    assert.match(await page.locator(`#view-${view} .outside canvas`).getAttribute('aria-label'), /seen from the tried camera’s side, so left and right are as in the preview/);
    // A drag, then reset: back to this camera's home (once, for time).
    if (query !== 'try=ortho&eye=0,0,-90') continue;
    const home = await outsidePixels(page);
    const box = await page.locator(`#view-${view} .outside canvas`).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 100, box.y + box.height / 2, { steps: 4 });
    await page.mouse.up();
    await page.click(`#view-${view} button.reset`);
    assert.equal((await outsidePixels(page)).digest, home.digest, `${what}: reset`);
  }
  // A projection that mirrors the picture or turns it over: the words say
  // so, in the caption and in the text alternative.
  for (const [faces, words] of [
    ['left=0.5&right=-0.5&bottom=-0.375&top=0.375', /mirrored left to right \(left > right\), so left and right are swapped there/],
    ['left=-0.5&right=0.5&bottom=0.375&top=-0.375', /so left and right are as in the preview, which is upside down \(bottom > top\)/],
    ['left=0.5&right=-0.5&bottom=0.375&top=-0.375', /turned half round \(left > right and bottom > top\), so left and right are swapped there/],
  ]) {
    await page.evaluate((f) => (location.hash = f), `view-1?try=frustum&${faces}&near=1&far=200`);
    // Each setting's x and y scales: the caption follows once it is in force.
    const [l, r, b, t] = ['left', 'right', 'bottom', 'top'].map((k) => Number(new URLSearchParams(faces).get(k)));
    await page.waitForFunction(([x, y]) => Math.sign(window.atlas.shown?.projection[0][0]) === x && Math.sign(window.atlas.shown.projection[1][1]) === y, [Math.sign(r - l), Math.sign(t - b)]);
    for (const text of [await page.locator('#view-1 .outside canvas').getAttribute('aria-label'), await page.locator('#view-1 .outside-side').textContent()]) assert.match(text, words, faces);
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
  const mark = await page.locator('#view-7 .panes figure.window .mark').boundingBox();
  const picture = await page.locator('#view-7 .panes .picture img').boundingBox();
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
  assert.match(await page.locator('#view-4 .reading > .summary').textContent(), /outside the far plane/);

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

test("view 5 outlines what clipping leaves of each triangle in the window, and a tried setting outlines its own in the preview", async () => {
  const { page, seen } = await open('view-5');
  const data = await embedded(page);
  const record = data.views.find((v) => v.view === '5').record;
  const outline = (where) =>
    page.evaluate((selector) => {
      const svg = document.querySelector(selector);
      // A dot may stand for several new vertices close together: its count says how many.
      return svg ? { polygons: svg.querySelectorAll('polygon').length, dots: [...svg.querySelectorAll('circle')].reduce((sum, c) => sum + Number(c.dataset.count), 0) } : null;
    }, `#view-5 ${where} .clip-outline`);
  const newVertices = record.clipped.flatMap((c) => c.result).filter((r) => r.vertex === null).length;
  assert.deepEqual(await outline('figure.window'), { polygons: 3, dots: newVertices });
  assert.equal(await page.locator('#view-5 .clipped-primitive').count(), record.clipped.length);
  assert.match(await page.locator('#view-5 .clipped-primitive[data-vertices="7,8,9"]').textContent(), /cut to 4 vertices, 2 of them new/);
  // In the outside view, the new vertices as yellow balls where the edges
  // meet the box's top (y = 5), a third of the way up: x = -20/3 and 20/3.
  const camera = await page.evaluate(() => ({
    projection: window.atlas.camera.projectionMatrix.elements,
    view: window.atlas.camera.matrixWorldInverse.elements,
    width: window.atlas.renderer.domElement.width,
    height: window.atlas.renderer.domElement.height,
  }));
  const canvas = await canvasPixels(page);
  for (const z of [10, 0, -10]) {
    for (const x of [-20 / 3, 20 / 3]) {
      const clip = apply(camera.projection, apply(camera.view, [x, 5, z]).slice(0, 3));
      const px = Math.round(((clip[0] / clip[3] + 1) / 2) * camera.width);
      const py = Math.round(((1 - clip[1] / clip[3]) / 2) * camera.height);
      let yellow = false;
      for (let dy = -3; dy <= 3; ++dy) {
        for (let dx = -3; dx <= 3; ++dx) {
          const i = 4 * ((py + dy) * canvas.width + px + dx);
          const [r, g, b] = canvas.data.subarray(i, i + 3);
          yellow = yellow || (r > 200 && g > 180 && b < 90);
        }
      }
      assert.ok(yellow, `no new vertex drawn at (${x}, 5, ${z}), canvas (${px}, ${py})`);
    }
  }
  // Top at 20: the apexes (y = 15) are inside, no triangle is cut.
  await setField(page, '5', 'top', 20);
  assert.equal(await outline('figure.window'), null);
  assert.equal((await outline('figure.preview')).polygons, 0);
  assert.equal(await page.locator('#view-5 .clipped-primitive[data-vertices="7,8,9"]').count(), 0);
  await page.close();
  assert.deepEqual(seen.errors, []);
});

// The step of the depth buffer at view 1's red triangle: its centre (0, 5,
// 10) lies d along the line of sight, and gluPerspective's window depth
// f / (f - n) x (1 - n / d) makes one step (f - n) d^2 / (f n 16777215).
test('the depth plot gives each triangle the step of a 24-bit buffer at its distance, and follows a tried near plane', async () => {
  const { page, seen } = await open('view-1');
  const eye = [15, 20, 45];
  const look = [0, 5, 0].map((c, k) => c - eye[k]);
  const length = Math.hypot(...look);
  const d = [0, 5, 10].reduce((sum, c, k) => sum + ((c - eye[k]) * look[k]) / length, 0);
  const stepAt = (n, f) => ((f - n) * d * d) / (f * n * 16777215);
  const first = () => page.locator('#view-1 .depth-steps li').first().textContent();
  const said = (n, f) => new RegExp(`^the red triangle: depth along the line of sight ${fmt(d).replace('.', '\\.')} on average, .*one step of the buffer spans ${fmt(stepAt(n, f)).replace('.', '\\.')} units there\\.$`);
  assert.match(await first(), said(1, 1500));
  assert.equal(await page.locator('#view-1 svg.depth-plot circle').count(), 3);
  assert.match(await page.locator('#view-1 svg.depth-plot').getAttribute('aria-label'), /the red triangle: depth along the line of sight/);
  await setField(page, '1', 'near', 0.1);
  assert.match(await first(), said(0.1, 1500));
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test('the embedded data match explain --json for every view, and the page clips as explain does', async () => {
  const { page } = await open('view-1');
  const data = await embedded(page);
  await page.close();
  assert.deepEqual(data.views.map((v) => v.view), views);
  const printed = await Promise.all(views.map((v) => run(explain, [v, '--json'], { timeout: 60_000 })));
  views.forEach((view, i) => {
    assert.equal(data.views[i].error, null);
    assert.deepEqual(data.views[i].record, JSON.parse(printed[i].stdout), `view ${view}`);
  });
  // The page clips tried values itself: at the recorded clip coordinates it
  // finds what explain found, vertex for vertex.
  for (const { view, record } of data.views.filter((v) => v.record.draws)) {
    const mine = GL.clippedOf(record.vertices, record.viewport);
    assert.equal(mine.length, record.clipped.length, `view ${view}`);
    if (view === '5') assert.equal(mine.filter((c) => c.result.length === 4).length, 3, 'view 5 cuts each triangle to four vertices');
    mine.forEach((c, k) => {
      const theirs = record.clipped[k];
      assert.deepEqual([c.primitive, c.vertices, c.dropped_by, c.result.map((r) => [r.vertex, r.made_by])], [theirs.primitive, theirs.vertices, theirs.dropped_by, theirs.result.map((r) => [r.vertex, r.made_by])], `view ${view}`);
      c.result.forEach((r, j) =>
        ['clip', 'ndc', 'window'].forEach((key) =>
          r[key].forEach((x, n) => assert.ok(Math.abs(x - theirs.result[j][key][n]) <= 1e-9 * Math.max(1, Math.abs(x)), `view ${view} ${key}: ${x} against ${theirs.result[j][key][n]}`)),
        ),
      );
    });
  }
});

test("the outside view shows view 2's box and view 1's cut frustum where the documented presets put them", async () => {
  const { page, seen } = await open('view-2');
  const data = await embedded(page);
  for (const view of ['2', '1']) {
    await page.evaluate((v) => (location.hash = `view-${v}`), view);
    const want = expectedVolume(PRESETS[view], sceneWorld(data.views.find((e) => e.view === view).record));
    await assertOutline(page, want.corners, `view ${view}`);
    const legend = await page.locator(`#view-${view} .legend`).textContent();
    if (want.cutDepth) assert.match(legend, new RegExp(`cut short \\(here at ${Math.round(want.cutDepth)} units`));
    else assert.doesNotMatch(legend, /cut short/);
  }
  // Tried values: view 1 with near = 50 is cut at 100, its legend says so.
  await setField(page, '1', 'near', 50);
  const tried = { ...PRESETS[1], values: { ...PRESETS[1].values, near: 50 } };
  const want = expectedVolume(tried, sceneWorld(data.views.find((e) => e.view === '1').record));
  assert.equal(Math.round(want.cutDepth), 100);
  await assertOutline(page, want.corners, 'view 1 with near 50');
  assert.match(await page.locator('#view-1 .legend').textContent(), /cut short \(here at 100 units/);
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

  // A TMPDIR that does not exist: one line that says so, status 1.
  const lost = await run(process.execPath, [make, build, path.join(scratch, 'no-tmp-atlas')], { env: { ...process.env, TMPDIR: path.join(scratch, 'no-such-tmp') } }).then(() => ({ code: 0 }), (error) => error);
  assert.equal(lost.code, 1);
  assert.match(lost.stderr, /^atlas: cannot make a scratch folder in .*no-such-tmp: no such directory \(set TMPDIR to a folder that can be written\)\n$/);
  assert.equal(fs.existsSync(path.join(scratch, 'no-tmp-atlas')), false);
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
    await openTables(page);
    assert.equal(await page.locator('#view-7 .no-webgl').count(), 2);
    assert.equal(await page.locator('#view-7 table.vertices tbody tr[data-vertex]').count(), 15);
    await page.click('#view-7 tr[data-vertex="9"]');
    assert.ok(await page.locator('#view-7 .panes figure.window .mark').isVisible());
    // The arithmetic needs no WebGL: view 7 at 40 degrees is view 1.
    await setField(page, '7', 'fovy', 40);
    assert.deepEqual(await shownText(page, '7'), await explainText('1'));
    assert.deepEqual(errors, []);
  } finally {
    await plain.close();
  }
});

test('views say what they are; the keyboard turns the outside view; a vertex shows every step with its numbers', async () => {
  const { page, seen } = await open('view-7');
  const links = await page.$$eval('nav a', (a) => a.map((x) => x.textContent));
  assert.deepEqual(links, ['1 · perspective 40°', '2 · box 15 × 15, 45 away', '3 · box 15 × 15, 90 away', '4 · box 15 × 15, 300 away',
    '5 · box 20 × 5, 45 away', '6 · perspective 40°', '7 · perspective 20°', '8–13 · empty', 'default · box 15 × 15, 90 away', 'compare', 'lesson · 8 steps']);
  for (const [view, said] of [['1', /view 6 is identical to this view/], ['2', /view 3 and the default view show the same window, pixel for pixel, from other matrices/], ['10', /none of them draws anything/]]) {
    await page.evaluate((v) => (location.hash = `view-${v}`), view);
    assert.match(await page.locator(`#view-${view} .alike`).textContent(), said, `view ${view}`);
  }
  await page.evaluate(() => (location.hash = 'view-2'));
  assert.match(await page.locator('#view-2 .camera').textContent(), /screen up \(0, 1, 0\), screen right \(1, 0, 0\)\.$/);
  // Each vertex row says what the vertex is, as the documented scene has it.
  const names = ['x', 'y', 'z'].flatMap((axis) => [`${axis} axis, origin`, `${axis} axis, far end`]).concat(
    ['red', 'green', 'blue'].flatMap((colour) => ['left corner', 'right corner', 'apex'].map((corner) => `${colour} triangle, ${corner}`)));
  assert.deepEqual(await page.$$eval('#view-2 table.vertices tbody tr[data-vertex]', (rows) => rows.map((r) => r.children[1].textContent)), names);

  // The outside view takes focus, turns and zooms by keys, and Home restores it.
  await page.evaluate(() => (location.hash = 'view-7'));
  const canvas = page.locator('#view-7 .outside canvas');
  assert.match(await canvas.getAttribute('aria-label'), /the eye at \(15, 20, 45\) and its view volume, a frustum, cut short at \d+ units/);
  const home = await outsidePixels(page);
  await canvas.focus();
  for (const key of ['ArrowLeft', 'ArrowUp', '+']) {
    const before = await outsidePixels(page);
    await page.keyboard.press(key);
    assert.notEqual((await outsidePixels(page)).digest, before.digest, `${key} changed nothing`);
  }
  await page.keyboard.press('Home');
  assert.equal((await outsidePixels(page)).digest, home.digest, 'Home');
  // Zooming without end cannot lose the scene: the observer stays between a
  // twentieth and eight times its first distance (60 presses unbounded would
  // take it 300 times as far, or as near).
  const distance = () => page.evaluate(() => window.atlas.camera.position.distanceTo(window.atlas.controls.target));
  const first = await distance();
  for (const [key, bound] of [['-', 8], ['+', 1 / 20]]) {
    for (let i = 0; i < 60; ++i) await page.keyboard.press(key);
    const now = await distance();
    assert.ok(Math.abs(now / first - bound) < 1e-6 * bound, `after 60 × ${key}: ${now / first} times as far`);
  }
  await page.keyboard.press('Home');
  assert.equal((await outsidePixels(page)).digest, home.digest, 'Home after zooming');

  // Vertex 9 of view 7, step by step, with explain's numbers.
  const { stdout } = await run(explain, ['7'], { timeout: 60_000 });
  const lines = stdout.split('\n');
  const head = lines.findIndex((line) => /^ ?9 (line|triangle) /.test(line));
  const [, ndc, window] = /ndc (\([^)]*\)) {2}window (\([^)]*\))/.exec(lines[head + 2]);
  await page.click('#view-7 tr[data-vertex="9"]');
  const steps = await page.$$eval('#view-7 .steps li', (items) => items.map((li) => li.textContent));
  assert.equal(steps.length, 5);
  // The steps stand in the row right under the selected vertex.
  assert.equal(await page.locator('#view-7 tr[data-vertex="9"] + tr.steps-row .steps li').count(), 5);
  assert.ok(steps[3].endsWith(`= ${ndc}`), steps[3]);
  const [x, y] = window.slice(1, -1).split(', ');
  assert.ok(steps[4].includes(`× 800 = ${x};`) && steps[4].includes(`× 600 = ${y} (pixels from the bottom)`), steps[4]);

  // By keyboard on view 5: the skips reach the Try panel, the vertices and
  // the depth plot; the table is one Tab stop whose rows the arrows, Home and
  // End move between, Enter selecting; the outside view's keys are told
  // beside it.
  await page.evaluate(() => (location.hash = 'view-5'));
  const focused = () => page.evaluate(() => {
    const node = document.activeElement;
    return node.dataset.vertex ? `row ${node.dataset.vertex}` : node.dataset.field ? `field ${node.dataset.field}` : node.tagName === 'CANVAS' ? '' : node.className;
  });
  for (const [label, want] of [['the outside view', ''], ['the Try panel', 'field left'], ['the depth plot', 'depth-box'], ['the vertices', 'row 1']]) {
    await page.locator('#view-5 .skips button', { hasText: label }).press('Enter');
    assert.equal(await focused(), want, label);
  }
  for (const [key, want] of [['ArrowDown', 'row 2'], ['End', 'row 15'], ['ArrowDown', 'row 15'], ['Home', 'row 1'], ['ArrowUp', 'row 1']]) {
    await page.keyboard.press(key);
    assert.equal(await focused(), want, key);
  }
  for (let i = 0; i < 8; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.equal(await page.getAttribute('#view-5 tr[data-vertex="9"]', 'aria-selected'), 'true');
  assert.match(await page.locator('#view-5 .vertex-note').first().textContent(), /Vertex 9, red triangle, apex/);
  await page.keyboard.press('Tab');
  assert.ok(!(await focused()).startsWith('row'), 'one Tab leaves the table');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(), 'row 9', 'the selected row keeps the Tab stop');
  assert.match(await page.locator('#view-5 .picture-words .keys').textContent(), /arrow keys turn it, \+ and − zoom, Home resets/);
  await page.close();
  assert.deepEqual(seen.errors, []);
});
