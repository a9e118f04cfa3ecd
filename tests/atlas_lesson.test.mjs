// The lesson's tasks and words (learn/atlas/model/lesson_steps.js) and the comparison's
// (learn/atlas/model/differences.js) against a model written here: the documented
// matrices (atlas_expected.mjs), clipping by the six planes in GL's order,
// and the documented depth-buffer step. Each task is checked for the
// recorded setting, its solution and settings that nearly solve it, then
// page and model must agree over seeded random settings of every class.
// Usage: node --test tests/atlas_lesson.test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';
import * as Lesson from '../learn/atlas/model/lesson_steps.js';
import { comparisonWords } from '../learn/atlas/model/differences.js';
import { triedFacts } from '../learn/atlas/model/facts.js';
import * as Setting from '../learn/atlas/model/setting.js';
import { fmt } from '../learn/atlas/model/numbers.js';
import { expectedModelview, expectedProjection, PRESETS, randomSettings, SCENE, times } from './atlas_expected.mjs';

const kindOf = (s) => s.kind ?? (s.perspective ? 'persp' : 'ortho');
const preset = (view) => ({ ...PRESETS[view], kind: PRESETS[view].perspective ? 'persp' : 'ortho' });
const VIEWS = new Map([
  ...['1', '2', '3', '4', '5', '6', '7', '0'].map((v) => [v, { state: preset(v), draws: true, picture: { 1: 'a', 6: 'a', 2: 'b', 3: 'b', 0: 'b' }[v] ?? `view ${v}`, noneInside: v === '4' }]),
  ...['8', '9', '10', '11', '12', '13'].map((v) => [v, { state: null, draws: false, picture: 'black', noneInside: false }]),
]);
const PLANES = [['left', 0, -1], ['right', 0, 1], ['bottom', 1, -1], ['top', 1, 1], ['near', 2, -1], ['far', 2, 1]];

// Every vertex's way to the window, and what clipping keeps of each line
// and triangle, with the plane that made each new vertex.
function modelOf(state) {
  const projection = expectedProjection({ ...state, perspective: kindOf(state) === 'persp', kind: kindOf(state) });
  const modelview = expectedModelview(state);
  const windowOf = (clip) => [(clip[0] / clip[3] + 1) * 400, (clip[1] / clip[3] + 1) * 300, (clip[2] / clip[3] + 1) / 2];
  const vertices = SCENE.vertices.map((v) => {
    const eye = times(modelview, [...v.world, 1]);
    const clip = times(projection, eye);
    const inside = PLANES.every(([, axis, sign]) => sign * clip[axis] <= clip[3]);
    return { ...v, eye, clip, inside, window: clip[3] > 0 ? windowOf(clip) : null };
  });
  const primitives = [];
  for (let first = 0; first < vertices.length; ) {
    const count = vertices[first].primitive === 'line' ? 2 : 3;
    let polygon = vertices.slice(first, first + count).map((v) => ({ clip: v.clip, made: null }));
    for (const [plane, axis, sign] of PLANES) {
      const distance = (p) => p.clip[3] - sign * p.clip[axis];
      const kept = [];
      const edges = count === 2 ? [[0, 1]] : polygon.map((_, i) => [i, (i + 1) % polygon.length]);
      if (count === 2) {
        if (polygon.length < 2) break;
        const [a, b] = polygon;
        const [da, db] = [distance(a), distance(b)];
        if (da < 0 && db < 0) polygon = [];
        else if (da < 0 || db < 0) {
          const t = da / (da - db);
          const cut = { clip: a.clip.map((x, k) => x + t * (b.clip[k] - x)), made: plane };
          polygon = da < 0 ? [cut, b] : [a, cut];
        }
        continue;
      }
      for (const [i, j] of edges) {
        const [a, b] = [polygon[i], polygon[j]];
        const [da, db] = [distance(a), distance(b)];
        if (da >= 0) kept.push(a);
        if (da >= 0 !== db >= 0) kept.push({ clip: a.clip.map((x, k) => x + (da / (da - db)) * (b.clip[k] - x)), made: plane });
      }
      polygon = kept;
    }
    primitives.push({ first: first + 1, color: vertices[first].color, polygon: polygon.map((p) => ({ ...p, window: windowOf(p.clip) })) });
    first += count;
  }
  return { projection, modelview, vertices, primitives };
}

