// A tried setting of the atlas, with no DOM and no three.js: its fields, the
// setting a record starts from, the checks that it can be drawn, the
// matched projection of the other kind, the preset row and the link that
// hold it.
import { ASPECT, CALL_OF_KIND, matricesOf, fieldsOf, KINDS, kindOf, lookAtRotation, VECTORS } from './pipeline.js';
import { decoded, merged, shown } from './link_text.js';
import { fmt, literal, parseNumber } from './numbers.js';
import { cornersOf } from './outside_geometry.js';
import { cross, dot, norm, sub } from './vec.js';

const f32 = Math.fround;

export const keysOf = (kind) => [...fieldsOf(kind), ...VECTORS.flatMap((name) => [0, 1, 2].map((k) => `${name}.${k}`))];

export const valueOf = (state, key) => {
  const [name, k] = key.split('.');
  return k === undefined ? state.values[name] : state[name][Number(k)];
};

export function withValue(state, key, value) {
  const [name, k] = key.split('.');
  const next = { ...state, values: { ...state.values }, eye: [...state.eye], centre: [...state.centre], up: [...state.up] };
  if (k === undefined) next.values[name] = value;
  else next[name][Number(k)] = value;
  return next;
}


// The tried state from a view's record: its projection's values, its eye,
// and, since the recording holds only the direction of view, a centre on
// that ray where it passes nearest the middle of the scene's triangles (any
// point of the ray gives the same matrix; for every preset it is the
// preset's own centre). The up is the world axis in the plane of the
// screen's up and the direction of view, where there is one (the same
// matrix again), else the screen's up itself.
export function stateOf(record) {
  const values = record.projection.values;
  const perspective = record.perspective;
  const kind = record.projection_call === 'glFrustum' ? 'frustum' : perspective ? 'persp' : 'ortho';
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
    kind,
    values: Object.fromEntries(fieldsOf(kind).map((name) => [name, tidy(values[name])])),
    eye: eye.map((x) => x + 0),
    centre,
    up: up.map((x) => x + 0),
  };
}


function decimals(x, tolerance) {
  for (let d = 0; d <= 12; ++d) {
    const rounded = Math.round(x * 10 ** d) / 10 ** d;
    if (Math.abs(rounded - x) <= tolerance) return rounded + 0;
  }
  return x;
}

// A value read back from a matrix, without the last bits of rounding noise
// (40.000000000000007 is the 40 that the table holds).
function tidy(x) {
  const short = Number(x.toPrecision(12));
  return Math.abs(short - x) <= 1e-9 * Math.max(1, Math.abs(x)) ? short + 0 : x;
}

// ---- Checking a setting ----------------------------------------------------------

// Where a problem of two or more fields is said: on the field last changed,
// when it is one of them, else on the first of them.
const on = (keys, edited) => (keys.includes(edited) ? edited : keys[0]);

// The one-line reason why a setting cannot be drawn, by field key (fovy,
// near, ..., eye.0 ... up.2); empty when it can. Values that are equal as
// single-precision floats are equal, as glOrtho and gluLookAt see them.
export function problems(state, edited = null) {
  const found = {};
  const p = state.values;
  const kind = kindOf(state);
  // Far may lie nearer than near: the calls still make a matrix (depth then
  // runs the other way). Refused is what the calls refuse (glFrustum's
  // GL_INVALID_VALUE for near or far not positive, equal values; no matrix
  // from gluPerspective for equal near and far, which it takes as doubles)
  // and, for gluPerspective, near or far not positive, since the page's
  // view volume needs both its faces in front of the eye.
  if (kind === 'persp') {
    if (!(p.fovy > 0 && p.fovy < 180)) found.fovy = 'The field of view lies strictly between 0 and 180 degrees.';
    if (!(p.near > 0)) found.near = 'Near must be greater than 0 for a perspective.';
    else if (!(p.far > 0)) found.far = 'Far must be greater than 0 for a perspective.';
    else if (p.near === p.far) found[on(['far', 'near'], edited)] = 'Near and far must differ (gluPerspective makes no matrix when they are equal).';
  } else {
    const name = CALL_OF_KIND[kind];
    // Equal, or equal once rounded to the floats GL keeps the matrix in.
    const differ = (a, b, text) => {
      if (p[a] === p[b]) found[on([b, a], edited)] = `${text}.`;
      else if (f32(p[a]) === f32(p[b])) found[on([b, a], edited)] = `${text} in single precision too: GL keeps ${name}'s matrix in floats.`;
    };
    differ('left', 'right', 'Left and right must differ');
    differ('bottom', 'top', 'Bottom and top must differ');
    if (kind === 'frustum' && !(p.near > 0)) found.near = 'Near must be greater than 0 for a frustum.';
    else if (kind === 'frustum' && !(p.far > 0)) found.far = 'Far must be greater than 0 for a frustum.';
    else differ('near', 'far', 'Near and far must differ');
  }
  const camera = lookAtRotation(state.eye, state.centre, state.up);
  const vectorKeys = (names) => names.flatMap((name) => [0, 1, 2].map((k) => `${name}.${k}`));
  if (camera.problem === 'centre') found[on(vectorKeys(['centre', 'eye']), edited)] = 'The centre must differ from the eye.';
  if (camera.problem === 'up') found[on(vectorKeys(['up', 'eye', 'centre']), edited)] = 'Up must not be zero or along the line of sight.';
  if (Object.keys(found).length) return found;
  // Within the bounds every value keeps, the numbers stay finite; this is
  // the last guard that nothing else is ever shown.
  const { projection, modelview } = matricesOf(state);
  const corners = cornersOf(projection.rows, modelview.rows);
  if (!allFinite(projection.rows) || !allFinite(modelview.rows) || !corners || !allFinite(corners)) {
    found[edited ?? fieldsOf(kind)[0]] = 'These values give numbers too large to compute.';
  }
  return found;
}

