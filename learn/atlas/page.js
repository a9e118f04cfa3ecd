// The atlas page: one section a view, built from the records embedded in the
// page (each the JSON that viewer-explain prints for the real program), and a
// comparison of any two views. The outside view is drawn with three.js on
// demand only: when the view, the camera or the selected vertex changes.
import {
  BufferGeometry,
  Camera,
  ColorManagement,
  DoubleSide,
  Float32BufferAttribute,
  Group,
  LinearSRGBColorSpace,
  LineBasicMaterial,
  LineSegments,
  Matrix4,
  Mesh,
  MeshBasicMaterial,
  PerspectiveCamera,
  Scene,
  SphereGeometry,
  Vector3,
  WebGLRenderer,
} from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import rule from '../outside_view.json';
import { fmt, parseNumber } from './numbers.js';
import * as Outside from './outside.js';
import * as Try from './try.js';

// Colours reach the screen as given, as in the viewer's own window.
ColorManagement.enabled = false;

const data = JSON.parse(document.getElementById('atlas-data').textContent);
const records = new Map(data.views.map((v) => [v.view, v]));
const viewName = (view) => (view === '0' ? 'default view' : `view ${view}`);
const WIDTH = 800;
const HEIGHT = 600;

// ---- Numbers and small helpers ------------------------------------------------

const tuple = (values) => (values ? `(${values.map(fmt).join(', ')})` : '\u2014');

function el(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === 'text') node.textContent = value;
    else node.setAttribute(name, value);
  }
  for (const child of children) node.append(child);
  return node;
}

// Whether two entries of a matrix differ by more than rounding.
const differ = (a, b) => Math.abs(a - b) > 1e-9 * Math.max(1, Math.abs(a), Math.abs(b));

const v3 = (a) => new Vector3(a[0], a[1], a[2]);
// A colour of the outside view's rule, as three.js and CSS take it.
const byte = (c) => Math.round(c * 255);
const hex = (rgb) => (byte(rgb[0]) << 16) | (byte(rgb[1]) << 8) | byte(rgb[2]);
const css = (rgb) => `rgb(${rgb.map(byte).join(', ')})`;
const COLOURS = rule.colours;
const rowsToMatrix = (rows) => new Matrix4().set(...rows.flat());

// ---- The outside view -----------------------------------------------------------

// A renderer on a canvas of its own, or null where the browser gives the page
// no WebGL 2 (which three.js needs): the page then shows every fact but its
// two drawings, and says so in their place.
function makeRenderer(width, height, antialias) {
  const canvas = document.createElement('canvas');
  const attributes = { alpha: false, depth: true, stencil: false, antialias, premultipliedAlpha: true, preserveDrawingBuffer: true };
  const context = canvas.getContext('webgl2', attributes);
  if (!context) return null;
  const made = new WebGLRenderer({ canvas, context, ...attributes });
  made.outputColorSpace = LinearSRGBColorSpace;
  made.setPixelRatio(1);
  made.setSize(width, height, false);
  made.setClearColor(0xffffff, 1);
  return made;
}

function noWebGL(what) {
  return el('p', {
    class: 'failed no-webgl',
    text: `This browser gives the page no WebGL 2, so ${what} cannot be drawn here. Every number on the page is still the real program's.`,
  });
}

const renderer = makeRenderer(640, 480, true);
const camera = new PerspectiveCamera(45, 4 / 3, 0.5, 5000);
const controls = new OrbitControls(camera, renderer ? renderer.domElement : document.createElement('canvas'));
controls.enableDamping = false;
controls.screenSpacePanning = true;

const outsides = new Map(); // view -> { scene, volume, home, saved, marker, ... }
let shownOutside = null;
// What a program driving the page reads (the tests, the benchmark): the
// renderers and camera, how often and when it first drew, and the matrices
// of the setting in force in the view last updated (shown).
const atlas = { renderer, camera, controls, renders: 0, firstRenderMs: null, shown: null };
window.atlas = atlas;

function render() {
  if (!shownOutside || !renderer) return;
  renderer.render(shownOutside.scene, camera);
  atlas.renders += 1;
  if (atlas.firstRenderMs === null) atlas.firstRenderMs = performance.now();
}
atlas.render = render;
controls.addEventListener('change', render);

// Segments cut into short pieces: a line with one end behind the observer is
// dropped whole by some GL drivers (Chromium's software one among them), so
// the pieces in front are drawn and only the one across the observer's plane
// is lost.
function pieces(points, count = 64) {
  const out = [];
  for (let i = 0; i + 1 < points.length; i += 2) {
    for (let k = 0; k < count; ++k) {
      out.push(points[i].clone().lerp(points[i + 1], k / count), points[i].clone().lerp(points[i + 1], (k + 1) / count));
    }
  }
  return out;
}

