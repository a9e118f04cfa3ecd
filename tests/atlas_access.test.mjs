// The atlas page in a real browser (Debian's Chromium, headless) as any hand
// and any screen meet it: axe-core's every rule on each section, no
// sideways scroll on a phone or a tablet, the workspace at 1366 x 768 and
// 1920 x 1080 (the field, its picture and the volume on screen at once, no
// focused control hidden), a phone's strip, typing and touch, the tables'
// disclosures and the keyboard's path.
// Usage: BUILD_DIR=build node --test tests/atlas_access.test.mjs
import assert from 'node:assert/strict';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { views } from '../learn/atlas/scripts/views.mjs';
import { atlasDir, browser, open, setField, test, top } from './atlas_fixture.mjs';

test('axe-core, every rule, finds nothing critical or serious on any section; no sideways scroll on a phone or a tablet', async () => {
  // The tables as a learner first meets them, closed, but for the views
  // where they are checked open too.
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  const seen = { errors: [] };
  page.on('pageerror', (e) => seen.errors.push(e.message));
  page.on('console', (m) => m.type() === 'error' && seen.errors.push(m.text()));
  await page.goto(`${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-1`);
  await page.waitForFunction(() => window.atlas && window.atlas.shown);
  const withTables = new Set(['view-1', 'view-5', 'view-7', 'view-1?try=ortho&left=-5&right=5&bottom=-4&top=4&near=1&far=200&eye=15,20,45&centre=0,5,0&up=0,1,0']);
  await page.addScriptTag({ path: path.join(top, 'node_modules', 'axe-core', 'axe.min.js') });
  // Sections made alike stand for each other: view 8 for the empty views 9
  // to 13, view 1 for 6 (identical), view 2 for 3 and the default view
  // (the same box further away).
  const fragments = [...views.filter((v) => !['3', '6', '0', '9', '10', '11', '12', '13'].includes(v)).map((v) => `view-${v}`), 'compare-2-3', 'compare-1-8', 'view-1?try=ortho&left=-5&right=5&bottom=-4&top=4&near=1&far=200&eye=15,20,45&centre=0,5,0&up=0,1,0', 'view-2?try=persp&fovy=%', 'view-99?try=frustum', 'lesson-4?done=1.2'];
  for (const fragment of fragments) {
    await page.evaluate((f) => (location.hash = f), fragment);
    await page.evaluate((open) => document.querySelectorAll('main > section:not([hidden]) details.tables').forEach((d) => (d.open = open)), withTables.has(fragment));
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
  // A phone on the sections of every kind (as above, alike ones stand for
  // each other); a tablet's width, between the two layouts, on one of each.
  for (const [width, height, fragments] of [[375, 667, ['view-1', 'view-2', 'view-4', 'view-5', 'view-7', 'view-8', 'compare-2-3', 'lesson-1', 'lesson-6']], [768, 1024, ['view-5', 'view-8', 'compare-2-3', 'lesson-6']]]) {
    const small = await browser.newPage({ viewport: { width, height } });
    await small.goto(`${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-1`);
    await small.waitForFunction(() => window.atlas && window.atlas.shown);
    for (const fragment of fragments) {
      await small.evaluate((f) => (location.hash = f), fragment);
      const wide = await small.evaluate(() => document.documentElement.scrollWidth);
      assert.ok(wide <= width, `${fragment} at ${width} × ${height}: ${wide} px wide`);
    }
    await small.close();
  }
  assert.deepEqual(seen.errors, []);
});

// Where the pictures and the reading stand on screen, and what covers what.
const layoutOf = (page, view) =>
  page.evaluate((v) => {
    const box = (node) => {
      const r = node.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width, height: r.height };
    };
    const section = document.getElementById(`view-${v}`);
    const header = document.querySelector('header');
    return {
      header: getComputedStyle(header).position === 'sticky' ? box(header).bottom : 0,
      pictures: box(section.querySelector('.panes.workspace')),
      reading: box(section.querySelector('.reading')),
      outside: box(section.querySelector('.outside canvas')),
      window: box(section.querySelector('figure.window img')),
      windowFigure: box(section.querySelector('figure.window')),
      preview: box(section.querySelector('figure.preview')),
    };
  }, view);

