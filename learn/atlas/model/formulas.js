// Where each entry of the projection and the modelview comes from: its
// formula in the call that made it, the same with the setting's numbers put
// in, and the Try fields that move it. The value is the matrix's own entry.
// No DOM here: node --test runs this module.
import { ASPECT, kindOf, lookAtRotation } from './pipeline.js';
import { fmt, tuple } from './numbers.js';
import { sameSetting } from './setting.js';

const SIDES = ['left', 'right', 'bottom', 'top', 'near', 'far'];

// One entry: { formula, numbers, fields } (numbers is null where the
// formula is a constant of the call).
const constant = (value, why) => ({ formula: fmt(value), why, numbers: null, fields: [] });

function perspectiveEntry(p, r, c) {
  const half = `cot(${fmt(p.fovy / 2)}\u00b0)`;
  const table = {
    '0,0': { formula: 'cot(fovy / 2) \u00f7 aspect', numbers: `${half} \u00f7 ${fmt(ASPECT)}`, fields: ['fovy'] },
    '1,1': { formula: 'cot(fovy / 2)', numbers: half, fields: ['fovy'] },
    '2,2': { formula: '(far + near) \u00f7 (near \u2212 far)', numbers: `(${fmt(p.far)} + ${fmt(p.near)}) \u00f7 (${fmt(p.near)} \u2212 ${fmt(p.far)})`, fields: ['near', 'far'] },
    '2,3': { formula: '2 \u00d7 far \u00d7 near \u00f7 (near \u2212 far)', numbers: `2 \u00d7 ${fmt(p.far)} \u00d7 ${fmt(p.near)} \u00f7 (${fmt(p.near)} \u2212 ${fmt(p.far)})`, fields: ['near', 'far'] },
    '3,2': constant(-1, 'so that w = \u2212z, the depth along the line of sight'),
  };
  return table[`${r},${c}`] ?? constant(0, 'always, for gluPerspective');
}

function frustumEntry(p, r, c) {
  const { left: l, right: rt, bottom: b, top: t, near: n, far: f } = Object.fromEntries(SIDES.map((k) => [k, fmt(p[k])]));
  const table = {
    '0,0': { formula: '2 \u00d7 near \u00f7 (right \u2212 left)', numbers: `2 \u00d7 ${n} \u00f7 (${rt} \u2212 ${l})`, fields: ['near', 'left', 'right'] },
    '0,2': { formula: '(right + left) \u00f7 (right \u2212 left)', numbers: `(${rt} + ${l}) \u00f7 (${rt} \u2212 ${l})`, fields: ['left', 'right'] },
    '1,1': { formula: '2 \u00d7 near \u00f7 (top \u2212 bottom)', numbers: `2 \u00d7 ${n} \u00f7 (${t} \u2212 ${b})`, fields: ['near', 'bottom', 'top'] },
    '1,2': { formula: '(top + bottom) \u00f7 (top \u2212 bottom)', numbers: `(${t} + ${b}) \u00f7 (${t} \u2212 ${b})`, fields: ['bottom', 'top'] },
    '2,2': { formula: '\u2212(far + near) \u00f7 (far \u2212 near)', numbers: `\u2212(${f} + ${n}) \u00f7 (${f} \u2212 ${n})`, fields: ['near', 'far'] },
    '2,3': { formula: '\u22122 \u00d7 far \u00d7 near \u00f7 (far \u2212 near)', numbers: `\u22122 \u00d7 ${f} \u00d7 ${n} \u00f7 (${f} \u2212 ${n})`, fields: ['near', 'far'] },
    '3,2': constant(-1, 'so that w = \u2212z, the depth along the line of sight'),
  };
  return table[`${r},${c}`] ?? constant(0, 'always, for glFrustum');
}

function orthoEntry(p, r, c) {
  const { left: l, right: rt, bottom: b, top: t, near: n, far: f } = Object.fromEntries(SIDES.map((k) => [k, fmt(p[k])]));
  const table = {
    '0,0': { formula: '2 \u00f7 (right \u2212 left)', numbers: `2 \u00f7 (${rt} \u2212 ${l})`, fields: ['left', 'right'] },
    '0,3': { formula: '\u2212(right + left) \u00f7 (right \u2212 left)', numbers: `\u2212(${rt} + ${l}) \u00f7 (${rt} \u2212 ${l})`, fields: ['left', 'right'] },
    '1,1': { formula: '2 \u00f7 (top \u2212 bottom)', numbers: `2 \u00f7 (${t} \u2212 ${b})`, fields: ['bottom', 'top'] },
    '1,3': { formula: '\u2212(top + bottom) \u00f7 (top \u2212 bottom)', numbers: `\u2212(${t} + ${b}) \u00f7 (${t} \u2212 ${b})`, fields: ['bottom', 'top'] },
    '2,2': { formula: '\u22122 \u00f7 (far \u2212 near)', numbers: `\u22122 \u00f7 (${f} \u2212 ${n})`, fields: ['near', 'far'] },
    '2,3': { formula: '\u2212(far + near) \u00f7 (far \u2212 near)', numbers: `\u2212(${f} + ${n}) \u00f7 (${f} \u2212 ${n})`, fields: ['near', 'far'] },
    '3,3': constant(1, 'so that w stays 1: a box divides by nothing'),
  };
  return table[`${r},${c}`] ?? constant(0, 'always, for glOrtho');
}

