// The "Try" panel of a drawing view: a field and a slider for each value of
// its projection and camera, the switch to the matched projection of the
// other kind, the reset, the one-line reason on a refused field, the calls
// and the preset row of the setting in force. It reads and shows; what a
// change does is the section's, through the handlers it is given.
import { el } from './elements.js';
import { fmt, parseNumber } from '../model/numbers.js';
import * as GL from '../model/pipeline.js';
import * as Setting from '../model/setting.js';

const LABELS = { fovy: 'field of view (degrees)', near: 'near', far: 'far', left: 'left', right: 'right', bottom: 'bottom', top: 'top' };

function rangeOf(field, kind, value) {
  const perspective = kind !== 'ortho';
  let [min, max, step] = [-400, 400, 0.5];
  if (field === 'fovy') [min, max, step] = [1, 179, 0.5];
  // A glFrustum's near face is small: at near 1, a few units span the view.
  else if (kind === 'frustum' && ['left', 'right', 'bottom', 'top'].includes(field)) [min, max, step] = [-10, 10, 0.01];
  else if (perspective && field === 'near') [min, max, step] = [0.1, 100, 0.1];
  else if (perspective && field === 'far') [min, max, step] = [1, 3000, 1];
  else if (['left', 'right', 'bottom', 'top'].includes(field)) [min, max, step] = [-50, 50, 0.5];
  else if (field === 'near' || field === 'far') [min, max, step] = [-100, 500, 1];
  else if (field.startsWith('up')) [min, max, step] = [-1, 1, 0.05];
  return { min: Math.min(min, value), max: Math.max(max, value), step };
}

// A field's text that a person may still be typing into a number: a sign,
// a point or an exponent still waiting for its digits, or nothing yet.
// It is judged when the field is left or Enter is pressed, not at every key
// ("-" on the way to -0.4 is no error).
const UNFINISHED = /^[+-]?\.?$|^[+-]?(\d+\.?\d*|\.\d+)[eE][+-]?$/;

// To the clipboard where the browser lets the page write it, else by the
// older command on a selection; either way the line `copied` says which.
async function copyText(copied, text, what) {
  // The line speaks of this click only, not of an earlier one.
  copied.textContent = '';
  try {
    await navigator.clipboard.writeText(text);
    copied.textContent = `Copied the ${what}.`;
  } catch {
    const area = el('textarea', { class: 'copy-source', 'aria-hidden': 'true' });
    area.value = text;
    document.body.append(area);
    area.select();
    const done = document.execCommand('copy');
    area.remove();
    copied.textContent = done ? `Copied the ${what}.` : `This browser lets the page copy nothing: select the ${what} and copy it.`;
  }
}

// The focus put on a control, scrolled into sight if it is not once the
// change that moved it has been laid out (before the next frame).
function keep(control) {
  control.focus({ preventScroll: true });
  requestAnimationFrame(() => control.isConnected && control.scrollIntoView({ block: 'nearest' }));
}

// One value of a projection of `kind` or of the camera: its label, a
// number field, a slider, and the line that says what is wrong with it.
function valueRow(handlers, idPrefix, kind, key, label, value) {
  const { min, max, step } = rangeOf(key, kind, value);
  const id = `${idPrefix}-${key.replace('.', '-')}`;
  const problem = el('span', { class: 'problem', 'data-for': key, role: 'status', id: `${id}-problem` });
  // The label names the field, and its message describes it.
  const text = el('input', { type: 'text', inputmode: 'decimal', class: 'value', id, 'data-field': key, value: String(value), 'aria-describedby': problem.id, size: '9' });
  const slider = el('input', { type: 'range', min: String(min), max: String(max), step: String(step), value: String(value), 'data-field': key, 'aria-label': `${label} slider`, 'aria-valuetext': `${label} ${value}` });
  // The text last judged: leaving the field judges only what typing left
  // unjudged, so that a blur changes nothing already in force.
  let judged = text.value;
  const judge = () => {
    judged = text.value;
    const read = parseNumber(text.value);
    if (!read.error) {
      slider.value = String(read.value);
      slider.setAttribute('aria-valuetext', `${label} ${read.value}`);
    }
    handlers.changed(key, text);
  };
  text.addEventListener('input', () => {
    if (!UNFINISHED.test(text.value.trim())) judge();
  });
  text.addEventListener('change', () => {
    if (text.value !== judged) judge();
  });
  slider.addEventListener('input', () => {
    text.value = slider.value;
    slider.setAttribute('aria-valuetext', `${label} ${slider.value}`);
    handlers.changed(key, slider);
  });
  return el('div', { class: 'try-row' }, el('label', { class: 'try-label', for: id, text: label }), text, slider, problem);
}

// The kinds a projection of each kind switches to, and what each button
// says.
const SWITCHES = { persp: ['ortho', 'frustum'], ortho: ['persp', 'frustum'], frustum: ['persp', 'ortho'] };
const SWITCH_WORDS = {
  persp: 'Switch to gluPerspective: the matched frustum',
  ortho: 'Switch to glOrtho: the matched box',
  frustum: 'Switch to glFrustum: the matched general frustum (asymmetric allowed)',
};

// The switch buttons of a projection of kind `current`.
function switchButtonsFrom(current, handlers) {
  return SWITCHES[current].map((to, i) => {
    const button = el('button', { type: 'button', class: i === 0 ? 'switch' : 'switch switch-other', 'data-kind': to, text: SWITCH_WORDS[to] });
    button.addEventListener('click', () => handlers.switched(to));
    return button;
  });
}