const allFinite = (values) => values.flat().every(Number.isFinite);

// ---- The matched projection --------------------------------------------------

// The projection of another kind (`to`: persp, ortho or frustum; by default
// the other of gluPerspective and glOrtho) matched at the centre's depth:
// the box as large as the frustum there, or the frustum as large as the box
// there. gluPerspective is symmetric about the line of sight and takes the
// window's aspect, so an off-centre or other-shaped box or frustum keeps
// only its height; glFrustum keeps the offset; the note says what is lost.
export function matched(state, to = kindOf(state) === 'ortho' ? 'persp' : 'ortho') {
  const from = kindOf(state);
  const depth = norm(sub(state.centre, state.eye));
  const p = state.values;
  const made = (kind, values) => ({ ...state, perspective: kind !== 'ortho', kind, values: roundAll(values) });
  const notes = [];
  // The near face's half-extents of a gluPerspective, and the box of a
  // frustum at the centre's depth.
  const symmetric = (fovy, near) => {
    const top = near * Math.tan((fovy * Math.PI) / 360);
    return { left: -top * ASPECT, right: top * ASPECT, bottom: -top, top };
  };
  const scaled = (values, by) => Object.fromEntries(['left', 'right', 'bottom', 'top'].map((k) => [k, values[k] * by]));
  const positive = (near) => (near > 0 ? near : Math.min(1, depth / 10));
  if (from === to) return { state, note: '', source: state };
  if (to === 'ortho') {
    const face = from === 'persp' ? symmetric(p.fovy, depth) : scaled(p, depth / p.near);
    notes.push(`The box is the frustum's size at the centre's depth, ${fmt(depth)} units from the eye.`);
    return { state: made('ortho', { ...face, near: p.near, far: p.far }), note: notes.join(' '), source: state };
  }
  const near = from === 'ortho' ? positive(p.near) : p.near;
  const far = from === 'ortho' ? Math.max(p.far, near * 2) : p.far;
  const nearNote = near !== p.near ? [`A perspective needs near > 0: near is ${fmt(near)}.`] : [];
  if (to === 'frustum') {
    const face = from === 'persp' ? symmetric(p.fovy, near) : scaled(p, near / depth);
    notes.push(from === 'persp' ? 'The frustum of the same field of view, its near face at the near distance.' : `The frustum is as large as the box at the centre's depth, ${fmt(depth)} units from the eye.`);
    return { state: made('frustum', { ...face, near, far }), note: [...notes, ...nearNote].join(' '), source: state };
  }
  // To gluPerspective: as high as the box at the centre's depth, or as the
  // frustum's near face.
  const height = Math.abs(p.top - p.bottom);
  const at = from === 'ortho' ? depth : p.near;
  const fovy = (2 * Math.atan(height / 2 / at) * 180) / Math.PI;
  notes.push(from === 'ortho' ? `The frustum is as high as the box at the centre's depth, ${fmt(depth)} units from the eye.` : 'The frustum is as high as the glFrustum one.');
  if (p.left + p.right !== 0 || p.bottom + p.top !== 0) notes.push(`gluPerspective is centred on the line of sight, so the ${from === 'ortho' ? 'box' : 'frustum'}\u2019s offset is not kept.`);
  if (Math.abs(Math.abs(p.right - p.left) / height - ASPECT) > 1e-6) notes.push('Its width follows the window\u2019s 800 / 600.');
  return { state: made('persp', { fovy, near, far }), note: [...notes, ...nearNote].join(' '), source: state };
}