// Is the box wholly on a screen of this size, and clear of what covers it?
// (A box of Playwright's has x, y, width and height; one of the page's
// getBoundingClientRect has left, top, right and bottom too.)
const onScreen = (box, [width, height], top = 0) => {
  const [left, up] = [box.left ?? box.x, box.top ?? box.y];
  return box.width > 0 && left >= 0 && up >= top - 0.5 && left + box.width <= width + 0.5 && up + box.height <= height + 0.5;
};

test('a wide workspace: the pictures in a column that stays beside the reading, growing with the screen; the field, its picture, the outside view and the depth plot on screen; no focused control hidden', async () => {
  const sizes = [];
  for (const screen of [[1366, 768], [1920, 1080]]) {
    const [width, height] = screen;
    const page = await browser.newPage({ viewport: { width, height } });
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(`${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-1`);
    await page.waitForFunction(() => window.atlas && window.atlas.shown);
    const untried = await layoutOf(page, '1');
    // The field typed in, key by key, and the slider dragged stay where they
    // are on screen as what is above them comes, goes, grows and shrinks
    // (the banner of tried values, the summary, the legend's cut), on the
    // frame drawn after each key: at the top of the page, and scrolled.
    if (width === 1366) {
      const frame = () => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      // The slider pressed on its track, away from its knob, with the
      // recording in force (the banner comes with that first change), then
      // dragged.
      await page.locator('#view-1 .try input[type="range"][data-field="fovy"]').scrollIntoViewIfNeeded();
      const slider = page.locator('#view-1 .try input[type="range"][data-field="fovy"]');
      const box = await slider.boundingBox();
      await page.mouse.move(box.x + 2, box.y + box.height / 2);
      for (let step = 0; step <= 10; ++step) {
        if (step === 0) await page.mouse.down();
        else await page.mouse.move(box.x + 2 + ((box.width - 4) * step) / 10, box.y + box.height / 2);
        await frame();
        const y = (await slider.boundingBox()).y;
        assert.ok(Math.abs(y - box.y) <= 1, `the field of view's slider, ${step ? `dragged to step ${step} of 10` : 'pressed on its track'}, moved from ${box.y} to ${y}`);
      }
      await page.mouse.up();
      for (const [what, field, keys, scrolled] of [
        ['field of view', 'fovy', ['Control+A', '4', '5', 'Control+A', '1', '7', '0', 'Control+A', '9', '0'], false],
        ['near', 'near', ['Control+A', '2', '0', '0', '0', 'Control+A', '1'], true],
      ]) {
        const input = page.locator(`#view-1 .try input.value[data-field="${field}"]`);
        if (scrolled) await input.evaluate((e) => e.scrollIntoView({ block: 'center' }));
        else await page.evaluate(() => window.scrollTo(0, 0));
        await input.focus();
        await frame();
        const still = (await input.boundingBox()).y;
        for (const [k, key] of keys.entries()) {
          await page.keyboard.press(key);
          await frame();
          const y = (await input.boundingBox()).y;
          assert.ok(Math.abs(y - still) <= 1, `${what}, after ${keys.slice(0, k + 1).join(' ')}: the field moved from ${still} to ${y}`);
        }
      }
      // A control that goes away when pressed hands the focus on, in sight:
      // a switch of kind to the switch now in its place, the banner's way
      // back to the recording to the Try panel.
      for (const [control, expected] of [
        ['.try button.switch', /^Switch to /],
        ['button.banner-reset', /^Try other values$/],
      ]) {
        await page.locator(`#view-1 ${control}`).first().focus();
        await page.keyboard.press('Enter');
        await frame();
        const focused = await page.evaluate(() => ({ text: document.activeElement.textContent, box: document.activeElement.getBoundingClientRect().toJSON(), header: document.querySelector('header').getBoundingClientRect().bottom }));
        assert.match(focused.text, expected, `after ${control}`);
        assert.ok(onScreen(focused.box, screen, focused.header), `after ${control}: ${JSON.stringify(focused)}`);
      }
    }
    const near = page.locator('#view-1 .try input.value[data-field="near"]');
    await near.fill('30');
    const shown = await layoutOf(page, '1');
    const what = `${width} × ${height}: ${JSON.stringify(shown)}`;
    // The reading column is beside the pictures, never under them, and has
    // the screen's whole height below the header: at least 60 % of it.
    assert.ok(shown.reading.left >= shown.pictures.right, what);
    assert.ok((height - shown.header) / height >= 0.6, what);
    // The field changed, its slider, the preview, the recorded window and
    // the outside view are all on screen together.
    for (const selector of ['.try input.value[data-field="near"]', '.try input[type="range"][data-field="near"]', '.preview canvas', '.outside canvas', 'figure.window img']) {
      assert.ok(onScreen(await page.locator(`#view-1 ${selector}`).boundingBox(), screen, shown.header), `${what}: ${selector}`);
    }
    // Trying a value moves no picture.
    for (const key of ['pictures', 'outside', 'window', 'preview']) assert.equal(shown[key].width, untried[key].width, `${what}: ${key}`);
    sizes.push(shown.outside.width);
    // The depth plot, skipped to, is on screen whole.
    await page.locator('#view-1 .skips button', { hasText: 'the depth plot' }).click();
    assert.ok(onScreen(await page.locator('#view-1 svg.depth-plot').boundingBox(), screen, shown.header), `${width} × ${height}: the depth plot`);
    // Back through every control with Shift+Tab: each one, once focused, is
    // on screen and clear of the header.
    await page.locator('#view-1 .try button.try-reset').focus();
    for (let i = 0; i < 45; ++i) {
      await page.keyboard.press('Shift+Tab');
      const where = await page.evaluate(() => {
        const focused = document.activeElement;
        const r = focused.getBoundingClientRect();
        return { name: focused.getAttribute('aria-label') ?? focused.textContent.slice(0, 30), box: { left: r.left, top: r.top, width: r.width, height: r.height }, inHeader: !!focused.closest('header') };
      });
      if (where.inHeader) break; // back at the navigation
      assert.ok(onScreen(where.box, screen, shown.header), `${width} × ${height}: ${where.name} at ${JSON.stringify(where.box)}`);
    }
    await page.close();
    assert.deepEqual(errors, []);
  }
  assert.ok(sizes[1] > sizes[0] * 1.25, `the outside view is ${sizes.join(' and ')} px wide`);
});

