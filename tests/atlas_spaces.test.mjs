// The page's spaces against a model written here: the warp into the
// device cube (learn/atlas/model/outside_geometry.js), every matrix entry's formula
// (learn/atlas/model/formulas.js) and the depth curve (learn/atlas/model/depth.js),
// over every kind and seeded random settings.
// Usage: node --test tests/atlas_spaces.test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { depthCurve, halfDepthAt, halfWords, ticksOf } from '../learn/atlas/model/depth.js';
import { entryFormula, frustumWords } from '../learn/atlas/model/formulas.js';
import * as GL from '../learn/atlas/model/pipeline.js';
import { fmt } from '../learn/atlas/model/numbers.js';
import { warped, warpMatrix } from '../learn/atlas/model/outside_geometry.js';
import * as Setting from '../learn/atlas/model/setting.js';
import { expectedModelview, expectedProjection, randomSettings, SCENE, times } from './atlas_expected.mjs';

const SETTINGS = randomSettings(7, 150, (state) => Object.keys(Setting.problems(state)).length === 0, (i) => GL.KINDS[i % 3]);
const close = (a, b, tolerance) => Math.abs(a - b) <= tolerance * Math.max(1, Math.abs(b));

test("the warp: world at 0, eye space at 1, and at 2 every vertex in front of the eye at its device coordinates (z drawn towards the eye), the page's and the model's", () => {
  let checked = 0;
  for (const state of SETTINGS) {
    const facts = GL.factsOf(state, SCENE);
    const [P, M] = [facts.projection.rows, facts.modelview.rows];
    const model = { P: expectedProjection(state), M: expectedModelview(state) };
    for (const vertex of facts.vertices) {
      assert.deepEqual(warped(warpMatrix(P, M, 0), vertex.world).map((x, k) => close(x, vertex.world[k], 1e-12)), [true, true, true]);
      const eye = warped(warpMatrix(P, M, 1), vertex.world);
      assert.ok(eye.every((x, k) => close(x, vertex.eye[k], 1e-9)), `${JSON.stringify(state)}: eye ${eye} against ${vertex.eye}`);
      // The cube is drawn with its z negated: (x, y, -z) of the device.
      const drawn = warped(warpMatrix(P, M, 2), vertex.world);
      const device = drawn && [drawn[0], drawn[1], -drawn[2]];
      const clip = times(model.P, times(model.M, [...vertex.world, 1]));
      if (vertex.clip[3] <= 0) {
        assert.equal(device, null, 'a vertex behind the eye has no place in the cube');
        continue;
      }
      checked += 1;
      assert.ok(device.every((x, k) => close(x, vertex.ndc[k], 1e-9)), `${JSON.stringify(state)}: device ${device} against the table's ${vertex.ndc}`);
      // The model's double-precision camera differs from GLU's float one
      // in the seventh digit.
      assert.ok(device.every((x, k) => close(x, clip[k] / clip[3], 1e-4)), `${JSON.stringify(state)}: device ${device} against the model's ${clip.map((x) => x / clip[3])}`);
    }
  }
  assert.ok(checked > 600, `${checked} vertices in front of the eye`);
  // The volume's corners become the cube's.
  const facts = GL.factsOf(Setting.stateOf({ projection: { values: { fovy: 40, near: 1, far: 1500 } }, perspective: true, projection_call: 'gluPerspective', modelview: { values: { eye: [15, 20, 45], direction: [-15, -15, -45].map((x) => x / Math.hypot(15, 15, 45)), up: [0, 1, 0] } }, vertices: SCENE.vertices }), SCENE);
  const toWorld = (ndc) => {
    const clip = GL.apply(invert4(times4(facts.projection.rows, facts.modelview.rows)), [...ndc, 1]);
    return clip.slice(0, 3).map((x) => x / clip[3]);
  };
  for (const corner of [[-1, -1, -1], [1, 1, 1], [1, -1, 1], [-1, 1, -1]]) {
    const at = warped(warpMatrix(facts.projection.rows, facts.modelview.rows, 2), toWorld(corner));
    assert.ok([at[0], at[1], -at[2]].every((x, k) => Math.abs(x - corner[k]) < 1e-6), `${at} against ${corner}`);
  }
});
const times4 = (a, b) => a.map((row) => [0, 1, 2, 3].map((c) => row.reduce((s, x, k) => s + x * b[k][c], 0)));
function invert4(m) {
  // Cramer's rule by cofactors, written apart from the page's elimination.
  const minor = (r, c) => {
    const rows = m.filter((_, i) => i !== r).map((row) => row.filter((_, j) => j !== c));
    const [a, b, d] = rows;
    return a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) + a[2] * (b[0] * d[1] - b[1] * d[0]);
  };
  const cof = m.map((row, r) => row.map((_, c) => ((r + c) % 2 ? -1 : 1) * minor(r, c)));
  const det = m[0].reduce((s, x, c) => s + x * cof[0][c], 0);
  return cof[0].map((_, r) => cof.map((row) => row[r] / det));
}