// Switching kinds and back: the values typed for a kind come back as they
// were when nothing was changed since the switch away from it, else the
// matched projection is made. history is { typed: { kind: state }, made }
// (NO_SWITCHES at first, and again after a reset), the section's to keep;
// gives { state, note, history } with the history to keep next.
export const NO_SWITCHES = { typed: {}, made: null };
export function switched(history, current, to) {
  const typed = { ...history.typed, [kindOf(current)]: current };
  const back = history.made !== null && sameSetting(current, history.made) && history.typed[to];
  if (back && sameCamera(back, current)) {
    return { state: back, note: `The ${CALL_OF_KIND[to]} values as they were before the switch.`, history: { typed, made: back } };
  }
  const { state, note } = matched(current, to);
  return { state, note, history: { typed, made: state } };
}

// Whether two settings are the same as the calls take them: the same kind
// and every value the same double (the camera, the projection, or both).
export const sameCamera = (a, b) => VECTORS.every((name) => a[name].every((x, k) => x === b[name][k]));
export const sameProjection = (a, b) => kindOf(a) === kindOf(b) && fieldsOf(kindOf(a)).every((f) => a.values[f] === b.values[f]);
export const sameSetting = (a, b) => sameProjection(a, b) && sameCamera(a, b);

const roundAll = (values) => Object.fromEntries(Object.entries(values).map(([k, v]) => [k, Number(v.toPrecision(6)) + 0]));

// ---- Rows and links ----------------------------------------------------------------

// The row of the preset table in src/display.cpp, ready to paste.
export function presetRow(view, state) {
  const braces = (values) => `{${values.map(literal).join(', ')}}`;
  const label = view === '0' ? '/* - */' : `/* ${view} */`;
  const kind = kindOf(state);
  const constant = { persp: 'kPersp', ortho: 'kOrtho', frustum: 'kFrust' }[kind];
  return `${label} {${constant}, ${braces(fieldsOf(kind).map((f) => state.values[f]))}, ${braces(state.eye)}, ${braces(state.centre)}, ${braces(state.up)}},`;
}

// A setting in the URL fragment: view-1?try=persp&fovy=20&...&eye=15,20,45.
// Every number is written so that it reads back as the same double.
export function fragmentOf(view, state) {
  const value = (x) => encodeURIComponent(literal(x));
  const parts = [`try=${kindOf(state)}`, ...fieldsOf(kindOf(state)).map((f) => `${f}=${value(state.values[f])}`)];
  for (const name of VECTORS) parts.push(`${name}=${state[name].map(value).join(',')}`);
  return `view-${view}?${parts.join('&')}`;
}


// At most this many notes about a link, and at most this many characters
// of them in all: a long link must not bury the page under its notes.
export const MAX_NOTES = 10;
export const MAX_NOTES_LENGTH = 1200;

// The notes as shown: repeated ones merged by the caller, then cut to the
// caps above, with how many were left out.
function capped(notes) {
  const kept = [];
  let length = 0;
  for (const note of notes) {
    if (kept.length === MAX_NOTES - 1 && notes.length > MAX_NOTES) break;
    if (length + note.length > MAX_NOTES_LENGTH) break;
    kept.push(note);
    length += note.length + 1;
  }
  const left = notes.length - kept.length;
  return left ? [...kept, `${left} more ${left === 1 ? 'note' : 'notes'} about the link left out.`] : kept;
}

// The setting a link's query asks for, on top of `base` (the setting in
// force without it): { state, notes }, where each note names a part of the
// link that was dropped and why (a key given more than once named once,
// with its count; at most MAX_NOTES notes). A query with no part gives
// base itself.
export function stateFromQuery(query, base) {
  const read = readQuery(query, base);
  // A dropped value's field keeps the value said beside it, unless the
  // whole link falls back to the recorded setting.
  const notes = read.notes.map((note) => (typeof note === 'string' ? note : read.last ? note.text : `${note.text.replace(/\.$/, '')}; ${note.stays}`));
  return { state: read.state, notes: [...capped(merged(notes)), ...(read.last ? [read.last] : [])] };
}

// What a field (fovy, right) or a vector (eye) keeps when its part of a
// link is dropped, in words.
function staysOf(state, name) {
  const value = VECTORS.includes(name) ? `(${state[name].map(fmt).join(', ')})` : fmt(state.values[name]);
  return `${name} stays ${value}.`;
}