// Materials by kind and colour, made once: a change of the tried values
// rebuilds geometry only.
const materials = new Map();
function material(kind, color) {
  const key = `${kind} ${color}`;
  if (!materials.has(key)) {
    if (kind === 'vertex-lines') materials.set(key, new LineBasicMaterial({ vertexColors: true }));
    else if (kind === 'lines') materials.set(key, new LineBasicMaterial({ color }));
    else if (kind === 'face') materials.set(key, new MeshBasicMaterial({ color, transparent: true, opacity: rule.face_opacity, side: DoubleSide, depthWrite: false }));
    else materials.set(key, new MeshBasicMaterial({ color }));
  }
  return materials.get(key);
}

function lines(points, colors, color) {
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new Float32BufferAttribute(points.flatMap((p) => [p.x, p.y, p.z]), 3));
  if (colors) geometry.setAttribute('color', new Float32BufferAttribute(colors.flat(), 3));
  return new LineSegments(geometry, colors ? material('vertex-lines') : material('lines', color));
}

function face(points, color) {
  const [a, b, c, d] = points;
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new Float32BufferAttribute([a, b, c, a, c, d].flatMap((p) => [p.x, p.y, p.z]), 3));
  return new Mesh(geometry, material('face', color));
}

function ball(at, radius, color) {
  const mesh = new Mesh(new SphereGeometry(radius, 16, 12), material('solid', color));
  mesh.position.copy(at);
  return mesh;
}

// Frees the GPU buffers of objects taken out of a scene.
function dispose(object) {
  object.traverse((o) => o.geometry?.dispose());
}

// The scene's lines and triangles, as the viewer drew them.
function sceneObjects(vertices) {
  const group = new Group();
  const lineVertices = vertices.filter((v) => v.primitive === 'line');
  group.add(lines(lineVertices.map((v) => v3(v.world)), lineVertices.map((v) => v.color)));
  const triangles = vertices.filter((v) => v.primitive === 'triangle');
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new Float32BufferAttribute(triangles.flatMap((v) => v.world), 3));
  geometry.setAttribute('color', new Float32BufferAttribute(triangles.flatMap((v) => v.color), 3));
  group.add(new Mesh(geometry, new MeshBasicMaterial({ vertexColors: true, side: DoubleSide })));
  return group;
}

// The view volume with its faces, and the eye with the way it looks.
function volumeObjects(corners, cutDepth, eye, direction, distance) {
  const group = new Group();
  const edges = [];
  for (let i = 0; i < 4; ++i) {
    edges.push(corners[i], corners[(i + 1) % 4], corners[4 + i], corners[4 + ((i + 1) % 4)], corners[i], corners[4 + i]);
  }
  group.add(lines(pieces(edges), null, hex(COLOURS.edges)));
  group.add(face(corners.slice(0, 4), hex(COLOURS.near_face)));
  group.add(face(corners.slice(4), hex(cutDepth > 0 ? COLOURS.cut_face : COLOURS.far_face)));
  group.add(ball(eye, distance / 80, hex(COLOURS.eye)));
  group.add(lines([eye, eye.clone().addScaledVector(direction, distance / 5)], null, hex(COLOURS.eye)));
  return group;
}

// ---- The facts shown -------------------------------------------------------------

// A view's recorded setting, in the form Try.factsOf gives a tried one: every
// number as viewer-explain printed it.
function recordedFacts(entry) {
  const record = entry.record;
  const state = Try.stateOf(record);
  return {
    perspective: state.perspective,
    caption: record.caption,
    calls: Try.factsOf(state, { vertices: [], viewport: record.viewport }).calls,
    projection: record.projection,
    modelview: record.modelview,
    eye: record.modelview.values.eye,
    direction: record.modelview.values.direction,
    vertices: record.vertices,
    summary: record.summary,
  };
}

// The facts in force for a view: the tried setting's, else the recording's.
function factsNow(v) {
  return v.tried ? Try.factsOf(v.tried, v.entry.record, viewName(v.entry.view)) : v.recordedFacts;
}

// ---- The outside view's objects ----------------------------------------------------

function buildOutside(facts) {
  const scene = new Scene();
  scene.add(sceneObjects(facts.vertices));
  const world = facts.vertices.map((v) => v.world);
  const { corners } = Outside.volumeOf(rule, facts.projection.rows, facts.modelview.rows, facts.perspective, world);
  const observer = Outside.observerFor(rule, [...world, facts.eye, ...corners.slice(0, 4)], world);
  const home = { position: v3(observer.eye), target: v3(observer.centre) };
  const distance = home.position.distanceTo(home.target);
  const outside = { scene, volume: null, home, saved: { ...home }, distance, eye: v3(facts.eye), marker: null, markedWorld: null, cutDepth: 0 };
  setVolume(outside, facts);
  return outside;
}

