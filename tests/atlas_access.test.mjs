// The atlas page in a real browser (Debian's Chromium, headless) as any hand
// and any screen meet it: axe-core's every rule on each section, no
// sideways scroll on a phone or a tablet, and the workspace at 1366 x 768
// and 1920 x 1080 (the field, its picture and the volume on screen at once,
// no focused control hidden).
// Usage: BUILD_DIR=build node --test tests/atlas_access.test.mjs
import assert from 'node:assert/strict';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { views } from '../learn/atlas/views.mjs';
import { atlasDir, browser, open, setField, test, top } from './atlas_fixture.mjs';

test('axe-core, every rule, finds nothing critical or serious on any section; no sideways scroll on a phone or a tablet', async () => {
  const { page, seen } = await open('view-1');
  await page.addScriptTag({ path: path.join(top, 'node_modules', 'axe-core', 'axe.min.js') });
  const fragments = [...views.map((v) => `view-${v}`), 'compare-2-3', 'compare-1-8', 'view-1?try=ortho&left=-5&right=5&bottom=-4&top=4&near=1&far=200&eye=15,20,45&centre=0,5,0&up=0,1,0', 'view-2?try=persp&fovy=%', 'view-99?try=frustum'];
  for (const fragment of fragments) {
    await page.evaluate((f) => (location.hash = f), fragment);
    if (fragment === 'view-1') await setField(page, '1', 'near', '0'); // a refused value on show
    if (fragment === 'view-7') await page.click('#view-7 tr[data-vertex="9"]'); // a selected vertex, its mark and steps
    const whole = fragment === fragments[0];
    const found = await page.evaluate(async (wholePage) => {
      const rules = window.axe.getRules().map((r) => r.ruleId);
      // The whole page once (for the rules about a page as a whole), then
      // the header and the section on show: the hidden ones are not on it.
      const shown = document.querySelector('main > section:not([hidden])');
      const context = wholePage ? document : { include: [['header'], ['.route-note'], [`#${shown.id}`]] };
      const result = await window.axe.run(context, { resultTypes: ['violations'], runOnly: { type: 'rule', values: rules } });
      return result.violations.filter((v) => v.impact === 'critical' || v.impact === 'serious').map((v) => `${v.impact} ${v.id}: ${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')}`);
    }, whole);
    assert.deepEqual(found, [], fragment);
  }
  await page.close();
  for (const [width, height] of [[375, 667], [768, 1024]]) {
    const small = await browser.newPage({ viewport: { width, height } });
    await small.goto(`${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-1`);
    await small.waitForFunction(() => window.atlas && window.atlas.shown);
    for (const fragment of [...views.map((v) => `view-${v}`), 'compare-2-3']) {
      await small.evaluate((f) => (location.hash = f), fragment);
      const wide = await small.evaluate(() => document.documentElement.scrollWidth);
      assert.ok(wide <= width, `${fragment} at ${width} × ${height}: ${wide} px wide`);
    }
    await small.close();
  }
  assert.deepEqual(seen.errors, []);
});

test('a workspace: the field, its picture and the volume that cuts the scene on screen at once, and no focused control under what stays on screen', async () => {
  // A phone too: there the pictures shrink into a strip at the top while
  // values are tried.
  for (const [width, height] of [[1366, 768], [1920, 1080], [375, 667]]) {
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

test('by keyboard from the top of the page: view 5, its outside view turned and the red apex selected in 15 keys or fewer', async () => {
  // No fragment: a fragment would start the Tab order at its section.
  const { page, seen } = await open('');
  await page.setViewportSize({ width: 1366, height: 768 });
  let presses = 0;
  const press = async (key) => {
    presses += 1;
    await page.keyboard.press(key);
  };
  const focused = () => page.evaluate(() => {
    const node = document.activeElement;
    return node.tagName === 'CANVAS' ? 'canvas' : node.dataset.vertex ? `row ${node.dataset.vertex}` : (node.textContent ?? '').trim().slice(0, 20);
  });
  // Tab along the navigation to view 5's link, then into its section.
  while (!(await focused()).startsWith('5 ·') && presses < 12) await press('Tab');
  await press('Enter');
  await page.waitForFunction(() => window.atlas.shown?.view === '5' && document.activeElement.tagName === 'H2');
  await press('Tab');
  assert.equal(await focused(), 'the outside view');
  await press('Enter');
  assert.equal(await focused(), 'canvas');
  const before = await page.evaluate(() => window.atlas.camera.position.toArray());
  await press('ArrowLeft');
  assert.notDeepEqual(await page.evaluate(() => window.atlas.camera.position.toArray()), before, 'the outside view turned');
  while ((await focused()) !== 'the vertices' && presses < 20) await press('Shift+Tab');
  await press('Enter');
  await press('9');
  await press('Enter');
  assert.equal(await page.getAttribute('#view-5 tr[data-vertex="9"]', 'aria-selected'), 'true');
  assert.match(await page.locator('#view-5 .vertex-note').first().textContent(), /Vertex 9, red triangle, apex/);
  assert.ok(presses <= 15, `${presses} key presses`);
  // Two digits within a second reach vertex 15; the focus stays visible.
  await press('1');
  await press('5');
  assert.equal(await focused(), 'row 15');
  assert.ok(await page.evaluate(() => document.activeElement.matches(':focus-visible')));
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test("on a phone the depth plot's labels are 11 px or more, the plot scrolling in its own box", async () => {
  const context = await browser.newContext({ viewport: { width: 375, height: 667 }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.goto(`${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-1`);
  await page.waitForFunction(() => window.atlas && window.atlas.shown);
  const sizes = await page.evaluate(() => {
    const svg = document.querySelector('#view-1 svg.depth-plot');
    const scale = svg.getScreenCTM().a;
    return [...svg.querySelectorAll('text')].map((t) => parseFloat(getComputedStyle(t).fontSize) * scale);
  });
  assert.ok(sizes.length >= 4 && sizes.every((px) => px >= 11), `label sizes ${sizes.map((px) => px.toFixed(1)).join(', ')} px`);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'the page scrolls sideways');
  await context.close();
});

test('on a phone with tried values, the selected vertex is put in words beside its row', async () => {
  const context = await browser.newContext({ viewport: { width: 375, height: 667 }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.goto(`${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-1?try=persp&fovy=30`);
  await page.waitForFunction(() => window.atlas && window.atlas.shown?.tried);
  await page.locator('#view-1 tr[data-vertex="9"]').click();
  const words = page.locator('#view-1 tr[data-vertex="9"] + tr.steps-row .steps-words');
  assert.ok(await words.isVisible(), 'the words are not on screen');
  assert.match(await words.textContent(), /^Tried: Vertex 9, red triangle, apex, at \(0, 15, 10\): window \(/);
  await context.close();
});
