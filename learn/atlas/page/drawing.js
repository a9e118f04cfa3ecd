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
  Quaternion,
  Scene,
  SphereGeometry,
  Vector3,
  WebGLRenderer,
} from 'three';
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';
import { HEIGHT, hex, noWebGL, WIDTH } from './elements.js';
import * as Outside from '../model/outside_geometry.js';

const v3 = (a) => new Vector3(a[0], a[1], a[2]);
const rowsToMatrix = (rows) => new Matrix4().set(...rows.flat());

// A renderer on a canvas of its own, or null where the browser gives the page
// no WebGL 2 (which three.js needs): the page then shows every fact but its
// two drawings, and says so in their place.
function makeRenderer(width, height, antialias, canvas = document.createElement('canvas')) {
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
// (As flat coordinates, which gather() takes as they are.)
function pieces(points, count = 64) {
  const out = new Float32Array(((points.length >> 1) * count * 6));
  let at = 0;
  for (let i = 0; i + 1 < points.length; i += 2) {
    const [a, b] = [points[i], points[i + 1]];
    for (let k = 0; k < count; ++k) {
      for (const s of [k / count, (k + 1) / count]) {
        out[at++] = a.x + (b.x - a.x) * s;
        out[at++] = a.y + (b.y - a.y) * s;
        out[at++] = a.z + (b.z - a.z) * s;
      }
    }
  }
  return out;
}

// Materials by kind, made once: a change of the tried values rebuilds
// geometry only. Every one takes its colours from its vertices, so that the
// two canvases need three shader programs in all (lines, solid, and the
// see-through faces): each program costs a software renderer a compile.
const materials = new Map();
function material(kind, opacity = 1) {
  const key = `${kind} ${opacity}`;
  if (!materials.has(key)) {
    if (kind === 'lines') materials.set(key, new LineBasicMaterial({ vertexColors: true }));
    // Drawn over everything, so that an outline on a face stays in sight.
    else if (kind === 'overlay') materials.set(key, new LineBasicMaterial({ vertexColors: true, depthTest: false }));
    else if (kind === 'overlay-solid') materials.set(key, new MeshBasicMaterial({ vertexColors: true, side: DoubleSide, depthTest: false }));
    // A flat face covers no part of itself, so it is drawn in one pass:
    // three.js would draw a see-through two-sided one twice, back then front.
    else if (kind === 'face') materials.set(key, new MeshBasicMaterial({ vertexColors: true, transparent: true, opacity, side: DoubleSide, depthWrite: false, forceSinglePass: true }));
    else materials.set(key, new MeshBasicMaterial({ vertexColors: true, side: DoubleSide }));
  }
  return materials.get(key);
}
const rgbOf = (color) => [((color >> 16) & 255) / 255, ((color >> 8) & 255) / 255, (color & 255) / 255];
// Vertices gathered for one draw: a software renderer pays for every draw,
// so everything of one material is drawn at once. The pieces are kept, and
// copied once into the draw's arrays.
const gathered = () => ({ pieces: [], count: 0 });
// Flat coordinates (or points), each vertex in the colour `rgb`.
function gather(into, points, rgb) {
  const flat = Array.isArray(points) && typeof points[0] === 'object' ? points.flatMap((p) => [p.x, p.y, p.z]) : points;
  into.pieces.push([flat, rgb]);
  into.count += flat.length / 3;
}
function drawnAs(Kind, into, kind, opacity) {
  const positions = new Float32Array(into.count * 3);
  const colours = new Float32Array(into.count * 3);
  let at = 0;
  for (const [flat, rgb] of into.pieces) {
    positions.set(flat, at);
    for (let i = at; i < at + flat.length; i += 3) {
      colours[i] = rgb[0];
      colours[i + 1] = rgb[1];
      colours[i + 2] = rgb[2];
    }
    at += flat.length;
  }
  const geometry = new BufferGeometry();
  geometry.setAttribute('position', new Float32BufferAttribute(positions, 3));
  geometry.setAttribute('color', new Float32BufferAttribute(colours, 3));
  return new Kind(geometry, material(kind, opacity));
}

// Balls of one radius at `centres`, as flat triangle coordinates.
let unitBall = null;
function ballPoints(centres, radius) {
  unitBall ??= new SphereGeometry(1, 16, 12).toNonIndexed().attributes.position.array;
  const template = unitBall;
  const positions = new Float32Array(template.length * centres.length);
  let at = 0;
  for (const c of centres) {
    for (let i = 0; i < template.length; i += 3) {
      positions[at++] = template[i] * radius + c.x;
      positions[at++] = template[i + 1] * radius + c.y;
      positions[at++] = template[i + 2] * radius + c.z;
    }
  }
  return positions;
}
// Points (or flat coordinates) all in one colour, in one draw: segments,
// or triangles.
function inColour(Kind, points, color, kind) {
  const into = gathered();
  gather(into, points, rgbOf(color));
  return drawnAs(Kind, into, kind);
}
const lines = (points, color, kind = 'lines') => inColour(LineSegments, points, color, kind);
// Balls of one radius and colour, in one draw.
const balls = (centres, radius, color, kind = 'solid') => inColour(Mesh, ballPoints(centres, radius), color, kind);
const ball = (at, radius, color, kind = 'solid') => balls([at], radius, color, kind);

// The scene's lines and triangles, gathered into the draws of lines and of
// solids.
function gatherScene(vertices, lineDraw, solidDraw) {
  for (const v of vertices) gather(v.primitive === 'line' ? lineDraw : solidDraw, v.world, v.color);
}

// The scene as far as it lies in front of the eye (clip w at least
// `least`): what the warp carries past eye space, where a point at w = 0
// would go to infinity.
function gatherFront(vertices, wOf, least, lineDraw, solidDraw) {
  for (let i = 0; i + 1 < vertices.length && vertices[i].primitive === 'line'; i += 2) {
    const kept = Outside.inFrontOf([vertices[i].world, vertices[i + 1].world], wOf, least, false);
    if (kept.length === 2) {
      gather(lineDraw, kept[0], vertices[i].color);
      gather(lineDraw, kept[1], vertices[i + 1].color);
    }
  }
  const first = vertices.findIndex((v) => v.primitive === 'triangle');
  for (let i = first; first >= 0 && i + 2 < vertices.length; i += 3) {
    const kept = Outside.inFrontOf(vertices.slice(i, i + 3).map((v) => v.world), wOf, least);
    for (let k = 1; k + 1 < kept.length; ++k) gather(solidDraw, [...kept[0], ...kept[k], ...kept[k + 1]], vertices[i].color);
  }
}

// Frees the GPU buffers of objects taken out of a scene.
function dispose(object) {
  object.traverse((o) => o.geometry?.dispose());
}

// The scene's lines and triangles, as the viewer drew them.
function sceneObjects(vertices) {
  const group = new Group();
  const [lineDraw, solidDraw] = [gathered(), gathered()];
  gatherScene(vertices, lineDraw, solidDraw);
  group.add(drawnAs(LineSegments, lineDraw, 'lines'), drawnAs(Mesh, solidDraw, 'solid'));
  return group;
}

// The view volume with its faces, and the eye with the way it looks, with
// the lines and solids already gathered (the scene's): all lines in one
// draw, all solids in another, both faces in a third.
function volumeObjects(rule, corners, cutDepth, eye, direction, distance, lineDraw, solidDraw, withEye = true) {
  const colours = rule.colours;
  const edges = [];
  for (let i = 0; i < 4; ++i) {
    edges.push(corners[i], corners[(i + 1) % 4], corners[4 + i], corners[4 + ((i + 1) % 4)], corners[i], corners[4 + i]);
  }
  gather(lineDraw, pieces(edges), rgbOf(hex(colours.edges)));
  const eyeColour = rgbOf(hex(colours.eye));
  if (withEye) {
    gather(lineDraw, [eye, eye.clone().addScaledVector(direction, distance / 5)], eyeColour);
    gather(solidDraw, ballPoints([eye], distance / 80), eyeColour);
  }
  // The near face first, as the faces have always been drawn.
  const faceDraw = gathered();
  const quad = (c) => [c[0], c[1], c[2], c[0], c[2], c[3]];
  gather(faceDraw, quad(corners.slice(0, 4)), rgbOf(hex(colours.near_face)));
  gather(faceDraw, quad(corners.slice(4)), rgbOf(hex(cutDepth > 0 ? colours.cut_face : colours.far_face)));
  const group = new Group();
  group.add(drawnAs(LineSegments, lineDraw, 'lines'), drawnAs(Mesh, solidDraw, 'solid'), drawnAs(Mesh, faceDraw, 'face', rule.face_opacity));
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
  // All outlines in one draw, all new vertices in another: a software
  // renderer pays for every draw.
  let at = 0;
  const edges = [];
  const dots = [];
  for (const c of facts.clipped) {
    const points = (world ?? []).slice(at, at + c.result.length).map(v3);
    at += c.result.length;
    const closed = c.primitive === 'triangle';
    for (let i = 0; points.length > 1 && i + (closed ? 0 : 1) < points.length; ++i) edges.push(points[i], points[(i + 1) % points.length]);
    for (const [i, r] of c.result.entries()) if (r.vertex === null && points[i]) dots.push(points[i]);
  }
  if (edges.length) {
    const outline = lines(pieces(edges, 16), 0x000000, 'overlay');
    outline.renderOrder = 1;
    group.add(outline);
  }
  if (dots.length) {
    const yellow = balls(dots, distance / 150, 0xffdd00, 'overlay-solid');
    yellow.renderOrder = 2;
    group.add(yellow);
  }
  return group;
}

// What a program driving the page reads as window.atlas (the tests, the
// benchmark) is this object: the renderers and camera, how often and when it
// first drew, `shown`, the matrices of the setting in force in the view
// last updated, and `warp`, the outside view's warp as last drawn.
export function createDrawing(rule) {
  // Colours reach the screen as given, as in the viewer's own window.
  ColorManagement.enabled = false;
  const renderer = makeRenderer(640, 480, true);
  const camera = new PerspectiveCamera(45, 4 / 3, 0.5, 5000);
  const controlled = renderer ? renderer.domElement : document.createElement('canvas');
  let controls = null;
  // The preview's canvas is laid out from the start; its WebGL context is
  // made when it is first drawn or warmed (a context costs a software
  // renderer several milliseconds that the first picture need not wait for).
  const previewCanvas = renderer ? document.createElement('canvas') : null;
  if (previewCanvas) {
    Object.assign(previewCanvas, { width: WIDTH, height: HEIGHT, className: 'preview-canvas' });
    previewCanvas.setAttribute('role', 'img');
  }
  let previewMade = null;
  const previewRendererNow = () => (previewMade ??= previewCanvas && makeRenderer(WIDTH, HEIGHT, false, previewCanvas));
  const previewCamera = new Camera();
  previewCamera.matrixAutoUpdate = false;
  previewCamera.matrixWorldAutoUpdate = false;
  let shownOutside = null;

  const drawing = { rule, renderer, camera, controls, previewCanvas, renders: 0, firstRenderMs: null, firstPreviewMs: null, shown: null };
  // The preview's renderer, for a program driving the page: made on first
  // use, as a drawing makes it.
  Object.defineProperty(drawing, 'previewRenderer', { get: previewRendererNow });

  // The outside view is drawn at the size it is shown, in the screen's own
  // pixels (4:3, from 160 to 1600 wide): sharp on a large or a dense
  // screen, and no pixel drawn that is not seen on a small one. Its size is
  // known once the page is laid out: it is drawn at once, and drawn again
  // at that size before the frame is painted (the browser reports sizes
  // then), without a layout forced to learn it sooner.
  if (renderer) {
    const fit = ([entry]) => {
      const width = entry.contentRect.width * window.devicePixelRatio;
      if (!(width > 0)) return;
      const w = Math.max(160, Math.min(1600, Math.round(width)));
      const h = Math.round((w * 3) / 4);
      if (renderer.domElement.width === w && renderer.domElement.height === h) return;
      renderer.setSize(w, h, false);
      drawing.render();
    };
    new ResizeObserver(fit).observe(renderer.domElement);
  }

  // The names of the volume's faces, over the canvas, once the warp has
  // begun to divide: there they become the faces of the device cube.
  const labelLayer = document.createElement('div');
  labelLayer.className = 'face-labels';
  labelLayer.setAttribute('aria-hidden', 'true');
  const FACES = { left: [0, 3, 4, 7], right: [1, 2, 5, 6], bottom: [0, 1, 4, 5], top: [2, 3, 6, 7], near: [0, 1, 2, 3], far: [4, 5, 6, 7] };
  const labels = Object.keys(FACES).map((name) => {
    const span = document.createElement('span');
    span.textContent = name;
    span.dataset.face = name;
    labelLayer.append(span);
    return span;
  });
  const axisLabels = ['x', 'y', 'z'].map((name) => {
    const span = document.createElement('span');
    span.textContent = name;
    span.className = 'axis-label';
    labelLayer.append(span);
    return span;
  });
  const onCanvas = (span, point) => {
    const p = point.clone().project(camera);
    const seen = Math.abs(p.x) <= 1 && Math.abs(p.y) <= 1 && Math.abs(p.z) <= 1;
    span.hidden = !seen;
    if (!seen) return;
    span.style.left = `${((p.x + 1) / 2) * renderer.domElement.clientWidth}px`;
    span.style.top = `${((1 - p.y) / 2) * renderer.domElement.clientHeight}px`;
  };
  const placeLabels = (outside) => {
    const facts = outside.facts;
    labelLayer.hidden = outside.warp === 0;
    if (outside.warp === 0) return;
    // Each label past its axis's tip (z's tip turned with GL's z past eye space).
    const tips = [0, 5, 10].map((i) => outside.spaceAxes.matrix.elements[i]);
    axisLabels.forEach((span, k) => onCanvas(span, v3([0, 1, 2].map((j) => (j === k ? tips[k] * 1.08 : 0)))));
    const corners = outside.warp > 1 ? Outside.cornersOf(facts.projection.rows, facts.modelview.rows) : null;
    for (const span of labels) {
      const at = corners && Outside.warped(outside.matrix, [0, 1, 2].map((k) => FACES[span.dataset.face].reduce((sum, i) => sum + corners[i][k], 0) / 4));
      if (at) onCanvas(span, v3(at));
      else span.hidden = true;
    }
  };

  // An outside view made for nothing (the section's warming), freed.
  drawing.discard = (outside) => dispose(outside.scene);

  drawing.render = () => {
    if (!shownOutside || !renderer) return;
    placeLabels(shownOutside);
    drawing.warp = { t: shownOutside.warp, matrix: shownOutside.matrix };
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
        // The warp: world, eye space, device cube, or a tenth of the way.
        w: () => shownOutside && drawing.setWarp(shownOutside, 0),
        e: () => shownOutside && drawing.setWarp(shownOutside, 1),
        d: () => shownOutside && drawing.setWarp(shownOutside, 2),
        W: () => shownOutside && drawing.setWarp(shownOutside, 0),
        E: () => shownOutside && drawing.setWarp(shownOutside, 1),
        D: () => shownOutside && drawing.setWarp(shownOutside, 2),
        '[': () => shownOutside && drawing.setWarp(shownOutside, Math.round((shownOutside.warp - 0.1) * 10) / 10),
        ']': () => shownOutside && drawing.setWarp(shownOutside, Math.round((shownOutside.warp + 0.1) * 10) / 10),
      };
      const act = keys[event.key];
      if (!act) return;
      event.preventDefault();
      act();
    });
  }

  // The text alternatives of the two canvases, for what they show now.
  drawing.describe = (outsideText, previewText) => {
    renderer?.domElement.setAttribute('aria-label', outsideText);
    previewCanvas?.setAttribute('aria-label', previewText);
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
    // Everything but the observer lies in `world`, which the warp carries
    // into eye space and the device cube with one matrix.
    const world = new Group();
    world.matrixAutoUpdate = false;
    scene.add(world);
    const outside = { scene, world, volume: null, fullVolume: null, home: null, saved: null, distance: 1, eye: v3(facts.eye), marker: null, markedWorld: null, cutDepth: 0, camera: null, warp: 0, facts: null, labels: null };
    drawing.setVolume(outside, facts);
    return outside;
  };

  // The volume and the eye of the facts in force, drawn with the next
  // render (the section marks its vertex next, which draws). The framing
  // follows the setting: its home is the rule's for the camera in force,
  // and when the camera changes, the observer goes there (a change of the
  // projection alone leaves it where the learner turned it).
  drawing.setVolume = (outside, facts, resized = false) => {
    // Past eye space the frame is the projection's too: where it stood.
    const frameBefore = outside.facts && outside.warp > 1 ? frameAt(outside, outside.warp) : null;
    const world = facts.vertices.map((v) => v.world);
    const { corners, cutDepth } = Outside.volumeOf(rule, facts.projection.rows, facts.modelview.rows, facts.perspective, world);
    outside.home = homeOf(facts, corners);
    outside.distance = outside.home.position.distanceTo(outside.home.target);
    const moved = !outside.camera || !sameRows(outside.camera, facts.modelview.rows);
    outside.camera = facts.modelview.rows;
    // The balls and the eye's line of sight are sized for the framing the
    // observer was last given (a new camera, a reset): a change of the
    // projection alone leaves the observer where it is, and so their size.
    if (moved || resized || outside.sizing === undefined) outside.sizing = outside.distance;
    for (const old of [outside.volume, outside.fullVolume]) {
      if (!old) continue;
      outside.world.remove(old);
      dispose(old);
    }
    outside.eye = v3(facts.eye);
    outside.cutDepth = cutDepth;
    outside.facts = facts;
    // The scene, the volume and the eye, in the world.
    const [lineDraw, solidDraw] = [gathered(), gathered()];
    gatherScene(facts.vertices, lineDraw, solidDraw);
    outside.volume = volumeObjects(rule, corners.map(v3), cutDepth, outside.eye, v3(facts.direction).normalize(), outside.sizing, lineDraw, solidDraw);
    outside.volume.add(clippedObjects(facts, outside.sizing));
    outside.world.add(outside.volume);
    outside.fullVolume = null;
    outside.world.traverse((o) => (o.frustumCulled = false));
    // The axes of the space shown, grey, at its origin: once the warp has
    // begun they stay while the scene moves, so that eye space shows the eye
    // at the origin looking down -z, and the device cube its centre.
    if (!outside.spaceAxes) {
      outside.spaceAxes = lines([0, 1, 2].flatMap((k) => [v3([0, 0, 0]), v3([0, 1, 2].map((j) => (j === k ? 1 : 0)))]), 0x888888);
      outside.spaceAxes.matrixAutoUpdate = false;
      outside.scene.add(outside.spaceAxes);
    }
    placeMarker(outside, outside.markedWorld);
    applyWarp(outside);
    if (moved) outside.saved = framed(outside, outside.home);
    if (moved && shownOutside === outside) placeCamera(outside.saved);
    // A change of the projection alone, past eye space, carries the
    // observer with the frame (as a move of the warp does), so that the
    // cube stays framed as the learner left it.
    else if (frameBefore && shownOutside === outside) {
      const now = { position: camera.position.clone(), target: controls.target.clone(), up: camera.up.clone() };
      const to = frameAt(outside, outside.warp);
      placeCamera({ ...carry(now, frameBefore, to), distance: outside.distance * to.scale });
    }
  };

  drawing.show = (outside, container, reset) => {
    resetShown = reset;
    if (shownOutside) shownOutside.saved = { position: camera.position.clone(), target: controls.target.clone(), up: camera.up.clone() };
    shownOutside = null;
    if (renderer) container.prepend(renderer.domElement, labelLayer);
    else if (!container.firstChild) container.append(noWebGL('the outside view'));
    placeCamera({ ...outside.saved, distance: framed(outside, outside.home).distance });
    shownOutside = outside;
    drawing.render();
  };

  drawing.reset = (outside) => {
    if (shownOutside !== outside) return;
    // The balls sized anew for the framing the observer is given.
    if (outside.sizing !== outside.distance) drawing.setVolume(outside, outside.facts, true);
    placeCamera(framed(outside, outside.home));
    drawing.render();
  };

  // The warp: the matrix of `world` for the outside's t, and what is shown
  // at it (the eye and the rays from it only up to eye space, where the
  // divide begins and the eye goes to infinity).
  // Past eye space the warp shows the whole volume (it becomes the cube)
  // and the scene as far as it lies in front of the eye: made when first
  // needed for the facts in force.
  const divisionObjects = (outside) => {
    const facts = outside.facts;
    const whole = Outside.cornersOf(facts.projection.rows, facts.modelview.rows) ?? [];
    const clipRows = Outside.multiply(facts.projection.rows, facts.modelview.rows);
    const wOf = (p) => clipRows[3][0] * p[0] + clipRows[3][1] * p[1] + clipRows[3][2] * p[2] + clipRows[3][3];
    // A frustum's near distance is p23 / (p22 - 1); what lies nearer than
    // half of it is left out of the warp past eye space.
    const rows = facts.projection.rows;
    const [lineDraw, solidDraw] = [gathered(), gathered()];
    gatherFront(facts.vertices, wOf, facts.perspective ? rows[2][3] / (rows[2][2] - 1) / 2 : -Infinity, lineDraw, solidDraw);
    outside.fullVolume = volumeObjects(rule, whole.map(v3), 0, outside.eye, v3(facts.direction).normalize(), outside.sizing, lineDraw, solidDraw, false);
    outside.fullVolume.add(clippedObjects(facts, outside.sizing));
    outside.world.add(outside.fullVolume);
    outside.fullVolume.traverse((o) => (o.frustumCulled = false));
  };
  const applyWarp = (outside) => {
    const facts = outside.facts;
    const t = outside.warp;
    if (t > 1 && !outside.fullVolume) divisionObjects(outside);
    const matrix = Outside.warpMatrix(facts.projection.rows, facts.modelview.rows, t);
    outside.world.matrix.set(...matrix.flat());
    outside.world.matrixWorldNeedsUpdate = true;
    outside.matrix = matrix;
    const divided = t > 1;
    const frame = frameAt(outside, t);
    const length = (outside.distance / 3) * frame.scale;
    // Once the divide begins the scene is drawn with GL's z negated (the
    // device cube's near face towards the observer), and so is the z axis,
    // so that it points the way GL's z does: away, towards the far face.
    outside.spaceAxes.matrix.makeScale(length, length, divided ? -length : length);
    outside.spaceAxes.matrixWorldNeedsUpdate = true;
    outside.spaceAxes.visible = t > 0;
    outside.volume.visible = !divided;
    if (outside.fullVolume) outside.fullVolume.visible = divided;
    markerVisibility(outside);
  };
  function markerVisibility(outside) {
    if (!outside.marker || !outside.matrix) return;
    const divided = outside.warp > 1;
    outside.marker.getObjectByName('ray').visible = !divided;
    outside.marker.visible = !divided || Outside.warped(outside.matrix, outside.markedWorld) !== null;
  }
  // Where the observer's frame stands at warp t: turned with the scene
  // as the world turns into eye space (so that the observer keeps its side
  // of the camera), looking at the home's centre carried along, and from
  // eye space on drawn in towards the device cube, which it frames whole
  // at the end.
  const frameAt = (outside, t) => {
    const facts = outside.facts;
    const rows = facts.modelview.rows;
    const turn = new Quaternion().setFromRotationMatrix(new Matrix4().set(...rows[0].slice(0, 3), 0, ...rows[1].slice(0, 3), 0, ...rows[2].slice(0, 3), 0, 0, 0, 0, 1));
    const rotation = new Quaternion().slerp(turn, Math.min(1, t));
    const home = outside.home.target.toArray();
    const carried = (u) => v3(Outside.warped(Outside.warpMatrix(facts.projection.rows, rows, u), home) ?? [0, 0, 0]);
    if (t <= 1) return { rotation, centre: carried(t), scale: 1 };
    // Past eye space the frame scales with what the home frames: the scene
    // in front of the eye and the near face, as far as they have come (at
    // the end, the device cube's near face and the scene in it).
    const sizeOf = (u) => {
      const matrix = Outside.warpMatrix(facts.projection.rows, rows, u);
      // (Only the vertices inside: one just in front of the eye goes far
      // out of the cube, and would shrink the cube to a dot.)
      const corners = (Outside.cornersOf(facts.projection.rows, rows) ?? []).slice(0, 4);
      const points = [...facts.vertices.filter((v) => v.inside).map((v) => v.world), ...corners].map((p) => Outside.warped(matrix, p)).filter(Boolean);
      if (!points.length) return 1;
      const low = [0, 1, 2].map((k) => Math.min(...points.map((p) => p[k])));
      const high = [0, 1, 2].map((k) => Math.max(...points.map((p) => p[k])));
      return Math.hypot(...high.map((x, k) => x - low[k])) || 1;
    };
    // (With room to spare at the end, where the cube's near face, small in
    // the world, is as large as the cube.)
    // The frame's centre goes to the cube's centre, the origin, as the
    // divide proceeds, so that the cube ends in the middle of the picture
    // (the home's centre, carried, may end far from it).
    const s = t - 1;
    return { rotation, centre: carried(t).multiplyScalar(1 - s), scale: (sizeOf(t) / sizeOf(1)) * (1 + 0.6 * s) };
  };
  // A camera state taken from the frame at one warp to the frame at another.
  const carry = (state, from, to) => {
    const turn = to.rotation.clone().multiply(from.rotation.clone().invert());
    const ratio = to.scale / from.scale;
    const target = state.target.clone().sub(from.centre).applyQuaternion(turn).multiplyScalar(ratio).add(to.centre);
    const position = state.position.clone().sub(state.target).applyQuaternion(turn).multiplyScalar(ratio).add(target);
    return { position, target, up: state.up.clone().applyQuaternion(turn) };
  };
  // The home (a camera state of the world) at the outside's warp.
  function framed(outside, state) {
    const to = frameAt(outside, outside.warp);
    return { ...carry(state, frameAt(outside, 0), to), distance: outside.distance * to.scale };
  }
  // The learner moves the warp: the observer keeps where it turned and
  // zoomed to, carried with the frame.
  drawing.setWarp = (outside, t) => {
    const before = outside.warp;
    outside.warp = Math.min(2, Math.max(0, t));
    applyWarp(outside);
    outside.onWarp?.(outside.warp);
    if (shownOutside === outside && before !== outside.warp) {
      const now = { position: camera.position.clone(), target: controls.target.clone(), up: camera.up.clone() };
      const to = frameAt(outside, outside.warp);
      placeCamera({ ...carry(now, frameAt(outside, before), to), distance: outside.distance * to.scale });
    }
    drawing.render();
  };

  // The selected vertex in the outside view: a ball, and its ray from the eye.
  const placeMarker = (outside, world) => {
    outside.markedWorld = world;
    if (outside.marker) {
      outside.world.remove(outside.marker);
      dispose(outside.marker);
      outside.marker = null;
    }
    if (world) {
      const at = v3(world);
      const ray = at.clone().sub(outside.eye);
      const marker = new Group();
      marker.add(ball(at, outside.sizing / 110, 0x000000));
      const rayLine = lines(pieces([outside.eye, outside.eye.clone().addScaledVector(ray, 1.25)]), 0xff7700);
      rayLine.name = 'ray';
      marker.add(rayLine);
      marker.traverse((o) => (o.frustumCulled = false));
      outside.marker = marker;
      outside.world.add(marker);
    }
    markerVisibility(outside);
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
  // Compiles, ahead of the first change, every shader program the two
  // canvases will need: one object of each kind of material, drawn once
  // into each (a driver may compile only at the first draw), then the
  // outside view drawn again as it was.
  drawing.precompile = () => {
    if (!renderer) return;
    const warm = new Scene();
    const at = [v3([0, 0, 0]), v3([1, 0, 0]), v3([1, 1, 0]), v3([0, 1, 0])];
    warm.add(lines(at.slice(0, 2), 0x000000));
    warm.add(lines(at.slice(0, 2), 0x000000, 'overlay'));
    const faceDraw = gathered();
    gather(faceDraw, [at[0], at[1], at[2]], [1, 0, 0]);
    warm.add(drawnAs(Mesh, faceDraw, 'face', rule.face_opacity));
    warm.add(ball(at[0], 0.1, 0x000000));
    warm.add(ball(at[0], 0.1, 0xffdd00, 'overlay-solid'));
    warm.add(sceneObjects([{ world: [0, 0, 0], primitive: 'triangle', color: [1, 0, 0] }, { world: [1, 0, 0], primitive: 'triangle', color: [1, 0, 0] }, { world: [0, 1, 0], primitive: 'triangle', color: [1, 0, 0] }]));
    warm.traverse((o) => (o.frustumCulled = false));
    for (const [r, c] of [[previewRendererNow(), previewCamera], [renderer, camera]]) {
      if (!r) continue;
      r.compile(warm, c);
      r.render(warm, c);
    }
    dispose(warm);
    // Both canvases back as they were.
    if (lastPreview) drawing.renderPreview(...lastPreview);
    else previewRendererNow()?.clear();
    drawing.render();
  };

  let lastPreview = null;
  drawing.renderPreview = (scene, projectionRows, modelviewRows) => {
    const previewRenderer = previewRendererNow();
    if (!previewRenderer) return;
    lastPreview = [scene, projectionRows, modelviewRows];
    previewCamera.projectionMatrix.copy(rowsToMatrix(projectionRows));
    previewCamera.projectionMatrixInverse.copy(previewCamera.projectionMatrix).invert();
    previewCamera.matrixWorldInverse.copy(rowsToMatrix(modelviewRows));
    previewCamera.matrixWorld.copy(previewCamera.matrixWorldInverse).invert();
    previewRenderer.render(scene, previewCamera);
    if (drawing.firstPreviewMs === null) drawing.firstPreviewMs = performance.now();
  };

  return drawing;
}
