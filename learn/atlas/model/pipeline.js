// What the real calls compute for a setting, with no DOM and no three.js:
// glOrtho, gluPerspective and gluLookAt, each vertex's way from the world to
// the window with its clip planes, the sentence that sums it up, and the GL
// calls as the recording would show them.
//
// The tools read a view's facts from apitrace's dump of its calls, which
// gives each float argument to 7 significant digits and each double to 16;
// the matrices here are built from arguments rounded the same way and
// multiplied in the tools' order, so that a setting gives the very numbers
// that viewer-explain would print for a viewer built with it. gluLookAt's
// rotation is computed in single precision, as GLU does.
// Matrices are arrays of four rows. A setting (state) is { perspective,
// values: { fovy, near, far } or { left, right, bottom, top, near, far },
// eye, centre, up }.
import { storedDepth } from './depth.js';
import { fmt, formatG, literal } from './numbers.js';
import { captionOf, summaryOf } from './summaries.js';
import { hiddenOf } from './visibility.js';

const f32 = Math.fround;

// The viewer's window aspect, as the float that gluPerspective is given.
export const ASPECT = f32(800 / 600);

// An argument as the recording holds it.
const dumpedFloat = (x) => Number(formatG(f32(x), 7));
const dumpedDouble = (x) => Number(formatG(x, 16));
// -0 is written 0, by the page's one number rule.
const dumpedText = (x, digits) => formatG((digits === 7 ? f32(x) : x) + 0, digits);

// glOrtho, from its arguments as recorded, by its documented matrix.
export function ortho(l, r, b, t, n, f) {
  [l, r, b, t, n, f] = [l, r, b, t, n, f].map(dumpedDouble);
  return [
    [2 / (r - l), 0, 0, -(r + l) / (r - l)],
    [0, 2 / (t - b), 0, -(t + b) / (t - b)],
    [0, 0, -2 / (f - n), -(f + n) / (f - n)],
    [0, 0, 0, 1],
  ];
}

// glFrustum, from its arguments as recorded, by its documented matrix (the
// general perspective: its near face spans left ... right and bottom ...
// top at distance near, asymmetric if need be).
export function frustum(l, r, b, t, n, f) {
  [l, r, b, t, n, f] = [l, r, b, t, n, f].map(dumpedDouble);
  return [
    [(2 * n) / (r - l), 0, (r + l) / (r - l), 0],
    [0, (2 * n) / (t - b), (t + b) / (t - b), 0],
    [0, 0, -(f + n) / (f - n), -(2 * f * n) / (f - n)],
    [0, 0, -1, 0],
  ];
}

// The matrix gluPerspective hands to glMultMatrixd (in double precision).
export function perspectiveArguments(fovy, aspect, n, f) {
  const radians = ((fovy / 2) * Math.PI) / 180;
  const cotangent = Math.cos(radians) / Math.sin(radians);
  const deltaZ = f - n;
  return [
    [cotangent / aspect, 0, 0, 0],
    [0, cotangent, 0, 0],
    [0, 0, -(f + n) / deltaZ, (-2 * n * f) / deltaZ],
    [0, 0, -1, 0],
  ];
}

export const perspective = (fovy, aspect, n, f) => perspectiveArguments(fovy, aspect, n, f).map((row) => row.map(dumpedDouble));

// gluLookAt in single precision, as GLU computes it: forward = centre - eye
// and up as floats, forward normalised, side = forward x up normalised,
// screen up = side x forward. Null when forward or side is zero (GLU then
// leaves them unnormalised and the matrix is no camera).
export function lookAtRotation(eye, centre, up) {
  const normalise = (v) => {
    const r = f32(Math.sqrt(f32(f32(f32(v[0] * v[0]) + f32(v[1] * v[1])) + f32(v[2] * v[2]))));
    return r === 0 ? null : v.map((x) => f32(x / r));
  };
  const cross = (a, b) => [
    f32(f32(a[1] * b[2]) - f32(a[2] * b[1])),
    f32(f32(a[2] * b[0]) - f32(a[0] * b[2])),
    f32(f32(a[0] * b[1]) - f32(a[1] * b[0])),
  ];
  const forward = normalise([0, 1, 2].map((k) => f32(centre[k] - eye[k])));
  if (!forward) return { problem: 'centre' };
  const side = normalise(cross(forward, up.map(f32)));
  if (!side) return { problem: 'up' };
  return { rows: [side, cross(side, forward), forward.map((x) => -x)] };
}