// The model's answer to each task, with the recorded setting of its view.
const mean = (xs) => xs.reduce((s, x) => s + x, 0) / xs.length;
const triangle = (model, first) => model.vertices.slice(first - 1, first + 2);
const width = (corners) => Math.max(...corners.map((v) => v.window[0])) - Math.min(...corners.map((v) => v.window[0]));
const depthStep = (state, d) => {
  const { near: n, far: f } = state.values;
  return kindOf(state) === 'ortho' ? Math.abs(f - n) / (2 ** 24 - 1) : Math.abs((d * d * (f - n)) / (f * n * (2 ** 24 - 1)));
};
const MODEL_DONE = {
  1: (s) => {
    const m = modelOf(s);
    const [red, blue] = [triangle(m, 7), triangle(m, 13)];
    return [...red, ...blue].every((v) => v.inside) && Math.abs(width(red) - width(blue)) <= 1;
  },
  2: (s, r) => {
    if (s.eye.every((x, k) => x === r.eye[k])) return false;
    const [a, b] = [modelOf(r), modelOf(s)];
    return a.primitives.every((p, i) => p.polygon.length === b.primitives[i].polygon.length && p.polygon.every((q, k) => [0, 1].every((c) => Math.abs(q.window[c] - b.primitives[i].polygon[k].window[c]) <= 1e-3)));
  },
  3: (s, r) => kindOf(s) === kindOf(r) && ['eye', 'centre', 'up'].every((n) => s[n].every((x, k) => x === r[n][k])) && Object.keys(r.values).every((k) => k === 'far' || s.values[k] === r.values[k]) && modelOf(s).vertices.every((v) => -v.clip[3] <= v.clip[2] && v.clip[2] <= v.clip[3]),
  4: (s) => modelOf(s).primitives.find((p) => p.first === 7).polygon.some((p) => p.made === 'near'),
  5: (s) => {
    const apex = modelOf(s).vertices[8];
    return kindOf(s) === 'persp' && apex.window !== null && Math.abs(apex.window[1] - 600) <= 1;
  },
  6: (s) => {
    const m = modelOf(s);
    return m.vertices.every((v) => v.inside) && depthStep(s, mean(triangle(m, 13).map((v) => -v.eye[2]))) < 1e-5;
  },
  7: (s) => {
    const origin = modelOf(s).vertices[0];
    return kindOf(s) === 'frustum' && fmt(s.values.left) !== fmt(-s.values.right) && origin.inside && origin.window[0] < 800 / 3;
  },
  8: (s, r) => kindOf(s) === kindOf(r) && Object.keys(r.values).every((k) => s.values[k] === r.values[k]) && modelOf(s).primitives.every((p) => p.polygon.length === 0),
};

// The facts of a setting and of its step view's recorded preset, as the
// page computes them, and the step's context from them.
const contextOf = (n, state) => {
  const view = Lesson.stepOf(n).view;
  const recorded = triedFacts(preset(view), SCENE, view);
  return Lesson.contextOf(triedFacts(state, SCENE, view, recorded), recorded, VIEWS);
};
const pageDone = (n, state) => Lesson.stepOf(n).check(contextOf(n, state)).done;
const solutionOf = (n) => Lesson.solutionOf(Lesson.stepOf(n), contextOf(n, preset(Lesson.stepOf(n).view))).state;
const withValues = (state, values) => ({ ...state, values: { ...state.values, ...values } });

// For each step: settings that nearly do the task, made from its solution.
const NEARLY = {
  1: (s) => [Setting.matched(preset('1'), 'frustum').state, withValues(s, { left: s.values.left / 4, right: s.values.right / 4 })],
  2: (s) => [{ ...s, eye: [0.5, 0, 90] }, { ...s, eye: [0, 0, 300] }],
  3: (s) => [withValues(s, { far: 309.5 }), { ...withValues(s, { far: 400 }), eye: [0, 0, 301] }, withValues(s, { far: -400 })],
  4: (s) => {
    const depths = modelOf(s).vertices.slice(6, 9).map((v) => -v.eye[2]);
    return [withValues(s, { near: Math.min(...depths) - 0.01 }), withValues(s, { near: Math.max(...depths) + 0.01 })];
  },
  5: (s) => [withValues(s, { fovy: s.values.fovy + 0.3 }), withValues(s, { fovy: s.values.fovy - 0.3 })],
  6: (s) => [withValues(s, { near: s.values.near * 0.85 }), withValues(s, { near: 40 })],
  7: (s) => [Setting.matched(preset('1'), 'frustum').state, withValues(s, { left: s.values.left - 0.1, right: s.values.right - 0.1 })],
  8: (s) => [{ ...s, centre: [15, 20, 0] }, withValues(s, { fovy: 60 })],
};

