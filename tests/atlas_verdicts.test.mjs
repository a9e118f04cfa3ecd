// A scene that covers no pixel centre: every part of a section says the
// same about it. The model here is the plain rule of sampling: a primitive
// makes a fragment only at a pixel centre (k + 0.5, l + 0.5) it covers, so
// a scene whose window points all lie in a box with no pixel centre in x or
// in y draws nothing, whatever the clip test says of its vertices.
import assert from 'node:assert/strict';
import test from 'node:test';
import { triedFacts } from '../learn/atlas/model/facts.js';
import { comparisonWords } from '../learn/atlas/model/differences.js';
import { verdictChange, vertexWords } from '../learn/atlas/model/verdicts.js';
import { PRESETS, SCENE } from './atlas_expected.mjs';

const withProjection = (base, kind, values) => ({ ...base, kind, perspective: kind !== 'ortho', values });
const ONE = PRESETS[1];
// Each: a setting whose whole scene is inside the view volume yet smaller
// than a pixel, and where it lies.
const SUBPIXEL = [
  ['a field of view of 179.9\u00b0: the scene within 0.2 px of the centre', withProjection(ONE, 'persp', { fovy: 179.9, near: 1, far: 1500 })],
  ['a box two million units wide: the scene between four pixel centres', withProjection(ONE, 'ortho', { left: -1e6, right: 1e6, bottom: -1e6, top: 1e6, near: 1, far: 1500 })],
  ['the same box seen straight on: a triangle between pixel centres', withProjection(PRESETS[2], 'ortho', { left: -1e6, right: 1e6, bottom: -1e6, top: 1e6, near: 0, far: 200 })],
];

// Whether any pixel centre lies in [low, high].
const centreIn = (low, high) => Math.floor(high - 0.5) >= Math.ceil(low - 0.5);

test('a scene smaller than a pixel is said to be inside but not drawn, by every part that speaks of it', () => {
  const recorded = triedFacts(ONE, SCENE, '1');
  for (const [what, state] of SUBPIXEL) {
    const facts = triedFacts(state, SCENE, '1', recorded);
    const points = facts.vertices.map((v) => v.window);
    assert.ok(facts.vertices.every((v) => v.inside), `${what}: every vertex passes the clip test`);
    const [xs, ys] = [0, 1].map((k) => points.map((p) => p[k]));
    assert.ok(!centreIn(Math.min(...xs), Math.max(...xs)) || !centreIn(Math.min(...ys), Math.max(...ys)), `${what}: the model finds no pixel centre under the scene`);
    facts.vertices.forEach((v, i) => {
      assert.equal(v.verdict.kind, 'uncovered', `${what}: vertex ${i + 1}`);
      assert.match(v.cell, /^inside, not drawn: its own (line|triangle)/, `${what}: vertex ${i + 1}'s row`);
      const words = vertexWords(v, i + 1, v.name, facts.viewport).text;
      assert.match(words, /the window shows the cleared background at its pixel/, `${what}: vertex ${i + 1}'s words`);
      assert.doesNotMatch(words, /\bdrawn at its pixel/, `${what}: vertex ${i + 1}'s words`);
    });
    assert.match(facts.depth.paragraph, /^Here vertices 1, 2, .* and 15 are inside but not drawn: .* the buffer keeps the cleared depth/, `${what}: the depth paragraph`);
    assert.doesNotMatch(facts.depth.paragraph, /every vertex inside is drawn/, what);
    // Against view 1 as recorded, where vertex 1 is drawn.
    assert.doesNotMatch(comparisonWords(recorded, facts, 'view 1', 'this').join(' '), /same pixels/, `${what}: the comparison`);
    assert.match(verdictChange(1, recorded.vertices[0], facts.vertices[0]), /^vertex 1 is no longer drawn: its own line/, `${what}: the change of vertex 1`);
  }
});

test('views 1 and 2, whose vertices lie on pixels their primitives cover, are drawn or hidden', () => {
  for (const state of [ONE, PRESETS[2]]) {
    const facts = triedFacts(state, SCENE, '1');
    assert.ok(facts.vertices.filter((v) => v.inside).every((v) => v.verdict.kind === 'drawn' || v.verdict.kind === 'hidden'), JSON.stringify(facts.vertices.map((v) => v.cell)));
    assert.doesNotMatch(facts.depth.paragraph, /not drawn/);
  }
});

test('the comparison says so when clipping keeps nothing of the whole scene, or all of it again, not only of its first line', () => {
  const facts = (view) => triedFacts(PRESETS[view], SCENE, view);
  const cases = [
    ['2', '4', /clipping leaves nothing of any of the 6 lines and triangles now, where it kept something of 6\.$/],
    ['4', '3', /clipping keeps something of 6 of the 6 lines and triangles now, where it kept nothing\.$/],
  ];
  for (const [a, b, said] of cases) {
    const words = comparisonWords(facts(a), facts(b), `view ${a}`, `view ${b}`).join(' ');
    assert.match(words, said, words);
    assert.doesNotMatch(words, /the x axis/, words);
  }
});

test("the lesson's field-of-view solution leaves the apex inside the view volume, on the top edge", async () => {
  const Lesson = await import('../learn/atlas/model/lesson_steps.js');
  const n = Lesson.STEPS.findIndex((step) => /field of view scales/.test(step.title)) + 1;
  const recorded = triedFacts(ONE, SCENE, '1');
  const { state } = Lesson.solutionOf(Lesson.stepOf(n), Lesson.contextOf(recorded, recorded, new Map()));
  const apex = triedFacts(state, SCENE, '1').vertices[8];
  assert.ok(apex.inside, `vertex 9 at fovy ${state.values.fovy}: ${apex.cell}`);
  assert.ok(600 - apex.window[1] < 1, `vertex 9 at y = ${apex.window[1]}`);
});
