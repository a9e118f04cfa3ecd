// What the lesson's words, checks and solutions measure of a setting's
// facts: a triangle's extent in the world and in the window, the depths
// along the line of sight and what lies beyond near or far, what clipping
// makes and keeps, and the depths of the scene under a camera that is not
// in force. No DOM here: node --test runs this module.
import { apply, lookAt } from './pipeline.js';
import { fmt } from './numbers.js';

// The scene's vertices by number: the x, y and z axes come first (their
// origin is vertex 1), then the red, green and blue triangles.
export const ORIGIN = 1;
export const RED = 7;
export const APEX = 9; // the red triangle's apex
export const BLUE = 13;

export const degrees = (radians) => (radians * 180) / Math.PI;
export const radians = (deg) => (deg * Math.PI) / 180;
export const withValues = (state, values) => ({ ...state, values: { ...state.values, ...values } });

// The triangle whose first vertex is `first`, as the facts give it (its
// corners, their depths, nearest, farthest and mean, whether it is inside).
export const triangleAt = (facts, first) => facts.triangles.find((t) => t.first === first);
const extent = (t, space, axis) => Math.max(...t.corners.map((v) => v[space][axis])) - Math.min(...t.corners.map((v) => v[space][axis]));
export const windowWidth = (t) => extent(t, 'window', 0);
export const worldWidth = (t) => extent(t, 'world', 0);
export const worldHeight = (t) => extent(t, 'world', 1);

// Every vertex's depth along the line of sight (its eye z negated).
export const depthsOf = (facts) => facts.vertices.map((v) => -v.eye[2]);
export const insideCount = (facts) => facts.vertices.filter((v) => v.inside).length;
// How many vertices lie outside one plane ('near', 'far', ...).
export const outsideCount = (facts, plane) => facts.vertices.filter((v) => v.clipped_by.includes(plane)).length;

// What clipping does to the primitive whose first vertex is `first`;
// undefined when it lies wholly inside.
export const cutOf = (facts, first) => facts.clipped.find((cut) => cut.vertices[0] === first);
// How many new vertices each plane makes, by plane, in the order clipping
// meets them.
export function madeByPlane(facts) {
  const made = new Map();
  for (const cut of facts.clipped) for (const r of cut.result) if (r.made_by) made.set(r.made_by, (made.get(r.made_by) ?? 0) + 1);
  return made;
}
// The lines and triangles that clipping leaves something of.
export const keptPrimitives = (facts) => facts.primitives.filter((p) => p.points.length);

// One step of the depth buffer at the mean depth of the triangle whose
// first vertex is `first`.
export const depthStepOf = (facts, first) => facts.depth.profile.triangles.find((t) => t.first === first).step;

// The depths along the line of sight of world points seen by a camera
// ({ eye, centre, up }) that is not in force: gluLookAt's modelview applied
// to each, the same arithmetic that gives the facts' eye coordinates.
export function depthsUnder(camera, worlds) {
  const modelview = lookAt(camera.eye, camera.centre, camera.up);
  return worlds.map((world) => -apply(modelview, [...world, 1])[2]);
}

// A depth along the line of sight, in words: behind the eye when negative.
export const along = (d) => (d < 0 ? `${fmt(-d)} behind the eye` : `${fmt(d)} away`);

// A triangle's depth along the line of sight in words.
export function depthWords(t) {
  if (fmt(t.nearest) === fmt(t.farthest)) return `all its corners ${along(t.nearest)}`;
  return t.nearest >= 0 ? `its corners ${fmt(t.nearest)} to ${fmt(t.farthest)} away` : `its corners from ${along(t.nearest)} to ${along(t.farthest)}`;
}

export const kindWords = (kind) => ({ persp: 'a frustum (gluPerspective)', frustum: 'a frustum (glFrustum)', ortho: 'a box (glOrtho)' })[kind];

// Of two triangles, the farther then the nearer by mean depth, for the
// words on scale.
export const further = (a, b) => (a.mean >= b.mean ? [a, b] : [b, a]);
