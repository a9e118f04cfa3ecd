// The atlas's sentences, true for every setting the page accepts: seeded
// random settings of the three kinds, made to include every class that a
// sentence must get right (the eye behind the scene, nothing left by
// clipping, glOrtho's near beyond far, a negative near, far nearer than near
// for a perspective, vertices behind the eye, vertices hidden by a nearer
// triangle), each sentence checked against a model written here from the
// documented formulas: its own clip test and clipping, its own ray through
// the sample pixel, its own depth along the line of sight.
// Usage: node --test tests/atlas_words.test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as Depth from '../learn/atlas/model/depth.js';
import { verdictCell as verdictOf } from '../learn/atlas/model/verdicts.js';
import { vertexWords } from '../learn/atlas/model/verdicts.js';
import * as GL from '../learn/atlas/model/pipeline.js';
import { stepsOf } from '../learn/atlas/model/vertex_steps.js';
import { fmt, noiseSentence, roundingNoise } from '../learn/atlas/model/numbers.js';
import * as Setting from '../learn/atlas/model/setting.js';
import { verdictTally } from '../learn/atlas/model/verdicts.js';
import { cross, dot, expectedModelview, expectedProjection, PRESETS, SCENE, sub, times } from './atlas_expected.mjs';

const NAMES = ['x axis', 'y axis', 'z axis', 'red triangle', 'green triangle', 'blue triangle'];
// The scene's primitives in draw order: [first vertex index, count].
const PRIMITIVES = [[0, 2], [2, 2], [4, 2], [6, 3], [9, 3], [12, 3]];
const primitiveOf = (i) => PRIMITIVES.findIndex(([first, count]) => i >= first && i < first + count);

// ---- Settings of every class ----------------------------------------------------