test('each task: the recorded setting does not do it, the solution does, and settings that nearly do it do not; the model agrees each time', () => {
  for (const [i, step] of Lesson.STEPS.entries()) {
    const n = i + 1;
    const recorded = preset(step.view);
    const solution = solutionOf(n);
    assert.deepEqual(Setting.problems(solution), {}, `step ${n}: its solution can be drawn`);
    const cases = [['recorded', recorded, false], ['solution', solution, true], ...NEARLY[n](solution).map((s, k) => [`nearly ${k + 1}`, s, false])];
    for (const [name, state, want] of cases) {
      assert.equal(MODEL_DONE[n](state, recorded), want, `step ${n}, ${name}: the model`);
      assert.equal(pageDone(n, state), want, `step ${n}, ${name}: the page says ${Lesson.stepOf(n).check(contextOf(n, state)).said}`);
    }
  }
});

const SETTINGS = randomSettings(42, 160, (state) => Object.keys(Setting.problems(state)).length === 0);

test('over random settings the page and the model agree on every task', () => {
  for (const [i, step] of Lesson.STEPS.entries()) {
    const n = i + 1;
    const recorded = preset(step.view);
    // Each setting as it comes, and (for the tasks that allow one change
    // only) with that change alone.
    const states = [...SETTINGS, ...SETTINGS.slice(0, 40).map((s) => (n === 3 ? withValues(recorded, { far: s.values.far }) : n === 8 ? { ...recorded, eye: s.eye, centre: s.centre } : s))];
    let done = 0;
    for (const state of states) {
      const want = MODEL_DONE[n](state, recorded);
      done += want;
      assert.equal(pageDone(n, state), want, `step ${n}: ${JSON.stringify(state)}`);
    }
    assert.ok(done < states.length, `step ${n}: every setting does it`);
  }
});

test("the steps' words are made from the setting in force: its numbers are the model's", () => {
  const words = (n, state) => Lesson.stepWords(Lesson.stepOf(n), contextOf(n, state));
  // Every step's words, for its own recorded setting and for every random
  // one, are made without fault.
  for (const [i, step] of Lesson.STEPS.entries()) {
    for (const state of [preset(step.view), ...SETTINGS]) {
      const made = words(i + 1, state);
      // (A distance is never negative: what lies behind the eye is said so.)
      assert.ok([made.look, made.why, made.check.said].every((text) => typeof text === 'string' && text.length > 20 && !/NaN|undefined|Infinity|-[\d.]+(e[-+]?\d+)? away/.test(text)), `step ${i + 1}: ${JSON.stringify(made)}`);
    }
  }
  // The eye moved into the scene, along the line of sight: what lies behind
  // it is said to, never at a negative distance.
  for (const [n, said] of [
    [2, /its nearest vertex, 11 behind the eye, is nearer than near at 0: /],
    [3, /the scene’s vertices lie from 11 behind the eye to 19 away, /],
  ]) {
    const made = words(n, { ...preset(Lesson.stepOf(n).view), eye: [0, 0, 9] });
    assert.match(`${made.why} ${made.check.said}`, said, `step ${n}`);
  }
  let frustums = 0;
  for (const state of SETTINGS) {
    const m = modelOf(state);
    const depths = (first) => triangle(m, first).map((v) => -v.eye[2]);
    // Step 1: a box names no scale; a frustum with both triangles in front
    // gives their mean depths and the ratio of the nearer to the farther.
    const one = words(1, state).why;
    const [red, blue] = [mean(depths(7)), mean(depths(13))];
    if (kindOf(state) === 'ortho') assert.match(one, /divides by nothing/);
    else if (Math.max(...depths(7)) > 0 && Math.max(...depths(13)) > 0) {
      frustums += 1;
      // (The viewer's rotation is single precision: the last digits may differ.)
      const said = /lies (\S+) away on average, the blue one (\S+), so the .* about (\S+) of the/.exec(one);
      assert.ok(said, one);
      const close = (text, want) => Math.abs(Number(text) - want) <= 1e-5 * Math.abs(want);
      assert.ok(close(said[1], red) && close(said[2], blue) && close(said[3], Math.min(red, blue) / Math.max(red, blue)), `${one} against ${red}, ${blue}`);
    }
    // Step 3: the number of vertices beyond the far plane.
    const beyond = m.vertices.filter((v) => v.clip[2] > v.clip[3]).length;
    assert.ok(words(3, state).why.includes(`and ${beyond} of the 15 are beyond the far plane`), words(3, state).why);
    // Step 5: gluPerspective's y scale.
    if (kindOf(state) === 'persp') assert.ok(words(5, state).why.includes(`= ${fmt(1 / Math.tan((state.values.fovy * Math.PI) / 360))} (row 2`), words(5, state).why);
    // Step 6: the documented step at the blue triangle's mean depth.
    const step = depthStep(state, blue);
    const spans = /^One step at the blue triangle spans (\S+) units/.exec(words(6, state).check.said);
    assert.ok(spans && Math.abs(Number(spans[1]) - step) <= 1e-4 * step, `${words(6, state).check.said} against ${step}`);
    // Step 8: how many lines and triangles keep something.
    const kept = m.primitives.filter((p) => p.polygon.length).length;
    assert.match(words(8, state).why, kept ? new RegExp(`something of ${kept} of the 6`) : /leaves nothing/);
  }
  assert.ok(frustums > 25, `${frustums} frustums with both triangles in front`);
});

