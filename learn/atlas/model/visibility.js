// Which primitive the window shows at a pixel, from the page's own
// rasterization of the scene: what clipping keeps of each line and triangle,
// in window coordinates, drawn in the viewer's order (the three axes, then
// the red, green and blue triangles) against a depth buffer. No DOM here:
// node --test runs this module.
import { storedDepth } from './depth.js';
import { cross, dot, norm, sub } from './vec.js';

// The viewer's depth test is GL_LEQUAL (src/main.cpp): a later primitive
// at the same stored depth replaces an earlier one.
const passes = (depth, held) => depth <= held;
const CLEARED = storedDepth(1);

const COLOURS = [['red', [1, 0, 0]], ['green', [0, 1, 0]], ['blue', [0, 0, 1]]];
const AXIS_OF = { red: 'x', green: 'y', blue: 'z' };

// A primitive's name by its first vertex's colour: "x axis", "red triangle".
export function primitiveNameOf(vertex) {
  const colour = COLOURS.find(([, rgb]) => vertex.color && rgb.every((c, k) => c === vertex.color[k]))?.[0] ?? 'coloured';
  return vertex.primitive === 'line' ? `${AXIS_OF[colour] ?? colour} axis` : `${colour} triangle`;
}

// The scene's primitives in draw order, each with the window points (x, y,
// depth) that clipping keeps of it: its own vertices when it is wholly
// inside, the clipped polygon or segment when cut, none when dropped.
export function primitivesOf(vertices, clipped) {
  const primitives = [];
  for (let first = 0; first < vertices.length; ) {
    const count = vertices[first].primitive === 'line' ? 2 : 3;
    if (first + count > vertices.length) break;
    const own = vertices.slice(first, first + count);
    const cut = clipped.find((c) => c.vertices[0] === first + 1);
    const points = cut ? cut.result.map((r) => r.window) : own.map((v) => v.window);
    const line = count === 2;
    // A triangle's plane, worked out once: the outlines ask for its depth
    // every few pixels along every edge.
    const plane = line || points.length < 3 ? null : planeOf(points);
    primitives.push({ name: primitiveNameOf(own[0]), line, first: first + 1, count, points, world: own.map((v) => v.world), endOn: line && endOn(points), plane });
    first += count;
  }
  return primitives;
}

// A line whose kept segment is shorter than half a pixel in the window (an
// axis seen end on) covers no pixel: a rasterizer gives it no fragment, or
// at most one, so the page takes it to cover none.
const END_ON_PIXELS = 0.5;
const endOn = (points) => points.length < 2 || Math.hypot(points[1][0] - points[0][0], points[1][1] - points[0][1]) < END_ON_PIXELS;

const centroidOf = (points) => [0, 1].map((k) => points.reduce((s, p) => s + p[k], 0) / points.length);

// The pixel that stands for a window point of a primitive: the point moved
// 1.5 px towards the centroid of what clipping keeps of the primitive (or
// to the centroid when that is nearer), then its pixel, clamped into the
// viewport, y from the bottom, with how far the point was moved. A
// corner's own pixel often lies just outside its triangle.
function sampleOf(point, primitive, viewport) {
  const { at: [x, y], moved } = inwards(point, primitive.points.length ? centroidOf(primitive.points) : point);
  const [vx, vy, vw, vh] = viewport;
  const clamp = (v, low, high) => Math.min(high, Math.max(low, v));
  return { pixel: [clamp(Math.floor(x), vx, vx + vw - 1), clamp(Math.floor(y), vy, vy + vh - 1)], moved };
}

// A window point moved 1.5 px towards a centroid (or onto it, when that is
// nearer): a point that its own primitive covers.
function inwards(point, [cx, cy]) {
  const dx = cx - point[0];
  const dy = cy - point[1];
  const length = Math.hypot(dx, dy);
  const step = length > 1.5 ? 1.5 / length : 1;
  return { at: [point[0] + dx * step, point[1] + dy * step], moved: Math.min(length, 1.5) };
}

// The plane of a polygon's window points: its normal by Newell's method
// (robust for any convex polygon), the normal's sign in z, its centroid and
// mean depth; null when it is seen edge on.
function planeOf(p) {
  const normal = [0, 0, 0];
  p.forEach((s, i) => {
    const e = p[(i + 1) % p.length];
    normal[0] += (s[1] - e[1]) * (s[2] + e[2]);
    normal[1] += (s[2] - e[2]) * (s[0] + e[0]);
    normal[2] += (s[0] - e[0]) * (s[1] + e[1]);
  });
  if (Math.abs(normal[2]) < 1e-9) return null;
  return { normal, sign: Math.sign(normal[2]), c: centroidOf(p), cz: p.reduce((s, q) => s + q[2], 0) / p.length };
}

// The window depth a primitive has at (x, y), or null when it does not
// cover that point: a triangle when the point lies in its kept polygon
// (depth on its plane, window depth being affine in window x and y), a line
// when the point lies on the one-pixel line GL draws of its kept segment
// (depth along it).
function depthAt(primitive, x, y) {
  const p = primitive.points;
  if (primitive.line) {
    if (primitive.endOn) return null;
    const [a, b] = p;
    // As GL rasterizes a one-pixel line: one pixel a column (or a row, for
    // a line steeper than 45 degrees) between its ends, the pixel whose
    // centre lies within half a pixel of the line across it.
    const major = Math.abs(b[0] - a[0]) >= Math.abs(b[1] - a[1]) ? 0 : 1;
    const minor = 1 - major;
    const point = [x, y];
    const t = (point[major] - a[major]) / (b[major] - a[major]);
    if (!(t >= 0 && t <= 1)) return null;
    if (Math.abs(a[minor] + t * (b[minor] - a[minor]) - point[minor]) > 0.5) return null;
    return a[2] + t * (b[2] - a[2]);
  }
  // (No plane: fewer than three corners left, or seen edge on; it covers no
  // pixel centre.)
  if (primitive.plane === null) return null;
  const { normal, sign, c, cz } = primitive.plane;
  for (let i = 0; i < p.length; ++i) {
    const s = p[i];
    const e = p[(i + 1) % p.length];
    const side = (e[0] - s[0]) * (y - s[1]) - (e[1] - s[1]) * (x - s[0]);
    if (side * sign < 0) return null;
  }
  return cz - (normal[0] * (x - c[0]) + normal[1] * (y - c[1])) / normal[2];
}

