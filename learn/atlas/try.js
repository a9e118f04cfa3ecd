// The arithmetic of the "Try" panel: glOrtho, gluPerspective and gluLookAt by
// their documented formulas, in double precision, rounded to single
// precision where the real call stream is (gluLookAt hands its rotation to GL
// as glMultMatrixf, then translates by -eye with glTranslated); the checks of
// tried values; the clip planes a vertex lies beyond; the matched box; the
// row of the preset table; the fragment.
// Matrices here are arrays of four rows.

// The viewer's window, as the float that gluPerspective is given.
export const ASPECT = Math.fround(800 / 600);

export function ortho(l, r, b, t, n, f) {
  return [
    [2 / (r - l), 0, 0, -(r + l) / (r - l)],
    [0, 2 / (t - b), 0, -(t + b) / (t - b)],
    [0, 0, -2 / (f - n), -(f + n) / (f - n)],
    [0, 0, 0, 1],
  ];
}

export function perspective(fovy, aspect, n, f) {
  const half = ((fovy / 2) * Math.PI) / 180;
  const cot = Math.cos(half) / Math.sin(half);
  return [
    [cot / aspect, 0, 0, 0],
    [0, cot, 0, 0],
    [0, 0, -(f + n) / (f - n), (-2 * n * f) / (f - n)],
    [0, 0, -1, 0],
  ];
}

const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const norm = (a) => Math.hypot(a[0], a[1], a[2]);
const unit = (a) => a.map((x) => x / norm(a));

export function lookAt(eye, centre, up) {
  const forward = unit(sub(centre, eye));
  const side = unit(cross(forward, up));
  const screenUp = cross(side, forward);
  const rotation = [side, screenUp, forward.map((x) => -x)].map((row) => row.map(Math.fround));
  const t = rotation.map((row) => -dot(row, eye));
  return [
    [...rotation[0], t[0]],
    [...rotation[1], t[1]],
    [...rotation[2], t[2]],
    [0, 0, 0, 1],
  ];
}

export function apply(m, v) {
  return m.map((row) => row[0] * v[0] + row[1] * v[1] + row[2] * v[2] + row[3] * v[3]);
}

// The clip planes that a point in clip coordinates lies beyond, in the order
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

export function projectionOf(state) {
  const p = state.values;
  return state.perspective ? perspective(p.fovy, ASPECT, p.near, p.far) : ortho(p.left, p.right, p.bottom, p.top, p.near, p.far);
}

export const modelviewOf = (state) => lookAt(state.eye, state.centre, state.up);

const PERSPECTIVE_FIELDS = ['fovy', 'near', 'far'];
const ORTHO_FIELDS = ['left', 'right', 'bottom', 'top', 'near', 'far'];
// The values of a projection of the given kind, in the order of its call.
export const fieldsOf = (perspective) => (perspective ? PERSPECTIVE_FIELDS : ORTHO_FIELDS);

// The tried state from a view's record: its projection's values, its eye,
// and, since the recording holds only the direction of view, a centre on
// that ray where it passes nearest the middle of the scene's triangles (any
// point of the ray gives the same matrix; for every preset it is the
// preset's own centre). The up is the world axis in the
// plane of the screen's up and the direction of view, where there is one
// (the same matrix again), else the screen's up itself.
export function stateOf(record) {
  const values = record.projection.values;
  const perspective = 'fovy' in values;
  const fields = fieldsOf(perspective);
  const camera = record.modelview.values;
  const eye = camera.eye;
  const direction = camera.direction;
  const corners = record.vertices.filter((v) => v.primitive === 'triangle').map((v) => v.world);
  const middle = [0, 1, 2].map((k) => corners.reduce((sum, c) => sum + c[k], 0) / corners.length);
  const along = dot(sub(middle, eye), direction);
  // The direction came through single precision: the centre is rounded to
  // the fewest decimals that stay within a millionth of its distance.
  const centre = eye.map((e, k) => decimals(e + along * direction[k], 1e-6 * Math.abs(along)));
  let up = camera.up;
  const side = cross(direction, camera.up);
  for (const axis of [[0, 1, 0], [0, 0, 1], [1, 0, 0]]) {
    if (Math.abs(dot(axis, side)) < 1e-6 * norm(side)) {
      up = dot(axis, camera.up) >= 0 ? axis : axis.map((x) => -x);
      break;
    }
  }
  return {
    perspective,
    values: Object.fromEntries(fields.map((name) => [name, tidy(values[name])])),
    eye: [...eye],
    centre,
    up: [...up],
  };
}

function decimals(x, tolerance) {
  for (let d = 0; d <= 12; ++d) {
    const rounded = Math.round(x * 10 ** d) / 10 ** d;
    if (Math.abs(rounded - x) <= tolerance) return rounded;
  }
  return x;
}

// A value read back from a matrix, without the last bits of rounding noise
// (40.000000000000007 is the 40 that the table holds).
function tidy(x) {
  const short = Number(x.toPrecision(12));
  return Math.abs(short - x) <= 1e-9 * Math.max(1, Math.abs(x)) ? short : x;
}