function readQuery(query, base) {
  const notes = [];
  const given = new Map();
  const repeated = new Map(); // key -> how many times it is given
  let blank = null;
  for (const part of query.split('&')) {
    if (part === '') continue;
    const at = part.indexOf('=');
    const key = decoded(at < 0 ? part : part.slice(0, at));
    const text = at < 0 ? null : decoded(part.slice(at + 1));
    if (key === null || (at >= 0 && text === null)) notes.push(`\u201c${shown(part)}\u201d dropped: a malformed % escape.`);
    else if (key.trim() === '') blank = blank ? { ...blank, count: blank.count + 1 } : { part, count: 1 };
    else if (text === null) notes.push(`\u201c${shown(part)}\u201d dropped: it has no value.`);
    else if (given.has(key)) repeated.set(key, (repeated.get(key) ?? 1) + 1);
    else given.set(key, { text, part });
  }
  if (blank) notes.push(blank.count === 1 ? `A part with no name: \u201c${shown(blank.part)}\u201d dropped.` : `${blank.count} parts with no name, such as \u201c${shown(blank.part)}\u201d, dropped.`);
  let state = base;
  const kind = given.get('try');
  if (kind) {
    given.delete('try');
    if (repeated.has('try')) notes.push(`try is given ${repeated.get('try')} times: only the first, \u201c${shown(kind.part)}\u201d, is read.`);
    repeated.delete('try');
    if (KINDS.includes(kind.text)) {
      if (kind.text !== kindOf(base)) state = matched(base, kind.text).state;
    } else {
      notes.push(`\u201c${shown(kind.part)}\u201d dropped: try is persp, ortho or frustum.`);
    }
  }
  const start = state;
  const asked = new Map(); // field key -> the part of the link it came from
  for (const [key, { text, part }] of given) {
    if (fieldsOf(kindOf(state)).includes(key)) {
      const read = parseNumber(text);
      if (read.error) notes.push({ text: `\u201c${shown(part)}\u201d dropped: ${read.error}`, stays: staysOf(state, key) });
      else {
        state = withValue(state, key, read.value);
        asked.set(key, part);
      }
    } else if (VECTORS.includes(key)) {
      const parts = text.split(',').map(parseNumber);
      const bad = parts.find((r) => r.error);
      if (parts.length !== 3) notes.push({ text: `\u201c${shown(part)}\u201d dropped: ${key} takes three numbers.`, stays: staysOf(state, key) });
      else if (bad) notes.push({ text: `\u201c${shown(part)}\u201d dropped: ${bad.error}`, stays: staysOf(state, key) });
      else {
        parts.forEach((r, k) => {
          state = withValue(state, `${key}.${k}`, r.value);
          asked.set(`${key}.${k}`, part);
        });
      }
    } else {
      const times = repeated.get(key);
      repeated.delete(key);
      notes.push(`\u201c${shown(part)}\u201d dropped: ${shown(key)} is not a value of ${{ persp: 'a perspective', ortho: 'a box', frustum: 'a frustum' }[kindOf(state)]}${times ? ` (given ${times} times, every one dropped)` : ''}.`);
    }
  }
  for (const [key, count] of repeated) notes.push(`${shown(key)} is given ${count} times: only the first, \u201c${shown(given.get(key)?.part ?? key)}\u201d, is read.`);
  // Values that cannot be drawn together: the part of the link that a
  // problem names (else the last one read) goes back to what it was.
  for (let round = 0; round < 40 && asked.size; ++round) {
    const found = problems(state);
    const keys = Object.keys(found);
    if (!keys.length) return { state, notes };
    const key = [...asked.keys()].reverse().find((k) => k in problems(state, k)) ?? [...asked.keys()].pop();
    const reason = problems(state, key)[key] ?? found[keys[0]];
    const part = asked.get(key);
    let changed = false;
    for (const [k, p] of [...asked]) {
      if (p !== part) continue;
      changed ||= valueOf(state, k) !== valueOf(start, k);
      state = withValue(state, k, valueOf(start, k));
      asked.delete(k);
    }
    const text = `\u201c${shown(part)}\u201d dropped: ${reason}`;
    notes.push(changed ? { text, stays: staysOf(state, key.split('.')[0]) } : text);
  }
  if (!Object.keys(problems(state)).length) return { state, notes };
  return { state: base, notes, last: 'The link\u2019s setting cannot be drawn, so the recorded one is shown.' };
}