// The volume and the eye of the facts in force.
function setVolume(outside, facts) {
  const { corners, cutDepth } = Outside.volumeOf(rule, facts.projection.rows, facts.modelview.rows, facts.perspective, facts.vertices.map((v) => v.world));
  if (outside.volume) {
    outside.scene.remove(outside.volume);
    dispose(outside.volume);
  }
  outside.eye = v3(facts.eye);
  outside.cutDepth = cutDepth;
  outside.corners = corners;
  outside.volume = volumeObjects(corners.map(v3), cutDepth, outside.eye, v3(facts.direction).normalize(), outside.distance);
  outside.scene.add(outside.volume);
  markOutside(outside, outside.markedWorld);
}

function placeCamera(state) {
  camera.position.copy(state.position);
  controls.target.copy(state.target);
  camera.near = state.distance / 100;
  camera.far = state.distance * 50;
  camera.updateProjectionMatrix();
  controls.update();
}

function showOutside(view, container) {
  if (shownOutside) {
    shownOutside.saved = { position: camera.position.clone(), target: controls.target.clone() };
  }
  const outside = outsides.get(view);
  shownOutside = null;
  if (renderer) container.prepend(renderer.domElement);
  else if (!container.firstChild) container.append(noWebGL('the outside view'));
  placeCamera({ ...outside.saved, distance: outside.distance });
  shownOutside = outside;
  render();
}

function resetOutside(view) {
  const outside = outsides.get(view);
  if (shownOutside !== outside) return;
  placeCamera({ ...outside.home, distance: outside.distance });
  render();
}

// The selected vertex in the outside view: a ball, and its ray from the eye.
function markOutside(outside, world) {
  outside.markedWorld = world;
  if (outside.marker) {
    outside.scene.remove(outside.marker);
    dispose(outside.marker);
    outside.marker = null;
  }
  if (world) {
    const at = v3(world);
    const ray = at.clone().sub(outside.eye);
    const marker = new Group();
    marker.add(ball(at, outside.distance / 110, 0x000000));
    marker.add(lines(pieces([outside.eye, outside.eye.clone().addScaledVector(ray, 1.25)]), null, 0xff7700));
    outside.marker = marker;
    outside.scene.add(marker);
  }
  if (shownOutside === outside) render();
}

// ---- The page's own preview of the window -----------------------------------------

// Drawn with three.js from the tried values: the scene with the page's
// matrices, in a canvas of the window's 800 x 600 pixels.
const previewRenderer = renderer ? makeRenderer(WIDTH, HEIGHT, false) : null;
if (previewRenderer) previewRenderer.domElement.className = 'preview-canvas';
const previewCamera = new Camera();
previewCamera.matrixAutoUpdate = false;
previewCamera.matrixWorldAutoUpdate = false;
const previewScenes = new Map(); // view -> the scene as the viewer draws it
atlas.previewRenderer = previewRenderer;

function previewSceneOf(record) {
  const scene = new Scene();
  const objects = sceneObjects(record.vertices);
  objects.traverse((o) => (o.frustumCulled = false));
  scene.add(objects);
  return scene;
}

function renderPreview(view, projectionRows, modelviewRows) {
  if (!previewRenderer) return;
  previewCamera.projectionMatrix.copy(rowsToMatrix(projectionRows));
  previewCamera.projectionMatrixInverse.copy(previewCamera.projectionMatrix).invert();
  previewCamera.matrixWorldInverse.copy(rowsToMatrix(modelviewRows));
  previewCamera.matrixWorld.copy(previewCamera.matrixWorldInverse).invert();
  previewRenderer.render(previewScenes.get(view), previewCamera);
}

// ---- Tables ------------------------------------------------------------------------

// A matrix, row by row; entries that differ from `other` (another matrix's
// rows) are marked.
function matrixTable(rows, other) {
  const table = el('table', { class: 'matrix' });
  rows.forEach((row, r) => {
    const tr = el('tr');
    row.forEach((value, c) => {
      const td = el('td', { text: fmt(value), title: String(value + 0), 'data-row': r, 'data-column': c });
      if (other && differ(value, other[r][c])) td.classList.add('differs');
      tr.append(td);
    });
    table.append(tr);
  });
  return table;
}

function verdictOf(vertex) {
  return vertex.visible ? 'visible' : `clipped: beyond ${vertex.clipped_by.join(', ')}`;
}

