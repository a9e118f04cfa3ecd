// A view's section: a short controller over the blocks that show a setting.
// A drawing view shows one setting at a time, the recorded one or a tried
// one. At each change the controller computes that setting's facts once
// (model/facts.js) and hands them to every block; selecting a vertex or
// moving the Space slider computes nothing, the blocks show again what
// they were given.
import { el, pictureFigure, viewName } from './elements.js';
import { createClippedList } from './blocks/clipped_list.js';
import { createDepthPlots } from './blocks/depth_plots.js';
import { createMatrixTables } from './blocks/matrix_tables.js';
import { createOutsideView } from './blocks/outside_pane.js';
import { createReadingColumn } from './blocks/reading_column.js';
import { createVertexTable } from './blocks/vertex_table.js';
import { createWindowPictures } from './blocks/window_pictures.js';
import { createTryPanel } from './try_panel.js';
import { triedFacts } from '../model/facts.js';
import { frustumWords } from '../model/formulas.js';
import * as Setting from '../model/setting.js';
import { newVertexSteps, stepsOf } from '../model/vertex_steps.js';
import { newVertexWords, vertexWords } from '../model/verdicts.js';
import { primitiveNameOf } from '../model/visibility.js';

// A drawing view's section. recorded: the recording's facts; alike: the
// note on which views look the same (for the recording only).
function drawingSection(element, entry, drawing, recorded, alike, memory) {
  // The setting in force and what the learner did to reach it:
  // tried: the tried setting, or null for the recording; edited, before:
  // the field changed last and the setting before that change; notes: what
  // the page said of the link; kept: the tried values were kept from an
  // earlier visit; switches: what the switches of kind made, so that
  // switching back with no change since brings back the values typed;
  // refused: the values typed cannot be drawn; selected: a vertex's index,
  // a new vertex of clipping ({ first, at }) or null; lesson: { address,
  // updated } while the lesson is at this view; held: the control kept in
  // place until the next frame (keepInPlace).
  const s = { view: entry.view, recorded, facts: recorded, tried: null, edited: null, before: null, notes: [], kept: false, switches: Setting.NO_SWITCHES, refused: false, selected: null, lesson: null, held: null, drawing, element };
  s.blocks = blocksOf(s, entry, alike, memory);
  layOut(s);
  s.blocks.panel.fill(recorded.state);
  render(s);
  return {
    reading: s.blocks.readingElement,
    tryElement: s.blocks.panel.element,
    recordedFacts: recorded,
    // Runs what a change runs, for two settings near the recorded one
    // (zoomed in, so that clipping cuts), then shows the setting in force
    // again: so the first change costs what the next ones do.
    warm() {
      const p = recorded.state.values;
      for (const zoom of [2, 3]) {
        const values = recorded.kind === 'persp' ? { ...p, fovy: p.fovy / zoom } : { ...p, left: p.left / zoom, right: p.right / zoom, bottom: p.bottom / zoom, top: p.top / zoom };
        render(s, factsOf(s, { ...recorded.state, values }));
      }
      render(s);
    },
    // A setting put in force as if typed: the lesson's solution.
    apply(state) {
      s.switches = Setting.NO_SWITCHES;
      s.blocks.panel.setSwitchNote('');
      setTried(s, state);
    },
    arrive: (query, linkNotes = [], returning = true, lesson = null) => arrive(s, query, linkNotes, returning, lesson),
  };
}

// On arriving at the view: a link's setting applies on top of the recorded
// one (linkNotes: what the page said of the address); without one, a tried
// setting stays in force and back in the address. returning: the view was
// not the one on show; lesson: the lesson's hooks when it is at this view.
function arrive(s, query, linkNotes, returning, lesson) {
  s.lesson = lesson;
  s.blocks.outsideView.arrive();
  s.blocks.pictures.arrive();
  if (query !== null) {
    const { state, notes } = Setting.stateFromQuery(query, s.recorded.state);
    s.switches = Setting.NO_SWITCHES;
    setTried(s, state, [...linkNotes, ...notes]);
    return;
  }
  // Back at a view left with tried values: they stay, and the banner says so.
  if (returning) s.kept = s.tried !== null;
  render(s);
  if (s.tried) keepAddress(s);
}

