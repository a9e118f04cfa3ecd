// A view's section: its caption, summary, the real window, the preview, the
// outside view, the Try panel, both matrices and the table of every vertex.
// A drawing view shows one setting at a time, the recorded one or a tried
// one, and every fact of the section comes from that one.
import { css, disclosure, el, HEIGHT, matrixTable, noWebGL, pictureFigure, scrollBox, tuple, verdictOf, viewName, WIDTH } from './elements.js';
import { fmt, noiseSentence, roundingNoise } from '../model/numbers.js';
import { createTryPanel } from './try_panel.js';
import * as GL from '../model/pipeline.js';
import { entryFormula, frustumWords } from '../model/formulas.js';
import { DEPTH_BITS } from '../model/depth.js';
import { clippedList, depthCurvePlot, depthPlot, newVertexWords, OUTLINE_LEGEND, outlineOf, vertexName, vertexWords } from './fact_blocks.js';
import { worldOfClip } from '../model/outside_geometry.js';
import * as Setting from '../model/setting.js';
import { hiddenOf, primitiveNameOf } from '../model/visibility.js';

// A view's recorded setting, in the form GL.factsOf gives a tried one: every
// number as viewer-explain printed it.
function recordedFacts(record) {
  const state = Setting.stateOf(record);
  const clipped = record.clipped ?? GL.clippedOf(record.vertices, record.viewport);
  // What the page finds at each vertex's sample pixel, with the recording's
  // verdict (read from the real window) as the primitive shown there.
  const samples = hiddenOf(record.vertices, clipped, record.viewport, record.vertices.map((vertex) => vertex.hidden_by));
  return {
    perspective: state.perspective,
    kind: state.kind,
    caption: record.caption,
    calls: GL.factsOf(state, { vertices: [], viewport: record.viewport }).calls,
    projection: record.projection,
    modelview: record.modelview,
    eye: record.modelview.values.eye,
    direction: record.modelview.values.direction,
    vertices: record.vertices.map((vertex, i) => ({ ...vertex, sample: samples[i] })),
    clipped,
    summary: record.summary,
  };
}

// The link's notes in one line: setting.js caps its own, and the page's
// few about the address come on top, so the whole is capped again here.
const MAX_NOTES_TEXT = Setting.MAX_NOTES_LENGTH + 400;
function notesText(notes) {
  const text = notes.join(' ');
  return text.length > MAX_NOTES_TEXT ? `${text.slice(0, MAX_NOTES_TEXT)}\u2026` : text;
}

// Where the outside view's observer stands, in words, and how its left and
// right compare with the picture: a projection with left > right mirrors
// the picture, one with bottom > top turns it upside down (the matrix's x
// or y scale is negative), and the two together turn it half round.
function sideWords(facts, tried) {
  const picture = tried ? 'the preview' : 'the window';
  const camera = tried ? "the tried camera\u2019s side" : "the camera\u2019s side";
  const [xScale, yScale] = [facts.projection.rows[0][0], facts.projection.rows[1][1]];
  if (xScale < 0 && yScale < 0) return `${camera}; ${picture} is this turned half round (left > right and bottom > top), so left and right are swapped there`;
  if (xScale < 0) return `${camera}; ${picture} is this mirrored left to right (left > right), so left and right are swapped there`;
  if (yScale < 0) return `${camera}, so left and right are as in ${picture}, which is upside down (bottom > top)`;
  return `${camera}, so left and right are as in ${picture}`;
}