// handlers: changed(key) after a value changed, switched(kind) for a switch
// to another kind, reset() for the reset button. idPrefix makes the ids of
// the panel's fields unique on the page.
export function createTryPanel(handlers, idPrefix = 'try') {
  const projectionRows = el('div', { class: 'try-rows' });
  const cameraRows = el('div', { class: 'try-rows' });
  const aspect = el('p', { class: 'note', text: `aspect: 800 / 600, the viewer\u2019s window (gluPerspective is given it as the float ${fmt(GL.ASPECT)}); it is not a value of the table.` });
  const kind = el('span');
  // One button for each other kind of projection; the first (class
  // "switch") toggles between gluPerspective and glOrtho as before.
  const switchButtons = el('div', { class: 'switches' });
  const switchNote = el('p', { class: 'note switch-note' });
  const stale = el('p', { class: 'problem stale', hidden: '', text: 'Showing the last values that could be drawn.' });
  const calls = el('code', { class: 'try-calls' });
  const row = el('code', { class: 'preset-row' });
  const reset = el('button', { type: 'button', class: 'try-reset', text: 'Reset to the recorded values' });
  const copyLink = el('button', { type: 'button', class: 'copy-link', text: 'Copy link' });
  const copyRow = el('button', { type: 'button', class: 'copy-row', text: 'Copy row' });
  const copied = el('span', { class: 'note copied', role: 'status' });
  copyLink.addEventListener('click', () => copyText(copied, location.href, 'link'));
  copyRow.addEventListener('click', () => copyText(copied, row.textContent, 'row'));
  const element = el('div', { class: 'try', role: 'group', 'aria-label': 'Try other values' });
  const heading = el('h3', { text: 'Try other values', tabindex: '-1' });
  let current = 'persp';
  reset.addEventListener('click', () => {
    switchNote.textContent = '';
    handlers.reset();
  });

  element.append(
    heading,
    el(
      'div',
      { class: 'try-controls' },
      el('fieldset', {}, el('legend', {}, 'Projection: ', kind), projectionRows, switchButtons, switchNote, aspect),
      el('fieldset', {}, el('legend', { text: 'Camera: gluLookAt' }), cameraRows),
    ),
    el('p', { class: 'note', text: 'Drag a slider or type a value: the page computes glOrtho, glFrustum, gluPerspective and gluLookAt as GL and GLU do, and every fact of this section follows. The viewer itself has only its presets; the row below makes one.' }),
    el('p', {}, reset),
    stale,
    el('p', {}, 'The calls: ', calls),
    el('p', {}, 'As a row of the preset table in src/display.cpp, ready to paste: ', el('br'), row),
    el('p', {}, copyRow, ' ', copyLink, ' ', copied),
  );

  return {
    element,
    // The fields, filled with a setting's values.
    // A control the focus was on, replaced here, hands the focus to the one
    // in its place: a field to the same field, a switch to the first
    // switch (the one now where it was).
    fill(state) {
      const focused = element.contains(document.activeElement) ? document.activeElement : null;
      current = GL.kindOf(state);
      projectionRows.replaceChildren(...GL.fieldsOf(current).map((f) => valueRow(handlers, idPrefix, current, f, LABELS[f], state.values[f])));
      cameraRows.replaceChildren(...GL.VECTORS.flatMap((name) => ['x', 'y', 'z'].map((axis, k) => valueRow(handlers, idPrefix, current, `${name}.${k}`, `${name} ${axis}`, state[name][k]))));
      aspect.hidden = current !== 'persp';
      kind.textContent = GL.CALL_OF_KIND[current];
      switchButtons.replaceChildren(...switchButtonsFrom(current, handlers));
      if (focused && !focused.isConnected) {
        const kind = focused.classList.contains('value') ? 'input.value' : 'input[type="range"]';
        const field = focused.dataset.field ? element.querySelector(`${kind}[data-field="${focused.dataset.field}"]`) : null;
        keep(field ?? switchButtons.querySelector('button') ?? heading);
      }
    },
    // The focus to the panel's start, when what held it went away.
    focusStart: () => keep(heading),
    // What the fields say now: a setting, and by field key why a field
    // cannot be read.
    read() {
      let candidate = { perspective: current !== 'ortho', kind: current, values: {}, eye: [0, 0, 0], centre: [0, 0, 0], up: [0, 0, 0] };
      const unreadable = {};
      for (const key of Setting.keysOf(current)) {
        const read = parseNumber(element.querySelector(`input.value[data-field="${key}"]`).value);
        if (read.error) unreadable[key] = read.error;
        else candidate = Setting.withValue(candidate, key, read.value);
      }
      return { candidate, unreadable };
    },
    showProblems(found) {
      for (const span of element.querySelectorAll('.problem[data-for]')) {
        span.textContent = found[span.dataset.for] ?? '';
        const input = span.parentElement.querySelector('input.value');
        if (found[span.dataset.for]) input.setAttribute('aria-invalid', 'true');
        else input.removeAttribute('aria-invalid');
      }
      stale.hidden = Object.keys(found).length === 0;
    },
    // The calls and the preset row of the setting in force.
    show(callsText, rowText) {
      calls.textContent = callsText;
      row.textContent = rowText;
    },
    setSwitchNote(text) {
      switchNote.textContent = text;
    },
  };
}
