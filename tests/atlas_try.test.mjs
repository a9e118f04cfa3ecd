// The atlas's Try panel and links in a real browser (Debian's Chromium,
// headless): one setting at a time, every number against what viewer-explain
// prints, the matched projections, the row pasted into the real viewer,
// and the page's script as installed.
// Usage: BUILD_DIR=build node --test tests/atlas_try.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { tuple } from '../learn/atlas/page/elements.js';
import { verdictCell as verdictOf } from '../learn/atlas/model/verdicts.js';
import * as GL from '../learn/atlas/model/pipeline.js';
import { fmt, noiseSentence, roundingNoise } from '../learn/atlas/model/numbers.js';
import * as Setting from '../learn/atlas/model/setting.js';
import { views } from '../learn/atlas/scripts/views.mjs';
import { PRESETS } from './atlas_expected.mjs';
import { assertConsistent, assertSameMatrix, assertSamePicture, atlasDir, browser, build, embedded, explain, explainText, make, open, pixelsOf, previewPixels, run, scratch, setField, shownMatrices, shownText, test, top, triedShown } from './atlas_fixture.mjs';

// explain's text of every drawing view, recorded while the atlas is built.
for (const view of Object.keys(PRESETS)) explainText(view).catch(() => {});

// The page's facts of a setting written as the section writes them (the
// numbers shownText reads), for a record's own setting.
function factsText(facts) {
  const matrices = [facts.projection, facts.modelview].map((m) => m.rows.map((row) => row.map(fmt)));
  const vertices = facts.vertices.map((v) => [tuple(v.world), tuple(v.eye), tuple(v.clip), tuple(v.ndc), tuple(v.window), v.depth_buffer === null ? '\u2014' : String(v.depth_buffer), verdictOf(v)]);
  const clipped = facts.clipped.map((c) => ({
    vertices: c.vertices.join(','),
    dropped: c.dropped_by,
    rows: c.result.map((r) => [r.vertex === null ? 'new' : 'old', tuple(r.clip), tuple(r.ndc), tuple(r.window)]),
  }));
  const noise = roundingNoise(GL.printedTuples(facts.vertices, facts.clipped));
  return { matrices, vertices, clipped, noise: noise ? noiseSentence(noise) : null };
}