// The address holds the setting in force; within the lesson it is the
// lesson's, with the tried values after its own.
function keepAddress(s) {
  const fragment = s.tried ? Setting.fragmentOf(s.view, s.tried) : `view-${s.view}`;
  const values = s.tried ? fragment.slice(fragment.indexOf('?') + 1) : '';
  history.replaceState(null, '', `#${s.lesson ? s.lesson.address(values) : fragment}`);
}

// A tried setting's facts: the one place a section computes them.
const factsOf = (s, state) => triedFacts(state, s.recorded.scene, s.view, s.recorded);

// A setting in force: the facts of a tried one computed once, at its
// change. One equal to the recording is the recording.
function take(s, state) {
  s.tried = state && !Setting.sameSetting(state, s.recorded.state) ? state : null;
  s.facts = s.tried ? factsOf(s, s.tried) : s.recorded;
}

function setTried(s, state, linkNotes = []) {
  take(s, state);
  Object.assign(s, { kept: false, edited: null, notes: linkNotes, refused: false });
  s.blocks.panel.fill(state ?? s.recorded.state);
  s.blocks.panel.showProblems({});
  render(s);
  keepAddress(s);
}

// The facts handed to every block. A table is filled while open, and when
// next opened otherwise. Warming up leaves the lesson, the real outside
// view and the preview alone.
function render(s, facts = s.facts) {
  const warming = facts !== s.facts;
  const b = s.blocks;
  const ui = { kept: s.kept, notes: s.notes, selected: s.selected };
  b.reading.update(facts, ui);
  b.panel.show(facts.calls, facts.presetRow);
  b.frustumNote.textContent = frustumWords(facts.state, s.edited === 'near' ? s.before : null);
  b.frustumNote.hidden = b.frustumNote.textContent === '';
  b.workspace.classList.toggle('trying', facts.tried);
  for (const [name, table] of Object.entries(b.tables)) {
    if (table.element.open) fill(s, name, facts);
    else b.stale.add(name);
  }
  if (warming) {
    s.drawing.discard(s.drawing.outsideFor(facts));
    return;
  }
  b.pictures.update(facts);
  b.outsideView.update(facts);
  showSelection(s);
  s.drawing.shown = { view: s.view, tried: facts.tried, projection: facts.projection.rows, modelview: facts.modelview.rows };
  s.lesson?.updated(facts, s.refused);
}

function fill(s, name, facts = s.facts) {
  s.blocks.tables[name].update(facts, { selected: s.selected });
  s.blocks.stale.delete(name);
}

// The selected vertex in every block: the recorded one marked in the real
// window with its words under it; with tried values in force, the tried
// one marked in the preview, with its own words.
function showSelection(s) {
  const { facts, recorded, selected } = s;
  const b = s.blocks;
  const viewport = recorded.viewport;
  if (selected !== null && typeof selected === 'object') {
    const shown = newVertexOf(facts, selected);
    if (!shown) {
      s.selected = null;
      showSelection(s);
      return;
    }
    const kept = facts.tried ? newVertexOf(recorded, selected) : shown;
    b.tables.vertices.select(null);
    b.pictures.select(kept?.words ?? null, shown.words);
    b.tables.clipped.select({ selected }, newVertexSteps(shown.made, shown.primitive, viewport));
    b.outsideView.mark(shown.made.world);
    return;
  }
  b.tables.clipped.select({ selected }, null);
  if (selected === null) {
    b.tables.vertices.select(null);
    b.pictures.select(null, null);
    b.outsideView.mark(null);
    return;
  }
  const reversed = (f) => f.state.values.far < f.state.values.near;
  const wordsOf = (f) => ({ ...vertexWords(f.vertices[selected], selected + 1, f.vertices[selected].name, viewport, reversed(f)), visible: f.vertices[selected].visible });
  const recordedWords = wordsOf(recorded);
  const words = facts.tried ? wordsOf(facts) : recordedWords;
  b.tables.vertices.select(selected, facts.tried ? `Tried: ${words.text}` : recordedWords.text, stepsOf(facts.vertices[selected], viewport));
  b.pictures.select(recordedWords, words);
  b.outsideView.mark(facts.vertices[selected].world);
}

