// The atlas's arithmetic and number format, without a browser: its number
// writer against the tools' own (the number_format program), its grammar
// and links, and its facts of a setting against matrices and clip tests
// computed here from the documented formulas of glOrtho, gluPerspective and
// gluLookAt, written independently of the page.
// Usage: NUMBER_FORMAT=build/tests/number_format node --test tests/atlas_arithmetic.test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { test } from 'node:test';
import { fmt, parseNumber } from '../learn/atlas/model/numbers.js';
import * as Outside from '../learn/atlas/model/outside_geometry.js';
import * as GL from '../learn/atlas/model/pipeline.js';
import { stepsOf } from '../learn/atlas/model/vertex_steps.js';
import * as Setting from '../learn/atlas/model/setting.js';
import { expectedModelview, expectedProjection, expectedVolume, planesOf, PRESETS, SCENE, sub, dot, times } from './atlas_expected.mjs';

const RULE = JSON.parse(fs.readFileSync(new URL('../learn/outside_view.json', import.meta.url), 'utf8'));

function near(got, want, rel, what) {
  const scale = Math.max(1, ...want.flat().map(Math.abs));
  want.flat().forEach((w, i) => assert.ok(Math.abs(got.flat()[i] - w) <= rel * scale, `${what}[${i}]: ${got.flat()[i]}, want ${w}`));
}

// ---- The number format ------------------------------------------------------------

test('numbers are written as the tools write them, digit for digit', () => {
  const values = [0, -0, 1, -1, 1.5e-6, -4.47035e-7, 0.0001, 0.00001, 123456, 999999.5, 1e6, 1234565, 123456.5, 1234.0625, 12345.25, 100.0625, 2.5, 0.125,
    1 / 3, -2 / 3, 5e-324, 1.7976931348623157e308, 47.43416490252569, 0.9486833, 1500.0000000001498];
  let seed = 12345;
  const random = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 2 ** 32);
  for (let i = 0; i < 4000; ++i) values.push((random() < 0.5 ? -1 : 1) * random() * 10 ** Math.floor(random() * 24 - 12));
  // A value with seven significant digits, half way between two of six.
  for (let i = 0; i < 200; ++i) values.push((Math.floor(random() * 1e6) * 10 + 5) / 2 ** Math.floor(random() * 8));
  const input = values.map((x) => x.toPrecision(17)).join('\n') + '\n';
  const printed = execFileSync(process.env.NUMBER_FORMAT, { input, encoding: 'utf8' }).trimEnd().split('\n');
  const wrong = values.map((x, i) => [x, fmt(Number(x.toPrecision(17))), printed[i]]).filter(([, a, b]) => a !== b);
  assert.deepEqual(wrong.slice(0, 5), []);
  assert.equal(fmt(-0), '0');
  assert.equal(fmt(null), '\u2014');
  assert.throws(() => fmt(Infinity), RangeError);
  assert.throws(() => fmt(NaN), RangeError);
});

test('one grammar for a value: decimals within bounds, and a reason for everything else', () => {
  const cases = [
    ['5.', 5], [' 2.5 ', 2.5], ['-0', 0], ['+.5', 0.5], ['1e3', 1000], ['1E-6', 1e-6], ['-1000000', -1e6], ['0.000001', 1e-6],
    ['0x1e', /not a decimal number/], ['Infinity', /not a decimal number/], ['1e309', /Too large/], ['1e200', /Too large/],
    ['1000000.5', /Too large/], ['1e-320', /Too small/], ['0.0000009', /Too small/], ['', /Empty/], ['   ', /Empty/],
    ['abc', /not a decimal number/], ['1,5', /not a decimal number/], ['1 2', /not a decimal number/], ['.', /not a decimal number/],
    ['1'.repeat(25), /Too long/], ['1'.repeat(100_000), /Too long/],
  ];
  for (const [text, want] of cases) {
    const read = parseNumber(text);
    if (typeof want === 'number') assert.ok(Object.is(read.value, want), `${JSON.stringify(text)}: ${read.value ?? read.error}`);
    else {
      assert.match(read.error ?? '', want, JSON.stringify(text.slice(0, 30)));
      assert.ok(read.error.length < 120 && !read.error.includes('\n'));
    }
  }
});

