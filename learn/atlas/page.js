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
  Vector4,
  WebGLRenderer,
} from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import * as Try from './try.js';
import { fmt } from './try.js';

// Colours reach the screen as given, as in the viewer's own window.
ColorManagement.enabled = false;

const data = JSON.parse(document.getElementById('atlas-data').textContent);
const records = new Map(data.views.map((v) => [v.view, v]));
const viewName = (view) => (view === '0' ? 'default view' : `view ${view}`);
const WIDTH = 800;
const HEIGHT = 600;

// ---- Numbers and small helpers ------------------------------------------------

const tuple = (values) => (values ? `(${values.map(fmt).join(', ')})` : '—');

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
const rowsToMatrix = (rows) => new Matrix4().set(...rows.flat());

// ---- Geometry shared with viewer-worldview ------------------------------------

// The corners of the view volume in world coordinates (near face, then far
// face, each counter-clockwise from bottom left): the normalised-device cube
// taken back through the inverse of projection x modelview. A frustum that
// reaches further than 1.5 times the depth of the scene's farthest vertex is
// cut there; cutDepth says where (0 when it is not cut).
function volumeOf(projectionRows, modelviewRows, perspective, vertices) {
  const projection = rowsToMatrix(projectionRows);
  const modelview = rowsToMatrix(modelviewRows);
  const toWorld = projection.clone().multiply(modelview).invert();
  const corner = (x, y, z) => {
    const p = new Vector4(x, y, z, 1).applyMatrix4(toWorld);
    return new Vector3(p.x / p.w, p.y / p.w, p.z / p.w);
  };
  const xs = [-1, 1, 1, -1];
  const ys = [-1, -1, 1, 1];
  const corners = [];
  for (const z of [-1, 1]) for (let i = 0; i < 4; ++i) corners.push(corner(xs[i], ys[i], z));
  let cutDepth = 0;
  if (perspective) {
    const depth = (p) => -new Vector4(p.x, p.y, p.z, 1).applyMatrix4(modelview).z;
    const sceneDepth = Math.max(0, ...vertices.map((v) => depth(v3(v.world))));
    const nearDepth = depth(corners[0]);
    const farDepth = depth(corners[4]);
    const shown = Math.max(1.5 * sceneDepth, 2 * nearDepth);
    if (farDepth > shown) {
      const s = (shown - nearDepth) / (farDepth - nearDepth);
      for (let i = 0; i < 4; ++i) corners[4 + i] = corners[i].clone().lerp(corners[4 + i], s);
      cutDepth = shown;
    }
  }
  return { corners, cutDepth };
}

// The observer looks at the centre of the scene from the first direction of a
// ring (up and to the right in front first, then further round either way,
// then lower and higher) in which the scene spans 42 % of the picture's width
// when it stands as near as it can with every point to show inside 85 % of
// the picture; if none does, from the direction where the scene is widest.
function frame(shown, scene, fovy = 45, aspect = 4 / 3) {
  const low = new Vector3(Infinity, Infinity, Infinity);
  const high = new Vector3(-Infinity, -Infinity, -Infinity);
  for (const p of scene) {
    low.min(p);
    high.max(p);
  }
  const centre = low.clone().add(high).multiplyScalar(0.5);
  const tanV = Math.tan((fovy * Math.PI) / 360);
  const tanH = tanV * aspect;
  const rad = (d) => (d * Math.PI) / 180;
  let best = null;
  let bestWidth = -1;
  for (const elevation of [25, 10, 50]) {
    for (const turn of [0, 30, -30, 60, -60, 90, -90, 120, -120, 150, -150, 180]) {
      const azimuth = rad(60 + turn);
      const up = rad(elevation);
      const away = new Vector3(
        Math.sin(azimuth) * Math.cos(up),
        Math.sin(up),
        Math.cos(azimuth) * Math.cos(up),
      );
      const forward = away.clone().negate();
      const right = forward.clone().cross(new Vector3(0, 1, 0)).normalize();
      const screenUp = right.clone().cross(forward);
      let distance = 1;
      for (const p of shown) {
        const q = p.clone().sub(centre);
        const inFront = q.dot(forward);
        distance = Math.max(
          distance,
          Math.abs(q.dot(right)) / (0.85 * tanH) - inFront,
          Math.abs(q.dot(screenUp)) / (0.85 * tanV) - inFront,
          2 - inFront,
        );
      }
      let left = Infinity;
      let rightmost = -Infinity;
      for (const p of scene) {
        const q = p.clone().sub(centre);
        const x = q.dot(right) / ((distance + q.dot(forward)) * tanH);
        left = Math.min(left, x);
        rightmost = Math.max(rightmost, x);
      }
      const observer = { eye: centre.clone().addScaledVector(away, distance), centre };
      const width = (rightmost - left) / 2;
      if (width >= 0.42) return observer;
      if (width > bestWidth) {
        bestWidth = width;
        best = observer;
      }
    }
  }
  return best;
}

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
// of the last tried values.
const atlas = { renderer, camera, controls, renders: 0, firstRenderMs: null, lastTry: null };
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
    else if (kind === 'face') materials.set(key, new MeshBasicMaterial({ color, transparent: true, opacity: 0.22, side: DoubleSide, depthWrite: false }));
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
  group.add(lines(pieces(edges), null, 0x1a1a1a));
  group.add(face(corners.slice(0, 4), 0x1ab333));
  group.add(face(corners.slice(4), cutDepth > 0 ? 0xff9900 : 0xe61a1a));
  group.add(ball(eye, distance / 80, 0xcc00cc));
  group.add(lines([eye, eye.clone().addScaledVector(direction, distance / 5)], null, 0xcc00cc));
  return group;
}