// gluLookAt's modelview: its rotation as glMultMatrixf records it, then
// glTranslated by -eye, multiplied as the tools do.
export function lookAt(eye, centre, up) {
  const rotation = lookAtRotation(eye, centre, up).rows.map((row) => row.map(dumpedFloat));
  const t = eye.map((e) => dumpedDouble(-e));
  return [
    ...rotation.map((row) => [...row, row[0] * t[0] + row[1] * t[1] + row[2] * t[2] + 0]),
    [0, 0, 0, 1],
  ];
}

// A matrix times a column vector, summed in the order the tools sum.
export function apply(m, v) {
  return m.map((row) => row[0] * v[0] + row[1] * v[1] + (row[2] * v[2] + row[3] * v[3]));
}

// The clip planes that a point in clip coordinates lies outside, in the order
// viewer-explain names them.
export function clippedBy([x, y, z, w]) {
  const planes = [];
  if (x < -w) planes.push('left');
  if (x > w) planes.push('right');
  if (y < -w) planes.push('bottom');
  if (y > w) planes.push('top');
  if (z < -w) planes.push('near');
  if (z > w) planes.push('far');
  return planes;
}

const PERSPECTIVE_FIELDS = ['fovy', 'near', 'far'];
const ORTHO_FIELDS = ['left', 'right', 'bottom', 'top', 'near', 'far'];
export const VECTORS = ['eye', 'centre', 'up'];
// The kinds of projection a setting may have, by the name its links use:
// gluPerspective, glOrtho, glFrustum.
export const KINDS = ['persp', 'ortho', 'frustum'];
export const CALL_OF_KIND = { persp: 'gluPerspective', ortho: 'glOrtho', frustum: 'glFrustum' };
export const kindOf = (state) => state.kind ?? (state.perspective ? 'persp' : 'ortho');
// The values of a projection of the given kind, in the order of its call
// (glOrtho and glFrustum take the same six).
export const fieldsOf = (kind) => (kind === 'persp' ? PERSPECTIVE_FIELDS : ORTHO_FIELDS);
// Every field of a setting of that kind: the projection's, then eye.0 ... up.2.

// ---- Facts of a setting ----------------------------------------------------------

// The viewport's mapping of normalised-device coordinates to the window:
// pixels from the bottom left, depth from 0 to 1.
const windowOf = (ndc, viewport) => [viewport[0] + ((ndc[0] + 1) / 2) * viewport[2], viewport[1] + ((ndc[1] + 1) / 2) * viewport[3], (ndc[2] + 1) / 2];

// Where a vertex ends up, stage by stage, and the planes it lies outside.
// A vertex with clip w < 0 lies behind a perspective eye: GL never divides
// it (clipping drops it first), so it has no device or window position;
// neither has one with w = 0, in the plane of the eye. depth_buffer is the
// ideal rounding of the window depth of a vertex inside.
export function follow(projection, modelview, viewport, world) {
  const eye = apply(modelview, [...world, 1]);
  const clip = apply(projection, eye);
  const w = clip[3];
  const behind = w < 0;
  const ndc = w > 0 ? [clip[0] / w, clip[1] / w, clip[2] / w] : null;
  const window = ndc ? windowOf(ndc, viewport) : null;
  const clippedByPlanes = clippedBy(clip);
  const inside = clippedByPlanes.length === 0 && window !== null;
  return { eye, clip, ndc, window, inside, behind, clipped_by: clippedByPlanes, depth_buffer: inside ? storedDepth(window[2]) : null };
}