test('a phone: the window in force and the outside view side by side whether or not values are tried, the field typed in never covered, no text under 11 px, one finger scrolls until turning is chosen', async () => {
  const screen = [375, 667];
  const context = await browser.newContext({ viewport: { width: screen[0], height: screen[1] }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-1`);
  await page.waitForFunction(() => window.atlas && window.atlas.shown);
  const untried = await layoutOf(page, '1');
  // Tab to each field and type in it, a key at a time: the field is clear
  // of the strip of pictures at every key, and the strip does not move.
  await page.locator('#view-1 .skips button', { hasText: 'the Try panel' }).click();
  for (const [field, typed] of [['fovy', '35'], ['near', '0.4'], ['eye.1', '-0.4']]) {
    const input = page.locator(`#view-1 .try input.value[data-field="${field}"]`);
    await input.focus();
    await input.fill('');
    for (const key of typed) {
      await page.keyboard.type(key);
      const now = await layoutOf(page, '1');
      const box = await input.boundingBox();
      assert.ok(onScreen(box, screen, now.pictures.bottom), `${field} after "${key}": ${JSON.stringify(box)} under a strip ending at ${now.pictures.bottom}`);
      assert.equal(now.pictures.height, untried.pictures.height, `${field} after "${key}": the strip changed`);
    }
    await input.press('Tab');
  }
  await page.waitForFunction(() => window.atlas.shown.tried);
  const tried = await layoutOf(page, '1');
  // The same two places: the preview stands where the recorded window stood.
  // (Measured from the strip's corner: the page has scrolled since.)
  const inStrip = (layout, key) => ({ ...layout[key], left: layout[key].left - layout.pictures.left, top: layout[key].top - layout.pictures.top });
  for (const key of ['left', 'top', 'width', 'height']) {
    assert.ok(Math.abs(inStrip(tried, 'preview')[key] - inStrip(untried, 'windowFigure')[key]) < 1, `${key}: ${JSON.stringify([tried.preview, untried.windowFigure])}`);
    assert.ok(Math.abs(inStrip(tried, 'outside')[key] - inStrip(untried, 'outside')[key]) < 1, `${key}: ${JSON.stringify([tried.outside, untried.outside])}`);
  }
  assert.ok(untried.outside.width >= 150, `the outside view is ${untried.outside.width} px wide`);
  // Every text on show is 11 px or more (the depth plot is held apart).
  const small = await page.evaluate(() => {
    const out = new Set();
    const walk = document.createTreeWalker(document.querySelector('main > section:not([hidden])'), NodeFilter.SHOW_TEXT);
    for (let node = walk.nextNode(); node; node = walk.nextNode()) {
      const parent = node.parentElement;
      if (!node.textContent.trim() || parent.closest('svg') || !parent.checkVisibility()) continue;
      const size = parseFloat(getComputedStyle(parent).fontSize);
      if (size < 11) out.add(`${size.toFixed(1)} px: ${node.textContent.trim().slice(0, 30)}`);
    }
    return [...out];
  });
  assert.deepEqual(small, []);
  // One finger over the outside view scrolls the page and turns nothing;
  // with "Turn by touch" pressed it turns the view and scrolls nothing.
  const cdp = await context.newCDPSession(page);
  const swipe = async () => {
    const box = await page.locator('#view-1 .outside canvas').boundingBox();
    const [x, y] = [box.x + box.width / 2, box.y + box.height * 0.8];
    // The page settled first: a scroll just made may still lay out the strip.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))));
    await page.waitForTimeout(100);
    const before = await page.evaluate(() => [window.scrollY, window.atlas.camera.position.toArray()]);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    // A finger's pace, a move a frame, so that a loaded machine sees a
    // swipe and not a jump.
    for (let k = 1; k <= 8; ++k) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: x + 2 * k, y: y - 10 * k }] });
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await page.waitForTimeout(200);
    const after = await page.evaluate(() => [window.scrollY, window.atlas.camera.position.toArray()]);
    return { scrolled: after[0] - before[0], turned: after[1].some((c, i) => Math.abs(c - before[1][i]) > 1e-6) };
  };
  await page.evaluate(() => window.scrollTo(0, 400));
  const scrolled = await swipe();
  assert.ok(scrolled.scrolled > 20 && !scrolled.turned, JSON.stringify(scrolled));
  await page.locator('#view-1 .touch-turn').dispatchEvent('click');
  assert.equal(await page.getAttribute('#view-1 .touch-turn', 'aria-pressed'), 'true');
  const turned = await swipe();
  assert.ok(turned.scrolled === 0 && turned.turned, JSON.stringify(turned));
  // Enlarged, the preview and the recorded window fill the screen's width.
  await page.locator('#view-1 .enlarge').dispatchEvent('click');
  const enlarged = await page.$$eval('#view-1 dialog.enlarged[open] img', (imgs) => imgs.map((img) => [img.alt, img.getBoundingClientRect().width]));
  assert.deepEqual(enlarged.map(([alt]) => alt), ['This page\u2019s preview of the tried values', 'The real window, as recorded (not the tried values)']);
  assert.ok(enlarged.every(([, w]) => w >= 300), JSON.stringify(enlarged));
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#view-1 dialog.enlarged[open]').count(), 0);
  await context.close();
  assert.deepEqual(errors, []);
});