function pictureFigure(record, label) {
  const img = el('img', { src: record.picture, width: WIDTH, height: HEIGHT, alt: `${viewName(record.view)}: the window as recorded` });
  const mark = el('div', { class: 'mark', hidden: '' });
  const figure = el('figure', { class: 'window' }, el('figcaption', { text: label }), el('div', { class: 'picture' }, img, mark));
  return { figure, img, mark };
}

// ---- A drawing view's section -------------------------------------------------------

const views = new Map(); // view -> { entry, recordedFacts, recorded, tried, edited, selected, notes, ui }
const LABELS = { fovy: 'field of view (degrees)', near: 'near', far: 'far', left: 'left', right: 'right', bottom: 'bottom', top: 'top' };

function rangeOf(field, perspective, value) {
  let [min, max, step] = [-400, 400, 0.5];
  if (field === 'fovy') [min, max, step] = [1, 179, 0.5];
  else if (perspective && field === 'near') [min, max, step] = [0.1, 100, 0.1];
  else if (perspective && field === 'far') [min, max, step] = [1, 3000, 1];
  else if (['left', 'right', 'bottom', 'top'].includes(field)) [min, max, step] = [-50, 50, 0.5];
  else if (field === 'near' || field === 'far') [min, max, step] = [-100, 500, 1];
  else if (field.startsWith('up')) [min, max, step] = [-1, 1, 0.05];
  return { min: Math.min(min, value), max: Math.max(max, value), step };
}

// One value: its label, a number field, a slider, and the line that says
// what is wrong with it.
function valueRow(view, key, label, value, perspective) {
  const { min, max, step } = rangeOf(key, perspective, value);
  const text = el('input', { type: 'text', inputmode: 'decimal', class: 'value', 'data-field': key, value: String(value), 'aria-label': label, size: '9' });
  const slider = el('input', { type: 'range', min: String(min), max: String(max), step: String(step), value: String(value), 'data-field': key, 'aria-label': `${label} slider` });
  const problem = el('span', { class: 'problem', 'data-for': key, role: 'status' });
  text.addEventListener('input', () => {
    const read = parseNumber(text.value);
    if (!read.error) slider.value = String(read.value);
    changed(view, key);
  });
  slider.addEventListener('input', () => {
    text.value = slider.value;
    changed(view, key);
  });
  return el('div', { class: 'try-row' }, el('span', { class: 'try-label', text: label }), text, slider, problem);
}

// The fields, filled with a setting's values.
function fillFields(view, state) {
  const { ui } = views.get(view);
  ui.projectionRows.replaceChildren(...Try.fieldsOf(state.perspective).map((f) => valueRow(view, f, LABELS[f], state.values[f], state.perspective)));
  ui.cameraRows.replaceChildren(
    ...Try.VECTORS.flatMap((name) => ['x', 'y', 'z'].map((axis, k) => valueRow(view, `${name}.${k}`, `${name} ${axis}`, state[name][k], state.perspective))),
  );
  ui.aspect.hidden = !state.perspective;
  ui.kind.textContent = state.perspective ? 'gluPerspective' : 'glOrtho';
  ui.switchButton.textContent = state.perspective ? 'Switch to orthographic: the matched box' : 'Switch to perspective: the matched frustum';
}

// What the fields say now: a setting, or by field key why a field cannot be read.
function readFields(view) {
  const v = views.get(view);
  const perspective = (v.tried ?? v.recorded).perspective;
  let candidate = { perspective, values: {}, eye: [0, 0, 0], centre: [0, 0, 0], up: [0, 0, 0] };
  const unreadable = {};
  for (const key of Try.keysOf(perspective)) {
    const input = v.ui.panel.querySelector(`input.value[data-field="${key}"]`);
    const read = parseNumber(input.value);
    if (read.error) unreadable[key] = read.error;
    else candidate = Try.withValue(candidate, key, read.value);
  }
  return { candidate, unreadable };
}

function showProblems(view, found) {
  const { ui } = views.get(view);
  for (const span of ui.panel.querySelectorAll('.problem[data-for]')) {
    span.textContent = found[span.dataset.for] ?? '';
    const input = span.parentElement.querySelector('input.value');
    if (found[span.dataset.for]) input.setAttribute('aria-invalid', 'true');
    else input.removeAttribute('aria-invalid');
  }
  ui.stale.hidden = Object.keys(found).length === 0;
}

function changed(view, key) {
  const v = views.get(view);
  v.edited = key;
  v.notes = [];
  const { candidate, unreadable } = readFields(view);
  const found = Object.keys(unreadable).length ? unreadable : Try.problems(candidate, key);
  showProblems(view, found);
  if (Object.keys(found).length) {
    update(view); // the last good setting stays in force
    return;
  }
  v.tried = candidate;
  update(view);
  keepAddress(view);
}

