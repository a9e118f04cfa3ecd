// The atlas's Try panel against what a hand or a link may give it, in a real
// browser (Debian's Chromium, headless): hostile values, broken links, the
// address following the fields, and the Copy buttons.
// Usage: BUILD_DIR=build node --test tests/atlas_links.test.mjs
import assert from 'node:assert/strict';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { assertConsistent, atlasDir, browser, open, setField, shownMatrices, shownText, test, top, triedShown } from './atlas_fixture.mjs';

test('a value that cannot be drawn is named on its own field, keeps the last good setting and shows no NaN, Infinity or console error', async () => {
  const { page, seen } = await open('view-1');
  const long = '1'.repeat(100_000);
  const cases = [
    ['1', 'fovy', 'abc', 'fovy', /not a decimal number/],
    ['1', 'fovy', '0', 'fovy', /between 0 and 180/],
    ['1', 'fovy', '180', 'fovy', /between 0 and 180/],
    ['1', 'fovy', '200', 'fovy', /between 0 and 180/],
    ['1', 'fovy', '-40', 'fovy', /between 0 and 180/],
    ['1', 'fovy', '1e3', 'fovy', /between 0 and 180/],
    ['1', 'near', '0', 'near', /greater than 0/],
    ['1', 'near', '1500', 'near', /Near and far must differ/],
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

test('a field is judged when its value can be: typing -0.4 shows no error on the way, and "-" left alone is named', async () => {
  const { page, seen } = await open('view-7');
  const field = page.locator('#view-7 .try input.value[data-field="left"]');
  await page.click('#view-7 .try button.switch-other[data-kind="frustum"]');
  // A real label names the field, and its message describes it.
  assert.equal(await page.locator('#view-7 .try label[for="try-7-left"]').textContent(), 'left');
  assert.equal(await field.getAttribute('aria-describedby'), 'try-7-left-problem');
  await field.fill('');
  for (const key of ['-', '0', '.', '4']) {
    await field.press(key === '-' ? 'Minus' : key === '.' ? 'Period' : key);
    assert.equal(await page.locator('#view-7 .try .problem[data-for="left"]').textContent(), '', `after "${await field.inputValue()}"`);
  }
  assert.equal(await field.inputValue(), '-0.4');
  await page.waitForFunction(() => window.atlas.shown?.tried && window.atlas.shown.view === '7');
  assert.match(await page.locator('#view-7 .try-calls').textContent(), /glFrustum\(-0\.4,/);
  // Left unfinished, it is judged when the field is left.
  await field.fill('-');
  assert.equal(await page.locator('#view-7 .try .problem[data-for="left"]').textContent(), '');
  await field.press('Tab');
  assert.match(await page.locator('#view-7 .try .problem[data-for="left"]').textContent(), /not a decimal number/);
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
  // Leaving the view and coming back keeps the fields and the address, and
  // the banner says they were kept.
  assert.ok(await page.locator('#view-1 .banner-kept').isHidden());
  await page.evaluate(() => (location.hash = 'view-2'));
  await page.evaluate(() => (location.hash = 'view-1'));
  assert.equal(await page.evaluate(() => location.href), url);
  assert.equal(await page.inputValue('#view-1 .try input.value[data-field="fovy"]'), '25.5');
  assert.ok(await page.locator('#view-1 .banner-kept').isVisible());
  // The navigation opens a section at its top, the banner in sight.
  await page.locator('#view-1 .depth-box').scrollIntoViewIfNeeded();
  await page.click('nav a[href="#view-2"]');
  await page.locator('#view-2 .depth-box').scrollIntoViewIfNeeded();
  await page.click('nav a[href="#view-1"]');
  const banner = await page.locator('#view-1 .tried-banner').boundingBox();
  const header = await page.locator('header').boundingBox();
  assert.ok(banner && banner.y >= header.y + header.height && banner.y + banner.height <= 1000, `banner at ${JSON.stringify(banner)}`);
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
    ['&fovy=25&fovy=30', /fovy is given 2 times: only the first, “fovy=25”, is read/, { fovy: '25' }],
    ['&fovy=abc&far=900', /“fovy=abc” dropped/, { fovy: '40', far: '900' }],
    ['&zoom=2&fovy=30', /“zoom=2” dropped/, { fovy: '30' }],
    ['&far=1e309', /“far=1e309” dropped: Too large/, { far: '1500' }],
    ['&near=1500', /“near=1500” dropped: Near and far must differ/, { near: '1' }],
    ['&far=1e%2B3', null, { far: '1000' }],
    // Fifty broken parts: each named, but only the first few in full.
    [Array.from({ length: 50 }, (_, i) => `&k${i}=1`).join(''), /“k0=1” dropped.* more notes about the link left out\./, { fovy: '40' }],
  ];
  for (const [query, note, fields] of cases) {
    await fresh.page.goto(base + query);
    await fresh.page.waitForFunction(() => window.atlas && window.atlas.shown && window.atlas.shown.view === '1');
    assert.ok(await fresh.page.locator('#view-1').isVisible(), query);
    const said = await fresh.page.locator('#view-1 .link-note').textContent();
    if (note) assert.match(said, note, query);
    else assert.equal(said, '', query);
    assert.ok(said.length < 2000, `${query}: a note of ${said.length} characters`);
    for (const [key, want] of Object.entries(fields)) assert.equal(await fresh.page.inputValue(`#view-1 .try input.value[data-field="${key}"]`), want, `${query}: ${key}`);
    await assertConsistent(fresh.page, '1');
  }
  // Addresses with a part the page cannot apply: each named, and nothing
  // applied that the address did not mean.
  const page2 = `${pathToFileURL(path.join(atlasDir, 'index.html'))}#`;
  for (const [fragment, shown, note, tried] of [
    ['view-1%3Ftry=frustum&left=-0.3', 'view-1', /“\?” was written as %3F; it is read as “\?”/, { left: '-0.3' }],
    ['view-99?try=frustum', 'view-1', /^There is no view 99: view 1 is shown, as recorded\.$/, null],
    ['view-9?try=frustum&left=1', 'view-9', /^View 9 draws nothing: its link’s values are ignored\.$/, null],
    ['compare-2-3?try=persp', 'compare', /^A comparison takes no tried values: the link’s values are ignored\.$/, null],
  ]) {
    await fresh.page.goto(page2 + fragment);
    await fresh.page.waitForFunction((id) => !document.getElementById(id).hidden, shown);
    const said = await fresh.page.evaluate((id) => [...document.querySelectorAll(`#${id} .link-note, .route-note`)].filter((e) => !e.hidden).map((e) => e.textContent).join(' '), shown);
    assert.match(said, note, fragment);
    if (shown === 'view-1') assert.equal(await triedShown(fresh.page, '1'), tried !== null, fragment);
    for (const [key, want] of Object.entries(tried ?? {})) assert.equal(await fresh.page.inputValue(`#view-1 .try input.value[data-field="${key}"]`), want, `${fragment}: ${key}`);
  }
  await fresh.page.close();
  assert.deepEqual([...seen.errors, ...fresh.seen.errors], []);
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
    // The clipboard answers asynchronously: wait for this click's line.
    await page.waitForFunction((word) => document.querySelector('#view-1 .try .copied').textContent.includes(word), what);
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