// The numbers of a formula, evaluated: cot(x°), tuples' dot products, the
// four operations and parentheses, as the page writes them.
function evaluate(text) {
  const tuples = [];
  let expression = text.replace(/\(([^()]*,[^()]*)\)/g, (_, inner) => {
    tuples.push(inner.split(',').map(Number));
    return `T${tuples.length - 1}`;
  });
  expression = expression
    .replace(/T(\d+) \u00b7 T(\d+)/g, (_, a, b) => `(${tuples[a].reduce((s, x, k) => s + x * tuples[b][k], 0)})`)
    .replace(/cot\(([^°]+)°\)/g, (_, x) => `(1 / Math.tan(${x} * Math.PI / 180))`)
    .replace(/\u00f7/g, '/')
    .replace(/\u00d7/g, '*')
    .replace(/\u2212/g, '-')
    .replace(/--/g, '- -');
  assert.match(expression, /^[-+*/(). \deMathtanPI]+$/, `cannot evaluate ${text}`);
  return Function(`return ${expression}`)();
}

test("every matrix entry's formula, with its numbers put in, gives the entry to the digits shown, for every kind", () => {
  let evaluated = 0;
  for (const state of SETTINGS) {
    const facts = GL.factsOf(state, SCENE);
    for (const which of ['projection', 'modelview']) {
      const rows = facts[which].rows;
      for (let r = 0; r < 4; ++r) {
        for (let c = 0; c < 4; ++c) {
          const made = entryFormula(state, which, r, c, rows[r][c]);
          assert.ok(made.text.includes(fmt(rows[r][c])), made.text);
          if (made.numbers === null) {
            // A constant of the call: the entry is that constant.
            assert.equal(Number(made.formula), rows[r][c] + 0, `${which} ${r},${c}: ${made.text}`);
            continue;
          }
          if (which === 'modelview' && c < 3) {
            const row = made.numbers.slice(1, -1).split(', ').map(Number);
            assert.ok(close(row[c], rows[r][c], 1e-5), made.text);
            continue;
          }
          // Six digits each way: the cancellation in (r + l) / (r - l)
          // and the like is bounded by the operands' size.
          const value = evaluate(made.numbers);
          const operands = made.numbers.match(/-?\d[\d.e+-]*/g).map(Number).map(Math.abs);
          const scale = Math.max(1, ...operands) ** 2;
          assert.ok(Math.abs(value - rows[r][c]) <= 2e-5 * scale * Math.max(1, Math.abs(rows[r][c])), `${which} ${r},${c}: ${made.text} evaluates to ${value}`);
          evaluated += 1;
        }
      }
    }
  }
  assert.ok(evaluated > 900, `${evaluated} formulas evaluated`);
  // The formulas by their call.
  const of = (kind) => SETTINGS.find((s) => s.kind === kind);
  assert.equal(entryFormula(of('persp'), 'projection', 0, 0, 0).formula, 'cot(fovy / 2) \u00f7 aspect');
  assert.equal(entryFormula(of('frustum'), 'projection', 0, 2, 0).formula, '(right + left) \u00f7 (right \u2212 left)');
  assert.equal(entryFormula(of('frustum'), 'projection', 2, 3, 0).formula, '\u22122 \u00d7 far \u00d7 near \u00f7 (far \u2212 near)');
  assert.equal(entryFormula(of('ortho'), 'projection', 0, 3, 0).formula, '\u2212(right + left) \u00f7 (right \u2212 left)');
  assert.equal(entryFormula(of('ortho'), 'modelview', 1, 3, 0).formula, '\u2212screen up \u00b7 eye');
  assert.deepEqual(entryFormula(of('frustum'), 'projection', 1, 1, 0).fields, ['near', 'bottom', 'top']);
});