function settings(count) {
  let seed = 2024;
  const random = () => ((seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 2 ** 32);
  const between = (low, high) => low + random() * (high - low);
  const round = (x) => Number(x.toPrecision(5));
  const box = (size) => ({ left: round(-between(1, size)), right: round(between(1, size)), bottom: round(-between(1, size)), top: round(between(1, size)) });
  const camera = () => ({ eye: [round(between(-60, 60)), round(between(-30, 60)), round(between(20, 90))], centre: [round(between(-5, 5)), round(between(0, 10)), round(between(-5, 5))], up: [0, 1, 0] });
  const classes = [
    // The eye inside the scene: vertices behind it.
    () => ({ ...make('persp', { fovy: round(between(30, 120)), near: round(between(0.1, 2)), far: round(between(50, 500)) }), eye: [round(between(-3, 3)), round(between(2, 8)), round(between(-5, 5))], centre: [round(between(-3, 3)), round(between(2, 8)), -40], up: [0, 1, 0] }),
    // The eye behind the scene, looking away from it.
    () => ({ ...make(['persp', 'frustum'][Math.floor(random() * 2)], null), eye: [0, 5, round(between(-90, -40))], centre: [0, 5, -200], up: [0, 1, 0] }),
    // A box beside the scene: clipping leaves nothing.
    () => make('ortho', { left: 100, right: round(between(150, 300)), bottom: 0, top: 50, near: 0, far: 200 }),
    // glOrtho with near beyond far, and with a negative near.
    () => make('ortho', { ...box(30), near: round(between(50, 120)), far: round(between(-60, 20)) }),
    () => make('ortho', { ...box(30), near: round(-between(10, 80)), far: round(between(10, 200)) }),
    // Far nearer than near, for both perspectives.
    () => make('persp', { fovy: round(between(10, 90)), near: round(between(40, 120)), far: round(between(1, 30)) }),
    () => make('frustum', { ...box(2), near: round(between(30, 80)), far: round(between(1, 20)) }),
    // View 1's camera: the red triangle in front of the others.
    () => ({ ...make('persp', { fovy: round(between(20, 60)), near: 1, far: 1500 }), ...PRESETS[1], values: { fovy: round(between(20, 60)), near: 1, far: 1500 } }),
    // Anything.
    () => make(['persp', 'ortho', 'frustum'][Math.floor(random() * 3)], null),
  ];
  function make(kind, values) {
    const v =
      values ??
      (kind === 'persp'
        ? { fovy: round(between(5, 150)), near: round(between(0.1, 30)), far: round(between(10, 2000)) }
        : kind === 'ortho'
          ? { ...box(60), near: round(between(-50, 50)), far: round(between(-50, 300)) }
          : { ...box(3), near: round(between(0.1, 20)), far: round(between(5, 1500)) });
    return { perspective: kind !== 'ortho', kind, values: v, ...camera() };
  }
  const out = [];
  for (let i = 0; out.length < count; ++i) {
    const state = classes[i % classes.length]();
    if (Object.keys(Setting.problems(state)).length === 0) out.push(state);
  }
  return out;
}

const SETTINGS = settings(270);
// View 1's camera (triangles 37.7 to 45.2 along the line of sight) with near
// and far through them, either way round.
const DEPTH_CASES = [[39, 1500], [1, 44], [39, 44], [44, 39], [50, 60], [1500, 39]].map(([near, far]) => ({ ...PRESETS[1], values: { fovy: 40, near, far } }));

// ---- The model ---------------------------------------------------------------------

const PLANES = ['left', 'right', 'bottom', 'top', 'near', 'far'];
// Signed distance of a clip point inside each plane, in the documented order.
const inside = ([x, y, z, w]) => [w + x, w - x, w + y, w - y, w + z, w - z];

// Sutherland and Hodgman against the six planes, each plane after the one
// before; a point on a plane is inside. Gives the kept points (clip
// coordinates, with the plane that made each new one) and the plane that
// left nothing.
function clipPrimitive(points, closed) {
  let kept = points.map((clip, k) => ({ clip, old: k, plane: null }));
  for (let p = 0; p < 6; ++p) {
    const next = [];
    const edges = closed ? kept.map((s, k) => [kept[(k + kept.length - 1) % kept.length], s]) : [[kept[0], kept[1]]];
    if (!closed && inside(kept[0].clip)[p] >= 0) next.push(kept[0]);
    for (const [s, e] of edges) {
      const a = inside(s.clip)[p];
      const b = inside(e.clip)[p];
      if (a * b < 0) next.push({ clip: s.clip.map((x, k) => x + ((e.clip[k] - x) * a) / (a - b)), old: null, plane: PLANES[p] });
      if (b >= 0) next.push(e);
    }
    if (next.length < points.length) return { kept: [], dropped: PLANES[p] };
    kept = next;
  }
  return { kept, dropped: null };
}

const toWindow = (c) => [((c[0] / c[3] + 1) * 800) / 2, ((c[1] / c[3] + 1) * 600) / 2, (c[2] / c[3] + 1) / 2];

function invert(m) {
  const a = m.map((row, r) => [...row, ...[0, 1, 2, 3].map((c) => (c === r ? 1 : 0))]);
  for (let c = 0; c < 4; ++c) {
    const pivot = [c, c + 1, c + 2, c + 3].filter((r) => r < 4).reduce((best, r) => (Math.abs(a[r][c]) > Math.abs(a[best][c]) ? r : best), c);
    [a[c], a[pivot]] = [a[pivot], a[c]];
    const p = a[c][c];
    a[c] = a[c].map((x) => x / p);
    for (let r = 0; r < 4; ++r) if (r !== c) a[r] = a[r].map((x, k) => x - a[r][c] * a[c][k]);
  }
  return a.map((row) => row.slice(4));
}

const matmul = (a, b) => a.map((row) => [0, 1, 2, 3].map((c) => row.reduce((s, x, k) => s + x * b[k][c], 0)));

// Everything the model says of a setting, from the documented matrices and
// the page's clip coordinates (checked equal to the model's own first).
function modelOf(state, facts) {
  const projection = expectedProjection(state);
  const modelview = expectedModelview(state);
  const vertices = SCENE.vertices.map((v, i) => {
    const eye = times(modelview, [...v.world, 1]);
    const clip = times(projection, eye);
    const scale = Math.max(1, ...clip.map(Math.abs));
    facts.vertices[i].clip.forEach((x, k) => assert.ok(Math.abs(x - clip[k]) <= 1e-4 * scale, `clip ${i + 1}: ${facts.vertices[i].clip} against ${clip}`));
    const pageClip = facts.vertices[i].clip; // the same point, to the page's rounding
    const planes = PLANES.filter((_, p) => inside(pageClip)[p] < 0);
    return { eye, clip: pageClip, behind: pageClip[3] < 0, planes, inside: planes.length === 0 };
  });
  const primitives = PRIMITIVES.map(([first, count]) => {
    const own = vertices.slice(first, first + count).map((v) => v.clip);
    const whole = vertices.slice(first, first + count).every((v) => v.inside);
    const { kept, dropped } = whole ? { kept: own.map((clip, k) => ({ clip, old: k, plane: null })), dropped: null } : clipPrimitive(own, count === 3);
    return { first, count, whole, dropped, kept, windows: kept.map((k) => toWindow(k.clip)) };
  });
  return { projection, modelview, vertices, primitives, unproject: invert(matmul(projection, modelview)) };
}

function expectedSummary(model) {
  const n = 15;
  const v = model.vertices.filter((x) => x.inside).length;
  const w = model.primitives.filter((p) => p.whole).length;
  const d = model.primitives.filter((p) => p.dropped).length;
  const c = 6 - w - d;
  if (model.vertices.every((x) => x.planes.includes('far'))) return 'Every one of the 15 vertices lies outside the far plane: the whole scene is clipped away and the window shows only the cleared white background.';
  if (d === 6) return 'None of the 15 vertices is inside the view volume, and clipping leaves nothing of any line or triangle: the window shows only the cleared white background.';
  if (v === n) return 'All 15 vertices are inside the view volume.';
  const words = [v === 0 ? 'None of the 15 vertices is inside the view volume.' : v === 1 ? '1 of 15 vertices is inside the view volume.' : `${v} of 15 vertices are inside the view volume.`];
  if (w) words.push(w === 1 ? '1 of the 6 lines and triangles lies wholly inside.' : `${w} of the 6 lines and triangles lie wholly inside.`);
  if (c === 6) words.push('All 6 lines and triangles cross a clip plane: GL cuts them there and draws the part inside.');
  else if (c) words.push(c === 1 ? '1 of the 6 lines and triangles crosses a clip plane: GL cuts it there and draws the part inside.' : `${c} of the 6 lines and triangles cross a clip plane: GL cuts them there and draws the part inside.`);
  if (d) words.push(d === 1 ? '1 of the 6 lines and triangles lies wholly outside and is dropped.' : `${d} of the 6 lines and triangles lie wholly outside and are dropped.`);
  return words.join(' ');
}

// What the window shows at a pixel centre, by the model: each triangle met
// by the ray through the pixel between the near and far planes (its depth
// where the ray meets the triangle's plane inside its corners), each axis
// as GL's one-pixel line of its kept segment (none when that is shorter
// than half a pixel: an axis seen end on); drawn in order, a later one at the same
// or a nearer stored depth replacing an earlier one (GL_LEQUAL). Null for
// the background; `close` when a decision rests on less than rounding.
function shownByRay(model, x, y) {
  const point = (z) => {
    const ndc = [(x / 800) * 2 - 1, (y / 600) * 2 - 1, z, 1];
    const h = times(model.unproject, ndc);
    return h.slice(0, 3).map((c) => c / h[3]);
  };
  const from = point(-1);
  const to = point(1);
  const ray = sub(to, from);
  let held = 16777215;
  let shown = null;
  let close = false;
  PRIMITIVES.forEach(([first, count], index) => {
    const primitive = model.primitives[index];
    let depth = null;
    if (count === 3) {
      const [a, b, c] = [0, 1, 2].map((k) => SCENE.vertices[first + k].world);
      const normal = cross(sub(b, a), sub(c, a));
      const facing = dot(normal, ray);
      if (Math.abs(facing) < 1e-12 * Math.hypot(...normal) * Math.hypot(...ray)) return;
      const t = dot(normal, sub(a, from)) / facing;
      const hit = from.map((f, k) => f + t * ray[k]);
      const sides = [[a, b], [b, c], [c, a]].map(([s, e]) => dot(cross(sub(e, s), sub(hit, s)), normal) / Math.hypot(...normal) / Math.hypot(...sub(e, s)));
      const margin = Math.min(...sides.map(Math.abs));
      if (t < -1e-9 || t > 1 + 1e-9) return;
      if (sides.some((s) => s < 0) && !sides.every((s) => s <= 0)) {
        if (margin < 1e-3 * Math.hypot(...sub(to, from))) close = true;
        return;
      }
      if (margin < 1e-3 * Math.hypot(...sub(to, from))) close = true;
      const clip = times(model.projection, times(model.modelview, [...hit, 1]));
      depth = (clip[2] / clip[3] + 1) / 2;
    } else {
      if (!primitive.windows.length) return;
      const [a, b] = primitive.windows;
      const d = [b[0] - a[0], b[1] - a[1]];
      if (Math.abs(Math.hypot(...d) - 0.5) < 1e-3) close = true;
      if (Math.hypot(...d) < 0.5) return;
      // GL's one-pixel line: along its longer axis between its ends, across
      // it the pixel whose centre lies within half a pixel.
      const steep = Math.abs(d[1]) > Math.abs(d[0]);
      const [along, across] = steep ? [y, x] : [x, y];
      const [a0, a1, d0, d1] = steep ? [a[1], a[0], d[1], d[0]] : [a[0], a[1], d[0], d[1]];
      const t = (along - a0) / d0;
      const gap = Math.abs(a1 + t * d1 - across);
      if (Math.abs(gap - 0.5) < 1e-3 || Math.abs(t) < 1e-3 || Math.abs(t - 1) < 1e-3) close = true;
      if (t < 0 || t > 1 || gap > 0.5) return;
      depth = a[2] + t * (b[2] - a[2]);
    }
    const stored = Math.round(Math.min(1, Math.max(0, depth)) * 16777215);
    if (Math.abs(stored - held) <= 2) close = true;
    if (stored <= held) {
      held = stored;
      shown = index;
    }
  });
  return { shown, close };
}

// The sample pixel of an inside vertex: its window point moved 1.5 px
// towards the centroid of what its primitive keeps.
function samplePixelOf(model, i, window) {
  const windows = model.primitives[primitiveOf(i)].windows;
  const c = [0, 1].map((k) => windows.reduce((s, p) => s + p[k], 0) / windows.length);
  const gap = Math.hypot(c[0] - window[0], c[1] - window[1]);
  const t = gap > 1.5 ? 1.5 / gap : 1;
  const p = [window[0] + (c[0] - window[0]) * t, window[1] + (c[1] - window[1]) * t];
  return [Math.min(799, Math.max(0, Math.floor(p[0]))), Math.min(599, Math.max(0, Math.floor(p[1])))];
}

// ---- The sentences -----------------------------------------------------------------

test('the classes a sentence must get right all occur among the settings', () => {
  const seen = new Set();
  for (const state of SETTINGS) {
    const facts = GL.factsOf(state, SCENE);
    const model = modelOf(state, facts);
    const p = state.values;
    if (model.vertices.every((v) => v.behind)) seen.add('eye behind the scene');
    if (model.primitives.every((x) => x.dropped)) seen.add('everything dropped');
    if (state.kind === 'ortho' && p.near > p.far) seen.add('ortho near > far');
    if (state.kind === 'ortho' && p.near < 0) seen.add('negative near');
    if (state.kind !== 'ortho' && p.far < p.near) seen.add(`${state.kind} far < near`);
    if (model.vertices.some((v) => v.behind) && model.vertices.some((v) => !v.behind)) seen.add('some vertices behind the eye');
    if (facts.vertices.some((v) => v.inside && v.hidden_by && v.hidden_by.endsWith('triangle'))) seen.add('hidden by a triangle');
    if (model.primitives.some((x) => x.dropped) && model.primitives.some((x) => !x.dropped && !x.whole)) seen.add('cut and dropped together');
  }
  const want = ['eye behind the scene', 'everything dropped', 'ortho near > far', 'negative near', 'persp far < near', 'frustum far < near', 'some vertices behind the eye', 'hidden by a triangle', 'cut and dropped together'];
  assert.deepEqual(want.filter((c) => !seen.has(c)), []);
});

test('the summary counts the vertices inside and the lines and triangles kept whole, cut and dropped', () => {
  for (const state of SETTINGS) {
    const facts = GL.factsOf(state, SCENE);
    assert.equal(facts.summary, expectedSummary(modelOf(state, facts)), JSON.stringify(state));
  }
  assert.equal(GL.factsOf(PRESETS[1], SCENE).summary, 'All 15 vertices are inside the view volume.');
});

test('each verdict and clipped primitive agrees with the clip test and clipping done here, in the documented plane order', () => {
  for (const state of SETTINGS) {
    const facts = GL.factsOf(state, SCENE);
    const model = modelOf(state, facts);
    const what = JSON.stringify(state);
    facts.vertices.forEach((v, i) => {
      const m = model.vertices[i];
      assert.equal(v.inside, m.inside, `${what} vertex ${i + 1}`);
      assert.equal(v.behind, m.behind, `${what} vertex ${i + 1}`);
      assert.equal(v.visible, m.inside && v.hidden_by === null);
      if (m.behind) {
        assert.equal(v.ndc, null);
        assert.equal(v.window, null);
        assert.equal(verdictOf(v), 'clipped: behind the eye (w < 0)');
      } else if (!m.inside) {
        assert.equal(verdictOf(v), `clipped: outside ${m.planes.join(', ')}`);
        assert.equal(v.hidden_by, null);
        assert.equal(v.depth_buffer, null);
      } else {
        // Where the page's rasterization finds nothing at the vertex's pixel,
        // the verdict says so (atlas_verdicts.test.mjs checks when that is).
        const drawn = v.sample.background ? /^inside, not drawn: its own (line|triangle)/ : /^inside, drawn$/;
        if (v.hidden_by) assert.equal(verdictOf(v), `inside, hidden by the ${v.hidden_by}`);
        else assert.match(verdictOf(v), drawn);
        assert.equal(v.depth_buffer, Math.round(((m.clip[2] / m.clip[3] + 1) / 2) * 16777215), `${what} vertex ${i + 1} depth`);
      }
    });
    const listed = model.primitives.filter((p) => !p.whole);
    assert.deepEqual(facts.clipped.map((c) => c.vertices[0] - 1), listed.map((p) => p.first), what);
    facts.clipped.forEach((c, k) => {
      const p = listed[k];
      assert.equal(c.dropped_by, p.dropped, `${what}: primitive from vertex ${p.first + 1}`);
      assert.deepEqual(c.result.map((r) => r.made_by ?? r.vertex), p.kept.map((q) => q.plane ?? p.first + q.old + 1), `${what}: primitive from vertex ${p.first + 1}`);
      c.result.forEach((r, j) => {
        const want = p.kept[j].clip;
        const scale = Math.max(1, ...want.map(Math.abs));
        r.clip.forEach((x, n) => assert.ok(Math.abs(x - want[n]) <= 1e-9 * scale, `${what}: new vertex ${j}`));
      });
    });
  }
});

test('near drops what lies before it, and cuts together with another plane in the documented order', () => {
  // View 1's camera with a field of view of 10 and near at 42: the red
  // triangle (about 37.7 to 43 away) is cut by near, the x axis's near part too.
  const narrow = { ...PRESETS[1], values: { fovy: 10, near: 42, far: 1500 } };
  const facts = GL.factsOf(narrow, SCENE);
  const model = modelOf(narrow, facts);
  const byNear = model.primitives.filter((p) => p.dropped === 'near').map((p) => NAMES[PRIMITIVES.findIndex(([f]) => f === p.first)]);
  assert.ok(byNear.length > 0, 'some primitive is dropped by near');
  for (const c of facts.clipped) {
    const p = model.primitives.find((q) => q.first === c.vertices[0] - 1);
    assert.equal(c.dropped_by, p.dropped, `primitive from vertex ${c.vertices[0]}`);
  }
  assert.ok(facts.clipped.some((c) => c.dropped_by === 'near'));
  // Near at 39 cuts the red triangle together with the top and bottom
  // planes: its new vertices come in the order clipping makes them.
  const cut = { ...narrow, values: { ...narrow.values, near: 39 } };
  const cutFacts = GL.factsOf(cut, SCENE);
  const red = cutFacts.clipped.find((c) => c.vertices[0] === 7);
  const redModel = modelOf(cut, cutFacts).primitives[3];
  assert.deepEqual(red.result.map((r) => r.made_by), redModel.kept.map((k) => k.plane));
  assert.deepEqual(red.result.map((r) => r.made_by), ['near', 'top', 'bottom', 'near']);
});

test("'hidden by' names what the ray through the vertex's sample pixel meets first, drawn in the viewer's order", () => {
  let checked = 0;
  let hidden = 0;
  for (const state of SETTINGS) {
    const facts = GL.factsOf(state, SCENE);
    const model = modelOf(state, facts);
    facts.vertices.forEach((v, i) => {
      if (!model.vertices[i].inside) {
        assert.equal(v.hidden_by, null);
        return;
      }
      const window = toWindow(model.vertices[i].clip);
      const [px, py] = samplePixelOf(model, i, window);
      const { shown, close } = shownByRay(model, px + 0.5, py + 0.5);
      if (close) return; // a decision within rounding: either answer is GL's
      const want = shown === null || shown === primitiveOf(i) ? null : NAMES[shown];
      assert.equal(v.hidden_by, want, `${JSON.stringify(state)} vertex ${i + 1} at pixel ${px}, ${py}`);
      checked += 1;
      hidden += want !== null;
      if (want && v.sample.own_depth !== null) assert.ok(v.sample.hider_depth_buffer <= v.sample.own_depth_buffer, 'the hider wins the depth test there');
      assert.deepEqual(v.sample.pixel, [px, py]);
    });
  }
  assert.ok(checked > 150 && hidden > 30, `${checked} vertices checked, ${hidden} hidden`);
});

test('the tally of verdicts counts each kind once, drawn first and clipped last, each hiding primitive apart', () => {
  const drawn = { inside: true, hidden_by: null, sample: {}, behind: false, clipped_by: [] };
  const hiddenBy = (name) => ({ ...drawn, hidden_by: name });
  const uncovered = { ...drawn, sample: { background: true } };
  const clipped = { inside: false, hidden_by: null, behind: false, clipped_by: ['far'] };
  const behind = { ...clipped, behind: true, clipped_by: ['near'] };
  const atEye = { ...clipped, clipped_by: [] };
  for (const [vertices, want] of [
    [[drawn], '1 drawn'],
    [[clipped, hiddenBy('red triangle'), drawn, clipped, hiddenBy('red triangle')], '1 drawn, 2 hidden by the red triangle and 2 clipped'],
    [[hiddenBy('green triangle'), hiddenBy('red triangle'), hiddenBy('green triangle')], '2 hidden by the green triangle and 1 hidden by the red triangle'],
    [[atEye, behind, uncovered, clipped], '1 inside but not drawn, 1 behind the eye, 1 in the plane of the eye and 1 clipped'],
  ]) assert.equal(verdictTally(vertices), want);
});

test("a vertex behind the eye is said to be dropped by clipping, with no divide and no window position", () => {
  let count = 0;
  for (const state of SETTINGS) {
    const facts = GL.factsOf(state, SCENE);
    for (const v of facts.vertices.filter((x) => x.clip[3] < 0)) {
      const steps = stepsOf(v, SCENE.viewport);
      assert.equal(steps.length, 4);
      assert.equal(steps[3], `w = ${fmt(v.clip[3])} < 0: the vertex is behind the eye (w < 0): clipping drops it; it has no device or window position.`);
      assert.ok(steps.every((line) => !/device =|window x|outside the/.test(line)), steps.join('\n'));
      count += 1;
    }
  }
  assert.ok(count > 100, `${count} vertices behind the eye`);
});

test('the caption looks from the eye toward the centre', () => {
  for (const state of SETTINGS) {
    const caption = GL.factsOf(state, SCENE).caption;
    const along = /looking along \(([^)]*)\)/.exec(caption)[1].split(', ').map(Number);
    assert.ok(dot(along, sub(state.centre, state.eye)) > 0, caption);
  }
});