function buildOutside(record) {
  const scene = new Scene();
  const vertices = record.vertices;
  scene.add(sceneObjects(vertices));
  const { corners, cutDepth } = volumeOf(record.projection.rows, record.modelview.rows, record.projection.glu !== null, vertices);
  const camera3 = record.modelview.values;
  const eye = v3(camera3.eye);
  const scenePoints = vertices.map((v) => v3(v.world));
  const observer = frame([...scenePoints, eye, ...corners.slice(0, 4)], scenePoints);
  const distance = observer.eye.distanceTo(observer.centre);
  const volume = volumeObjects(corners, cutDepth, eye, v3(camera3.direction), distance);
  scene.add(volume);
  const home = { position: observer.eye.clone(), target: observer.centre.clone() };
  return { scene, volume, home, saved: { ...home }, distance, eye, marker: null, cutDepth, vertices };
}

// The outside view's volume and eye for other values than the recorded ones.
function setVolume(view, projectionRows, modelviewRows, perspective, eye, direction) {
  const outside = outsides.get(view);
  const { corners, cutDepth } = volumeOf(projectionRows, modelviewRows, perspective, outside.vertices);
  outside.scene.remove(outside.volume);
  dispose(outside.volume);
  outside.eye = v3(eye);
  outside.volume = volumeObjects(corners, cutDepth, outside.eye, v3(direction), outside.distance);
  outside.scene.add(outside.volume);
  if (outside.markedVertex) markOutside(view, outside.markedVertex);
  else if (shownOutside === outside) render();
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
function markOutside(view, vertex) {
  const outside = outsides.get(view);
  outside.markedVertex = vertex;
  if (outside.marker) {
    outside.scene.remove(outside.marker);
    dispose(outside.marker);
    outside.marker = null;
  }
  if (vertex) {
    const at = v3(vertex.world);
    const ray = at.clone().sub(outside.eye);
    const marker = new Scene();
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

// ---- Try other values --------------------------------------------------------------

const tries = new Map(); // view -> { recorded, state, ui }
const NUMBER = /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/;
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
function valueRow(view, key, label, value, perspective, problemFor) {
  const { min, max, step } = rangeOf(key, perspective, value);
  const text = el('input', { type: 'text', inputmode: 'decimal', class: 'value', 'data-field': key, value: String(value), 'aria-label': label, size: '9' });
  const slider = el('input', { type: 'range', min: String(min), max: String(max), step: String(step), value: String(value), 'data-field': key, 'aria-label': `${label} slider` });
  text.addEventListener('input', () => {
    if (NUMBER.test(text.value.trim())) slider.value = text.value.trim();
    changed(view);
  });
  slider.addEventListener('input', () => {
    text.value = slider.value;
    changed(view);
  });
  const row = el('div', { class: 'try-row' }, el('span', { class: 'try-label', text: label }), text, slider);
  if (problemFor) row.append(el('span', { class: 'problem', 'data-for': problemFor, role: 'status' }));
  return row;
}

function fillProjection(view) {
  const t = tries.get(view);
  const { state, ui } = t;
  ui.projectionRows.replaceChildren();
  const fields = Try.fieldsOf(state.perspective);
  for (const f of fields) ui.projectionRows.append(valueRow(view, f, LABELS[f], state.values[f], state.perspective, f));
  ui.aspect.hidden = !state.perspective;
  ui.kind.textContent = state.perspective ? 'gluPerspective' : 'glOrtho';
  ui.switchButton.textContent = state.perspective ? 'Switch to orthographic: the matched box' : 'Switch to perspective: the matched frustum';
}

function fillCamera(view) {
  const { state, ui } = tries.get(view);
  ui.cameraRows.replaceChildren();
  for (const name of ['eye', 'centre', 'up']) {
    ['x', 'y', 'z'].forEach((axis, k) =>
      ui.cameraRows.append(valueRow(view, `${name}.${k}`, `${name} ${axis}`, state[name][k], state.perspective, k === 2 ? name : null)),
    );
  }
}

// What the fields say now: a state, and the fields that hold no number.
function readFields(view) {
  const { state, ui } = tries.get(view);
  const unreadable = {};
  const read = (key) => {
    const input = ui.panel.querySelector(`input.value[data-field="${key}"]`);
    const text = input.value.trim();
    if (!NUMBER.test(text)) {
      unreadable[key.split('.')[0]] = `\u201c${input.value}\u201d is not a number.`;
      return NaN;
    }
    return Number(text);
  };
  const fields = Try.fieldsOf(state.perspective);
  const candidate = { perspective: state.perspective, values: Object.fromEntries(fields.map((f) => [f, read(f)])) };
  for (const name of ['eye', 'centre', 'up']) candidate[name] = [0, 1, 2].map((k) => read(`${name}.${k}`));
  return { candidate, unreadable };
}

function showProblems(view, found) {
  const { ui } = tries.get(view);
  for (const span of ui.panel.querySelectorAll('.problem[data-for]')) {
    const reason = found[span.dataset.for] ?? '';
    span.textContent = reason;
    span.closest('.try-row').classList.toggle('invalid', reason !== '');
  }
  for (const input of ui.panel.querySelectorAll('input.value')) {
    const bad = found[input.dataset.field.split('.')[0]] !== undefined;
    if (bad) input.setAttribute('aria-invalid', 'true');
    else input.removeAttribute('aria-invalid');
  }
  ui.stale.hidden = Object.keys(found).length === 0;
}

function changed(view) {
  const { candidate, unreadable } = readFields(view);
  const found = Try.problems(candidate, unreadable);
  showProblems(view, found);
  if (Object.keys(found).length) return; // the last valid state stays on screen
  applyTry(view, candidate);
  history.replaceState(null, '', `#${Try.fragmentOf(view, candidate)}`);
}

function setTry(view, state) {
  const t = tries.get(view);
  t.state = state;
  fillProjection(view);
  fillCamera(view);
  showProblems(view, {});
  applyTry(view, state);
}

function applyTry(view, state) {
  const t = tries.get(view);
  t.state = state;
  const { ui } = t;
  const projection = Try.projectionOf(state);
  const modelview = Try.modelviewOf(state);
  const values = Try.fieldsOf(state.perspective).map((f) => state.values[f]);
  if (state.perspective) values.splice(1, 0, Try.ASPECT);
  ui.calls.textContent =
    `${state.perspective ? 'gluPerspective' : 'glOrtho'}(${values.map(fmt).join(', ')}); ` +
    `gluLookAt(${[...state.eye, ...state.centre, ...state.up].map(fmt).join(', ')})`;
  ui.projection.replaceChildren(matrixTable({ rows: projection }));
  ui.modelview.replaceChildren(matrixTable({ rows: modelview }));
  ui.row.textContent = Try.presetRow(view, state);
  const record = records.get(view).record;
  let inside = 0;
  ui.verdicts.replaceChildren(
    ...record.vertices.map((vertex, i) => {
      const clip = Try.apply(projection, Try.apply(modelview, [...vertex.world, 1]));
      const [x, y, z, w] = clip;
      const planes = Try.clippedBy(clip);
      if (!planes.length) inside += 1;
      const window = w !== 0 ? [((x / w + 1) / 2) * WIDTH, ((y / w + 1) / 2) * HEIGHT, (z / w + 1) / 2] : null;
      return el(
        'tr',
        { class: planes.length ? 'out' : '' },
        el('td', { text: String(i + 1) }),
        el('td', { text: tuple(clip) }),
        el('td', { text: tuple(window) }),
        el('td', { class: 'text verdict', text: planes.length ? `clipped: beyond ${planes.join(', ')}` : 'visible' }),
      );
    }),
  );
  ui.inside.textContent = `With these values ${inside} of ${record.vertices.length} vertices are inside the view volume.`;
  const direction = [0, 1, 2].map((k) => state.centre[k] - state.eye[k]);
  const length = Math.hypot(...direction);
  setVolume(view, projection, modelview, state.perspective, state.eye, direction.map((d) => d / length));
  if (previewRenderer && ui.slot.contains(previewRenderer.domElement)) renderPreview(view, projection, modelview);
  atlas.lastTry = { view, projection, modelview };
}

function tryPanel(entry) {
  const view = entry.view;
  const recorded = Try.stateOf(entry.record);
  const panel = el('div', { class: 'try', role: 'group', 'aria-label': 'Try other values' });
  const ui = {
    panel,
    projectionRows: el('div', { class: 'try-rows' }),
    cameraRows: el('div', { class: 'try-rows' }),
    aspect: el('p', { class: 'note', text: `aspect: 800 / 600, the viewer\u2019s window (gluPerspective is given it as the float ${Try.ASPECT}); it is not a value of the table.` }),
    kind: el('span'),
    switchButton: el('button', { type: 'button', class: 'switch' }),
    switchNote: el('p', { class: 'note switch-note' }),
    stale: el('p', { class: 'problem stale', hidden: '', text: 'Showing the last values that could be drawn.' }),
    calls: el('code', { class: 'try-calls' }),
    projection: el('div', { class: 'tried-projection' }),
    modelview: el('div', { class: 'tried-modelview' }),
    row: el('code', { class: 'preset-row' }),
    verdicts: el('tbody'),
    inside: el('p', { class: 'summary' }),
    slot: el('div', { class: 'preview-slot' }),
  };
  tries.set(view, { recorded, state: recorded, ui });
  const reset = el('button', { type: 'button', class: 'try-reset', text: 'Reset to the recorded values' });
  reset.addEventListener('click', () => {
    ui.switchNote.textContent = '';
    setTry(view, tries.get(view).recorded);
    history.replaceState(null, '', `#view-${view}`);
  });
  ui.switchButton.addEventListener('click', () => {
    const { candidate, unreadable } = readFields(view);
    if (Object.keys(Try.problems(candidate, unreadable)).length) return;
    const { state, note } = Try.matched(candidate);
    ui.switchNote.textContent = note;
    setTry(view, state);
    history.replaceState(null, '', `#${Try.fragmentOf(view, state)}`);
  });
  const real = pictureFigure(entry, 'The real window, as recorded').figure;
  panel.append(
    el('h3', { text: 'Try other values' }),
    el('p', { class: 'note', text: 'Drag a slider or type a value: the page computes glOrtho, gluPerspective and gluLookAt as GLU does and draws its own preview. The viewer itself has only its presets; the row below makes one.' }),
    el(
      'div',
      { class: 'try-controls' },
      el('fieldset', {}, el('legend', {}, 'Projection: ', ui.kind), ui.switchButton, ui.switchNote, ui.aspect, ui.projectionRows),
      el('fieldset', {}, el('legend', { text: 'Camera: gluLookAt' }), ui.cameraRows),
    ),
    el('p', {}, reset),
    ui.stale,
    el(
      'div',
      { class: 'panes' },
      el('figure', { class: 'preview' }, el('figcaption', { text: 'This page\u2019s own preview of the window, drawn in the browser from the values above (not by the viewer)' }), ui.slot),
      real,
    ),
    el('p', {}, 'The calls: ', ui.calls),
    el('div', { class: 'matrices' }, el('div', {}, el('h4', { text: 'Projection' }), ui.projection), el('div', {}, el('h4', { text: 'Modelview' }), ui.modelview)),
    el('p', {}, 'As a row of the preset table in src/display.cpp, ready to paste: ', el('br'), ui.row),
    ui.inside,
    el('table', { class: 'vertices try-vertices' }, el('thead', {}, el('tr', {}, ...['#', 'clip', 'window (x, y, depth)', 'verdict'].map((h) => el('th', { text: h })))), ui.verdicts),
  );
  fillProjection(view);
  fillCamera(view);
  return panel;
}

function showTry(view, query) {
  const t = tries.get(view);
  if (previewRenderer) t.ui.slot.append(previewRenderer.domElement);
  else if (!t.ui.slot.firstChild) t.ui.slot.append(noWebGL('the preview'));
  const asked = query ? Try.stateFromQuery(query) : null;
  if (asked) setTry(view, asked);
  else applyTry(view, t.state);
}

// ---- Sections -------------------------------------------------------------------

function matrixTable(matrix, other) {
  const table = el('table', { class: 'matrix' });
  matrix.rows.forEach((row, r) => {
    const tr = el('tr');
    row.forEach((value, c) => {
      const td = el('td', { text: fmt(value), title: String(value), 'data-row': r, 'data-column': c });
      if (other) {
        if (differ(value, other.rows[r][c])) td.classList.add('differs');
      }
      tr.append(td);
    });
    table.append(tr);
  });
  return table;
}

function matrixBlock(title, matrix) {
  const calls = el('div', { class: 'note' }, 'Loaded by ');
  matrix.gl_calls.forEach((call, i) => calls.append(i ? ', then ' : '', el('code', { text: call })));
  const block = el('div', {}, el('h3', { text: title }), matrixTable(matrix), calls);
  if (matrix.glu) block.append(el('div', { class: 'note' }, 'which came from ', el('code', { text: matrix.glu })));
  return block;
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

function drawingSection(section, entry) {
  const record = entry.record;
  const { figure, mark } = pictureFigure(entry, 'The window, as the real viewer drew it (800 × 600)');
  const note = el('p', { class: 'note vertex-note', text: 'Select a vertex in the table to mark it here and in the outside view.' });
  figure.append(note);

  const reset = el('button', { type: 'button', class: 'reset', text: 'Reset the outside view' });
  const outsideFigure = el(
    'figure',
    { class: 'outside' },
    el('figcaption', { text: 'The scene from outside: drag to turn, wheel or pinch to zoom, right-drag or two fingers to pan' }),
    el('div', { class: 'canvas-slot' }),
    el(
      'p',
      { class: 'legend' },
      el('span', { class: 'swatch', style: 'background:#c0c' }), ' the eye and where it looks; ',
      'the view volume in black, its ', el('span', { class: 'swatch', style: 'background:#1ab333' }), ' near face and ',
      el('span', { class: 'swatch', style: 'background:#e61a1a' }), ' far face',
      outsides.get(entry.view).cutDepth > 0
        ? el('span', {}, ' (here ', el('span', { class: 'swatch', style: 'background:#f90' }),
            ` cut short at ${Math.round(outsides.get(entry.view).cutDepth)} units from the eye; it goes on to the far plane)`)
        : '',
      '; the selected vertex in black with its ray from the eye.',
    ),
    reset,
  );
  reset.addEventListener('click', () => resetOutside(entry.view));

  const table = el('table', { class: 'vertices' });
  table.append(
    el('thead', {}, el('tr', {}, ...['#', 'primitive', 'world', 'eye', 'clip', 'normalised device', 'window (x, y, depth)', 'verdict'].map((h) => el('th', { text: h })))),
  );
  const body = el('tbody');
  const rows = [];
  record.vertices.forEach((vertex, i) => {
    const tr = el(
      'tr',
      { tabindex: '0', 'aria-selected': 'false', 'data-vertex': String(i + 1) },
      el('td', { text: String(i + 1) }),
      el('td', { class: 'text', text: vertex.primitive }),
      el('td', { text: tuple(vertex.world) }),
      el('td', { text: tuple(vertex.eye) }),
      el('td', { text: tuple(vertex.clip) }),
      el('td', { text: tuple(vertex.ndc) }),
      el('td', { text: tuple(vertex.window) }),
      el('td', { class: 'text verdict', text: verdictOf(vertex) }),
    );
    if (!vertex.visible) tr.classList.add('out');
    const select = () => {
      for (const other of rows) other.setAttribute('aria-selected', 'false');
      tr.setAttribute('aria-selected', 'true');
      selectVertex(entry.view, i + 1, vertex, mark, note);
    };
    tr.addEventListener('click', select);
    tr.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        select();
      }
    });
    rows.push(tr);
    body.append(tr);
  });
  table.append(body);

  section.append(
    el('p', { class: 'summary', text: record.summary }),
    el('div', { class: 'panes' }, figure, outsideFigure),
    el('h3', { text: 'The matrices, as loaded' }),
    el('div', { class: 'matrices' }, matrixBlock('Projection', record.projection), matrixBlock('Modelview', record.modelview)),
    el('p', { class: 'note', text: `Viewport: ${record.viewport.join(', ')} (x, y, width, height).` }),
    el('h3', { text: 'Every vertex, from the world to the window' }),
    table,
    tryPanel(entry),
  );
}

function selectVertex(view, number, vertex, mark, note) {
  const w = vertex.window;
  const inside = w && w[0] >= 0 && w[0] <= WIDTH && w[1] >= 0 && w[1] <= HEIGHT;
  // A mark just off the window's edge is still shown, beside the picture.
  const near = w && w[0] >= -40 && w[0] <= WIDTH + 40 && w[1] >= -40 && w[1] <= HEIGHT + 40;
  if (near) {
    mark.style.left = `${(100 * w[0]) / WIDTH}%`;
    mark.style.top = `${(100 * (HEIGHT - w[1])) / HEIGHT}%`;
    mark.classList.toggle('clipped', !vertex.visible);
    mark.hidden = false;
  } else {
    mark.hidden = true;
  }
  const where = w ? `window (${fmt(w[0])}, ${fmt(w[1])}), depth ${fmt(w[2])}` : 'no window position (it lies in the plane of the eye)';
  let verdict;
  if (vertex.visible) verdict = 'visible.';
  else if (inside) verdict = `not drawn: it lies beyond the ${vertex.clipped_by.join(' and ')} plane, although it falls inside the window (dashed ring).`;
  else if (near) verdict = `not drawn: it lies beyond the ${vertex.clipped_by.join(' and ')} plane, just outside the window (dashed ring).`;
  else verdict = `not drawn: it lies beyond the ${vertex.clipped_by.join(' and ')} plane${w ? ', and outside the window' : ''}.`;
  note.textContent = `Vertex ${number}, ${vertex.primitive} corner at ${tuple(vertex.world)}: ${where}; ${verdict}`;
  markOutside(view, vertex);
}

function emptySection(section, entry) {
  const { figure } = pictureFigure(entry, 'The window, as recorded (800 × 600)');
  section.append(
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
  if (entry.error) {
    section.append(el('p', { class: 'failed', text: `Recording this view failed: ${entry.error}` }));
    return section;
  }
  section.append(el('p', { class: 'caption', text: entry.record.caption }));
  if (entry.record.draws) {
    outsides.set(entry.view, buildOutside(entry.record));
    previewScenes.set(entry.view, previewSceneOf(entry.record));
    drawingSection(section, entry);
  } else {
    emptySection(section, entry);
  }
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
    else pictures.append(pictureFigure(entry, `${viewName(entry.view)}: ${entry.record.caption}`).figure);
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
        el('div', {}, el('div', { class: 'note', text: viewName(a) }), matrixTable(ea.record[key], eb.record[key])),
        el('div', {}, el('div', { class: 'note', text: viewName(b) }), matrixTable(eb.record[key], ea.record[key])),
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

function route() {
  const [hash, query] = decodeURIComponent(location.hash.slice(1)).split('?');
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
  if (outsides.has(view)) {
    showOutside(view, sections.get(key).querySelector('.canvas-slot'));
    showTry(view, query);
  }
}
window.addEventListener('hashchange', route);
route();
