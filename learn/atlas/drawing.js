// The page's drawings with three.js: the outside view of each view (the
// scene, the view volume, the eye, a marked vertex, turned with the mouse, by
// touch or by keys) and the preview of a tried setting's window. Drawn on
// demand only: when the view, the camera, the setting or the selected vertex
// changes. createDrawing holds its state; the sections are given it.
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
import { HEIGHT, hex, noWebGL, WIDTH } from './elements.js';
import * as Outside from './outside.js';

const v3 = (a) => new Vector3(a[0], a[1], a[2]);
const rowsToMatrix = (rows) => new Matrix4().set(...rows.flat());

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
function material(kind, color, opacity = 1) {
  const key = `${kind} ${color} ${opacity}`;
  if (!materials.has(key)) {
    if (kind === 'vertex-lines') materials.set(key, new LineBasicMaterial({ vertexColors: true }));
    else if (kind === 'lines') materials.set(key, new LineBasicMaterial({ color }));
    // Drawn over everything, so that an outline on a face stays in sight.
    else if (kind === 'overlay') materials.set(key, new LineBasicMaterial({ color, depthTest: false }));
    else if (kind === 'overlay-solid') materials.set(key, new MeshBasicMaterial({ color, depthTest: false }));
    else if (kind === 'face') materials.set(key, new MeshBasicMaterial({ color, transparent: true, opacity, side: DoubleSide, depthWrite: false }));
    else materials.set(key, new MeshBasicMaterial({ color }));
  }
  return materials.get(key);
}

function lines(points, colors, color, kind = 'lines') {
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new Float32BufferAttribute(points.flatMap((p) => [p.x, p.y, p.z]), 3));
  if (colors) geometry.setAttribute('color', new Float32BufferAttribute(colors.flat(), 3));
  return new LineSegments(geometry, colors ? material('vertex-lines') : material(kind, color));
}

function face(points, color, opacity) {
  const [a, b, c, d] = points;
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new Float32BufferAttribute([a, b, c, a, c, d].flatMap((p) => [p.x, p.y, p.z]), 3));
  return new Mesh(geometry, material('face', color, opacity));
}