// Where a triangle's corners lie along the line of sight against near and
// far, whichever way round: behind the eye (a perspective's depth not
// positive), wholly between, wholly outside, or cut by the plane (or both)
// whose depth lies strictly within the corners' span.
function depthRelation(dmin, dmax, perspective, near, far) {
  const [lo, hi] = [Math.min(near, far), Math.max(near, far)];
  if (perspective && dmax <= 0) return 'behind the eye';
  if (perspective && dmin <= 0) return 'it reaches behind the eye';
  if (lo <= dmin && dmax <= hi) return `wholly between near ${fmt(near)} and far ${fmt(far)}`;
  const cuts = [near, far].map((d) => dmin < d && d < dmax);
  if (cuts[0] && cuts[1]) return 'cut by both planes';
  if (cuts[0]) return `cut by the near plane at ${fmt(near)}`;
  if (cuts[1]) return `cut by the far plane at ${fmt(far)}`;
  return `wholly outside near ${fmt(near)} \u2026 far ${fmt(far)}: clipping drops it`;
}

test("the depth plot's triangles sit at their corners' mean depth along the line of sight, are stored between near and far whichever way round, and say where their corners lie", () => {
  const seen = new Set();
  for (const state of [...SETTINGS, ...DEPTH_CASES]) {
    const facts = GL.factsOf(state, SCENE);
    const model = modelOf(state, facts);
    const { near, far } = state.values;
    const profile = Depth.depthProfile(facts.projection.rows, facts.perspective, near, far, facts.vertices);
    assert.deepEqual([profile.curve[0][0], profile.curve.at(-1)[0]].map((d) => Number(d.toPrecision(9))), [near, far].map((d) => Number(d.toPrecision(9))));
    profile.triangles.forEach((t, k) => {
      const depths = [0, 1, 2].map((c) => -model.vertices[6 + 3 * k + c].eye[2]);
      const mean = (depths[0] + depths[1] + depths[2]) / 3;
      assert.ok(Math.abs(t.distance - mean) <= 1e-4 * Math.max(1, Math.abs(mean)), `${JSON.stringify(state)}: ${t.distance} against ${mean}`);
      assert.ok(Math.abs(t.nearest - Math.min(...depths)) <= 1e-4 * Math.max(1, Math.abs(mean)));
      assert.ok(Math.abs(t.farthest - Math.max(...depths)) <= 1e-4 * Math.max(1, Math.abs(mean)));
      assert.equal(t.inside, mean >= Math.min(near, far) && mean <= Math.max(near, far));
      const words = Depth.triangleDepthWords(t, NAMES[3 + k], facts.perspective, near, far);
      const read = /^the (\w+ triangle): depth along the line of sight (\S+) on average, (?:its corners from (\S+) to (\S+)|all its corners at (\S+)): (.+?)(?:; one step of the buffer spans (\S+) units there)?$/.exec(words);
      assert.ok(read, words);
      // One depth is said as one only when the corners print alike.
      const [low, high] = [Math.min(...depths), Math.max(...depths)].map(fmt);
      assert.equal(read[5] !== undefined, low === high, words);
      read.splice(3, 3);
      assert.deepEqual([read[1], read[3], read[4] !== undefined], [NAMES[3 + k], depthRelation(Math.min(...depths), Math.max(...depths), facts.perspective, near, far), t.inside], `${JSON.stringify(state)}: ${words}`);
      seen.add(read[3].replace(/-?\d[\d.e+-]*/g, 'N'));
    });
  }
  // Every relation occurs among the settings.
  assert.deepEqual(
    [...seen].sort(),
    ['behind the eye', 'cut by both planes', 'cut by the far plane at N', 'cut by the near plane at N', 'it reaches behind the eye', 'wholly between near N and far N', 'wholly outside near N \u2026 far N: clipping drops it'],
  );
  // View 1: the red triangle's corners lie 1950, 2250 and 1875 / sqrt(2475)
  // along the line of sight (eye (15, 20, 45) towards (0, 5, 0)).
  const one = GL.factsOf(PRESETS[1], SCENE);
  const red = Depth.depthProfile(one.projection.rows, true, 1, 1500, one.vertices).triangles[0];
  assert.deepEqual([fmt(red.distance), fmt(red.nearest)], [fmt(2025 / Math.sqrt(2475)), fmt(1875 / Math.sqrt(2475))]);
  assert.equal(
    Depth.triangleDepthWords(red, 'red triangle', true, 1, 1500),
    `the red triangle: depth along the line of sight ${fmt(2025 / Math.sqrt(2475))} on average, its corners from ${fmt(1875 / Math.sqrt(2475))} to ${fmt(2250 / Math.sqrt(2475))}: wholly between near 1 and far 1500; one step of the buffer spans ${fmt(red.step)} units there`,
  );
});