// What the window shows at the point (x, y): the index of the primitive
// whose fragment is left there, with its window depth, or null for the
// cleared background.
function shownAt(primitives, x, y) {
  let held = CLEARED;
  let shown = null;
  primitives.forEach((primitive, index) => {
    const depth = depthAt(primitive, x, y);
    if (depth === null || depth < 0 || depth > 1) return;
    const stored = storedDepth(depth);
    if (passes(stored, held)) {
      held = stored;
      shown = { index, depth, depth_buffer: stored };
    }
  });
  return shown;
}

// For each vertex inside the view volume, what covers its sample pixel:
// { hidden_by, pixel, moved, own, end_on, background, hider_depth,
// hider_depth_buffer, own_depth, own_depth_buffer, in_plane }. hidden_by is
// null when the vertex's own primitive is shown there (or nothing is:
// background), else the name of the primitive that is; moved is how far
// (in pixels) the vertex was moved into its own primitive (own: "line" or
// "triangle"; end_on when that line covers no pixel); the depths are the
// hider's and the own primitive's at the pixel's centre (own null when it
// does not cover it); in_plane when the own line lies in the hiding
// triangle's plane. Null for a vertex not inside.
// `shownBy` (names by vertex, as a recording gives them) takes the hider
// from there instead of from the page's rasterization.
export function hiddenOf(vertices, clipped, viewport, shownBy = null) {
  const primitives = primitivesOf(vertices, clipped);
  return vertices.map((vertex, i) => {
    if (!vertex.inside || !vertex.window) return null;
    const ownIndex = primitives.findIndex((p) => i + 1 >= p.first && i + 1 < p.first + p.count);
    const own = primitives[ownIndex];
    const { pixel, moved } = sampleOf(vertex.window, own, viewport);
    const [x, y] = [pixel[0] + 0.5, pixel[1] + 0.5];
    const base = { pixel, moved, own: own.line ? 'line' : 'triangle', end_on: own.endOn, background: false };
    const none = { hider_depth: null, hider_depth_buffer: null, own_depth: null, own_depth_buffer: null, in_plane: false };
    let hider;
    if (shownBy) {
      const index = shownBy[i] ? primitives.findIndex((p) => p.name === shownBy[i]) : -1;
      if (index < 0) return { ...base, hidden_by: null, ...none };
      const depth = depthAt(primitives[index], x, y);
      hider = { index, depth, depth_buffer: depth === null ? null : storedDepth(depth) };
    } else {
      hider = shownAt(primitives, x, y);
      if (!hider || hider.index === ownIndex) return { ...base, hidden_by: null, background: !hider, ...none };
    }
    const ownDepth = own.endOn ? null : depthAt(own, x, y);
    return {
      ...base,
      hidden_by: primitives[hider.index].name,
      hider_depth: hider.depth,
      hider_depth_buffer: hider.depth_buffer,
      own_depth: ownDepth,
      own_depth_buffer: ownDepth === null ? null : storedDepth(ownDepth),
      in_plane: own.line && !primitives[hider.index].line && inPlane(own.world, primitives[hider.index].world),
    };
  });
}

// Whether the points lie in the plane of the triangle's corners (in the
// world, where the scene's numbers are exact).
function inPlane(points, corners) {
  const [a, b, c] = corners;
  const n = cross(sub(b, a), sub(c, a));
  const size = norm(n) * Math.max(1, ...corners.flat().map(Math.abs), ...points.flat().map(Math.abs));
  return points.every((p) => Math.abs(dot(n, sub(p, a))) <= 1e-9 * size);
}

// The runs of a kept polygon's edges (or a kept segment) that the window
// shows and those that a nearer surface hides, sampled every few pixels
// a little inside the primitive: [{ from: [x, y], to: [x, y], hidden }].
export function edgeRuns(primitives, index, step = 3) {
  const primitive = primitives[index];
  const p = primitive.points;
  const edges = primitive.line ? (p.length === 2 ? [[p[0], p[1]]] : []) : p.map((s, i) => [s, p[(i + 1) % p.length]]);
  const centre = p.length ? centroidOf(p) : [0, 0];
  const runs = [];
  for (const [s, e] of edges) {
    const count = Math.max(1, Math.ceil(Math.hypot(e[0] - s[0], e[1] - s[1]) / step));
    let run = null;
    for (let k = 0; k <= count; ++k) {
      const t = k / count;
      const point = [s[0] + (e[0] - s[0]) * t, s[1] + (e[1] - s[1]) * t, s[2] + (e[2] - s[2]) * t];
      const shown = shownAt(primitives, ...inwards(point, centre).at);
      const hidden = shown !== null && shown.index !== index;
      if (run && run.hidden === hidden) run.to = point.slice(0, 2);
      else {
        run = { from: run ? run.to : point.slice(0, 2), to: point.slice(0, 2), hidden };
        runs.push(run);
      }
    }
  }
  return runs.filter((r) => r.from[0] !== r.to[0] || r.from[1] !== r.to[1]);
}