// What GL rasterizes of each line and triangle that a clip plane cuts, as
// viewer-explain lists it: clipped against -w <= x, y, z <= w plane by plane
// (left, right, bottom, top, near, far), each plane cutting what the ones
// before left (Sutherland and Hodgman). A vertex on a plane is inside and
// makes no new vertex. Primitives wholly inside are left out; one with
// nothing inside is dropped by the plane that left nothing.
const CLIP_PLANES = [['left', 0, 1], ['right', 0, -1], ['bottom', 1, 1], ['top', 1, -1], ['near', 2, 1], ['far', 2, -1]];
const distance = ([, axis, sign], c) => c[3] + sign * c[axis];

function clipAgainst(points, plane, closed) {
  const out = [];
  const n = points.length;
  if (!closed && distance(plane, points[0].clip) >= 0) out.push(points[0]);
  for (let i = 0; i < (closed ? n : n - 1); ++i) {
    const s = closed ? points[(i + n - 1) % n] : points[i];
    const e = closed ? points[i] : points[i + 1];
    const ds = distance(plane, s.clip);
    const de = distance(plane, e.clip);
    if ((ds > 0 && de < 0) || (ds < 0 && de > 0)) {
      const t = ds / (ds - de);
      out.push({ vertex: null, made_by: plane[0], clip: s.clip.map((x, k) => x + (e.clip[k] - x) * t) });
    }
    if (de >= 0) out.push(e);
  }
  return out;
}

export function clippedOf(vertices, viewport) {
  const clipped = [];
  for (let first = 0; first < vertices.length; ) {
    const count = vertices[first].primitive === 'line' ? 2 : 3;
    if (first + count > vertices.length) break;
    let polygon = vertices.slice(first, first + count).map((v, k) => ({ vertex: first + k + 1, made_by: null, clip: v.clip }));
    const numbers = polygon.map((p) => p.vertex);
    first += count;
    if (polygon.every((p) => CLIP_PLANES.every((plane) => distance(plane, p.clip) >= 0))) continue;
    let droppedBy = null;
    for (const plane of CLIP_PLANES) {
      polygon = clipAgainst(polygon, plane, count === 3);
      if (polygon.length < count) {
        polygon = [];
        droppedBy = plane[0];
        break;
      }
    }
    const result = polygon.map((p) => {
      const ndc = p.clip.slice(0, 3).map((x) => x / p.clip[3]);
      return { ...p, ndc, window: windowOf(ndc, viewport) };
    });
    clipped.push({ primitive: vertices[first - count].primitive, vertices: numbers, dropped_by: droppedBy, result });
  }
  return clipped;
}

// Every printed tuple of a setting's facts, in the order explain prints
// them: each vertex's eye, clip, device and window coordinates, then each
// clipped primitive's kept vertices' clip, device and window ones (for
// roundingNoise).
export const printedTuples = (vertices, clipped) => [
  ...vertices.flatMap((v) => [v.eye, v.clip, v.ndc, v.window]),
  ...clipped.flatMap((c) => c.result.flatMap((r) => [r.clip, r.ndc, r.window])),
];

const list = (values, digits) => values.map((x) => dumpedText(x, digits)).join(', ');
const columnMajor = (rows) => [0, 1, 2, 3].flatMap((c) => rows.map((row) => row[c]));