// A new vertex of clipping, selected in the list of what clipping keeps,
// found again in a setting's facts (null where it has no such vertex).
function newVertexOf(facts, selected) {
  const made = facts.clipped.find((c) => c.vertices[0] === selected.first)?.result[selected.at];
  if (!made || made.vertex !== null) return null;
  const primitive = primitiveNameOf(facts.vertices[selected.first - 1]);
  return { made, primitive, words: { ...newVertexWords(made, primitive, facts.viewport), visible: true } };
}

function select(s, which) {
  s.selected = which;
  showSelection(s);
}

// The Try panel's handlers: a field changed, a switch of kind, a reset.
function tryHandlers(s) {
  const read = () => {
    const { candidate, unreadable } = s.blocks.panel.read();
    return { candidate, found: Object.keys(unreadable).length ? unreadable : null };
  };
  return {
    changed(key, control) {
      keepInPlace(s, control);
      const { candidate, found: unreadable } = read();
      const found = unreadable ?? Setting.problems(candidate, key);
      const good = !Object.keys(found).length;
      // The setting in force before this change, for the words on what it did.
      Object.assign(s, { edited: key, notes: [], kept: false, refused: !good, before: s.tried ?? s.recorded.state });
      // The note on a switch of kind is about the values it made.
      s.blocks.panel.setSwitchNote('');
      s.blocks.panel.showProblems(found);
      if (good) take(s, candidate); // else the last good setting stays
      render(s);
      if (good) keepAddress(s);
    },
    switched(to) {
      const { candidate, found: unreadable } = read();
      const found = unreadable ?? Setting.problems(candidate, s.edited);
      s.blocks.panel.showProblems(found);
      if (Object.keys(found).length) return;
      const { state, note, history: switches } = Setting.switched(s.switches, candidate, to);
      s.switches = switches;
      s.blocks.panel.setSwitchNote(note);
      setTried(s, state);
    },
    reset() {
      s.switches = Setting.NO_SWITCHES;
      setTried(s, null);
    },
  };
}

// The field typed in (or the slider dragged) stays where it is on screen
// whatever above it grows or shrinks with a change: the banner of tried
// values, the summary, the notes. Its place on screen is read at the first
// change of a frame and made up for just before that frame is drawn, when
// the page is laid out for it anyway (read at every change, it would force
// a layout each time). The browser's own scroll anchoring may have made up
// for part of it by then, which the place on screen already shows. At the
// top of the page, what shrinks above the field cannot be made up for.
// (The control is the one changed: a slider pressed on its track changes
// before it takes the focus.)
function keepInPlace(s, control) {
  const panel = s.blocks.panel.element;
  const element = control ?? (panel.contains(document.activeElement) ? document.activeElement : null);
  if (!element || s.held) return;
  s.held = { element, top: element.getBoundingClientRect().top };
  requestAnimationFrame(() => {
    const { element: kept, top } = s.held;
    s.held = null;
    if (!kept.isConnected) return;
    const shift = kept.getBoundingClientRect().top - top;
    if (Math.abs(shift) > 0.5) window.scrollBy(0, shift);
  });
}

// Every block of the section, made once.
function blocksOf(s, entry, alike, memory) {
  const { drawing, recorded } = s;
  const reading = createReadingColumn(alike, {
    backToRecording() {
      s.blocks.panel.setSwitchNote('');
      s.switches = Setting.NO_SWITCHES;
      setTried(s, null);
      // The banner goes with its button: the focus goes to the Try panel.
      s.blocks.panel.focusStart();
    },
  });
  const tables = {
    matrices: createMatrixTables(memory, recorded.viewport),
    vertices: createVertexTable(memory, recorded.vertices, { select: (i) => select(s, i) }),
    clipped: createClippedList(memory, { select: (which) => select(s, which) }),
    depth: createDepthPlots(memory),
  };
  return {
    reading,
    pictures: createWindowPictures(drawing, entry),
    outsideView: createOutsideView(drawing, s.view, recorded, () => !s.element.hidden),
    panel: createTryPanel(tryHandlers(s), `try-${s.view}`),
    frustumNote: el('p', { class: 'note frustum-note', 'aria-live': 'polite', hidden: '' }),
    tables,
    stale: new Set(),
  };
}

