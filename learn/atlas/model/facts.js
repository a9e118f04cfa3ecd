// Every fact a view's section shows for the setting in force, computed once:
// for a tried setting at each change, for a recording once at load. It is
// the one caller of the pipeline's arithmetic (matrices, each vertex in
// every space, clip verdicts, clipped polygons, visibility at each pixel);
// the blocks of the section only show what it gives. No DOM here: node
// --test runs this module.
import { depthCurve, depthProfile, halfWords, triangleDepthWords } from './depth.js';
import { entryFormula } from './formulas.js';
import { noiseSentence, roundingNoise } from './numbers.js';
import { worldOfClip } from './outside_geometry.js';
import * as Pipeline from './pipeline.js';
import * as Setting from './setting.js';
import { edgeRuns, hiddenOf, primitiveNameOf, primitivesOf } from './visibility.js';
import { viewName } from './summaries.js';
import { depthParagraph, verdictCell, verdictOf, vertexName } from './verdicts.js';

// How many settings' facts have been computed: what a test reads to see
// that one change computes one, and a drag of the warp none.
let computations = 0;
export const computed = () => computations;

// The facts of a tried setting. scene: { vertices, viewport } of the view;
// view: its number ('0' for the default view); recorded: the recording's
// facts, kept beside.
export function triedFacts(state, scene, view, recorded = null) {
  ++computations;
  const base = Pipeline.factsOf(state, scene, viewName(view));
  return completed(base, state, scene, view, recorded);
}

// The facts of a recorded view: every number as viewer-explain printed it.
export function recordedFacts(record, view) {
  ++computations;
  const state = Setting.stateOf(record);
  const scene = { vertices: record.vertices, viewport: record.viewport };
  const clipped = record.clipped ?? Pipeline.clippedOf(record.vertices, record.viewport);
  // What the page finds at each vertex's sample pixel, with the recording's
  // verdict (read from the real window) as the primitive shown there.
  const samples = hiddenOf(record.vertices, clipped, record.viewport, record.vertices.map((vertex) => vertex.hidden_by));
  const base = {
    perspective: state.perspective,
    kind: state.kind,
    caption: record.caption,
    calls: Pipeline.callsOf(state),
    projection: record.projection,
    modelview: record.modelview,
    eye: record.modelview.values.eye,
    direction: record.modelview.values.direction,
    vertices: record.vertices.map((vertex, i) => ({ ...vertex, sample: samples[i] })),
    clipped,
    summary: record.summary,
  };
  return completed(base, state, scene, view, null);
}

// What every block needs beyond the pipeline's numbers: each vertex's
// verdict and name, the primitives as rasterized with their outline runs,
// the depth plots' numbers, each matrix entry's formula and the sentences
// that depend on the setting alone.
function completed(base, state, scene, view, recorded) {
  const vertices = base.vertices.map((vertex, i) => ({ ...vertex, verdict: verdictOf(vertex), cell: verdictCell(vertex), name: vertexName(scene.vertices, i) }));
  const clipped = clippedInWorld(base);
  const primitives = primitivesOf(vertices, clipped);
  const noise = roundingNoise(Pipeline.printedTuples(vertices, clipped));
  const facts = {
    ...base,
    vertices,
    clipped,
    state,
    view,
    scene,
    viewport: scene.viewport,
    tried: recorded !== null,
    recorded,
    primitives,
    outline: outlineOf(primitives, clipped),
    noise: noise ? noiseSentence(noise) : null,
    presetRow: Setting.presetRow(view, state),
    depth: depthOf(base, state, vertices),
    triangles: trianglesOf(vertices),
  };
  facts.formulas = formulasOf(facts);
  return facts;
}

// What clipping keeps, with each new vertex also in the world and in eye
// space: its clip coordinates taken back through the inverse of projection
// x modelview (world null where the matrices have no inverse).
function clippedInWorld(base) {
  const { projection, modelview } = base;
  return base.clipped.map((c) => ({
    ...c,
    result: c.result.map((r) => {
      if (r.vertex !== null) return r;
      const world = worldOfClip(projection.rows, modelview.rows, [r.clip])?.[0] ?? null;
      return { ...r, world, eye: world ? Pipeline.apply(modelview.rows, [...world, 1]) : null };
    }),
  }));
}

// Of each cut primitive that clipping keeps something of, its kept polygon
// and the runs of its edges that the window shows or a nearer surface hides.
function outlineOf(primitives, clipped) {
  return clipped
    .filter((c) => c.result.length)
    .map((c) => {
      const index = primitives.findIndex((p) => p.first === c.vertices[0]);
      return { primitive: c.primitive, first: c.vertices[0], result: c.result, runs: edgeRuns(primitives, index) };
    });
}

// The depth buffer's facts for the plots and the paragraph on what it holds.
function depthOf(base, state, vertices) {
  const { near, far } = state.values;
  const rows = base.projection.rows;
  const profile = depthProfile(rows, base.perspective, near, far, vertices);
  return {
    near,
    far,
    profile,
    curve: depthCurve(rows, base.perspective, near, far),
    half: halfWords(rows, base.perspective, near, far),
    triangleWords: profile.triangles.map((t) => triangleDepthWords(t, primitiveNameOf(vertices[t.first - 1]), base.perspective, near, far)),
    paragraph: depthParagraph(vertices),
  };
}

// Each triangle of the scene: its corners, their depths along the line of
// sight, and whether it is wholly inside.
function trianglesOf(vertices) {
  const triangles = [];
  for (let i = 0; i + 2 < vertices.length; ) {
    if (vertices[i].primitive !== 'triangle') {
      i += 2;
      continue;
    }
    const corners = vertices.slice(i, i + 3);
    const depths = corners.map((v) => -v.eye[2]);
    triangles.push({ first: i + 1, name: primitiveNameOf(corners[0]), corners, depths, nearest: Math.min(...depths), farthest: Math.max(...depths), mean: (depths[0] + depths[1] + depths[2]) / 3, inside: corners.every((v) => v.inside) });
    i += 3;
  }
  return triangles;
}

// Every entry's formula of both matrices, row by row.
function formulasOf(facts) {
  const of = (key) => facts[key].rows.map((row, r) => row.map((value, c) => entryFormula(facts.state, key, r, c, value)));
  return { projection: of('projection'), modelview: of('modelview') };
}