// The one-line reason why each field is wrong, by field name; empty when the
// state can be drawn. Fields of a vector are named eye, centre, up.
export function problems(state, unreadable = {}) {
  const found = { ...unreadable };
  if (Object.keys(found).length) return found;
  const p = state.values;
  if (state.perspective) {
    if (!(p.fovy > 0 && p.fovy < 180)) found.fovy = 'The field of view must lie between 0 and 180 degrees.';
    if (!(p.near > 0)) found.near = 'Near must be greater than 0 for a perspective.';
    else if (!(p.near < p.far)) found.far = 'Far must be greater than near.';
  } else {
    if (p.left === p.right) found.right = 'Left and right must differ.';
    if (p.bottom === p.top) found.top = 'Bottom and top must differ.';
    if (p.near === p.far) found.far = 'Near and far must differ.';
  }
  const forward = sub(state.centre, state.eye);
  if (norm(forward) === 0) found.centre = 'The centre must differ from the eye.';
  else if (norm(cross(unit(forward), state.up)) <= 1e-9 * norm(state.up) || norm(state.up) === 0) {
    found.up = 'Up must not be zero or parallel to the direction of view.';
  }
  return found;
}

// The other kind of projection, matched at the centre's depth: the box as
// large as the frustum there, or the frustum that is as large as the box's
// height there. gluPerspective is symmetric about the line of sight and
// takes the window's aspect, so a box that is off centre or of another
// shape keeps only its height; the note says so.
export function matched(state) {
  const depth = norm(sub(state.centre, state.eye));
  const p = state.values;
  if (state.perspective) {
    const half = depth * Math.tan((p.fovy * Math.PI) / 360);
    const values = { left: -half * ASPECT, right: half * ASPECT, bottom: -half, top: half, near: p.near, far: p.far };
    return {
      state: { ...state, perspective: false, values: roundAll(values) },
      note: `The box is the frustum's size at the centre's depth, ${fmt(depth)} units from the eye.`,
    };
  }
  const height = Math.abs(p.top - p.bottom);
  const fovy = (2 * Math.atan(height / 2 / depth) * 180) / Math.PI;
  const near = p.near > 0 ? p.near : Math.min(1, depth / 10);
  const far = Math.max(p.far, near * 2);
  const notes = [`The frustum is as high as the box at the centre's depth, ${fmt(depth)} units from the eye.`];
  if (p.left + p.right !== 0 || p.bottom + p.top !== 0) notes.push('gluPerspective is centred on the line of sight, so the box\u2019s offset is not kept.');
  if (Math.abs(Math.abs(p.right - p.left) / height - ASPECT) > 1e-6) notes.push('Its width follows the window\u2019s 800 / 600.');
  if (near !== p.near) notes.push(`A perspective needs near > 0: near is ${fmt(near)}.`);
  return { state: { ...state, perspective: true, values: roundAll({ fovy, near, far }) }, note: notes.join(' ') };
}

const roundAll = (values) => Object.fromEntries(Object.entries(values).map(([k, v]) => [k, Number(v.toPrecision(6))]));

// A number for people: 6 significant digits, 0 for -0 and for rounding noise.
export function fmt(value) {
  if (value === null || value === undefined) return '\u2014';
  if (Object.is(value, -0) || Math.abs(value) < 1e-12) return '0';
  return String(Number(value.toPrecision(6)));
}

// The row of the preset table in src/display.cpp, ready to paste.
export function presetRow(view, state) {
  const list = (values) => `{${values.map((v) => String(v)).join(', ')}}`;
  const fields = fieldsOf(state.perspective);
  const label = view === '0' ? '/* - */' : `/* ${view} */`;
  return `${label} {${state.perspective ? 'kPersp' : 'kOrtho'}, ${list(fields.map((f) => state.values[f]))}, ${list(state.eye)}, ${list(state.centre)}, ${list(state.up)}},`;
}

// The state in the URL fragment: view-1?try=persp&fovy=20&...&eye=15,20,45
export function fragmentOf(view, state) {
  const fields = fieldsOf(state.perspective);
  const parts = [`try=${state.perspective ? 'persp' : 'ortho'}`, ...fields.map((f) => `${f}=${state.values[f]}`)];
  for (const name of ['eye', 'centre', 'up']) parts.push(`${name}=${state[name].join(',')}`);
  return `view-${view}?${parts.join('&')}`;
}

// The state a fragment's query asks for; null when it asks for nothing, or
// for something that cannot be read or drawn.
export function stateFromQuery(query) {
  const params = new URLSearchParams(query);
  const kind = params.get('try');
  if (kind !== 'persp' && kind !== 'ortho') return null;
  const perspective = kind === 'persp';
  const fields = fieldsOf(perspective);
  const number = (text) => (text !== null && text.trim() !== '' && Number.isFinite(Number(text)) ? Number(text) : null);
  const values = {};
  for (const f of fields) {
    values[f] = number(params.get(f));
    if (values[f] === null) return null;
  }
  const state = { perspective, values };
  for (const name of ['eye', 'centre', 'up']) {
    const parts = (params.get(name) ?? '').split(',').map(number);
    if (parts.length !== 3 || parts.includes(null)) return null;
    state[name] = parts;
  }
  return Object.keys(problems(state)).length ? null : state;
}