// The section's layout: the skips, the pictures in one column and the
// reading in the other on a wide screen (on a narrow one the pictures are
// a strip above the reading), and the enlarged window's dialog.
function layOut(s) {
  const b = s.blocks;
  b.workspace = el('div', { class: 'panes workspace' }, ...b.pictures.figures, b.outsideView.figure, el('p', { class: 'picture-buttons' }, ...b.outsideView.buttons, b.pictures.enlargeButton), b.outsideView.warpRow);
  // What the pictures show, in words, at the top of the reading: beside
  // them on a wide screen, under the strip of them on a narrow one.
  const pictureWords = el('div', { class: 'picture-words' }, ...b.pictures.words, ...b.outsideView.words);
  const tables = Object.values(b.tables).map((t) => t.element);
  b.readingElement = el('div', { class: 'reading' }, ...b.reading.elements, pictureWords, b.panel.element, b.frustumNote, ...tables);
  // A table is filled as soon as it opens (an observer's callback runs
  // before the browser draws again, where a toggle event comes a task later).
  const opened = new MutationObserver(() => {
    for (const [name, table] of Object.entries(b.tables)) {
      if (!table.element.open || !b.stale.has(name)) continue;
      fill(s, name);
      showSelection(s);
    }
  });
  for (const table of tables) opened.observe(table, { attributes: true, attributeFilter: ['open'] });
  s.element.append(skipsOf(s), el('div', { class: 'layout' }, el('div', { class: 'pictures' }, b.workspace), b.readingElement), b.pictures.dialog);
}

// Skips to what a keyboard reader comes for, past the pictures and fields:
// buttons, since the address is the page's route between views.
function skipsOf(s) {
  const b = s.blocks;
  const skip = (label, target, opens, block = 'center') => {
    const button = el('button', { type: 'button', class: 'skip', text: label });
    button.addEventListener('click', () => {
      // Opened and filled at once, so that the skip lands on the table.
      if (opens) {
        b.tables[opens].element.open = true;
        if (b.stale.has(opens)) fill(s, opens);
      }
      const node = target();
      node.scrollIntoView({ block });
      node.focus({ preventScroll: true });
    });
    return button;
  };
  return el(
    'p',
    { class: 'skips' },
    'Skip to ',
    skip('the outside view', () => b.outsideView.focusTarget()),
    ', ',
    skip('the Try panel', () => b.panel.element.querySelector('input.value')),
    ', ',
    skip('the vertices', () => b.tables.vertices.focusTarget(), 'vertices'),
    ', ',
    skip('the depth plot', () => b.tables.depth.box, 'depth', 'start'),
    '.',
  );
}

function emptySection(section, entry) {
  const { figure } = pictureFigure(entry, 'The window, as recorded (800 \u00d7 600)');
  section.append(
    el('p', { class: 'caption', text: entry.record.caption }),
    el('p', { class: 'summary', text: entry.record.summary }),
    el(
      'p',
      {},
      'Nothing is drawn. This view\u2019s display routine makes no GL call at all: it clears nothing, ',
      'loads no matrix and sends no vertex, so the recording holds no frame from it. The window therefore ',
      'shows whatever the window system leaves in a new window: black on the Xvfb server where it was ',
      'recorded; on another desktop it may be anything, even a copy of what lay behind it.',
    ),
    el('div', { class: 'panes' }, figure),
  );
}

// The section of one view: { element, arrive, drawn } (arrive and drawn are
// null for a view that draws nothing or whose recording failed; drawn gives
// the lesson the section's reading column, its recorded facts and a way to
// apply a setting). recorded: the recording's facts, for a drawing view.
export function createSection(entry, drawing, recorded, alike = '', memory = null) {
  const element = el('section', { id: `view-${entry.view}`, class: 'view', hidden: '' });
  const name = viewName(entry.view);
  // The heading takes the focus when the navigation opens the section, so
  // that the next Tab goes on inside it.
  element.append(el('h2', { text: name[0].toUpperCase() + name.slice(1), tabindex: '-1' }));
  let drawn = null;
  if (entry.error) element.append(el('p', { class: 'failed', text: `Recording this view failed: ${entry.error}` }));
  else if (entry.record.draws) drawn = drawingSection(element, entry, drawing, recorded, alike, memory);
  else {
    emptySection(element, entry);
    // Which views look the same, after the caption and summary.
    if (alike) element.querySelector('.summary').after(el('p', { class: 'note alike', text: alike }));
  }
  return { element, arrive: drawn?.arrive ?? null, drawn };
}