// ---- Links -------------------------------------------------------------------------

test('a link reads back every setting it writes, exactly', () => {
  let seed = 99;
  const random = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 2 ** 32);
  const value = (low, high) => Number((low + random() * (high - low)).toPrecision(3 + Math.floor(random() * 15)));
  for (let i = 0; i < 300; ++i) {
    const kind = GL.KINDS[i % 3];
    const values =
      kind === 'persp'
        ? { fovy: value(1, 170), near: value(0.001, 10), far: value(20, 5000) }
        : { left: value(-50, -1), right: value(-0.5, 50), bottom: value(-50, -1), top: value(1, 50), near: kind === 'ortho' ? value(-100, 10) : value(0.01, 10), far: value(20, 500) };
    const state = { perspective: kind !== 'ortho', kind, values, eye: [value(-99, 99), value(-99, 99), value(50, 99)], centre: [value(-1, 1), value(-1, 1), value(-1, 1)], up: [0, 1, value(-0.5, 0.5)] };
    const fragment = Setting.fragmentOf('3', state);
    const query = fragment.slice(fragment.indexOf('?') + 1);
    const read = Setting.stateFromQuery(query, PRESETS[1]);
    assert.deepEqual(read.notes, [], fragment);
    assert.deepEqual({ ...read.state, kind: GL.kindOf(read.state) }, state, fragment);
  }
});

test('a link that is partly wrong names each part it drops and applies the rest', () => {
  const base = PRESETS[1];
  const cases = [
    ['try=persp&fovy=%&near=0.5', /“fovy=%” dropped: a malformed % escape/, { fovy: 40, near: 0.5 }],
    ['try=persp&fovy=25.5&near=0.5', null, { fovy: 25.5, near: 0.5 }],
    ['try=persp&fovy=25&fovy=30&fovy=2', /^fovy is given 3 times: only the first, “fovy=25”, is read\.$/, { fovy: 25 }],
    ['try=persp&=5&fovy=30', /^A part with no name: “=5” dropped\.$/, { fovy: 30 }],
    ['try=persp&=5&=6', /^2 parts with no name, such as “=5”, dropped\.$/, { fovy: 40 }],
    [Array(25000).fill('a=1').join('&'), /^“a=1” dropped: a is not a value of a perspective \(given 25000 times, every one dropped\)\.$/, { fovy: 40 }],
    ['try=persp&zoom=2&far=900', /“zoom=2” dropped: zoom is not a value/, { far: 900 }],
    ['try=persp&fovy=0x1e&far=900', /“fovy=0x1e” dropped: .*not a decimal number/, { fovy: 40, far: 900 }],
    ['try=persp&far=Infinity', /“far=Infinity” dropped/, { far: 1500 }],
    ['try=persp&near=1e-320', /“near=1e-320” dropped: Too small/, { near: 1 }],
    ['try=persp&near=1500&fovy=30', /^“near=1500” dropped: Near and far must differ \(gluPerspective makes no matrix when they are equal\); near stays 1\.$/, { near: 1, fovy: 30 }],
    // A clash of the matched glFrustum: the field says the value it keeps.
    ['try=frustum&right=-0.485294', /^“right=-0\.485294” dropped: Left and right must differ; right stays 0\.485294\.$/, { right: 0.485294 }],
    ['try=persp&fovy=200', /^“fovy=200” dropped: The field of view lies strictly between 0 and 180 degrees; fovy stays 40\.$/, { fovy: 40 }],
    ['try=persp&near=2000&fovy=30', null, { near: 2000, fovy: 30 }], // far nearer than near: depth runs the other way
    ['try=persp&eye=1,2', /eye takes three numbers; eye stays \(15, 20, 45\)\./, { fovy: 40 }],
    ['try=persp&eye=0,5,0', /^“eye=0,5,0” dropped: The centre must differ from the eye; eye stays \(15, 20, 45\)\.$/, { fovy: 40 }],

    ['try=cube&fovy=30', /“try=cube” dropped/, { fovy: 30 }],
    ['try=persp&far=1e%2B3', null, { far: 1000 }],
  ];
  for (const [query, note, values] of cases) {
    const { state, notes } = Setting.stateFromQuery(query, base);
    if (note) assert.match(notes.join(' '), note, query);
    else assert.deepEqual(notes, [], query);
    for (const [key, want] of Object.entries(values)) assert.equal(state.values[key], want, `${query}: ${key}`);
    assert.deepEqual(state.eye, base.eye, query);
  }
  const box = Setting.stateFromQuery('try=ortho&left=-3', base).state;
  assert.equal(box.perspective, false);
  assert.equal(box.values.left, -3);
});