test("every number shown is explain's, digit for digit, and so is the page's own computation at the recorded values; typed back, they are the recording; the preview is the real window", async () => {
  const { page, seen } = await open('view-1');
  const data = await embedded(page);
  for (const entry of data.views.filter((v) => v.record.draws)) {
    const view = entry.view;
    await page.evaluate((v) => (location.hash = `view-${v}`), view);
    const printed = await explainText(view);
    assert.deepEqual(await shownText(page, view), printed, `view ${view}, recorded`);
    assert.equal(await triedShown(page, view), false);
    // What the page computes for a tried setting, at the recorded one.
    assert.deepEqual(factsText(GL.factsOf(Setting.stateOf(entry.record), entry.record, `view ${view}`)), printed, `view ${view}, computed at the recorded values`);
    // The first value typed again as it stands is no tried value.
    const first = page.locator(`#view-${view} .try input.value`).first();
    await first.fill(await first.inputValue());
    assert.equal(await triedShown(page, view), false, `view ${view}: the recording typed back`);
    assert.equal(await page.evaluate(() => location.hash), `#view-${view}`);
    assert.deepEqual(await shownText(page, view), printed, `view ${view}, typed back`);
    // One unit further off, the far plane changes no pixel of the scene.
    const far = page.locator(`#view-${view} .try input.value[data-field="far"]`);
    await far.fill(String(Number(await far.inputValue()) + 1));
    assert.equal(await triedShown(page, view), true, `view ${view}: tried`);
    assert.equal(await page.locator(`#view-${view} .reading > .summary`).textContent(), entry.record.summary);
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
    assert.equal(await page.locator(`#view-${view} .reading > .summary`).textContent(), want.record.summary);
    assert.match(await page.locator(`#view-${view} .reading > .caption`).textContent(), new RegExp(`^view ${view}, tried: `));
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

test('a learner can trust what is said: the recorded vertex under the real window, the tried one under the preview; no "identical" note for tried values; marks only where the shown digits differ; switching kind and back keeps what was typed', async () => {
  const { page, seen } = await open('view-7');
  const data = await embedded(page);
  const record = (v) => data.views.find((e) => e.view === v).record;
  const at = (v) => tuple(record(v).vertices[8].window.slice(0, 2));
  // View 7 tried at 40 degrees draws view 1: vertex 9's words, each where it belongs.
  await setField(page, '7', 'fovy', 40);
  await page.click('#view-7 tr[data-vertex="9"]');
  const realNote = await page.locator('#view-7 .vertex-note').textContent();
  const previewNote = await page.locator('#view-7 .preview-note').textContent();
  assert.ok(realNote.startsWith('As recorded: Vertex 9, ') && realNote.includes(`window ${at('7')}`), realNote);
  assert.ok(previewNote.startsWith('Tried: Vertex 9, ') && previewNote.includes(`window ${at('1')}`), previewNote);
  await page.click('#view-7 .try button.try-reset');
  // Which views are identical is said of the recording only.
  await page.evaluate(() => (location.hash = 'view-1'));
  assert.ok(await page.locator('#view-1 .alike').isVisible());
  await setField(page, '1', 'near', 2);
  assert.ok(await page.locator('#view-1 .alike').isHidden());
  await page.click('#view-1 .try button.try-reset');

  // View 7 as its matched glFrustum: an entry is marked exactly where its
  // shown digits differ from the recording's.
  await page.evaluate(() => (location.hash = 'view-7'));
  const digits = () => page.$$eval('#view-7 .matrices table', (tables) => tables.map((t) => [...t.querySelectorAll('tbody td')].map((td) => [td.textContent, td.classList.contains('differs')])));
  const recorded = await digits();
  await page.click('#view-7 .try button[data-kind="frustum"]');
  const tried = await digits();
  tried.forEach((cells, m) => cells.forEach(([text, marked], k) => assert.equal(marked, text !== recorded[m][k][0], `matrix ${m} entry ${k}: ${text} against ${recorded[m][k][0]}`)));

  // Switching kind and back, with no change between, brings back what was typed.
  const value = (v, field) => page.inputValue(`#view-${v} .try input.value[data-field="${field}"]`);
  await setField(page, '7', 'left', -0.4);
  await page.click('#view-7 .try button[data-kind="persp"]');
  await page.click('#view-7 .try button[data-kind="frustum"]');
  assert.equal(await value('7', 'left'), '-0.4');
  await page.click('#view-7 .try button.try-reset');
  await page.evaluate(() => (location.hash = 'view-3'));
  await page.click('#view-3 .try button[data-kind="persp"]');
  assert.equal(await triedShown(page, '3'), true);
  await page.click('#view-3 .try button[data-kind="ortho"]');
  assert.equal(await value('3', 'right'), '10');
  // Back at the recorded values: the recording, no banner, no query.
  assert.equal(await triedShown(page, '3'), false);
  assert.equal(await page.evaluate(() => location.hash), '#view-3');
  await page.close();
  assert.deepEqual(seen.errors, []);
});

// How many settings' facts the page has computed so far.
const computed = (page) => page.evaluate(() => window.atlas.factsComputed());

test("one change of a value computes its setting's facts once; the Space slider, selecting a vertex and opening a table compute none", async () => {
  const { page } = await open('view-1');
  // Coming to the Try panel warms the page up in its idle time, with facts
  // of its own: that is done before counting.
  await page.focus('#view-1 .try input.value[data-field="fovy"]');
  let settled = await computed(page);
  for (let changed = true; changed; ) {
    await page.waitForTimeout(600);
    const now = await computed(page);
    changed = now !== settled;
    settled = now;
  }
  await setField(page, '1', 'fovy', 30);
  assert.equal(await computed(page), settled + 1, 'one change');
  await page.evaluate(() => {
    const warp = document.querySelector('#view-1 .warp');
    for (const t of [0.25, 0.5, 1, 1.5, 2, 0.75, 0]) {
      warp.value = String(t);
      warp.dispatchEvent(new Event('input', { bubbles: true }));
    }
  });
  await page.click('#view-1 tr[data-vertex="9"]');
  await page.evaluate(() => document.querySelectorAll('#view-1 details.tables').forEach((d) => (d.open = false)));
  await page.evaluate(() => document.querySelectorAll('#view-1 details.tables').forEach((d) => (d.open = true)));
  await page.waitForTimeout(300);
  assert.equal(await computed(page), settled + 1, 'the slider, a selection and the tables');
  await page.close();
});

test('a scene that covers no pixel centre: the preview is blank, and the table, the depth paragraph and the selected vertex all say it is not drawn', async () => {
  const { page, seen } = await open('view-1?try=persp&fovy=179.9&near=1&far=1500&eye=15,20,45&centre=0,5,0&up=0,1,0');
  const preview = await previewPixels(page);
  const coloured = [];
  for (let i = 0; i < preview.length; i += 4) if (preview[i] < 250 || preview[i + 1] < 250 || preview[i + 2] < 250) coloured.push(i / 4);
  assert.deepEqual(coloured.slice(0, 5), [], 'the preview draws no pixel of the scene');
  const verdicts = await page.$$eval('#view-1 table.vertices tbody tr:not(.steps-row) td.verdict', (cells) => cells.map((c) => c.textContent));
  assert.equal(verdicts.length, 15);
  for (const verdict of verdicts) assert.match(verdict, /^inside, not drawn: its own (line|triangle)/);
  assert.match(await page.locator('#view-1 .depth-hidden').textContent(), /are inside but not drawn/);
  await page.click('#view-1 tr[data-vertex="7"]');
  assert.match(await page.locator('#view-1 .steps-words').textContent(), /^Tried: .*the window shows the cleared background at its pixel/);
  assert.match(await page.locator('#view-1 .preview-note').textContent(), /the window shows the cleared background/);
  assert.deepEqual(seen.errors, []);
  await page.close();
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

test('the rows printed for tried settings, pasted into a copy of the table and built, make the real viewer record what the page showed: a glOrtho box and an asymmetric glFrustum', async () => {
  const tried = [];
  for (const [view, kind, edit] of [['1', 'ortho', null], ['7', 'frustum', ['left', -0.4]]]) {
    const { page, seen } = await open(`view-${view}`);
    if (view === '1') await setField(page, '1', 'fovy', 20);
    await page.click(`#view-${view} .try button[data-kind="${kind}"]`); // to the matched projection
    if (edit) await setField(page, view, ...edit);
    const row = await page.locator(`#view-${view} .preset-row`).textContent();
    assert.match(row, new RegExp(`^/\\* ${view} \\*/ \\{${kind === 'ortho' ? 'kOrtho' : 'kFrust'}, `));
    tried.push({ view, kind, row, shown: await shownMatrices(page, view), preview: await previewPixels(page) });
    await page.close();
    assert.deepEqual(seen.errors, []);
  }

  const copy = path.join(scratch, 'copy');
  for (const part of ['CMakeLists.txt', 'src', 'docs']) fs.cpSync(path.join(top, part), path.join(copy, part), { recursive: true });
  const table = path.join(copy, 'src', 'display.cpp');
  const source = fs.readFileSync(table, 'utf8');
  let pasted = source;
  for (const { view, row } of tried) pasted = pasted.replace(new RegExp(`^(\\s*)/\\* ${view} \\*/ \\{.*$`, 'm'), (_, indent) => indent + row);
  assert.notEqual(pasted, source);
  fs.writeFileSync(table, pasted);
  const tree = path.join(copy, 'build');
  // Unoptimised: what matters here is the table, and it builds in half the time.
  await run('cmake', ['-S', copy, '-B', tree, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Debug', '-DVIEWER_TOOLS=OFF', '-DVIEWER_TESTS=OFF', '-DVIEWER_WERROR=ON'], { timeout: 60_000 });
  await run('cmake', ['--build', tree, '--target', 'viewer'], { timeout: 90_000 });
  for (const { view, kind, shown, preview } of tried) {
    const picture = path.join(scratch, `tried-${view}.png`);
    const { stdout } = await run(explain, [view, '--json', '--window', picture], {
      env: { ...process.env, VIEWER_BINARY: path.join(tree, 'viewer') },
      timeout: 60_000,
    });
    const recorded = JSON.parse(stdout);
    assertSameMatrix(shown.projection, recorded.projection.rows, `view ${view} projection`);
    assertSameMatrix(shown.modelview, recorded.modelview.rows, `view ${view} modelview`);
    const call = kind === 'ortho' ? 'glOrtho' : 'glFrustum';
    assert.equal(recorded.projection_call, call);
    assert.equal(recorded.projection.gl_calls.filter((c) => c.startsWith(call)).length, 1, JSON.stringify(recorded.projection.gl_calls));
    if (kind === 'frustum') assert.match(recorded.projection.gl_calls.find((c) => c.startsWith(call)), /^glFrustum\(left = -0\.4, right = /);
    assertSamePicture(await pixelsOf(picture), preview, `view ${view}: the tried ${kind}`);
  }
});

// The page's script as CMake bundles it for the package (package_test runs
// the installed viewer-atlas itself, without Node.js, and finds this script
// in its page): put in place of make.mjs's, it runs
// every view and the Try panel alike.
test("the page's script as installed runs all 14 views and the Try panel", async (t) => {
  const installed = path.join(build, 'atlas-page', 'atlas.js');
  if (!process.env.INSTALLED_ATLAS) {
    t.skip('this build installs no viewer-atlas (VIEWER_ATLAS is off)');
    return;
  }
  const dir = path.join(scratch, 'installed-atlas');
  fs.cpSync(atlasDir, dir, { recursive: true });
  fs.copyFileSync(installed, path.join(dir, 'atlas.js'));
  const { page, seen } = await open('view-1', dir);
  // Each section is made when first shown: every view's is there once
  // each has been shown.
  for (const view of views) await page.evaluate((v) => (location.hash = `view-${v}`), view);
  assert.deepEqual((await page.$$eval('main > section.view', (s) => s.map((e) => e.id))).sort(), views.map((v) => `view-${v}`).sort());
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
