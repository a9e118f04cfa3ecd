// The atlas's Try panel and links in a real browser (Debian's Chromium,
// headless): one setting at a time, every number against what viewer-explain
// prints, the matched projections, the row pasted into the real viewer,
// hostile values and links, and the page's script as installed.
// Usage: BUILD_DIR=build node --test tests/atlas_try.test.mjs
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { views } from '../learn/atlas/views.mjs';
import { expectedVolume, PRESETS } from './atlas_expected.mjs';
import { assertConsistent, assertSameMatrix, assertSamePicture, atlasDir, browser, build, embedded, explain, explainText, make, open, pixelsOf, previewPixels, run, scratch, setField, shownMatrices, shownText, test, top, triedShown } from './atlas_fixture.mjs';

// explain's text of every drawing view, recorded while the atlas is built.
for (const view of Object.keys(PRESETS)) explainText(view).catch(() => {});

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

// The page's script as CMake bundles it for the package (the package test
// in learning_test runs the installed viewer-atlas itself, without Node.js,
// and finds this script in its page): put in place of make.mjs's, it runs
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

test('a workspace: the field, its picture and the volume that cuts the scene on screen at once, and no focused control under what stays on screen', async () => {
  for (const [width, height] of [[1366, 768], [1920, 1080]]) {
    const page = await browser.newPage({ viewport: { width, height } });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(`${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-1`);
    await page.waitForFunction(() => window.atlas && window.atlas.shown);
    const near = page.locator('#view-1 .try input.value[data-field="near"]');
    await near.fill('30');
    await near.evaluate((e) => e.scrollIntoView({ block: 'center' }));
    for (const selector of ['.try input.value[data-field="near"]', '.try input[type="range"][data-field="near"]', '.preview canvas', '.outside canvas', 'figure.window img']) {
      const box = await page.locator(`#view-1 ${selector}`).boundingBox();
      assert.ok(box && box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height,
        `${width} × ${height}: ${selector} at ${JSON.stringify(box)}`);
    }
    // Back through every control with Shift+Tab: each one, once focused, is
    // clear of the header and of the pictures that stay on screen.
    await page.locator('#view-1 .try button.try-reset').focus();
    for (let i = 0; i < 45; ++i) {
      await page.keyboard.press('Shift+Tab');
      const where = await page.evaluate(() => {
        const focused = document.activeElement;
        const box = focused.getBoundingClientRect();
        const header = document.querySelector('header').getBoundingClientRect();
        const panes = document.querySelector('#view-1 .panes.workspace');
        const over = panes.getBoundingClientRect();
        const underPanes = !panes.contains(focused) && box.top < over.bottom - 1 && box.bottom > over.top + 1;
        return { name: focused.getAttribute('aria-label') ?? focused.textContent.slice(0, 30), top: box.top, bottom: box.bottom, underHeader: box.top < header.bottom - 1, underPanes, inHeader: !!focused.closest('header') };
      });
      if (where.inHeader) break; // back at the navigation
      const what = `${width} × ${height}: ${where.name} at ${where.top}..${where.bottom}`;
      assert.ok(!where.underHeader && !where.underPanes && where.bottom <= height + 1, what);
    }
    await page.close();
    assert.deepEqual(errors, []);
  }
});

test('"Copy row" and "Copy link" copy the tried setting, and say so', async () => {
  const context = await browser.newContext();
  await context.grantPermissions(['clipboard-read', 'clipboard-write']).catch(() => {});
  const page = await context.newPage();
  await page.goto(`${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-1`);
  await page.waitForFunction(() => window.atlas && window.atlas.shown);
  await setField(page, '1', 'fovy', 25.5);
  for (const [button, what] of [['copy-row', 'row'], ['copy-link', 'link']]) {
    await page.click(`#view-1 .try button.${button}`);
    const said = await page.locator('#view-1 .try .copied').textContent();
    assert.match(said, new RegExp(`^(Copied the ${what}\\.|This browser lets the page copy nothing: select the ${what} and copy it\\.)$`));
    if (said.startsWith('Copied')) {
      const copied = await page.evaluate(() => navigator.clipboard.readText().catch(() => null));
      const want = what === 'row' ? await page.locator('#view-1 .preset-row').textContent() : await page.evaluate(() => location.href);
      if (copied !== null) assert.equal(copied, want);
    }
  }
  await context.close();
});