test('the steps, and the steps done as the link keeps them', () => {
  assert.equal(Lesson.STEPS.length, 8);
  assert.deepEqual(Lesson.doneOf('3.1.x.99.1.0.8'), [1, 3, 8]);
  assert.deepEqual(Lesson.doneOf(undefined), []);
  assert.equal(Lesson.doneText([3, 1, 3]), '1.3');
  assert.equal(Lesson.addressOf(3, [2, 1]), 'lesson-3?done=1.2');
  assert.equal(Lesson.addressOf(3, [], 'try=ortho'), 'lesson-3?try=ortho');
  assert.equal(Lesson.addressOf(1, []), 'lesson-1');
  assert.equal(Lesson.stepOf(0), null);
  assert.equal(Lesson.stepOf(9), null);
});

test('the comparison says why: a box moved along its line of sight, a field of view, the same calls', () => {
  const words = (a, b) => comparisonWords(triedFacts(preset(a), SCENE, a), triedFacts(preset(b), SCENE, b), `view ${a}`, `view ${b}`).join(' ');
  assert.match(words('2', '3'), /Only the eye moves, along its line of sight, from 45 to 90 .* only every depth changes, all by 45, and their order stays\. .*the page draws every line and triangle at the same pixels\./);
  assert.match(words('2', '4'), /But the near and far planes do not hold the same vertices in both/);
  const ratio = Math.tan(Math.PI / 9) / Math.tan(Math.PI / 18);
  assert.ok(words('1', '7').includes(`is ${fmt(ratio)} times as large in view 7 as in view 1`), words('1', '7'));
  assert.match(words('1', '6'), /^Both make the same calls: gluPerspective\(40, 1\.33333, 1, 1500\); gluLookAt\(15, 20, 45, 0, 5, 0, 0, 1, 0\)\.$/);
  assert.match(words('2', '5'), /The camera is the same, so every vertex has the same eye coordinates in both/);
  // Over random pairs: "the same pixels" exactly when the model draws every
  // kept point at the same place.
  for (let i = 0; i + 1 < 80; i += 2) {
    const [a, b] = [SETTINGS[i], { ...SETTINGS[i], eye: SETTINGS[i].eye.map((x, k) => SETTINGS[i].centre[k] + 2 * (x - SETTINGS[i].centre[k])) }];
    const said = comparisonWords(triedFacts(a, SCENE, '1'), triedFacts(b, SCENE, '1'), 'a', 'b').join(' ');
    assert.equal(/at the same pixels/.test(said), MODEL_DONE[2](b, a), said);
  }
});