test("the box switched to glFrustum is as large as the box at the centre's depth", () => {
  for (const view of [2, 3, 5]) {
    const box = PRESETS[view];
    const depth = Math.hypot(...sub(box.centre, box.eye));
    const { state } = Setting.matched(box, 'frustum');
    const near = state.values.near;
    for (const key of ['left', 'right', 'bottom', 'top']) {
      const want = (box.values[key] * near) / depth;
      assert.ok(Math.abs(state.values[key] - want) <= 1e-5 * Math.max(1e-6, Math.abs(want)), `view ${view} ${key}: ${state.values[key]}, want ${want}`);
    }
  }
  // View 2: near 1, the box -5 ... 10 by 0 ... 15 at 45.
  assert.deepEqual(['left', 'right', 'bottom', 'top'].map((k) => Setting.matched(PRESETS[2], 'frustum').state.values[k]), [-0.111111, 0.222222, 0, 0.333333]);
});

test('switching kinds and back restores the typed values, unless something changed since', () => {
  const typed = Setting.withValue(PRESETS[1], 'fovy', 33.3);
  const away = Setting.switched(Setting.NO_SWITCHES, typed, 'ortho');
  assert.equal(away.state.kind, 'ortho');
  const back = Setting.switched(away.history, away.state, 'persp');
  assert.deepEqual(back.state, typed);
  // Changed in between: the matched projection of what is there now.
  const edited = Setting.withValue(away.state, 'left', -20);
  const matched = Setting.switched(away.history, edited, 'persp');
  assert.deepEqual(matched.state, Setting.matched(edited, 'persp').state);
  // Round the three kinds and back.
  const frustum = Setting.switched(away.history, away.state, 'frustum');
  const again = Setting.switched(frustum.history, frustum.state, 'ortho');
  assert.deepEqual(again.state, away.state);
  assert.deepEqual(Setting.switched(again.history, again.state, 'persp').state, typed);
});