test('the tables are one click away, closed at first, and stay as the learner left them on every view and the next visit', async () => {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const page = await context.newPage();
  await page.goto(`${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-5`);
  await page.waitForFunction(() => window.atlas && window.atlas.shown);
  const open = (view) => page.$$eval(`#view-${view} details.tables`, (all) => all.map((d) => `${d.className.split(' ')[1]} ${d.open}`));
  const closed = ['matrices-tables false', 'vertices-tables false', 'clipped-tables false', 'depth-tables false'];
  assert.deepEqual(await open('5'), closed);
  assert.ok(!(await page.locator('#view-5 tr[data-vertex="1"]').isVisible()));
  await page.locator('#view-5 details.vertices-tables > summary').press('Enter');
  await page.locator('#view-5 .skips button', { hasText: 'the depth plot' }).click();
  const wanted = ['matrices-tables false', 'vertices-tables true', 'clipped-tables false', 'depth-tables true'];
  assert.deepEqual(await open('5'), wanted);
  await page.evaluate(() => (location.hash = 'view-7'));
  assert.deepEqual(await open('7'), wanted);
  await page.reload();
  await page.waitForFunction(() => window.atlas && window.atlas.shown);
  assert.deepEqual(await open('7'), wanted);
  await context.close();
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

test("on a phone the depth plots' labels are 11 px or more, each plot scrolling in its own box", async () => {
  const context = await browser.newContext({ viewport: { width: 375, height: 667 }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.goto(`${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-1`);
  await page.waitForFunction(() => window.atlas && window.atlas.shown);
  await page.locator('#view-1 .skips button', { hasText: 'the depth plot' }).click();
  for (const plot of ['svg.depth-plot', 'svg.depth-curve']) {
    const sizes = await page.evaluate((selector) => {
      const svg = document.querySelector(`#view-1 ${selector}`);
      const scale = svg.getScreenCTM().a;
      return [...svg.querySelectorAll('text')].map((t) => parseFloat(getComputedStyle(t).fontSize) * scale);
    }, plot);
    assert.ok(sizes.length >= 4 && sizes.every((px) => px >= 11), `${plot}: label sizes ${sizes.map((px) => px.toFixed(1)).join(', ')} px`);
  }
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'the page scrolls sideways');
  await context.close();
});

test('on a phone with tried values, the selected vertex is put in words beside its row', async () => {
  const context = await browser.newContext({ viewport: { width: 375, height: 667 }, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  await page.goto(`${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-1?try=persp&fovy=30`);
  await page.waitForFunction(() => window.atlas && window.atlas.shown?.tried);
  await page.locator('#view-1 details.vertices-tables > summary').click();
  await page.locator('#view-1 tr[data-vertex="9"]').click();
  const words = page.locator('#view-1 tr[data-vertex="9"] + tr.steps-row .steps-words');
  assert.ok(await words.isVisible(), 'the words are not on screen');
  assert.match(await words.textContent(), /^Tried: Vertex 9, red triangle, apex, at \(0, 15, 10\): window \(/);
  await context.close();
});

test('the lesson: from the navigation by keyboard, each step solved by its own solution, the progress kept in the link; on a phone too', async () => {
  const { page, seen } = await open('');
  await page.setViewportSize({ width: 1366, height: 768 });
  const focused = () => page.evaluate(() => (document.activeElement.textContent ?? '').trim().slice(0, 40));
  for (let i = 0; i < 20 && !(await focused()).startsWith('lesson'); ++i) await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => location.hash === '#lesson-1' && document.activeElement.id === 'lesson-title');
  const tabTo = async (text) => {
    for (let i = 0; i < 30 && !(await focused()).startsWith(text); ++i) await page.keyboard.press('Tab');
    assert.ok((await focused()).startsWith(text), `no Tab stop "${text}"`);
  };
  // A value that cannot be drawn: the check says it judges the last one
  // that could, here and right above the Try panel, where it is typed.
  await setField(page, '1', 'near', '0');
  assert.match(await page.locator('.lesson-check').textContent(), /^Not yet\. The values typed cannot be drawn; for the last ones that could: The red triangle is /);
  assert.equal(await page.locator('#view-1 .lesson-near + .try').count(), 1);
  assert.match(await page.locator('#view-1 .lesson-near').textContent(), /^Lesson, step 1: Make the red and the blue triangle equally wide .* Not yet\. The values typed cannot be drawn/);
  await setField(page, '1', 'near', '1');
  await page.locator('#lesson-title').focus();
  for (let n = 1; n <= 8; ++n) {
    const view = await page.evaluate(() => document.querySelector('main > section:not([hidden])').id);
    assert.equal(await page.locator(`#${view} .lesson h3`).textContent(), await page.locator('#lesson-title').textContent());
    assert.match(await page.locator('.lesson-check').textContent(), /^Not yet\. /, `step ${n} starts undone`);
    // The solution: opened and tried by keyboard on the first and the last
    // step (the same controls serve every step), by the mouse between.
    if (n === 1 || n === 8) {
      await tabTo('The solution');
      await page.keyboard.press('Enter');
      await tabTo('Try the solution');
      await page.keyboard.press('Enter');
    } else {
      await page.click('.lesson-solution > summary');
      await page.click('.lesson-apply');
      await page.locator('.lesson-apply').focus();
    }
    assert.match(await page.locator('.lesson-check').textContent(), /^Done\. /, `step ${n}: ${await page.locator('.lesson-check').textContent()}`);
    const done = Array.from({ length: n }, (_, k) => k + 1).join('.');
    assert.match(await page.evaluate(() => location.hash), new RegExp(`^#lesson-${n}\\?done=${done.replace(/\./g, '\\.')}(&try=|$)`));
    if (n < 8) {
      await tabTo('The next step');
      await page.keyboard.press('Enter');
      await page.waitForFunction((k) => location.hash.startsWith(`#lesson-${k}?`) && document.activeElement.id === 'lesson-title', n + 1);
      // The title focused is in sight, below the header.
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      const header = await page.evaluate(() => document.querySelector('header').getBoundingClientRect().bottom);
      assert.ok(onScreen(await page.locator('#lesson-title').boundingBox(), [1366, 768], header), `step ${n + 1}: its title is out of sight`);
    }
  }
  // The link keeps the progress: every step ticked after a reload.
  await page.reload();
  await page.waitForFunction(() => window.atlas && window.atlas.shown);
  assert.equal(await page.locator('.lesson-steps a[aria-label$=", done"]').count(), 8);
  await page.close();
  assert.deepEqual(seen.errors, []);

  // A phone: the panel is there, no page scrolls sideways, and the next
  // step is a tap away (the first steps, then the last: one panel serves
  // them all).
  const context = await browser.newContext({ viewport: { width: 375, height: 667 }, isMobile: true, hasTouch: true });
  const phone = await context.newPage();
  await phone.goto(`${pathToFileURL(path.join(atlasDir, 'index.html'))}#lesson-1?done=2`);
  await phone.waitForFunction(() => window.atlas && window.atlas.shown);
  for (const n of [1, 2, 3, 8]) {
    if (n === 8) {
      await phone.evaluate(() => (location.hash = 'lesson-8?done=2'));
      await phone.waitForFunction(() => document.getElementById('lesson-title').textContent.startsWith('Step 8 '));
    }
    assert.match(await phone.locator('#lesson-title').textContent(), new RegExp(`^Step ${n} of 8: `));
    assert.ok(await phone.locator('.lesson-task').isVisible());
    assert.ok(await phone.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `step ${n} scrolls sideways`);
    if (n < 3) {
      await phone.locator('.lesson-next').tap();
      await phone.waitForFunction((k) => location.hash.startsWith(`#lesson-${k}?done=2`) && document.getElementById('lesson-title').textContent.startsWith(`Step ${k} `), n + 1);
    }
  }
  await context.close();
});

test('a new vertex of clipping can be selected: where it lies in the world, its steps and its mark', async () => {
  const { page, seen } = await open('view-5');
  // View 5's top plane lies at y = 5 in the world (the camera looks down the
  // z axis from the origin's side): every new vertex it makes on the red
  // triangle lies on it and on that triangle's plane, z = 10.
  const buttons = page.locator('#view-5 .clipped-primitive[data-vertices="7,8,9"] button.select-new');
  assert.ok((await buttons.count()) >= 2);
  for (let i = 0; i < (await buttons.count()); ++i) {
    await buttons.nth(i).click();
    assert.equal(await buttons.nth(i).getAttribute('aria-pressed'), 'true');
    const note = await page.locator('#view-5 .vertex-note').textContent();
    const [, x, y, z] = /at \((\S+), (\S+), (\S+)\) in the world/.exec(note) ?? [];
    assert.ok(Math.abs(Number(y) - 5) < 1e-4 && Math.abs(Number(z) - 10) < 1e-4 && Math.abs(Number(x)) <= 10, note);
    const steps = await page.$$eval('#view-5 tr.new-steps li', (items) => items.map((li) => li.textContent));
    assert.equal(steps.length, 5);
    assert.match(steps[0], /crosses the top plane, y = w$/);
    assert.ok(await page.locator('#view-5 figure.window .mark').isVisible());
  }
  // A vertex of the table then takes the selection back.
  await page.click('#view-5 tr[data-vertex="9"]');
  assert.equal(await page.locator('#view-5 button.select-new[aria-pressed="true"]').count(), 0);
  assert.ok(await page.locator('#view-5 tr.new-steps').isHidden());
  await page.close();
  assert.deepEqual(seen.errors, []);
});