function setTried(view, state, notes = []) {
  const v = views.get(view);
  v.tried = state;
  v.edited = null;
  v.notes = notes;
  fillFields(view, state ?? v.recorded);
  showProblems(view, {});
  update(view);
  keepAddress(view);
}

// The address holds the setting in force.
function keepAddress(view) {
  const v = views.get(view);
  history.replaceState(null, '', `#${v.tried ? Try.fragmentOf(view, v.tried) : `view-${view}`}`);
}

// Every fact of the section from the setting in force.
function update(view) {
  const v = views.get(view);
  const { ui, entry } = v;
  const facts = factsNow(v);
  const tried = v.tried !== null;
  const recorded = v.recordedFacts;
  ui.caption.textContent = facts.caption;
  ui.banner.hidden = !tried;
  ui.notes.hidden = v.notes.length === 0;
  ui.notes.textContent = v.notes.length ? `From the link: ${v.notes.join(' ')}` : '';
  ui.summary.textContent = facts.summary;
  ui.calls.textContent = facts.calls;
  ui.row.textContent = Try.presetRow(view, v.tried ?? v.recorded);
  ui.previewFigure.hidden = !tried;
  ui.realCaption.textContent = tried
    ? 'The real window, as recorded: the recorded setting, not the tried one'
    : 'The window, as the real viewer drew it (800 \u00d7 600)';
  for (const [key, block] of [['projection', ui.projection], ['modelview', ui.modelview]]) {
    const matrix = facts[key];
    block.table.replaceWith((block.table = matrixTable(matrix.rows, tried ? recorded[key].rows : null)));
    block.calls.replaceChildren('Loaded by ');
    matrix.gl_calls.forEach((call, i) => block.calls.append(i ? ', then ' : '', el('code', { text: call })));
    block.glu.hidden = !matrix.glu;
    block.glu.replaceChildren('which came from ', el('code', { text: matrix.glu ?? '' }));
  }
  facts.vertices.forEach((vertex, i) => {
    const cells = ui.rows[i].children;
    [vertex.eye, vertex.clip, vertex.ndc, vertex.window].forEach((values, k) => {
      cells[3 + k].textContent = tuple(values);
      cells[3 + k].title = values ? values.map((x) => String(x + 0)).join(', ') : '';
    });
    cells[7].textContent = verdictOf(vertex);
    ui.rows[i].classList.toggle('out', !vertex.visible);
  });
  const outside = outsides.get(view);
  setVolume(outside, facts);
  ui.legendCut.textContent = outside.cutDepth > 0 ? ` (here cut short at ${fmt(Math.round(outside.cutDepth))} units from the eye; it goes on to the far plane)` : '';
  ui.legendCutSwatch.hidden = outside.cutDepth === 0;
  if (tried && previewRenderer && ui.previewSlot.contains(previewRenderer.domElement)) renderPreview(view, facts.projection.rows, facts.modelview.rows);
  showMark(view, facts);
  atlas.shown = { view, tried, projection: facts.projection.rows, modelview: facts.modelview.rows };
}

// The selected vertex, marked in the picture of the setting in force.
function showMark(view, facts) {
  const v = views.get(view);
  const { ui } = v;
  ui.rows.forEach((tr, i) => tr.setAttribute('aria-selected', String(i === v.selected)));
  const onPreview = v.tried !== null;
  const mark = onPreview ? ui.previewMark : ui.realMark;
  (onPreview ? ui.realMark : ui.previewMark).hidden = true;
  if (v.selected === null) {
    mark.hidden = true;
    markOutside(outsides.get(view), null);
    return;
  }
  const vertex = facts.vertices[v.selected];
  const [vx, vy, vw, vh] = v.entry.record.viewport;
  const w = vertex.window;
  const inside = w && w[0] >= vx && w[0] <= vx + vw && w[1] >= vy && w[1] <= vy + vh;
  // A mark just off the window's edge is still shown, beside the picture.
  const near = w && w[0] >= vx - 40 && w[0] <= vx + vw + 40 && w[1] >= vy - 40 && w[1] <= vy + vh + 40;
  const drawn = !onPreview || previewRenderer !== null;
  if (near && drawn) {
    mark.style.left = `${(100 * (w[0] - vx)) / vw}%`;
    mark.style.top = `${(100 * (vh - (w[1] - vy))) / vh}%`;
    mark.classList.toggle('clipped', !vertex.visible);
    mark.hidden = false;
  } else {
    mark.hidden = true;
  }
  const where = w ? `window (${fmt(w[0])}, ${fmt(w[1])}), depth ${fmt(w[2])}` : 'no window position (it lies in the plane of the eye)';
  const planes = vertex.clipped_by.join(' and ');
  let verdict;
  if (vertex.visible) verdict = 'visible.';
  else if (inside) verdict = `not drawn: it lies beyond the ${planes} plane, although it falls inside the window (dashed ring).`;
  else if (near) verdict = `not drawn: it lies beyond the ${planes} plane, just outside the window (dashed ring).`;
  else verdict = `not drawn: it lies beyond the ${planes} plane${w ? ', and outside the window' : ''}.`;
  ui.vertexNote.textContent = `Vertex ${v.selected + 1}, ${vertex.primitive} corner at ${tuple(vertex.world)}: ${where}; ${verdict}`;
  markOutside(outsides.get(view), vertex.world);
}