// The projection a setting loads: its rows, the GL calls that load it as
// the recording shows them, and the call a person writes.
function projectionOf(state) {
  const p = state.values;
  const gl_calls = ['glMatrixMode(mode = GL_PROJECTION)', 'glLoadIdentity()'];
  const kind = kindOf(state);
  if (kind === 'persp') {
    gl_calls.push(`glMultMatrixd(m = {${list(columnMajor(perspectiveArguments(p.fovy, ASPECT, p.near, p.far)), 16)}})`);
    const call = `gluPerspective(${literal(p.fovy)}, ${fmt(ASPECT)}, ${literal(p.near)}, ${literal(p.far)})`;
    return { rows: perspective(p.fovy, ASPECT, p.near, p.far), gl_calls, glu: call, call };
  }
  const name = CALL_OF_KIND[kind];
  const rows = (kind === 'frustum' ? frustum : ortho)(p.left, p.right, p.bottom, p.top, p.near, p.far);
  const [l, r, b, t, n, f] = ORTHO_FIELDS.map((k) => dumpedText(p[k], 16));
  gl_calls.push(`${name}(left = ${l}, right = ${r}, bottom = ${b}, top = ${t}, zNear = ${n}, zFar = ${f})`);
  return { rows, gl_calls, glu: null, call: `${name}(${ORTHO_FIELDS.map((k) => literal(p[k])).join(', ')})` };
}

// The modelview gluLookAt loads, likewise.
function modelviewOf(state) {
  const rows = lookAt(state.eye, state.centre, state.up);
  const rotation = lookAtRotation(state.eye, state.centre, state.up).rows;
  const rotationColumns = [0, 1, 2, 3].flatMap((c) => [0, 1, 2, 3].map((r) => (r < 3 && c < 3 ? rotation[r][c] : r === c ? 1 : 0)));
  const [tx, ty, tz] = state.eye.map((e) => dumpedText(-e, 16));
  const gl_calls = ['glMatrixMode(mode = GL_MODELVIEW)', 'glLoadIdentity()', `glMultMatrixf(m = {${list(rotationColumns, 7)}})`, `glTranslated(x = ${tx}, y = ${ty}, z = ${tz})`];
  return { rows, gl_calls, glu: `gluLookAt(${[...state.eye, ...state.centre, ...state.up].map(literal).join(', ')})` };
}

// A setting's two matrices alone, with their calls (no vertex followed).
export function matricesOf(state) {
  return { projection: projectionOf(state), modelview: modelviewOf(state) };
}

// The two calls a person writes for a setting: "gluPerspective(...); gluLookAt(...)".
export function callsOf(state) {
  const { projection, modelview } = matricesOf(state);
  return `${projection.call}; ${modelview.glu}`;
}

// Every fact of a tried setting that the record gives of a recorded one:
// both matrices with the GL calls that load them and the call a person
// writes, the caption, each vertex's path and verdict, the summary. `scene`
// gives the vertices (world, primitive, colour) and the viewport.
export function factsOf(state, scene, name = 'view') {
  const kind = kindOf(state);
  const { projection, modelview } = matricesOf(state);
  const direction = modelview.rows[2].slice(0, 3).map((x) => -x);
  const followed = scene.vertices.map((v) => ({ primitive: v.primitive, color: v.color, world: v.world, ...follow(projection.rows, modelview.rows, scene.viewport, v.world) }));
  const clipped = clippedOf(followed, scene.viewport);
  const hidden = hiddenOf(followed, clipped, scene.viewport);
  // sample: what the page's rasterization finds at the vertex's sample
  // pixel (visibility.js hiddenOf), for the words that explain a verdict.
  const vertices = followed.map((v, i) => ({ ...v, hidden_by: hidden[i]?.hidden_by ?? null, visible: v.inside && !hidden[i]?.hidden_by, sample: hidden[i] }));
  return {
    perspective: kind !== 'ortho',
    kind,
    caption: captionOf(name, projection.call, state.eye, direction),
    calls: `${projection.call}; ${modelview.glu}`,
    projection: { rows: projection.rows, gl_calls: projection.gl_calls, glu: projection.glu },
    modelview: { rows: modelview.rows, gl_calls: modelview.gl_calls, glu: modelview.glu },
    eye: [...state.eye],
    direction,
    vertices,
    clipped,
    summary: summaryOf(vertices, clipped),
  };
}
