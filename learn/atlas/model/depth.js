// What a 24-bit depth buffer makes of a setting: the integer it holds for a
// window depth, and how far along the line of sight one step of it reaches
// at each distance from the eye, and a triangle's depth in words. No DOM
// here: node --test runs this module.
import { fmt } from './numbers.js';

export const DEPTH_BITS = 24;
export const DEPTH_STEPS = 2 ** DEPTH_BITS - 1;

// round(depth x (2^24 - 1)), as GL turns a window depth from 0 to 1 into
// the buffer's fixed point; viewer-explain prints the same.
export const storedDepth = (windowDepth) => Math.round(Math.min(1, Math.max(0, windowDepth)) * DEPTH_STEPS);

// The window depth of a point at distance d in front of the eye (eye z = -d),
// from the projection's third and fourth rows.
export function windowDepthAt(projection, d) {
  const [, , p22, p23] = projection[2];
  const [, , p32, p33] = projection[3];
  return ((-p22 * d + p23) / (-p32 * d + p33) + 1) / 2;
}

// The length along the line of sight that one step of the buffer spans at
// distance d: 1 / (2^24 - 1) divided by how fast the window depth grows
// there. For a box it is the same everywhere, (far - near) / (2^24 - 1); for
// a frustum it grows with the square of the distance.
export function depthStepAt(projection, d) {
  const [, , p22, p23] = projection[2];
  const [, , p32, p33] = projection[3];
  const den = -p32 * d + p33;
  const slope = Math.abs((p32 * p23 - p22 * p33) / (den * den)) / 2;
  return 1 / (DEPTH_STEPS * slope);
}

// The plot's numbers: the step at `count` distances from near to far (evenly
// on a logarithmic scale for a frustum, whose step grows by its square;
// far may lie nearer than near, and a box's near may be negative), and for
// each triangle its depth along the line of sight (-z in eye space), the
// mean over its corners, its nearest and farthest corners', the step at the mean and
// whether the mean lies between near and far.
export function depthProfile(projection, perspective, near, far, vertices, count = 48) {
  const distances = [];
  for (let i = 0; i < count; ++i) {
    const t = i / (count - 1);
    distances.push(perspective ? near * (far / near) ** t : near + (far - near) * t);
  }
  const curve = distances.map((d) => [d, depthStepAt(projection, d)]);
  const triangles = [];
  const first = vertices.findIndex((v) => v.primitive === 'triangle');
  const [low, high] = [Math.min(near, far), Math.max(near, far)];
  for (let i = first; first >= 0 && i + 2 < vertices.length; i += 3) {
    const depths = [0, 1, 2].map((k) => -vertices[i + k].eye[2]);
    const d = (depths[0] + depths[1] + depths[2]) / 3;
    triangles.push({ first: i + 1, color: vertices[i].color, distance: d, nearest: Math.min(...depths), farthest: Math.max(...depths), step: depthStepAt(projection, d), inside: d >= low && d <= high });
  }
  return { curve, triangles };
}

// A triangle of depthProfile in words: its mean depth along the line of
// sight, its corners' span, where that span lies against near and far
// (either way round), and the buffer's step at the mean when the mean lies
// between them. For a perspective a depth not positive is behind the eye.
export function triangleDepthWords(t, name, perspective, near, far) {
  const [low, high] = [Math.min(near, far), Math.max(near, far)];
  const [dmin, dmax] = [t.nearest, t.farthest];
  const strictlyIn = (d) => dmin < d && d < dmax;
  let relation;
  if (perspective && dmax <= 0) relation = 'behind the eye';
  else if (perspective && dmin <= 0) relation = 'it reaches behind the eye';
  else if (low <= dmin && dmax <= high) relation = `wholly between near ${fmt(near)} and far ${fmt(far)}`;
  else if (strictlyIn(near) && strictlyIn(far)) relation = 'cut by both planes';
  else if (strictlyIn(near)) relation = `cut by the near plane at ${fmt(near)}`;
  else if (strictlyIn(far)) relation = `cut by the far plane at ${fmt(far)}`;
  // Wholly before or beyond both, or touching one plane at a corner only.
  else relation = `wholly outside near ${fmt(near)} \u2026 far ${fmt(far)}: clipping drops it`;
  const step = t.inside ? `; one step of the buffer spans ${fmt(t.step)} units there` : '';
  // A triangle square to the line of sight has its corners at one depth.
  const corners = fmt(dmin) === fmt(dmax) ? `all its corners at ${fmt(dmin)}` : `its corners from ${fmt(dmin)} to ${fmt(dmax)}`;
  return `the ${name}: depth along the line of sight ${fmt(t.distance)} on average, ${corners}: ${relation}${step}`;
}

// The classic curve: the window depth (0 at near, 1 at far) and the
// integer the buffer stores, against the depth d along the line of sight,
// at `count` depths from near to far (evenly on a log scale for a frustum).
export function depthCurve(projection, perspective, near, far, count = 64) {
  const points = [];
  for (let i = 0; i < count; ++i) {
    const t = i / (count - 1);
    const d = perspective ? near * (far / near) ** t : near + (far - near) * t;
    const depth = windowDepthAt(projection, d);
    points.push({ d, depth, stored: storedDepth(depth) });
  }
  return points;
}

// Where the window depth is one half: ndc z = 0, so -p22 d + p23 = 0.
export const halfDepthAt = (projection) => projection[2][3] / projection[2][2];

// Half of the buffer's values, in words: between near and the depth where
// the window depth is one half, and for a frustum how small a share of the
// way to far that is.
export function halfWords(projection, perspective, near, far) {
  const half = halfDepthAt(projection);
  const share = (100 * (half - near)) / (far - near);
  const values = `2^${DEPTH_BITS} values`;
  if (!perspective) return `A box spends the buffer\u2019s ${values} evenly: half of them lie between near at ${fmt(near)} and a depth of ${fmt(half)}, halfway to far at ${fmt(far)}.`;
  return `Half of the buffer\u2019s ${values} lie between near at ${fmt(near)} and a depth of ${fmt(half)}, ${fmt(share)} % of the way to far at ${fmt(far)}; the other half share the remaining ${fmt(Math.abs(far - half))} units.`;
}

// Ticks for an axis from low to high: the powers of ten within it on a log
// scale, else about five round steps.
export function ticksOf(low, high, log) {
  const [lo, hi] = [Math.min(low, high), Math.max(low, high)];
  if (log) {
    const out = [];
    for (let e = Math.ceil(Math.log10(lo)); e <= Math.floor(Math.log10(hi)); ++e) out.push(10 ** e);
    return out;
  }
  const raw = (hi - lo) / 5;
  const power = 10 ** Math.floor(Math.log10(raw || 1));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw) ?? raw;
  const out = [];
  for (let x = Math.ceil(lo / step) * step; x <= hi + 1e-9 * step; x += step) out.push(Math.abs(x) < 1e-12 * step ? 0 : x);
  return out;
}