function drawingSection(section, entry) {
  const view = entry.view;
  const record = entry.record;
  const recorded = Try.stateOf(record);
  const real = pictureFigure(entry, '');
  const vertexNote = el('p', { class: 'note vertex-note', text: 'Select a vertex in the table to mark it in the window and in the outside view.' });
  const previewSlot = el('div', { class: 'picture preview-slot' });
  const previewMark = el('div', { class: 'mark', hidden: '' });
  const ui = {
    caption: el('p', { class: 'caption' }),
    banner: el('p', { class: 'tried-banner', hidden: '' }),
    notes: el('p', { class: 'link-note', role: 'status', hidden: '' }),
    summary: el('p', { class: 'summary', 'aria-live': 'polite' }),
    realCaption: real.figure.querySelector('figcaption'),
    realMark: real.mark,
    previewFigure: el('figure', { class: 'preview', hidden: '' }, el('figcaption', { text: 'This page\u2019s own preview of the window for the tried values, drawn in the browser (not by the viewer)' }), previewSlot),
    previewSlot,
    previewMark,
    vertexNote,
    legendCut: el('span', { class: 'legend-cut' }),
    legendCutSwatch: el('span', { class: 'swatch', style: `background:${css(COLOURS.cut_face)}` }),
    panel: el('div', { class: 'try', role: 'group', 'aria-label': 'Try other values' }),
    projectionRows: el('div', { class: 'try-rows' }),
    cameraRows: el('div', { class: 'try-rows' }),
    aspect: el('p', { class: 'note', text: `aspect: 800 / 600, the viewer\u2019s window (gluPerspective is given it as the float ${fmt(Try.ASPECT)}); it is not a value of the table.` }),
    kind: el('span'),
    switchButton: el('button', { type: 'button', class: 'switch' }),
    switchNote: el('p', { class: 'note switch-note' }),
    stale: el('p', { class: 'problem stale', hidden: '', text: 'Showing the last values that could be drawn.' }),
    calls: el('code', { class: 'try-calls' }),
    row: el('code', { class: 'preset-row' }),
    projection: { table: el('table'), calls: el('div', { class: 'note' }), glu: el('div', { class: 'note' }) },
    modelview: { table: el('table'), calls: el('div', { class: 'note' }), glu: el('div', { class: 'note' }) },
    rows: [],
  };
  previewSlot.append(previewMark);
  const v = { entry, recordedFacts: recordedFacts(entry), recorded, tried: null, edited: null, selected: null, notes: [], ui };
  views.set(view, v);
  outsides.set(view, buildOutside(v.recordedFacts));
  previewScenes.set(view, previewSceneOf(record));

  const resetTry = el('button', { type: 'button', class: 'try-reset', text: 'Reset to the recorded values' });
  resetTry.addEventListener('click', () => {
    ui.switchNote.textContent = '';
    setTried(view, null);
  });
  ui.banner.append(
    el('strong', { text: 'Tried values are in force. ' }),
    'Every fact of this section, from the caption to the last vertex, is the page\u2019s computation for them, not the recording; only the real window beside the preview is the recorded one. ',
  );
  const bannerReset = el('button', { type: 'button', class: 'banner-reset', text: 'Back to the recording' });
  bannerReset.addEventListener('click', () => resetTry.click());
  ui.banner.append(bannerReset);
  ui.switchButton.addEventListener('click', () => {
    const { candidate, unreadable } = readFields(view);
    const found = Object.keys(unreadable).length ? unreadable : Try.problems(candidate, v.edited);
    showProblems(view, found);
    if (Object.keys(found).length) return;
    const { state, note } = Try.matched(candidate);
    ui.switchNote.textContent = note;
    setTried(view, state);
  });

  const reset = el('button', { type: 'button', class: 'reset', text: 'Reset the outside view' });
  reset.addEventListener('click', () => resetOutside(view));
  const outsideFigure = el(
    'figure',
    { class: 'outside' },
    el('figcaption', { text: 'The scene from outside: drag to turn, wheel or pinch to zoom, right-drag or two fingers to pan' }),
    el('div', { class: 'canvas-slot' }),
    el(
      'p',
      { class: 'legend' },
      el('span', { class: 'swatch', style: `background:${css(COLOURS.eye)}` }), ' the eye and where it looks; ',
      'the view volume in black, its ', el('span', { class: 'swatch', style: `background:${css(COLOURS.near_face)}` }), ' near face and ',
      el('span', { class: 'swatch', style: `background:${css(COLOURS.far_face)}` }), ' far face', ui.legendCutSwatch, ui.legendCut,
      '; the selected vertex in black with its ray from the eye.',
    ),
    reset,
  );

  const table = el('table', { class: 'vertices' });
  table.append(
    el('thead', {}, el('tr', {}, ...['#', 'primitive', 'world', 'eye', 'clip', 'normalised device', 'window (x, y, depth)', 'verdict'].map((h) => el('th', { text: h })))),
  );
  const body = el('tbody');
  record.vertices.forEach((vertex, i) => {
    const tr = el(
      'tr',
      { tabindex: '0', 'aria-selected': 'false', 'data-vertex': String(i + 1) },
      el('td', { text: String(i + 1) }),
      el('td', { class: 'text', text: vertex.primitive }),
      el('td', { text: tuple(vertex.world) }),
      el('td'),
      el('td'),
      el('td'),
      el('td'),
      el('td', { class: 'text verdict' }),
    );
    const select = () => {
      v.selected = i;
      showMark(view, factsNow(v));
    };
    tr.addEventListener('click', select);
    tr.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        select();
      }
    });
    ui.rows.push(tr);
    body.append(tr);
  });
  table.append(body);
  real.figure.append(vertexNote);

  ui.panel.append(
    el('h3', { text: 'Try other values' }),
    el('p', { class: 'note', text: 'Drag a slider or type a value: the page computes glOrtho, gluPerspective and gluLookAt as GL and GLU do, and every fact of this section follows. The viewer itself has only its presets; the row below makes one.' }),
    el(
      'div',
      { class: 'try-controls' },
      el('fieldset', {}, el('legend', {}, 'Projection: ', ui.kind), ui.switchButton, ui.switchNote, ui.aspect, ui.projectionRows),
      el('fieldset', {}, el('legend', { text: 'Camera: gluLookAt' }), ui.cameraRows),
    ),
    el('p', {}, resetTry),
    ui.stale,
    el('p', {}, 'The calls: ', ui.calls),
    el('p', {}, 'As a row of the preset table in src/display.cpp, ready to paste: ', el('br'), ui.row),
  );
  const matrixBlock = (title, block) => el('div', {}, el('h4', { text: title }), block.table, block.calls, block.glu);
  section.append(
    ui.caption,
    ui.banner,
    ui.notes,
    ui.summary,
    el('div', { class: 'panes' }, real.figure, ui.previewFigure, outsideFigure),
    ui.panel,
    el('h3', { text: 'The matrices' }),
    el('div', { class: 'matrices' }, matrixBlock('Projection', ui.projection), matrixBlock('Modelview', ui.modelview)),
    el('p', { class: 'note', text: `Viewport: ${record.viewport.join(', ')} (x, y, width, height).` }),
    el('h3', { text: 'Every vertex, from the world to the window' }),
    table,
  );
  fillFields(view, recorded);
  update(view);
}