test('a long link gives a few short notes', () => {
  const many = Array.from({ length: 30 }, (_, i) => `k${i}=1`).join('&');
  const { notes } = Setting.stateFromQuery(many, PRESETS[1]);
  assert.equal(notes.length, Setting.MAX_NOTES);
  assert.equal(notes.at(-1), '21 more notes about the link left out.');
  const long = Setting.stateFromQuery(Array.from({ length: 400 }, (_, i) => `${'x'.repeat(60)}${i}=1`).join('&'), PRESETS[1]).notes;
  assert.ok(long.join(' ').length <= Setting.MAX_NOTES_LENGTH + 60, long.join(' ').length);
});

test('no call list writes -0, and float rounding of 0 is said once, by the first such value', () => {
  for (const state of [...SETTINGS, ...Object.values(PRESETS)]) {
    const facts = GL.factsOf(state, SCENE);
    for (const call of [...facts.projection.gl_calls, ...facts.modelview.gl_calls, facts.calls]) assert.doesNotMatch(call, /(^|[^\d.e])-0(?![\d.e])/, call);
  }
  const cases = [
    [[[45, 1.5e-6, 3], [1, 2, 3]], 'Values such as 1.5e-06 beside values of size 45 are float rounding of 0: single precision keeps about 7 digits.'],
    [[null, [0, 0, 5], [-4.47035e-7, 0.9, 10]], 'Values such as -4.47035e-07 beside values of size 10 are float rounding of 0: single precision keeps about 7 digits.'],
    [[[2e-4, 10], [0, 1]], null], // more than 1e-5 of the largest
    [[[1e-5, 1]], 'Values such as 1e-05 beside values of size 1 are float rounding of 0: single precision keeps about 7 digits.'],
  ];
  for (const [tuples, want] of cases) {
    const found = roundingNoise(tuples);
    assert.equal(found && noiseSentence(found), want, JSON.stringify(tuples));
  }
  // View 2's camera looks straight down -z: its eye coordinates are exact.
  assert.equal(roundingNoise(GL.printedTuples(GL.factsOf(PRESETS[2], SCENE).vertices, [])), null);
});