test('the depth curve is the documented window depth, its half-way depth and its words', () => {
  for (const state of SETTINGS) {
    const p = state.values;
    const P = GL.factsOf(state, SCENE).projection.rows;
    const documented = (d) => {
      // glOrtho: z_ndc = (-2 (-d) - (f + n)) / (f - n); a frustum:
      // z_ndc = (f + n) / (f - n) - 2 f n / ((f - n) d).
      const ndc = state.kind === 'ortho' ? (2 * d - (p.far + p.near)) / (p.far - p.near) : (p.far + p.near) / (p.far - p.near) - (2 * p.far * p.near) / ((p.far - p.near) * d);
      return (ndc + 1) / 2;
    };
    const curve = depthCurve(P, state.kind !== 'ortho', p.near, p.far, 16);
    assert.ok(close(curve[0].d, p.near, 1e-12) && close(curve.at(-1).d, p.far, 1e-9));
    for (const point of curve) {
      assert.ok(Math.abs(point.depth - documented(point.d)) < 1e-9, `${JSON.stringify(state)} at ${point.d}: ${point.depth} against ${documented(point.d)}`);
      assert.equal(point.stored, Math.round(Math.min(1, Math.max(0, point.depth)) * (2 ** 24 - 1)));
    }
    const half = halfDepthAt(P);
    assert.ok(Math.abs(documented(half) - 0.5) < 1e-9);
    const want = state.kind === 'ortho' ? (p.near + p.far) / 2 : (2 * p.far * p.near) / (p.far + p.near);
    assert.ok(close(half, want, 1e-9), `${half} against ${want}`);
    assert.ok(halfWords(P, state.kind !== 'ortho', p.near, p.far).includes(`a depth of ${fmt(half)}`));
  }
  assert.deepEqual(ticksOf(1, 1500, true), [1, 10, 100, 1000]);
  assert.deepEqual(ticksOf(0, 200, false), [0, 50, 100, 150, 200]);
  assert.deepEqual(ticksOf(200, 30, false), [50, 100, 150, 200]);
});

test("glFrustum's sides lie on the near plane: its field of view, and the zoom when near alone moves", () => {
  for (const state of SETTINGS.filter((s) => s.kind === 'frustum')) {
    const p = state.values;
    const vertical = ((Math.atan(p.top / p.near) + Math.atan(-p.bottom / p.near)) * 180) / Math.PI;
    const words = frustumWords(state, null);
    assert.ok(words.includes(`a field of view of ${fmt(vertical)}\u00b0 up and down`), words);
    const nearer = { ...state, values: { ...p, near: p.near * 5 } };
    const zoomed = frustumWords(nearer, state);
    assert.ok(zoomed.includes(`from ${fmt(p.near)} to ${fmt(p.near * 5)}`) && zoomed.includes('drawn 5 times as large'), zoomed);
    // Another change with near is no zoom of the same sides.
    assert.doesNotMatch(frustumWords({ ...nearer, values: { ...nearer.values, top: p.top + 1 } }, state), /zoom/);
  }
  assert.equal(frustumWords(SETTINGS.find((s) => s.kind === 'persp'), null), '');
});