// On arriving at a view: a link's setting applies on top of the recorded
// one; without one, a tried setting stays in force and back in the address.
function arrive(view, query) {
  const v = views.get(view);
  if (previewRenderer) v.ui.previewSlot.prepend(previewRenderer.domElement);
  else if (!v.ui.previewSlot.querySelector('.no-webgl')) v.ui.previewSlot.prepend(noWebGL('the preview'));
  if (query !== null) {
    const { state, notes } = Try.stateFromQuery(query, v.recorded);
    setTried(view, state === v.recorded ? null : state, notes);
  } else {
    update(view);
    if (v.tried) keepAddress(view);
  }
}

function emptySection(section, entry) {
  const { figure } = pictureFigure(entry, 'The window, as recorded (800 × 600)');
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

function viewSection(entry) {
  const section = el('section', { id: `view-${entry.view}`, class: 'view', hidden: '' });
  section.append(el('h2', { text: viewName(entry.view)[0].toUpperCase() + viewName(entry.view).slice(1) }));
  if (entry.error) section.append(el('p', { class: 'failed', text: `Recording this view failed: ${entry.error}` }));
  else if (entry.record.draws) drawingSection(section, entry);
  else emptySection(section, entry);
  return section;
}

// ---- Comparing two views ----------------------------------------------------------

const compareSection = el('section', { id: 'compare', class: 'compare', hidden: '' });
const pickA = el('select', { 'aria-label': 'First view' });
const pickB = el('select', { 'aria-label': 'Second view' });
for (const entry of data.views) {
  pickA.append(el('option', { value: entry.view, text: viewName(entry.view) }));
  pickB.append(el('option', { value: entry.view, text: viewName(entry.view) }));
}
const compareBody = el('div');
compareSection.append(el('h2', { text: 'Compare two views' }), el('p', {}, 'Compare ', pickA, ' with ', pickB), compareBody);
const pick = () => {
  location.hash = `compare-${pickA.value}-${pickB.value}`;
};
pickA.addEventListener('change', pick);
pickB.addEventListener('change', pick);

function differences(name, a, b) {
  const found = [];
  a.rows.forEach((row, r) =>
    row.forEach((value, c) => {
      const theirs = b.rows[r][c];
      if (differ(value, theirs)) {
        found.push(`${name} row ${r + 1}, column ${c + 1} (${fmt(value)} against ${fmt(theirs)})`);
      }
    }),
  );
  return found;
}

function showCompare(a, b) {
  pickA.value = a;
  pickB.value = b;
  const ea = records.get(a);
  const eb = records.get(b);
  compareBody.replaceChildren();
  const pictures = el('div', { class: 'panes' });
  for (const entry of [ea, eb]) {
    if (entry.error) pictures.append(el('p', { class: 'failed', text: `${viewName(entry.view)}: recording failed: ${entry.error}` }));
    else pictures.append(pictureFigure(entry, entry.record.caption).figure);
  }
  compareBody.append(pictures);
  if (ea.error || eb.error) return;
  const same = ea.picture_sha256 === eb.picture_sha256;
  compareBody.append(
    el('p', { class: 'summary pictures-verdict', text: same ? 'The two windows are identical, pixel for pixel.' : 'The two windows differ.' }),
  );
  if (!ea.record.draws || !eb.record.draws) {
    const empty = [ea, eb].filter((e) => !e.record.draws).map((e) => viewName(e.view));
    compareBody.append(el('p', { text: `${empty.join(' and ')} ${empty.length > 1 ? 'draw' : 'draws'} nothing, so there are no matrices to compare.` }));
    return;
  }
  const found = [
    ...differences('projection', ea.record.projection, eb.record.projection),
    ...differences('modelview', ea.record.modelview, eb.record.modelview),
  ];
  compareBody.append(
    el('p', { class: 'differences', text: found.length ? `Entries that differ: ${found.join('; ')}.` : 'The matrices are identical.' }),
  );
  for (const [title, key] of [['Projection', 'projection'], ['Modelview', 'modelview']]) {
    compareBody.append(
      el('h3', { text: title }),
      el(
        'div',
        { class: 'matrices' },
        el('div', {}, el('div', { class: 'note', text: viewName(a) }), matrixTable(ea.record[key].rows, eb.record[key].rows)),
        el('div', {}, el('div', { class: 'note', text: viewName(b) }), matrixTable(eb.record[key].rows, ea.record[key].rows)),
      ),
    );
  }
}

// ---- Navigation -------------------------------------------------------------------

const nav = document.getElementById('views');
const main = document.getElementById('atlas');
const sections = new Map();
for (const entry of data.views) {
  const section = viewSection(entry);
  sections.set(`view-${entry.view}`, section);
  main.append(section);
  nav.append(el('a', { href: `#view-${entry.view}`, text: entry.view === '0' ? 'default' : entry.view }));
}
sections.set('compare', compareSection);
main.append(compareSection);
nav.append(el('a', { href: '#compare-2-3', text: 'compare' }));

function decodedOrEmpty(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return '';
  }
}

function route() {
  const raw = location.hash.slice(1);
  const at = raw.indexOf('?');
  const hash = decodedOrEmpty(at < 0 ? raw : raw.slice(0, at));
  const query = at < 0 ? null : raw.slice(at + 1);
  const compare = /^compare-(\d+)-(\d+)$/.exec(hash);
  let key = sections.has(hash) && hash !== 'compare' ? hash : 'view-1';
  if (compare && records.has(compare[1]) && records.has(compare[2])) key = 'compare';
  for (const [name, section] of sections) section.hidden = name !== key;
  for (const link of nav.children) {
    const target = link.getAttribute('href').slice(1);
    if (target === key || (key === 'compare' && target.startsWith('compare'))) link.setAttribute('aria-current', 'page');
    else link.removeAttribute('aria-current');
  }
  if (key === 'compare') {
    showCompare(compare[1], compare[2]);
    return;
  }
  const view = key.slice('view-'.length);
  if (views.has(view)) {
    showOutside(view, sections.get(key).querySelector('.canvas-slot'));
    arrive(view, query);
  }
}
window.addEventListener('hashchange', route);
route();