test("a hidden vertex's words give its sample pixel and why the other primitive wins there, never 'nearer'", () => {
  const seen = new Set();
  const reversedOne = { ...PRESETS[1], values: { fovy: 40, near: 1500, far: 1 } };
  // From above the scene, the y axis's origin lies in the green triangle's plane, drawn later.
  const above = { ...PRESETS[1], eye: [0, 40, 15] };
  for (const state of [...SETTINGS, PRESETS[0], PRESETS[2], PRESETS[5], reversedOne, above]) {
    const facts = GL.factsOf(state, SCENE);
    const model = modelOf(state, facts);
    const reversed = state.values.far < state.values.near;
    facts.vertices.forEach((v, i) => {
      if (!v.hidden_by) return;
      const what = `${JSON.stringify(state)} vertex ${i + 1}`;
      const text = vertexWords(v, i + 1, 'a vertex', SCENE.viewport, reversed).text;
      const [px, py] = samplePixelOf(model, i, toWindow(model.vertices[i].clip));
      assert.ok(text.includes(`pixel (${px}, ${py})`), `${what} at ${px}, ${py} (${JSON.stringify(model.primitives[primitiveOf(i)].windows)}): ${text}`);
      assert.doesNotMatch(text.replace('with far nearer than near', ''), /nearer/, `${what}: ${text}`);
      const own = model.primitives[primitiveOf(i)];
      const ends = own.windows;
      const endOn = own.count === 2 && Math.hypot(ends[1][0] - ends[0][0], ends[1][1] - ends[0][1]) < 0.5;
      if (endOn) {
        assert.ok(text.endsWith(`the window shows the ${v.hidden_by} at its pixel (${px}, ${py}): its own line, seen end on, is shorter than a pixel and covers none.`), `${what}: ${text}`);
        seen.add('end on');
        return;
      }
      const hider = NAMES.indexOf(v.hidden_by);
      if (/wins the depth test/.test(text)) {
        assert.equal(text.endsWith('; with far nearer than near, window depth grows toward the eye, so the farther surface wins.'), reversed, `${what}: ${text}`);
        seen.add(reversed ? 'wins, reversed' : 'wins');
      }
      if (/the same stored depth/.test(text)) {
        // Said to lie in the triangle's plane only when its line does.
        const [a, b, c] = [0, 1, 2].map((k) => SCENE.vertices[PRIMITIVES[hider][0] + k].world);
        const normal = cross(sub(b, a), sub(c, a));
        const line = [0, 1].map((k) => SCENE.vertices[PRIMITIVES[primitiveOf(i)][0] + k].world);
        const inPlane = own.count === 2 && hider >= 3 && line.every((p) => dot(normal, sub(p, a)) === 0);
        assert.equal(/its line lies in that triangle’s plane/.test(text), inPlane, `${what}: ${text}`);
        seen.add('same depth');
      }
    });
  }
  assert.deepEqual([...seen].sort(), ['end on', 'same depth', 'wins', 'wins, reversed']);
});