// ---- Checks of a setting ---------------------------------------------------------

test('a setting that cannot be drawn is refused on the field that causes it', () => {
  const edit = (preset, changes) => Object.entries(changes).reduce((s, [k, v]) => Setting.withValue(s, k, v), PRESETS[preset]);
  const cases = [
    [edit(1, { fovy: 180 }), 'fovy', null, /between 0 and 180/],
    [edit(1, { fovy: 0 }), 'fovy', null, /between 0 and 180/],
    [edit(1, { near: 0 }), 'near', null, /greater than 0/],
    [edit(1, { near: 1500 }), 'near', 'near', /Near and far must differ/],
    [edit(1, { far: 1 }), 'far', 'far', /Near and far must differ/],
    [edit(1, { far: -1 }), 'far', null, /Far must be greater than 0/],
    [{ ...edit(2, { near: 1, far: 1.00000001 }), kind: 'frustum', perspective: true }, 'far', 'far', /^Near and far must differ in single precision too: GL keeps glFrustum's matrix in floats\.$/],
    [edit(5, { near: 200, far: 200 }), 'far', 'far', /^Near and far must differ\.$/],
    [{ ...edit(2, { near: 1, far: -3 }), kind: 'frustum', perspective: true }, 'far', null, /Far must be greater than 0 for a frustum/],
    [edit(2, { left: 1, right: 1.00000001 }), 'right', 'right', /Left and right must differ/],
    [edit(2, { left: 10 }), 'left', 'left', /Left and right must differ/],
    [edit(2, { top: 0 }), 'top', 'top', /Bottom and top must differ/],
    [edit(2, { far: 0 }), 'far', null, /Near and far must differ/],
    [edit(1, { 'eye.0': 0, 'eye.1': 5, 'eye.2': 0 }), 'eye.2', 'eye.2', /centre must differ/],
    [edit(2, { 'up.1': 0, 'up.2': 1 }), 'up.1', 'up.1', /along the line of sight/],
    [edit(2, { 'up.1': 0 }), 'up.0', null, /zero or along/],
  ];
  for (const [state, key, edited, reason] of cases) {
    const found = Setting.problems(state, edited);
    assert.deepEqual(Object.keys(found), [key], JSON.stringify(state));
    assert.match(found[key], reason);
  }
  for (const preset of Object.values(PRESETS)) assert.deepEqual(Setting.problems(preset), {});
  // Far nearer than near is a legal call (depth runs the other way), and
  // gluPerspective takes near and far as doubles.
  for (const state of [edit(1, { near: 100, far: 2 }), edit(1, { far: 1.00000001 }), { ...edit(2, { near: 50, far: 2 }), kind: 'frustum', perspective: true }, edit(2, { near: 60, far: -40 })]) {
    assert.deepEqual(Setting.problems(state), {}, JSON.stringify(state.values));
  }
  // A tiny but real up still gives a camera, as it does in GLU.
  assert.deepEqual(Setting.problems(edit(2, { 'up.0': 1e-6, 'up.1': 0, 'up.2': 1 })), {});
});

// ---- Facts of a setting ----------------------------------------------------------

test("a setting's matrices, vertex paths, verdicts and summary agree with the documented formulas", () => {
  for (const [view, preset] of Object.entries(PRESETS)) {
    const facts = GL.factsOf(preset, SCENE, `view ${view}`);
    const projection = expectedProjection(preset);
    const modelview = expectedModelview(preset);
    near(facts.projection.rows, projection, 1e-6, `view ${view} projection`);
    near(facts.modelview.rows, modelview, 1e-6, `view ${view} modelview`);
    let inside = 0;
    facts.vertices.forEach((v, i) => {
      const eye = times(modelview, [...SCENE.vertices[i].world, 1]);
      const clip = times(projection, eye);
      const [x, y, z, w] = clip;
      const ndc = [x / w, y / w, z / w];
      const window = [((ndc[0] + 1) * 800) / 2, ((ndc[1] + 1) * 600) / 2, (ndc[2] + 1) / 2];
      const what = `view ${view} vertex ${i + 1}`;
      near([v.eye], [eye], 1e-6, `${what} eye`);
      near([v.clip], [clip], 1e-6, `${what} clip`);
      near([v.window], [window], 1e-6, `${what} window`);
      const beyond = planesOf(clip);
      assert.deepEqual(v.clipped_by, beyond, what);
      inside += beyond.length === 0;
    });
    const count = facts.summary.startsWith('All') ? 15 : facts.summary.startsWith('Every one') ? 0 : Number(facts.summary.split(' ')[0]);
    assert.equal(count, inside, `view ${view}: ${facts.summary}`);
  }
  assert.match(GL.factsOf(PRESETS[4], SCENE).summary, /^Every one of the 15 vertices lies outside the far plane/);
  const one = GL.factsOf(PRESETS[1], SCENE);
  assert.deepEqual(one.vertices[1].window.map((x) => Number(x.toPrecision(6))), [745.789, 178.364, 0.978542]);
  assert.equal(GL.factsOf(PRESETS[1], SCENE).calls, 'gluPerspective(40, 1.33333, 1, 1500); gluLookAt(15, 20, 45, 0, 5, 0, 0, 1, 0)');
  assert.match(GL.factsOf(Setting.withValue(PRESETS[1], 'fovy', 179.9999), SCENE).calls, /^gluPerspective\(179\.9999, /);
});

test("the view volume's corners and cut, and the matched projections, are the documented ones", () => {
  // View 1's frustum: its near corners at distance 1 along the line of
  // sight, the far face cut at 1.5 times the depth of the farthest vertex;
  // view 2's box: x -5 ... 10, y 0 ... 15, from z = 45 down to z = -155.
  const worldPoints = SCENE.vertices.map((v) => v.world);
  for (const view of [1, 2, 4, 7]) {
    const facts = GL.factsOf(PRESETS[view], SCENE);
    const want = expectedVolume(PRESETS[view], worldPoints);
    const volume = Outside.volumeOf(RULE, facts.projection.rows, facts.modelview.rows, PRESETS[view].perspective, worldPoints);
    near(volume.corners, want.corners, 1e-6, `view ${view} volume`);
    assert.ok(Math.abs(volume.cutDepth - want.cutDepth) <= 1e-6 * want.cutDepth, `view ${view}: cut at ${volume.cutDepth}, want ${want.cutDepth}`);
  }
  assert.deepEqual(expectedVolume(PRESETS[2], []).corners, [45, -155].flatMap((z) => [[-5, 0, z], [10, 0, z], [10, 15, z], [-5, 15, z]]));
  assert.equal(Math.round(expectedVolume(PRESETS[1], worldPoints).cutDepth), 95);

  const s = PRESETS[1];
  // The matched box of a frustum: its size at the centre's depth, 800 / 600 wide.
  const distance = Math.sqrt(dot(sub(s.centre, s.eye), sub(s.centre, s.eye)));
  const half = distance * Math.tan((10 * Math.PI) / 180);
  const matchedBox = Setting.matched(PRESETS[7]).state.values;
  for (const [key, want] of [['top', half], ['bottom', -half], ['right', (half * 800) / 600], ['left', (-half * 800) / 600]]) {
    assert.ok(Math.abs(matchedBox[key] - want) <= 1e-5 * Math.abs(want), `${key}: ${matchedBox[key]}, want ${want}`);
  }
  assert.deepEqual([matchedBox.right, matchedBox.top], [11.6962, 8.77216]);
  // The matched frustum of a box: as high as the box at the centre's depth.
  const fovy = (2 * Math.atan(7.5 / 45) * 180) / Math.PI;
  const frustum = Setting.matched(PRESETS[2]).state.values;
  assert.ok(Math.abs(frustum.fovy - fovy) < 1e-4, `${frustum.fovy}, want ${fovy}`);
});

// ---- The outside view, as viewer-worldview draws it ----------------------------

// The presets, then `count` random valid settings of both kinds.
function presetsAndRandomSettings(count) {
  const settings = Object.values(PRESETS);
  let seed = 7;
  const random = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 2 ** 32);
  const between = (low, high) => low + random() * (high - low);
  while (settings.length < Object.keys(PRESETS).length + count) {
    const perspective = random() < 0.5;
    const values = perspective
      ? { fovy: between(5, 150), near: between(0.1, 20), far: between(30, 3000) }
      : { left: between(-60, -1), right: between(1, 60), bottom: between(-60, -1), top: between(1, 60), near: between(-50, 10), far: between(20, 400) };
    const state = { perspective, values, eye: [between(-90, 90), between(-90, 90), between(-90, 90)], centre: [between(-5, 5), between(-5, 5), between(-5, 5)], up: [between(-1, 1), 1, between(-1, 1)] };
    if (Object.keys(Setting.problems(state)).length === 0) settings.push(state);
  }
  return settings;
}

test("the page's outside view has viewer-worldview's volume, cut and observer (eye, centre, up), for every preset and fifty random settings", () => {
  const settings = presetsAndRandomSettings(50);
  const world = SCENE.vertices.map((v) => v.world);
  const facts = settings.map((s) => GL.factsOf(s, SCENE));
  const input = facts.map((f, i) => [f.perspective ? 1 : 0, ...[...f.projection.rows.flat(), ...f.modelview.rows.flat(), ...settings[i].eye].map((x) => x.toPrecision(17))].join(' ')).join('\n');
  const printed = execFileSync(process.env.OUTSIDE_VIEW_CHECK, { input: `${input}\n`, encoding: 'utf8' }).trim().split('\n');
  assert.equal(printed.length, settings.length);
  facts.forEach((f, i) => {
    const volume = Outside.volumeOf(RULE, f.projection.rows, f.modelview.rows, f.perspective, world);
    const observer = Outside.observerFor(RULE, f.modelview.rows, [...world, settings[i].eye, ...volume.corners.slice(0, 4)], world);
    const mine = [...volume.corners.flat(), volume.cutDepth, ...observer.eye, ...observer.centre, ...observer.up];
    const theirs = printed[i].split(' ').map(Number);
    assert.equal(theirs.length, mine.length);
    mine.forEach((x, k) => assert.ok(Math.abs(x - theirs[k]) <= 1e-9 * Math.max(1, Math.abs(theirs[k])), `setting ${i} (${JSON.stringify(settings[i])}), number ${k}: ${x} against ${theirs[k]}`));
  });
});

// For every preset and random settings: two points side by side before the
// camera, the second to the right in its window, keep their order in the
// outside view, seen from where the observer stands (gluLookAt's formula).
test('the outside view stands on the camera\'s side: what is right in the window is right there too', () => {
  const world = SCENE.vertices.map((v) => v.world);
  for (const s of presetsAndRandomSettings(200)) {
    const f = GL.factsOf(s, SCENE);
    const volume = Outside.volumeOf(RULE, f.projection.rows, f.modelview.rows, f.perspective, world);
    const observer = Outside.observerFor(RULE, f.modelview.rows, [...world, s.eye, ...volume.corners.slice(0, 4)], world);
    const camera = expectedModelview(s);
    const seen = expectedModelview(observer);
    const ahead = Math.sqrt(dot(sub(s.centre, s.eye), sub(s.centre, s.eye)));
    const point = (x) => s.eye.map((e, k) => e - camera[2][k] * ahead + camera[0][k] * x);
    const outsideX = (p) => {
      const [x, , z] = times(seen, [...p, 1]);
      assert.ok(z < 0, `${JSON.stringify(s)}: the point is behind the observer`);
      return x / -z;
    };
    for (const spread of [1, ahead / 4]) {
      assert.ok(outsideX(point(spread)) > outsideX(point(-spread)), `${JSON.stringify(s)}: the window's right is left in the outside view`);
    }
  }
});

test("a vertex's steps put its own numbers into each formula, and name the plane it fails", () => {
  const one = GL.factsOf(PRESETS[1], SCENE);
  const steps = stepsOf(one.vertices[1], SCENE.viewport); // the x axis's far end
  assert.equal(steps.length, 5);
  assert.match(steps[0], /^eye = modelview × \(world, 1\) = modelview × \(20, 0, 0, 1\) = \(18\.9737, -6\.67424, -45\.2267, 1\)$/);
  assert.match(steps[1], /^clip = projection × eye = \(39\.0973, -18\.3373, 43\.2857, 45\.2267\)$/);
  assert.match(steps[2], /-45\.2267 ≤ x = 39\.0973 ≤ 45\.2267 ✓/);
  assert.match(steps[3], /^device = clip ÷ w = \(39\.0973 ÷ 45\.2267, .*\) = \(0\.864474, -0\.405453, 0\.957083\)$/);
  assert.match(steps[4], /^window x = 0 \+ \(0\.864474 \+ 1\) ÷ 2 × 800 = 745\.789; window y = 0 \+ \(-0\.405453 \+ 1\) ÷ 2 × 600 = 178\.364 .*depth = \(0\.957083 \+ 1\) ÷ 2 = 0\.978542/);
  // View 5: every triangle's apex lies outside the top plane.
  const five = GL.factsOf(PRESETS[5], SCENE);
  assert.match(stepsOf(five.vertices[8], SCENE.viewport)[2], /≤ y = [-0-9.e]+ ≤ [0-9.]+ ✗ outside the top plane/);
});

// View 5's box (x -10 ... 10, y 0 ... 5) cuts each triangle's apex (y = 15)
// off: the edges from the corners (x = -10 and 10 at y = 0) meet y = 5 a
// third of the way up, at x = -20/3 and 20/3, pixels 133.333 and 666.667 of
// 800, on the window's top row. The x axis leaves by the right plane.
test('clipping keeps the part of each primitive inside the volume, with new vertices where edges cross a plane', () => {
  const clipped = GL.factsOf(PRESETS[5], SCENE).clipped;
  const red = clipped.find((c) => c.vertices.join() === '7,8,9');
  assert.equal(red.dropped_by, null);
  assert.deepEqual(red.result.map((r) => r.vertex), [null, 7, 8, null]);
  assert.deepEqual(red.result.filter((r) => r.vertex === null).map((r) => r.made_by), ['top', 'top']);
  const added = red.result.filter((r) => r.vertex === null).map((r) => r.window.slice(0, 2));
  near(added, [[800 * (1 - 2 / 3) / 2, 600], [800 * (1 + 2 / 3) / 2, 600]], 1e-9, 'new vertices');
  const xAxis = clipped.find((c) => c.vertices.join() === '1,2');
  assert.deepEqual(xAxis.result.map((r) => [r.vertex, r.made_by]), [[1, null], [null, 'right']]);
  near([xAxis.result[1].window.slice(0, 2)], [[800, 0]], 1e-9, 'x axis end');
  // View 4: the whole scene lies outside the far plane, every primitive is dropped there.
  const four = GL.factsOf(PRESETS[4], SCENE).clipped;
  assert.equal(four.length, 6);
  assert.deepEqual([...new Set(four.map((c) => c.dropped_by))], ['far']);
  // Views 2 and 1: the triangles' left corners lie outside the left plane in 2; nothing is cut in 1.
  assert.deepEqual(GL.factsOf(PRESETS[1], SCENE).clipped, []);
  assert.ok(GL.factsOf(PRESETS[2], SCENE).clipped.every((c) => c.result.every((r) => r.clip[0] >= -r.clip[3] - 1e-12)));
});

// A 24-bit buffer holds round(depth x 16777215). Its step along the line of
// sight: for gluPerspective, window depth is f / (f - n) x (1 - n / d), so a
// step spans (f - n) d^2 / (f n 16777215); for glOrtho, (f - n) / 16777215.
test("the depth buffer's integers and its step at each distance are the documented ones", async () => {
  const Depth = await import('../learn/atlas/model/depth.js');
  assert.deepEqual([0, 0.5, 1, 1.5, -1].map(Depth.storedDepth), [0, 8388608, 16777215, 16777215, 0]);
  const one = GL.factsOf(PRESETS[1], SCENE);
  for (const d of [1, 10, 40.704, 300, 1500]) {
    const want = ((1500 - 1) * d * d) / (1500 * 1 * 16777215);
    const got = Depth.depthStepAt(one.projection.rows, d);
    assert.ok(Math.abs(got - want) <= 1e-6 * want, `view 1 at ${d}: ${got}, want ${want}`);
    const z = (1500 / 1499) * (1 - 1 / d);
    assert.ok(Math.abs(Depth.windowDepthAt(one.projection.rows, d) - z) <= 1e-6, `window depth at ${d}`);
  }
  const two = GL.factsOf(PRESETS[2], SCENE);
  for (const d of [0, 45, 200]) assert.ok(Math.abs(Depth.depthStepAt(two.projection.rows, d) - 200 / 16777215) <= 1e-15);
  // View 1's triangles: the red one nearest, 40.704 units along the line of sight.
  const profile = Depth.depthProfile(one.projection.rows, true, 1, 1500, one.vertices);
  assert.deepEqual(profile.triangles.map((t) => t.first), [7, 10, 13]);
  assert.equal(fmt(profile.triangles[0].distance), '40.704');
  assert.equal(profile.curve[0][0], 1);
  assert.ok(Math.abs(profile.curve.at(-1)[0] - 1500) < 1e-9);
  // Each vertex inside carries its stored integer, each one outside none.
  assert.ok(one.vertices.every((v) => v.depth_buffer === (v.inside ? Depth.storedDepth(v.window[2]) : null)));
});

// glFrustum, the general perspective: its documented matrix, asymmetric
// too; the matched switches to and from it; its preset row and link.
test('a glFrustum setting has the documented matrix, and switches to and from the other kinds as matched', () => {
  const frustum = { ...PRESETS[1], perspective: true, kind: 'frustum', values: { left: -2, right: 0.5, bottom: -0.25, top: 1.5, near: 1, far: 1500 } };
  near(GL.factsOf(frustum, SCENE).projection.rows, expectedProjection(frustum), 1e-12, 'asymmetric frustum');
  assert.match(GL.factsOf(frustum, SCENE).calls, /^glFrustum\(-2, 0\.5, -0\.25, 1\.5, 1, 1500\); gluLookAt/);
  assert.deepEqual(Setting.problems({ ...frustum, values: { ...frustum.values, near: 0 } }), { near: 'Near must be greater than 0 for a frustum.' });
  assert.deepEqual(Object.keys(Setting.problems({ ...frustum, values: { ...frustum.values, right: -2 } })), ['right']);
  // From view 1's gluPerspective: the same matrix, to the 6 digits kept.
  const fromPerspective = Setting.matched(PRESETS[1], 'frustum').state;
  assert.equal(fromPerspective.kind, 'frustum');
  near(GL.factsOf(fromPerspective, SCENE).projection.rows, expectedProjection(PRESETS[1]), 1e-5, 'symmetric frustum');
  // Back to gluPerspective: as high; to glOrtho: the near face scaled to the centre's depth.
  const back = Setting.matched(fromPerspective, 'persp');
  assert.ok(Math.abs(back.state.values.fovy - 40) < 1e-4, back.state.values.fovy);
  const depth = Math.hypot(...sub(PRESETS[1].centre, PRESETS[1].eye));
  const box = Setting.matched(frustum, 'ortho').state.values;
  for (const key of ['left', 'right', 'bottom', 'top']) assert.ok(Math.abs(box[key] - frustum.values[key] * depth) <= 1e-5 * Math.abs(frustum.values[key] * depth), key);
  assert.match(Setting.matched(frustum, 'persp').note, /offset is not kept/);
  assert.equal(Setting.presetRow('1', frustum), '/* 1 */ {kFrust, {-2, 0.5, -0.25, 1.5, 1, 1500}, {15, 20, 45}, {0, 5, 0}, {0, 1, 0}},');
  assert.match(Setting.fragmentOf('1', frustum), /^view-1\?try=frustum&left=-2&right=0\.5&/);
});