// A drawing view's section. drawing is the page's three.js drawing; alike
// is the note on which views look the same (for the recording only); the
// result arrives at the view (arrive(query, notes)) and shows its outside
// view.
function drawingSection(section, entry, drawing, alike, memory) {
  const view = entry.view;
  const record = entry.record;
  // kept: the tried values were kept from an earlier visit; switches: what
  // the switches of kind made, so that switching back with no change since
  // brings back the values typed.
  // lesson: { address(values), updated(state) } while the lesson is at
  // this view, else null.
  const v = { recorded: Setting.stateOf(record), tried: null, edited: null, selected: null, notes: [], kept: false, switches: Setting.NO_SWITCHES, lesson: null };
  const recorded = recordedFacts(record);
  const factsNow = () => (v.tried ? GL.factsOf(v.tried, record, viewName(view)) : recorded);
  const colours = drawing.rule.colours;

  const real = pictureFigure(entry, '');
  const previewSlot = el('div', { class: 'picture preview-slot' });
  const previewMark = el('div', { class: 'mark', hidden: '' });
  previewSlot.append(previewMark);
  // The preview's place is kept while nothing is tried, so that the
  // pictures stand where they will stand once a value is changed.
  const previewWaiting = el('p', { class: 'preview-waiting', text: 'Change a value in the Try panel: this page\u2019s own preview of the window for it appears here, drawn in the browser (not by the viewer).' });
  // The canvas stays laid out under the note while nothing is tried, so
  // that showing it at the first change costs the browser nothing more.
  previewSlot.append(previewWaiting);
  const previewFigure = el('figure', { class: 'preview' }, el('figcaption', { text: 'Preview of the tried values' }), previewSlot);
  const vertexNote = el('p', { class: 'note vertex-note', text: 'Select a vertex in the table to mark it in the window and in the outside view, and to see each of its steps.' });
  const previewNote = el('p', { class: 'note preview-note' });
  const steps = el('ol', { class: 'steps', 'aria-label': 'The selected vertex, step by step' });
  // A row of the vertex table of its own, under the selected vertex.
  // It starts with the vertex's words for the setting in force, which a
  // phone's strip of pictures has no room for.
  const stepsWords = el('p', { class: 'steps-words' });
  const stepsRow = el('tr', { class: 'steps-row', hidden: '' }, el('td', { colspan: '9' }, stepsWords, steps));
  const camera = el('p', { class: 'note camera' });
  const caption = el('p', { class: 'caption' });
  const frustumNote = el('p', { class: 'note frustum-note', 'aria-live': 'polite', hidden: '' });
  const banner = el('p', { class: 'tried-banner', hidden: '' });
  const notes = el('p', { class: 'link-note', role: 'status', hidden: '' });
  const summary = el('p', { class: 'summary', 'aria-live': 'polite' });
  const alikeNote = el('p', { class: 'note alike', text: alike, hidden: '' });
  const noiseNote = el('p', { class: 'note rounding-noise', hidden: '' });
  const hiddenNote = el('p', { class: 'note depth-hidden' });
  const outsideCaption = el('figcaption', { text: 'The scene from outside' });
  const outsideSide = el('p', { class: 'note outside-side' });
  // The orange of a cut frustum, with its own words, shown only when cut.
  const legendCutLead = el('span');
  const legendCutText = el('span');
  const legendCut = el('span', { class: 'legend-cut', hidden: '' }, legendCutLead, el('span', { class: 'swatch', style: `background:${css(colours.cut_face)}` }), legendCutText);
  // chosen: the entry whose formula is shown, [row, column].
  const blocks = ['projection', 'modelview'].map(() => ({ table: el('table'), calls: el('div', { class: 'note' }), glu: el('div', { class: 'note' }), formula: el('p', { class: 'note entry-formula', 'aria-live': 'polite' }), chosen: [0, 0] }));
  const outside = drawing.outsideFor(recorded);
  const previewScene = drawing.previewSceneOf(record.vertices);
  const canvasSlot = el('div', { class: 'canvas-slot' });
  const clippedBox = el('div', { class: 'clipped-box' });
  const depthBox = el('div', { class: 'depth-box' });
  let outlines = [];
  const rows = [];

  // The address holds the setting in force.
  // Within the lesson the address is the lesson's, with the tried values
  // after its own.
  const keepAddress = () => {
    const fragment = v.tried ? Setting.fragmentOf(view, v.tried) : `view-${view}`;
    const values = v.tried ? fragment.slice(fragment.indexOf('?') + 1) : '';
    history.replaceState(null, '', `#${v.lesson ? v.lesson.address(values) : fragment}`);
  };

  // The selected vertex: the recorded one marked in the real window, with
  // its words under it; with tried values in force, the tried one marked in
  // the preview, with its own words under that.
  const markOn = (mark, vertex, words, drawn) => {
    mark.hidden = !(words.at && drawn);
    if (mark.hidden) return;
    mark.style.left = `${words.at.left}%`;
    mark.style.top = `${words.at.top}%`;
    mark.classList.toggle('clipped', !vertex.visible);
  };
  // A new vertex of clipping, selected in the list of what clipping keeps:
  // { first, at } of that list, found again in each setting's facts (null
  // where that setting has no such vertex).
  const newVertexOf = (facts, selected) => {
    const made = facts.clipped.find((c) => c.vertices[0] === selected.first)?.result[selected.at];
    if (!made || made.vertex !== null) return null;
    const world = worldOfClip(facts.projection.rows, facts.modelview.rows, [made.clip])?.[0] ?? null;
    const primitive = primitiveNameOf(record.vertices[selected.first - 1]);
    const eye = world ? GL.apply(facts.modelview.rows, [...world, 1]) : null;
    return { made, world, eye, primitive, words: newVertexWords(made, world, primitive, record.viewport) };
  };
  const newStepsRow = el('tr', { class: 'steps-row new-steps', hidden: '' }, el('td', { colspan: '5' }, el('ol', { class: 'steps', 'aria-label': 'The selected new vertex, step by step' })));
  const showNewVertex = (facts) => {
    rows.forEach((tr) => tr.setAttribute('aria-selected', 'false'));
    stepsRow.hidden = true;
    const onPreview = v.tried !== null;
    const shown = newVertexOf(facts, v.selected);
    const kept = onPreview ? newVertexOf(recorded, v.selected) : shown;
    if (!shown) {
      v.selected = null;
      showMark(facts);
      return;
    }
    if (kept) markOn(real.mark, { visible: true }, kept.words, true);
    else real.mark.hidden = true;
    vertexNote.textContent = onPreview ? `As recorded: ${kept ? kept.words.text : 'clipping makes no such vertex.'}` : shown.words.text;
    if (onPreview) {
      markOn(previewMark, { visible: true }, shown.words, Boolean(drawing.previewCanvas));
      previewNote.textContent = `Tried: ${shown.words.text}`;
    } else {
      previewMark.hidden = true;
      previewNote.textContent = '';
    }
    const t = tuple;
    const { made, world, eye } = shown;
    const [axis, sign] = { left: ['x', '\u2212'], right: ['x', ''], bottom: ['y', '\u2212'], top: ['y', ''], near: ['z', '\u2212'], far: ['z', ''] }[made.made_by];
    const lines = [`clip = ${t(made.clip)}, where an edge of the ${shown.primitive} crosses the ${made.made_by} plane, ${axis} = ${sign}w`];
    if (world) {
      const along = GL.stepsOf({ world, eye, clip: made.clip, ndc: made.ndc, window: made.window }, record.viewport);
      lines.push(`world = (projection \u00d7 modelview)\u207b\u00b9 \u00d7 clip, divided by its fourth coordinate = ${t(world)}`, along[0], along.at(-2), along.at(-1));
    }
    newStepsRow.querySelector('ol').replaceChildren(...lines.map((line) => el('li', { text: line })));
    clippedBox.querySelector(`tr[data-new="${v.selected.first}.${v.selected.at}"]`)?.after(newStepsRow);
    newStepsRow.hidden = false;
    drawing.mark(outside, world);
  };
  const showMark = (facts) => {
    newStepsRow.hidden = true;
    if (v.selected !== null && typeof v.selected === 'object') {
      showNewVertex(facts);
      return;
    }
    rows.forEach((tr, i) => tr.setAttribute('aria-selected', String(i === v.selected)));
    for (const button of clippedBox.querySelectorAll('button.select-new')) button.setAttribute('aria-pressed', 'false');
    if (v.selected !== null) rows.forEach((tr, i) => (tr.tabIndex = i === v.selected ? 0 : -1));
    const onPreview = v.tried !== null;
    if (v.selected === null) {
      real.mark.hidden = true;
      previewMark.hidden = true;
      previewNote.textContent = '';
      steps.replaceChildren();
      stepsRow.hidden = true;
      drawing.mark(outside, null);
      return;
    }
    const name = vertexName(record.vertices, v.selected);
    const recordedVertex = recorded.vertices[v.selected];
    const reversed = (state) => state.values.far < state.values.near;
    const recordedWords = vertexWords(recordedVertex, v.selected + 1, name, record.viewport, reversed(v.recorded));
    markOn(real.mark, recordedVertex, recordedWords, true);
    vertexNote.textContent = onPreview ? `As recorded: ${recordedWords.text}` : recordedWords.text;
    const vertex = facts.vertices[v.selected];
    stepsWords.textContent = recordedWords.text;
    if (onPreview) {
      const words = vertexWords(vertex, v.selected + 1, name, record.viewport, reversed(v.tried));
      markOn(previewMark, vertex, words, Boolean(drawing.previewCanvas));
      previewNote.textContent = `Tried: ${words.text}`;
      stepsWords.textContent = `Tried: ${words.text}`;
    } else {
      previewMark.hidden = true;
      previewNote.textContent = '';
    }
    steps.replaceChildren(...GL.stepsOf(vertex, record.viewport).map((line) => el('li', { text: line })));
    // The steps stand right under the row that was selected, not below
    // the whole table.
    rows[v.selected].after(stepsRow);
    stepsRow.hidden = false;
    drawing.mark(outside, vertex.world);
  };

  // The drawings' text alternatives, for the setting in force.
  const describe = (facts) => {
    if (section.hidden) return;
    const kind = facts.perspective ? 'frustum' : 'box';
    const cut = outside.cutDepth > 0 ? `, cut short at ${fmt(Math.round(outside.cutDepth))} units` : '';
    const side = sideWords(facts, v.tried !== null);
    drawing.describe(
      `The scene from outside, seen from ${side}: the three axes and triangles, the eye at ${tuple(facts.eye)} and its view volume, a ${kind}${cut}. ${facts.summary}` +
        ` Space: ${warpText(outside.warp, facts)}. Arrow keys turn it, + and − zoom, Home resets; W, E and D show the world, eye space and the device cube.`,
      `This page's preview of the window for the tried values: ${facts.summary}`,
    );
  };

  // The tables' contents, each from the facts in force: filled when its
  // disclosure is open, else when it is next opened.
  const stale = new Set();
  const parts = {
    matrices(facts) {
      const tried = v.tried !== null;
      ['projection', 'modelview'].forEach((key, k) => {
        const block = blocks[k];
        const matrix = facts[key];
        block.table.replaceWith((block.table = matrixTable(matrix.rows, tried ? recorded[key].rows : null)));
        entryFormulas(block, key, matrix.rows);
        block.calls.replaceChildren('Loaded by ');
        matrix.gl_calls.forEach((call, i) => block.calls.append(i ? ', then ' : '', el('code', { text: call })));
        block.glu.hidden = !matrix.glu;
        block.glu.replaceChildren('which came from ', el('code', { text: matrix.glu ?? '' }));
      });
      // The camera, as the modelview's rotation holds it: its rows are the
      // screen's right, its up and the reverse of the direction of view.
      const rotation = facts.modelview.rows;
      camera.textContent =
        `Camera: eye ${tuple(facts.eye)}, looking along ${tuple(rotation[2].slice(0, 3).map((x) => -x))}, ` +
        `screen up ${tuple(rotation[1].slice(0, 3))}, screen right ${tuple(rotation[0].slice(0, 3))}.`;
    },
    vertices(facts) {
      facts.vertices.forEach((vertex, i) => {
        const cells = rows[i].children;
        [vertex.eye, vertex.clip, vertex.ndc, vertex.window].forEach((values, k) => {
          cells[3 + k].textContent = tuple(values);
          cells[3 + k].title = values ? values.map((x) => String(x + 0)).join(', ') : '';
        });
        cells[7].textContent = verdictOf(vertex);
        cells[8].textContent = vertex.depth_buffer === null || vertex.depth_buffer === undefined ? '\u2014' : String(vertex.depth_buffer);
        rows[i].classList.toggle('out', !vertex.inside);
        rows[i].classList.toggle('hidden-by', Boolean(vertex.inside && vertex.hidden_by));
      });
      const noise = roundingNoise(GL.printedTuples(facts.vertices, facts.clipped));
      noiseNote.hidden = noise === null;
      noiseNote.textContent = noise ? noiseSentence(noise) : '';
    },
    clipped(facts) {
      const worldOf = (clip) => worldOfClip(facts.projection.rows, facts.modelview.rows, [clip])?.[0] ?? null;
      clippedBox.replaceChildren(...clippedList(facts.clipped, facts.vertices, selectNew, typeof v.selected === 'object' ? v.selected : null, worldOf));
    },
    depth(facts) {
      const hidden = facts.vertices.map((vertex, i) => [vertex, i + 1]).filter(([vertex]) => vertex.hidden_by);
      const anyInside = facts.vertices.some((vertex) => vertex.inside);
      if (hidden.length) {
        const which = hidden.map(([vertex, n]) => `vertex ${n} is hidden by the ${vertex.hidden_by}`).join(', ');
        hiddenNote.textContent = `Here ${which}: at ${hidden.length > 1 ? 'their pixels' : 'its pixel'} the buffer holds the hiding primitive\u2019s depth, not the one in the table.`;
      } else {
        hiddenNote.textContent = anyInside ? 'Here every vertex inside is drawn: at its pixel the buffer holds the depth of its own line or triangle, next to the vertex\u2019s.' : 'Here no vertex is inside the view volume, so the buffer holds none of their depths.';
      }
      depthBox.replaceChildren(...depthPlot(facts, v.tried ?? v.recorded, record.vertices), ...depthCurvePlot(facts, v.tried ?? v.recorded, record.vertices));
    },
  };
  const fill = (name, facts) => {
    parts[name](facts);
    stale.delete(name);
  };

  // Every fact of the section from the setting in force.
  const update = () => {
    const facts = factsNow();
    const tried = v.tried !== null;
    caption.textContent = facts.caption;
    banner.hidden = !tried;
    bannerKept.hidden = !(tried && v.kept);
    notes.hidden = v.notes.length === 0;
    notes.textContent = v.notes.length ? `From the link: ${notesText(v.notes)}` : '';
    summary.textContent = facts.summary;
    // Which views look the same is a fact of the recording only.
    alikeNote.hidden = tried || !alike;
    outsideSide.textContent = `Seen from ${sideWords(facts, tried)}. With a mouse: drag to turn, wheel to zoom, right-drag to pan. By touch: press Turn by touch, then drag to turn, pinch to zoom, two fingers to pan.`;
    panel.show(facts.calls, Setting.presetRow(view, v.tried ?? v.recorded));
    frustumNote.textContent = frustumWords(v.tried ?? v.recorded, v.edited === 'near' ? v.before : null);
    frustumNote.hidden = frustumNote.textContent === '';
    previewWaiting.hidden = tried;
    // Under the note the canvas shows nothing of this setting.
    const canvasOfPreview = drawing.previewCanvas;
    if (canvasOfPreview && previewSlot.contains(canvasOfPreview)) canvasOfPreview.toggleAttribute('aria-hidden', !tried);
    workspace.classList.toggle('trying', tried);
    real.figure.querySelector('figcaption').textContent = tried ? 'The real window: recorded, not tried' : 'The real window (recorded)';
    // The tables are filled when open; a closed one is filled when opened.
    for (const name of Object.keys(parts)) {
      if (tables[name].open) fill(name, facts);
      else stale.add(name);
    }
    drawing.setVolume(outside, facts);
    legendCutText.textContent = outside.cutDepth > 0 ? ` where a long frustum is cut short (here at ${fmt(Math.round(outside.cutDepth))} units from the eye; it goes on to the far plane)` : '';
    legendCutLead.textContent = outside.cutDepth > 0 ? '; ' : '';
    legendCut.hidden = outside.cutDepth === 0;
    if (tried && drawing.previewCanvas && previewSlot.contains(drawing.previewCanvas)) {
      drawing.renderPreview(previewScene, facts.projection.rows, facts.modelview.rows);
    }
    outlines.forEach((o) => o.remove());
    outlines = [outlineOf(facts.clipped, record.viewport, facts.vertices)];
    (tried ? previewSlot : real.img.parentElement).append(outlines[0]);
    showMark(facts);
    warpWords.textContent = warpText(outside.warp, facts);
    warp.setAttribute('aria-valuetext', warpWords.textContent);
    describe(facts);
    drawing.shown = { view, tried, projection: facts.projection.rows, modelview: facts.modelview.rows };
    v.lesson?.updated(v.tried ?? v.recorded, v.refused);
  };

  const selectNew = (which) => {
    v.selected = which;
    for (const button of clippedBox.querySelectorAll('button.select-new')) button.setAttribute('aria-pressed', String(button.closest('tr').dataset.new === `${which.first}.${which.at}`));
    showMark(factsNow());
  };

  // Each matrix entry's formula, shown for the entry focused, clicked or
  // pointed at: the table is one Tab stop whose entries the arrow keys
  // move between.
  const FIELD_NAMES = { fovy: 'field of view', near: 'near', far: 'far', left: 'left', right: 'right', bottom: 'bottom', top: 'top' };
  const entryFormulas = (block, key, rows) => {
    const cells = [...block.table.querySelectorAll('td[data-row]')];
    const at = (r, c) => cells[r * 4 + c];
    const show = (r, c) => {
      block.chosen = [r, c];
      cells.forEach((td) => td.classList.toggle('chosen', td === at(r, c)));
      const made = entryFormula(v.tried ?? v.recorded, key, r, c, rows[r][c]);
      const fields = !made.fields.length ? ' No field moves it.' : key === 'modelview' ? ' Moved by the eye, centre and up fields.' : ` Moved by ${made.fields.map((f) => FIELD_NAMES[f]).join(', ')}.`;
      block.formula.textContent = `Row ${r + 1}, column ${c + 1}: ${made.text}.${fields}`;
    };
    cells.forEach((td) => {
      const [r, c] = [Number(td.dataset.row), Number(td.dataset.column)];
      td.tabIndex = r === block.chosen[0] && c === block.chosen[1] ? 0 : -1;
      td.addEventListener('focus', () => show(r, c));
      td.addEventListener('click', () => show(r, c));
      td.addEventListener('mouseenter', () => show(r, c));
      td.addEventListener('keydown', (event) => {
        const to = { ArrowLeft: [r, c - 1], ArrowRight: [r, c + 1], ArrowUp: [r - 1, c], ArrowDown: [r + 1, c], Home: [r, 0], End: [r, 3] }[event.key];
        if (!to) return;
        event.preventDefault();
        const [nr, nc] = to.map((x) => Math.min(3, Math.max(0, x)));
        td.tabIndex = -1;
        at(nr, nc).tabIndex = 0;
        at(nr, nc).focus();
      });
    });
    block.table.setAttribute('aria-label', `${key === 'projection' ? 'Projection' : 'Modelview'} matrix: focus an entry (arrow keys move) to see its formula below`);
    show(...block.chosen);
  };

  // A setting equal to the recording is the recording: no tried values.
  const setTried = (state, linkNotes = []) => {
    v.tried = state && !Setting.sameSetting(state, v.recorded) ? state : null;
    v.kept = false;
    v.edited = null;
    v.notes = linkNotes;
    v.refused = false;
    panel.fill(state ?? v.recorded);
    panel.showProblems({});
    update();
    keepAddress();
  };
  // The last good setting from the fields: tried, unless it is the recording.
  const take = (candidate) => {
    v.tried = Setting.sameSetting(candidate, v.recorded) ? null : candidate;
  };

  // The field typed in (or the slider dragged) stays where it is on screen
  // whatever above it grows or shrinks with a change: the banner of tried
  // values, the summary, the notes. Its place on screen is read at the
  // first change of a frame and made up for just before that frame is
  // drawn, when the page is laid out for it anyway (read at every change,
  // it would force a layout each time). The browser's own scroll anchoring
  // may have made up for part of it by then, which the place on screen
  // already shows. At the top of the page, what shrinks above the field
  // cannot be made up for.
  // (The control is the one changed: a slider pressed on its track changes
  // before it takes the focus.)
  let held = null;
  const keepInPlace = (control) => {
    const element = control ?? (panel.element.contains(document.activeElement) ? document.activeElement : null);
    if (!element || held) return;
    held = { element, top: element.getBoundingClientRect().top };
    requestAnimationFrame(() => {
      const { element: kept, top } = held;
      held = null;
      if (!kept.isConnected) return;
      const shift = kept.getBoundingClientRect().top - top;
      if (Math.abs(shift) > 0.5) window.scrollBy(0, shift);
    });
  };

  const panel = createTryPanel({
    changed(key, control) {
      keepInPlace(control);
      const { candidate, unreadable } = panel.read();
      const found = Object.keys(unreadable).length ? unreadable : Setting.problems(candidate, key);
      const good = !Object.keys(found).length;
      v.edited = key;
      v.notes = [];
      v.kept = false;
      // The note on a switch of kind is about the values it made.
      panel.setSwitchNote('');
      panel.showProblems(found);
      v.refused = !good;
      // The setting in force before this change, for the words on what it did.
      v.before = v.tried ?? v.recorded;
      if (good) take(candidate); // else the last good setting stays
      update();
      if (good) keepAddress();
    },
    switched(to) {
      const { candidate, unreadable } = panel.read();
      const found = Object.keys(unreadable).length ? unreadable : Setting.problems(candidate, v.edited);
      panel.showProblems(found);
      if (Object.keys(found).length) return;
      const { state, note, history } = Setting.switched(v.switches, candidate, to);
      v.switches = history;
      panel.setSwitchNote(note);
      setTried(state);
    },
    reset() {
      v.switches = Setting.NO_SWITCHES;
      setTried(null);
    },
  }, `try-${view}`);

  const bannerKept = el('span', { class: 'banner-kept', hidden: '', text: 'They are the values you left here: a view keeps its tried values until you reset them. ' });
  banner.append(
    el('strong', { text: 'Tried values are in force. ' }),
    'Every fact of this section, from the caption to the last vertex, is the page\u2019s computation for them, not the recording; only the real window beside the preview is the recorded one. ',
    bannerKept,
  );
  const bannerReset = el('button', { type: 'button', class: 'banner-reset', text: 'Back to the recording' });
  bannerReset.addEventListener('click', () => {
    panel.setSwitchNote('');
    v.switches = Setting.NO_SWITCHES;
    setTried(null);
    // The banner goes with its button: the focus goes to the Try panel.
    panel.focusStart();
  });
  banner.append(bannerReset);

  const reset = el('button', { type: 'button', class: 'reset', text: 'Reset the outside view' });
  reset.addEventListener('click', () => drawing.reset(outside));
  // On a touch screen one finger scrolls the page over the outside view,
  // unless the learner turns this on; a mouse always turns it.
  const touchTurn = el('button', { type: 'button', class: 'touch-turn', 'aria-pressed': 'false', text: 'Turn by touch' });
  touchTurn.addEventListener('click', () => {
    drawing.setTouchTurns(!drawing.touchTurns);
    touchTurn.setAttribute('aria-pressed', String(drawing.touchTurns));
  });
  const enlargeButton = el('button', { type: 'button', class: 'enlarge', text: 'Enlarge the window' });
  const outsideFigure = el(
    'figure',
    { class: 'outside' },
    outsideCaption,
    canvasSlot,
  );
  // What the pictures show, in words, at the top of the reading: beside
  // them on a wide screen, under the strip of them on a narrow one.
  const pictureWords = el(
    'div',
    { class: 'picture-words' },
    vertexNote,
    previewNote,
    outsideSide,
    el(
      'p',
      { class: 'legend' },
      el('span', { class: 'swatch', style: `background:${css(colours.eye)}` }), ' the eye and where it looks; ',
      'the view volume in black, its ', el('span', { class: 'swatch', style: `background:${css(colours.near_face)}` }), ' near face and ',
      el('span', { class: 'swatch', style: `background:${css(colours.far_face)}` }), ' far face', legendCut,
      `; the selected vertex in black with its ray from the eye; what clipping keeps of a cut line or triangle outlined in black, its new vertices yellow. Over the window, ${OUTLINE_LEGEND}`,
    ),
  );

  // The window large: the picture in force, and with tried values the
  // recorded one under it, each with its outline and mark.
  const enlarged = el('dialog', { class: 'enlarged', 'aria-label': 'The window, enlarged' });
  const copyOf = (slot, src, title) => {
    const overlays = [...slot.querySelectorAll('.clip-outline, .mark')].map((node) => node.cloneNode(true));
    return el('figure', {}, el('figcaption', { text: title }), el('div', { class: 'picture' }, el('img', { src, alt: title, width: String(WIDTH), height: String(HEIGHT) }), ...overlays));
  };
  const close = el('button', { type: 'button', class: 'close', text: 'Close' });
  close.addEventListener('click', () => enlarged.close());
  const enlarge = () => {
    const pictures = [];
    if (v.tried && drawing.previewCanvas && previewSlot.contains(drawing.previewCanvas)) {
      pictures.push(copyOf(previewSlot, drawing.previewCanvas.toDataURL(), 'This page\u2019s preview of the tried values'));
    }
    pictures.push(copyOf(real.img.parentElement, real.img.src, v.tried ? 'The real window, as recorded (not the tried values)' : 'The real window, as the viewer drew it (800 \u00d7 600)'));
    enlarged.replaceChildren(close, ...pictures);
    enlarged.showModal();
    close.focus();
  };
  enlargeButton.addEventListener('click', enlarge);
  real.img.addEventListener('click', enlarge);
  previewSlot.addEventListener('click', (event) => event.target.tagName === 'CANVAS' && enlarge());
  // The warp of the outside view, from the world through eye space into
  // the device cube.
  const warp = el('input', { type: 'range', min: '0', max: '2', step: '0.05', value: '0', id: `warp-${view}`, class: 'warp' });
  const warpWords = el('output', { for: `warp-${view}`, class: 'warp-words' });
  // Where the warp stands, in words, with what the cube shows of the
  // setting in force at its end.
  const warpText = (t, facts) => {
    if (t === 0) return 'the world';
    if (t < 1) return 'from the world to eye space';
    if (t === 1) return 'eye space: the eye at the origin of the grey axes, looking down their \u2212z';
    const front = facts.vertices.some((vertex) => vertex.clip[3] > 0);
    const none = front ? '' : ' Nothing of the scene lies in front of the eye, so none of it is carried past eye space.';
    if (t < 2) return `from eye space to the device cube: clip \u00f7 a w blended from 1.${none}`;
    const triangles = [7, 10, 13].map((first) => facts.vertices.slice(first - 1, first + 2)).filter((corners) => corners.every((c) => c.ndc && c.clip[3] > 0));
    const depths = triangles.map((corners) => `${primitiveNameOf(corners[0]).replace(' triangle', '')} ${fmt((corners[0].ndc[2] + corners[1].ndc[2] + corners[2].ndc[2]) / 3)}`);
    // A frustum's z is 0 at the depth 2fn / (f + n): half of the cube's
    // depth covers the nearest n / (n + f) of the way from near to far.
    const { near, far } = (v.tried ?? v.recorded).values;
    const share = near / (near + far);
    const frustumDepth =
      far < near
        ? 'far lies nearer than near, so depth runs the other way: z = \u22121 at the near plane, z = 1 at the far one, the nearer (see the depth curve)'
        : `half of the cube\u2019s depth, z from \u22121 to 0, covers the nearest ${fmt(100 * share)} % of the way from near to far${share < 0.25 ? ', so what lies far from near crowds towards the far face, z = 1' : ''} (see the depth curve)`;
    const crowd = !depths.length ? '' : ` The triangles\u2019 mean device z: ${depths.join(', ')}; ${facts.perspective ? frustumDepth : 'a box keeps depth in step with distance'}.`;
    return `the normalised-device cube, drawn with GL\u2019s z pointing away from you (near in front): each point at clip \u00f7 w, as in the vertex table.${crowd}${none}`;
  };
  const showWarp = (t) => {
    warp.value = String(t);
    const words = warpText(t, factsNow());
    warp.setAttribute('aria-valuetext', words);
    warpWords.textContent = words;
    describe(factsNow());
  };
  outside.onWarp = showWarp;
  warp.addEventListener('input', () => drawing.setWarp(outside, Number(warp.value)));
  const warpRow = el('p', { class: 'warp-row' }, el('label', { for: `warp-${view}`, text: 'Space:' }), warp, warpWords);
  const workspace = el('div', { class: 'panes workspace' }, real.figure, previewFigure, outsideFigure, el('p', { class: 'picture-buttons' }, touchTurn, reset, enlargeButton), warpRow);

  const table = el('table', { class: 'vertices' });
  table.append(el('thead', {}, el('tr', {}, ...['#', 'vertex', 'world', 'eye', 'clip', 'normalised device', 'window (x, y, depth)', 'verdict', `depth, ideal rounding (${DEPTH_BITS}-bit)`].map((h) => el('th', { text: h })))));
  const body = el('tbody');
  let typed = '';
  let typedAt = -Infinity;
  record.vertices.forEach((vertex, i) => {
    const tr = el(
      'tr',
      { tabindex: '0', 'aria-selected': 'false', 'data-vertex': String(i + 1) },
      el('td', { text: String(i + 1) }),
      el('td', { class: 'text', text: vertexName(record.vertices, i) }),
      el('td', { text: tuple(vertex.world) }),
      el('td'),
      el('td'),
      el('td'),
      el('td'),
      el('td', { class: 'text verdict' }),
      el('td', { class: 'depth-buffer' }),
    );
    const select = () => {
      v.selected = i;
      showMark(factsNow());
    };
    tr.addEventListener('click', select);
    // One Tab stop for the whole table: the arrow keys, Home and End move
    // between rows (the focused row keeps the stop), digits go to the
    // vertex of that number ("1" then "5" for 15), Enter or Space selects.
    tr.addEventListener('keydown', (event) => {
      let to = { ArrowDown: i + 1, ArrowUp: i - 1, Home: 0, End: rows.length - 1 }[event.key];
      if (/^[0-9]$/.test(event.key) && !event.ctrlKey && !event.altKey && !event.metaKey) {
        typed = event.timeStamp - typedAt < 1000 && Number(typed + event.key) <= rows.length ? typed + event.key : event.key;
        typedAt = event.timeStamp;
        if (Number(typed) >= 1) to = Number(typed) - 1;
      }
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        select();
      } else if (to !== undefined) {
        event.preventDefault();
        focusRow(Math.min(rows.length - 1, Math.max(0, to)));
      }
    });
    rows.push(tr);
    body.append(tr);
  });
  table.append(body);

  const focusRow = (i) => {
    rows.forEach((tr, k) => (tr.tabIndex = k === i ? 0 : -1));
    rows[i].focus();
  };
  rows.forEach((tr, k) => (tr.tabIndex = k === 0 ? 0 : -1));

  // Skips to what a keyboard reader comes for, past the pictures and
  // fields: buttons, since the address is the page's route between views.
  depthBox.tabIndex = -1;
  const skip = (label, target, opens, block = 'center') => {
    const button = el('button', { type: 'button', class: 'skip', text: label });
    button.addEventListener('click', () => {
      // Opened and filled at once, so that the skip lands on the table.
      if (opens) {
        tables[opens].open = true;
        if (stale.has(opens)) fill(opens, factsNow());
      }
      const node = target();
      node.scrollIntoView({ block });
      node.focus({ preventScroll: true });
    });
    return button;
  };
  const skips = el(
    'p',
    { class: 'skips' },
    'Skip to ',
    skip('the outside view', () => canvasSlot.querySelector('canvas') ?? canvasSlot),
    ', ',
    skip('the Try panel', () => panel.element.querySelector('input.value')),
    ', ',
    skip('the vertices', () => rows.find((tr) => tr.tabIndex === 0), 'vertices'),
    ', ',
    skip('the depth plot', () => depthBox, 'depth', 'start'),
    '.',
  );
  pictureWords.insertBefore(el('p', { class: 'note keys', text: 'Keys, once the outside view has focus (Tab to it): the arrow keys turn it, + and \u2212 zoom, Home resets; W, E and D show the world, eye space and the device cube, [ and ] move a tenth of the way.' }), outsideSide.nextSibling);
  pictureWords.append(el('p', { class: 'note warp-note', text: 'Space carries the scene and the view volume from the world into eye space (the eye at the origin) and on into the normalised-device cube, each point along its own path: the volume becomes the cube, its faces named by their planes, and what lies outside stays outside. Past eye space the eye and its rays go (the divide sends the eye to infinity), and of a frustum\u2019s scene only what lies at least half the near distance in front of the eye is carried.' }));

  const matrixBlock = (title, block) => el('div', { class: 'matrix-block' }, el('h4', { text: title }), scrollBox(`${title} matrix`, block.table), block.formula, block.calls, block.glu);
  const tables = {
    matrices: disclosure(memory, 'matrices', 'The matrices',
      el('div', { class: 'matrices' }, matrixBlock('Projection', blocks[0]), matrixBlock('Modelview', blocks[1])),
      el('p', { class: 'note', text: 'The tables are written row by row, as on paper; the m = {…} of a glMultMatrix call lists the same matrix column by column, as GL takes it.' }),
      camera,
      el('p', { class: 'note', text: `Viewport: ${record.viewport.join(', ')} (x, y, width, height).` }),
    ),
    vertices: disclosure(memory, 'vertices', 'Every vertex, from the world to the window',
      el('p', { class: 'note', text: 'Select a row to mark its vertex in the pictures and see its steps. Keys: the table is one Tab stop; \u2191 and \u2193, Home and End move between rows, a vertex\u2019s number goes to it, Enter or Space selects.' }),
      scrollBox('Every vertex, from the world to the window', table),
      noiseNote,
    ),
    clipped: disclosure(memory, 'clipped', 'What GL draws after clipping',
      el('p', {
        class: 'note',
        text: 'A line or triangle that crosses a clip plane is cut there in clip coordinates, against −w ≤ x, y, z ≤ w, one plane after another (left, right, bottom, top, near, far); where an edge crosses a plane a new vertex is made, and the polygon that is left is what GL fills. The window shows it outlined, new vertices as dots.',
      }),
      clippedBox,
    ),
    depth: disclosure(memory, 'depth', 'The depth that is stored',
      el('p', {
        class: 'note',
        text: `The last column of the vertex table is the ideal rounding of each inside vertex's window depth to ${DEPTH_BITS} bits, round(depth × ${2 ** DEPTH_BITS - 1}): within two steps of what a rasterizer stores. The buffer holds a vertex's depth only where the vertex is drawn; where another line or triangle hides it (its verdict says which), the pixel holds the hiding one's depth. How far along the line of sight one step of it reaches depends on the distance from the eye: for a box the same everywhere, for a frustum growing with the square of the distance, and the smaller the near distance, the coarser the far end. Two surfaces closer than a step there cannot be told apart.`,
      }),
      hiddenNote,
      depthBox,
    ),
  };
  // Filled as soon as it opens (an observer's callback runs before the
  // browser draws again, where a toggle event comes a task later).
  const opened = new MutationObserver(() => {
    const facts = factsNow();
    for (const [name, details] of Object.entries(tables)) {
      if (!details.open || !stale.has(name)) continue;
      fill(name, facts);
      showMark(facts);
    }
  });
  for (const details of Object.values(tables)) opened.observe(details, { attributes: true, attributeFilter: ['open'] });
  const reading = el('div', { class: 'reading' }, caption, banner, notes, summary, alikeNote, pictureWords, panel.element, frustumNote, ...Object.values(tables));
  // The pictures in one column and the reading in the other on a wide
  // screen; on a narrow one the pictures are a strip above the reading.
  section.append(
    skips,
    el(
      'div',
      { class: 'layout' },
      el('div', { class: 'pictures' }, workspace),
      reading,
    ),
    enlarged,
  );
  panel.fill(v.recorded);
  update();

  return {
    reading,
    tryElement: panel.element,
    scene: { vertices: record.vertices, viewport: record.viewport },
    recorded: v.recorded,
    // Runs, once and for nothing, what a first change runs (the facts of
    // a setting near the recorded one, and every table made from them), so
    // that the first change costs what the next ones do.
    // A script engine compiles a function well only after a few calls, so
    // this runs a few times, zoomed in so that clipping cuts (the outline's
    // runs are the costliest part to warm).
    warm() {
      const p = v.recorded.values;
      for (const zoom of [2, 3]) {
        const values = GL.kindOf(v.recorded) === 'persp' ? { ...p, fovy: p.fovy / zoom } : { ...p, left: p.left / zoom, right: p.right / zoom, bottom: p.bottom / zoom, top: p.top / zoom };
        const state = { ...v.recorded, values };
        const facts = GL.factsOf(state, record, viewName(view));
        clippedList(facts.clipped, facts.vertices);
        depthPlot(facts, state, record.vertices);
        depthCurvePlot(facts, state, record.vertices);
        outlineOf(facts.clipped, record.viewport, facts.vertices);
        matrixTable(facts.projection.rows, recorded.projection.rows);
        roundingNoise(GL.printedTuples(facts.vertices, facts.clipped));
        frustumWords(state, null);
        Setting.problems(state, 'far');
        Setting.fragmentOf(view, state);
        drawing.discard(drawing.outsideFor(facts));
      }
    },
    // A setting put in force as if typed: the lesson's solution.
    apply(state) {
      v.switches = Setting.NO_SWITCHES;
      panel.setSwitchNote('');
      setTried(state);
    },
    // On arriving at the view: a link's setting applies on top of the
    // recorded one (linkNotes: what the page said of the address); without
    // one, a tried setting stays in force and back in the address.
    // returning: the view was not the one on show.
    // lesson: the lesson's hooks when it is at this view.
    arrive(query, linkNotes = [], returning = true, lesson = null) {
      v.lesson = lesson;
      drawing.show(outside, canvasSlot, () => drawing.reset(outside));
      touchTurn.setAttribute('aria-pressed', String(drawing.touchTurns));
      if (drawing.previewCanvas) previewSlot.prepend(drawing.previewCanvas);
      else if (!previewSlot.querySelector('.no-webgl')) previewSlot.prepend(noWebGL('the preview'));
      if (query !== null) {
        const { state, notes: dropped } = Setting.stateFromQuery(query, v.recorded);
        v.switches = Setting.NO_SWITCHES;
        setTried(state, [...linkNotes, ...dropped]);
      } else {
        // Back at a view left with tried values: they stay, and the banner says so.
        if (returning) v.kept = v.tried !== null;
        update();
        if (v.tried) keepAddress();
      }
    },
  };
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
// the lesson the section's reading column, scene, recorded setting and a way
// to apply a setting).
export function createSection(entry, drawing, alike = '', memory = null) {
  const element = el('section', { id: `view-${entry.view}`, class: 'view', hidden: '' });
  const name = viewName(entry.view);
  // The heading takes the focus when the navigation opens the section, so
  // that the next Tab goes on inside it.
  element.append(el('h2', { text: name[0].toUpperCase() + name.slice(1), tabindex: '-1' }));
  let arrive = null;
  let drawn = null;
  if (entry.error) element.append(el('p', { class: 'failed', text: `Recording this view failed: ${entry.error}` }));
  else if (entry.record.draws) {
    drawn = drawingSection(element, entry, drawing, alike, memory);
    arrive = drawn.arrive;
  }
  else {
    emptySection(element, entry);
    // Which views look the same, after the caption and summary.
    if (alike) element.querySelector('.summary').after(el('p', { class: 'note alike', text: alike }));
  }
  return { element, arrive, drawn };
}