// gluLookAt: the rows of the rotation are the side (forward \u00d7 up,
// normalised), the screen's up (side \u00d7 forward) and the back (\u2212forward),
// forward = centre \u2212 eye normalised; the last column takes the eye to
// the origin: minus each row's dot product with the eye.
function lookAtEntry(state, r, c) {
  const camera = ['eye.0', 'eye.1', 'eye.2', 'centre.0', 'centre.1', 'centre.2', 'up.0', 'up.1', 'up.2'];
  if (r === 3) return constant(c === 3 ? 1 : 0, 'always, for gluLookAt');
  const rows = lookAtRotation(state.eye, state.centre, state.up).rows;
  const forward = tuple(rows[2].map((x) => -x));
  const names = ['side', 'screen up', 'back'];
  const made = ['normalise(forward \u00d7 up)', 'side \u00d7 forward', '\u2212forward'];
  const axis = 'xyz'[c];
  const withForward = `, with forward = normalise(centre \u2212 eye) = ${forward}`;
  if (c < 3) {
    const formula = `${names[r]} ${axis}, of ${names[r]} = ${made[r]}`;
    return { formula, numbers: tuple(rows[r]), fields: camera, say: (value) => `${names[r]} ${axis} = ${value}: ${names[r]} = ${made[r]} = ${tuple(rows[r])}${withForward}` };
  }
  // The rotation is single precision: a product that is 0 on paper may
  // come out a few millionths of the eye's size away from it.
  const exact = -rows[r].reduce((sum, x, k) => sum + x * state.eye[k], 0);
  const size = Math.max(...state.eye.map(Math.abs), 1);
  const rounding = Math.abs(exact) < 1e-5 * size ? ' (0 but for rounding: the rotation is single precision)' : '';
  return { formula: `\u2212${names[r]} \u00b7 eye`, numbers: `\u2212${tuple(rows[r])} \u00b7 ${tuple(state.eye)}`, fields: camera, say: (value) => `\u2212${names[r]} \u00b7 eye = \u2212${tuple(rows[r])} \u00b7 ${tuple(state.eye)} = ${value}${rounding}` };
}

// The entry at row r, column c (from 0) of `which` ('projection' or
// 'modelview') for a setting, and its value in that setting's matrix.
export function entryFormula(state, which, r, c, value) {
  const kind = kindOf(state);
  const made = which === 'modelview' ? lookAtEntry(state, r, c) : kind === 'persp' ? perspectiveEntry(state.values, r, c) : kind === 'frustum' ? frustumEntry(state.values, r, c) : orthoEntry(state.values, r, c);
  const text = made.say ? made.say(fmt(value)) : made.numbers ? `${made.formula} = ${made.numbers} = ${fmt(value)}` : `${fmt(value)}, ${made.why}`;
  return { ...made, value: fmt(value), text };
}

// glFrustum's sides in words: they lie on the near plane, so they make a
// field of view with near; and when near alone has just changed (from the
// setting `before`), that the picture zoomed, and by how much.
export function frustumWords(state, before) {
  if (kindOf(state) !== 'frustum') return '';
  const p = state.values;
  const angle = (low, high, n) => Math.abs(((Math.atan(high / n) - Math.atan(low / n)) * 180) / Math.PI);
  const vertical = angle(p.bottom, p.top, p.near);
  const across = angle(p.left, p.right, p.near);
  let text = `glFrustum\u2019s left, right, bottom and top lie on the near plane, ${fmt(p.near)} from the eye: with it they make a field of view of ${fmt(vertical)}\u00b0 up and down and ${fmt(across)}\u00b0 across.`;
  const sameButNear = before && before.values.near !== p.near && sameSetting({ ...state, values: { ...p, near: before.values.near } }, before);
  if (sameButNear) {
    const was = angle(before.values.bottom, before.values.top, before.values.near);
    text += ` Near alone moved, from ${fmt(before.values.near)} to ${fmt(p.near)}, and the sides stayed on the near plane with it, so everything is drawn ${fmt(p.near / before.values.near)} times as large: a zoom, from ${fmt(was)}\u00b0 to ${fmt(vertical)}\u00b0 up and down.`;
  }
  return text;
}

// The names of the fields that move an entry, as the Try panel labels them.
const FIELD_NAMES = { fovy: 'field of view', near: 'near', far: 'far', left: 'left', right: 'right', bottom: 'bottom', top: 'top' };

// An entry's formula in one sentence, with the fields that move it
// (made: entryFormula's result for row r, column c of `which`).
export function entrySentence(made, which, r, c) {
  const fields = !made.fields.length ? ' No field moves it.' : which === 'modelview' ? ' Moved by the eye, centre and up fields.' : ` Moved by ${made.fields.map((f) => FIELD_NAMES[f]).join(', ')}.`;
  return `Row ${r + 1}, column ${c + 1}: ${made.text}.${fields}`;
}