function ball(at, radius, color, kind = 'solid') {
  const mesh = new Mesh(new SphereGeometry(radius, 16, 12), material(kind, color));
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
function volumeObjects(rule, corners, cutDepth, eye, direction, distance) {
  const colours = rule.colours;
  const group = new Group();
  const edges = [];
  for (let i = 0; i < 4; ++i) {
    edges.push(corners[i], corners[(i + 1) % 4], corners[4 + i], corners[4 + ((i + 1) % 4)], corners[i], corners[4 + i]);
  }
  group.add(lines(pieces(edges), null, hex(colours.edges)));
  group.add(face(corners.slice(0, 4), hex(colours.near_face), rule.face_opacity));
  group.add(face(corners.slice(4), hex(cutDepth > 0 ? colours.cut_face : colours.far_face), rule.face_opacity));
  group.add(ball(eye, distance / 80, hex(colours.eye)));
  group.add(lines([eye, eye.clone().addScaledVector(direction, distance / 5)], null, hex(colours.eye)));
  return group;
}

// What clipping keeps of each cut line and triangle, in the scene: its
// outline in black, its new vertices as yellow balls, both drawn over the
// scene so that a triangle in front does not hide them.
function clippedObjects(facts, distance) {
  const group = new Group();
  group.name = 'clipped';
  // Every kept vertex back to the world, through one inverse.
  const world = Outside.worldOfClip(facts.projection.rows, facts.modelview.rows, facts.clipped.flatMap((c) => c.result.map((r) => r.clip)));
  let at = 0;
  for (const c of facts.clipped) {
    const points = (world ?? []).slice(at, at + c.result.length).map(v3);
    at += c.result.length;
    if (!points.length) continue;
    const edges = [];
    const closed = c.primitive === 'triangle';
    for (let i = 0; i + (closed ? 0 : 1) < points.length; ++i) edges.push(points[i], points[(i + 1) % points.length]);
    const outline = lines(pieces(edges, 16), null, 0x000000, 'overlay');
    outline.renderOrder = 1;
    group.add(outline);
    for (const [i, r] of c.result.entries()) {
      if (r.vertex !== null) continue;
      const dot = ball(points[i], distance / 150, 0xffdd00, 'overlay-solid');
      dot.renderOrder = 2;
      group.add(dot);
    }
  }
  return group;
}

// What a program driving the page reads as window.atlas (the tests, the
// benchmark) is this object: the renderers and camera, how often and when it
// first drew, and `shown`, the matrices of the setting in force in the view
// last updated.
export function createDrawing(rule) {
  // Colours reach the screen as given, as in the viewer's own window.
  ColorManagement.enabled = false;
  const renderer = makeRenderer(640, 480, true);
  const camera = new PerspectiveCamera(45, 4 / 3, 0.5, 5000);
  const controlled = renderer ? renderer.domElement : document.createElement('canvas');
  let controls = null;
  const previewRenderer = renderer ? makeRenderer(WIDTH, HEIGHT, false) : null;
  if (previewRenderer) previewRenderer.domElement.className = 'preview-canvas';
  const previewCamera = new Camera();
  previewCamera.matrixAutoUpdate = false;
  previewCamera.matrixWorldAutoUpdate = false;
  let shownOutside = null;

  const drawing = { rule, renderer, camera, controls, previewRenderer, renders: 0, firstRenderMs: null, shown: null };

  drawing.render = () => {
    if (!shownOutside || !renderer) return;
    renderer.render(shownOutside.scene, camera);
    drawing.renders += 1;
    if (drawing.firstRenderMs === null) drawing.firstRenderMs = performance.now();
  };

  // OrbitControls turns about the camera's up as it was when they were made:
  // they are made anew when a view's observer has another up.
  const controlsAbout = (up) => {
    if (controls && camera.up.equals(up)) return;
    controls?.dispose();
    camera.up.copy(up);
    controls = new OrbitControls(camera, controlled);
    controls.enableDamping = false;
    controls.screenSpacePanning = true;
    controls.addEventListener('change', drawing.render);
    drawing.controls = controls;
    drawing.setTouchTurns(drawing.touchTurns);
  };
  // A finger on the outside view scrolls the page, as it does everywhere
  // else, until the learner asks for it to turn the view; a mouse or pen
  // always turns it. OrbitControls claims every touch, so touches are kept
  // from it (a capture listener on its canvas runs first) and the browser
  // is let to pan.
  drawing.touchTurns = false;
  drawing.setTouchTurns = (on) => {
    drawing.touchTurns = on;
    controlled.style.touchAction = on ? 'none' : 'manipulation';
  };
  controlled.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch' && !drawing.touchTurns) event.stopImmediatePropagation();
  }, { capture: true });
  controlsAbout(new Vector3(0, 1, 0));

  // The keyboard turns the outside view as the mouse does: arrows turn it,
  // + and - zoom, Home brings back its framing.
  let resetShown = () => {};
  if (renderer) {
    const canvas = renderer.domElement;
    canvas.tabIndex = 0;
    canvas.setAttribute('role', 'img');
    const step = Math.PI / 36; // 5 degrees a key
    canvas.addEventListener('keydown', (event) => {
      const keys = {
        ArrowLeft: () => controls.rotateLeft(step),
        ArrowRight: () => controls.rotateLeft(-step),
        ArrowUp: () => controls.rotateUp(step),
        ArrowDown: () => controls.rotateUp(-step),
        // OrbitControls' dollyOut brings the camera nearer, dollyIn takes it away.
        '+': () => controls.dollyOut(1.1),
        '=': () => controls.dollyOut(1.1),
        '-': () => controls.dollyIn(1.1),
        Home: () => resetShown(),
      };
      const act = keys[event.key];
      if (!act) return;
      event.preventDefault();
      act();
    });
  }
  if (previewRenderer) previewRenderer.domElement.setAttribute('role', 'img');

  // The text alternatives of the two canvases, for what they show now.
  drawing.describe = (outsideText, previewText) => {
    renderer?.domElement.setAttribute('aria-label', outsideText);
    previewRenderer?.domElement.setAttribute('aria-label', previewText);
  };

  const placeCamera = (state) => {
    controlsAbout(state.up);
    camera.position.copy(state.position);
    controls.target.copy(state.target);
    // Zooming stays within a range where the scene and the volume are
    // still to be seen: it cannot lose them for good.
    controls.minDistance = state.distance / 20;
    controls.maxDistance = state.distance * 8;
    camera.near = state.distance / 100;
    camera.far = state.distance * 50;
    camera.updateProjectionMatrix();
    controls.update();
  };

  // Where the observer stands for a setting's facts, by the rule: on the
  // camera's side, with the scene, the eye and the near face in the picture.
  const homeOf = (facts, corners) => {
    const world = facts.vertices.map((v) => v.world);
    const observer = Outside.observerFor(rule, facts.modelview.rows, [...world, facts.eye, ...corners.slice(0, 4)], world);
    return { position: v3(observer.eye), target: v3(observer.centre), up: v3(observer.up) };
  };
  const sameRows = (a, b) => a.every((row, r) => row.every((x, c) => x === b[r][c]));

  // The outside view of a view's facts: its scene, framed for them.
  drawing.outsideFor = (facts) => {
    const scene = new Scene();
    scene.add(sceneObjects(facts.vertices));
    const outside = { scene, volume: null, home: null, saved: null, distance: 1, eye: v3(facts.eye), marker: null, markedWorld: null, cutDepth: 0, camera: null };
    drawing.setVolume(outside, facts);
    return outside;
  };

  // The volume and the eye of the facts in force, drawn with the next
  // render (the section marks its vertex next, which draws). The framing
  // follows the setting: its home is the rule's for the camera in force,
  // and when the camera changes, the observer goes there (a change of the
  // projection alone leaves it where the learner turned it).
  drawing.setVolume = (outside, facts) => {
    const world = facts.vertices.map((v) => v.world);
    const { corners, cutDepth } = Outside.volumeOf(rule, facts.projection.rows, facts.modelview.rows, facts.perspective, world);
    outside.home = homeOf(facts, corners);
    outside.distance = outside.home.position.distanceTo(outside.home.target);
    const moved = !outside.camera || !sameRows(outside.camera, facts.modelview.rows);
    outside.camera = facts.modelview.rows;
    if (moved) outside.saved = { ...outside.home };
    if (outside.volume) {
      outside.scene.remove(outside.volume);
      dispose(outside.volume);
    }
    outside.eye = v3(facts.eye);
    outside.cutDepth = cutDepth;
    outside.volume = volumeObjects(rule, corners.map(v3), cutDepth, outside.eye, v3(facts.direction).normalize(), outside.distance);
    outside.volume.add(clippedObjects(facts, outside.distance));
    outside.scene.add(outside.volume);
    placeMarker(outside, outside.markedWorld);
    if (moved && shownOutside === outside) placeCamera({ ...outside.home, distance: outside.distance });
  };

  drawing.show = (outside, container, reset) => {
    resetShown = reset;
    if (shownOutside) shownOutside.saved = { position: camera.position.clone(), target: controls.target.clone(), up: camera.up.clone() };
    shownOutside = null;
    if (renderer) container.prepend(renderer.domElement);
    else if (!container.firstChild) container.append(noWebGL('the outside view'));
    placeCamera({ ...outside.saved, distance: outside.distance });
    shownOutside = outside;
    drawing.render();
  };

  drawing.reset = (outside) => {
    if (shownOutside !== outside) return;
    placeCamera({ ...outside.home, distance: outside.distance });
    drawing.render();
  };

  // The selected vertex in the outside view: a ball, and its ray from the eye.
  const placeMarker = (outside, world) => {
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
  };
  drawing.mark = (outside, world) => {
    placeMarker(outside, world);
    if (shownOutside === outside) drawing.render();
  };

  // The preview: the scene as the viewer draws it, with a setting's matrices,
  // in a canvas of the window's 800 x 600 pixels.
  drawing.previewSceneOf = (vertices) => {
    const scene = new Scene();
    const objects = sceneObjects(vertices);
    objects.traverse((o) => (o.frustumCulled = false));
    scene.add(objects);
    return scene;
  };

  drawing.renderPreview = (scene, projectionRows, modelviewRows) => {
    if (!previewRenderer) return;
    previewCamera.projectionMatrix.copy(rowsToMatrix(projectionRows));
    previewCamera.projectionMatrixInverse.copy(previewCamera.projectionMatrix).invert();
    previewCamera.matrixWorldInverse.copy(rowsToMatrix(modelviewRows));
    previewCamera.matrixWorld.copy(previewCamera.matrixWorldInverse).invert();
    previewRenderer.render(scene, previewCamera);
  };

  return drawing;
}