test("a link's escapes are decoded as decodeURIComponent decodes them, a malformed one found without it; notes said once, cut on whole characters", async () => {
  const { decoded, merged, shown } = await import('../learn/atlas/model/link_text.js');
  // Seeded random parts of escapes (valid, truncated, overlong, surrogate,
  // past U+10FFFF), letters and a stray %, against the platform's decoder.
  let seed = 7;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
  const pieces = ['a', '%41', '%E2%82%AC', '%E2%82', '%C0%AF', '%ED%A0%80', '%F4%90%80%80', '%F0%9F%98%80', '%', '%Z', '%4', '%c3%a9', '%80', '%FF'];
  for (let i = 0; i < 2000; ++i) {
    const text = Array.from({ length: 1 + Math.floor(next() * 4) }, () => pieces[Math.floor(next() * pieces.length)]).join('');
    let want;
    try {
      want = decodeURIComponent(text);
    } catch {
      want = null;
    }
    assert.equal(decoded(text), want, text);
  }
  const emoji = `${'x'.repeat(39)}\u{1F600}tail`;
  assert.equal(shown(emoji), `${'x'.repeat(39)}\u2026`, 'no half of a surrogate pair');
  assert.deepEqual(merged(['a.', 'b.', 'a.']), ['a (2 times).', 'b.']);
  const { notes } = Setting.stateFromQuery(Array.from({ length: 20000 }, () => 'a=%Z').join('&'), PRESETS[1]);
  assert.deepEqual(notes, ['\u201ca=%Z\u201d dropped: a malformed % escape (20000 times).']);
});

test("the lesson's done= is read as every other key: a part given again, or what is not a step, is named", async () => {
  const Lesson = await import('../learn/atlas/model/lesson_steps.js');
  const cases = [
    [['done=1.3'], [1, 3], []],
    [['done=1', 'done=2', 'done=3'], [1], [/^done is given 3 times: only the first, “done=1”, is read\.$/]],
    [['done=<img src=x>.1.99.-1.1e1.3'], [1, 3], [/^“<img src=x>”, “99”, “-1” and “1e1” in done= are not read: done lists the steps done, 1 to 8, between dots\.$/]],
    [['done=%Z.1'], [], [/^“done=%Z.1” dropped: a malformed % escape\.$/]],
    [['done=a.b.c.d.e.2'], [2], [/^“a”, “b”, “c” and 2 more in done= are not read/]],
  ];
  for (const [parts, done, notes] of cases) {
    const read = Lesson.doneFrom(parts);
    assert.deepEqual(read.done, done, parts.join('&'));
    assert.equal(read.notes.length, notes.length, read.notes.join(' '));
    notes.forEach((pattern, i) => assert.match(read.notes[i], pattern));
  }
});
