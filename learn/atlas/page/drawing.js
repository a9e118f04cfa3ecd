// The page's drawings with three.js: the outside view of each view (the
// scene, the view volume, the eye, a marked vertex, turned with the mouse, by
// touch or by keys) and the preview of a tried setting's window. Drawn on
// demand only: when the view, the camera, the setting or the selected vertex
// changes. createDrawing holds its state; the sections are given it. The
// pieces are in drawing/: what is drawn (draws.js, scene_objects.js,
// face_labels.js), the outside view's world and observer (outside_view.js,
// outside_camera.js), its controls (controls.js) and the preview (preview.js).
import { ColorManagement, PerspectiveCamera, Vector3 } from 'three';
import { controlsAbout, keepTouchesFromControls, listenForKeys, setTouchTurns } from './drawing/controls.js';
import { dispose, makeRenderer } from './drawing/draws.js';
import { createFaceLabels } from './drawing/face_labels.js';
import { setWarp, showOutside } from './drawing/outside_camera.js';
import { mark, outsideFor, resetOutside, setVolume } from './drawing/outside_view.js';
import { createPreview, previewSceneOf, renderPreview } from './drawing/preview.js';
import { warmingScene } from './drawing/scene_objects.js';

// The outside view is drawn at the size it is shown, in the screen's own
// pixels (4:3, from 160 to 1600 wide): sharp on a large or a dense
// screen, and no pixel drawn that is not seen on a small one. Its size is
// known once the page is laid out: it is drawn at once, and drawn again
// at that size before the frame is painted (the browser reports sizes
// then), without a layout forced to learn it sooner.
function drawAtShownSize(drawing, renderer) {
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

// Compiles, ahead of the first change, every shader program the two
// canvases will need: one object of each kind of material, drawn once
// into each (a driver may compile only at the first draw), then the
// outside view drawn again as it was.
function precompile(view, preview) {
  const { renderer, camera, drawing } = view;
  if (!renderer) return;
  const warm = warmingScene(view.rule);
  for (const [r, c] of [[preview.rendererNow(), preview.camera], [renderer, camera]]) {
    if (!r) continue;
    r.compile(warm, c);
    r.render(warm, c);
  }
  dispose(warm);
  // Both canvases back as they were.
  if (preview.last) drawing.renderPreview(...preview.last);
  else preview.rendererNow()?.clear();
  drawing.render();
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
  const preview = createPreview(Boolean(renderer));
  const drawing = { rule, renderer, camera, controls: null, previewCanvas: preview.canvas, renders: 0, firstRenderMs: null, firstPreviewMs: null, shown: null };
  // The preview's renderer, for a program driving the page: made on first
  // use, as a drawing makes it.
  Object.defineProperty(drawing, 'previewRenderer', { get: preview.rendererNow });
  // What the pieces share: the canvas the controls turn (one of its own
  // where there is no WebGL), the controls in force, the outside view
  // shown and what Home does there.
  const view = {
    rule,
    renderer,
    camera,
    canvas: renderer ? renderer.domElement : document.createElement('canvas'),
    controls: null,
    shown: null,
    resetShown: () => {},
    labels: createFaceLabels(),
    drawing,
  };
  if (renderer) drawAtShownSize(drawing, renderer);

  // An outside view made for nothing (the section's warming), freed.
  drawing.discard = (outside) => dispose(outside.scene);

  drawing.render = () => {
    const shown = view.shown;
    if (!shown || !renderer) return;
    view.labels.place(shown, camera, renderer.domElement);
    drawing.warp = { t: shown.warp, matrix: shown.matrix };
    renderer.render(shown.scene, camera);
    drawing.renders += 1;
    if (drawing.firstRenderMs === null) drawing.firstRenderMs = performance.now();
  };

  drawing.touchTurns = false;
  drawing.setTouchTurns = (on) => setTouchTurns(view, on);
  keepTouchesFromControls(view);
  controlsAbout(view, new Vector3(0, 1, 0));
  if (renderer) listenForKeys(view);

  // The text alternatives of the two canvases, for what they show now.
  drawing.describe = (outsideText, previewText) => {
    renderer?.domElement.setAttribute('aria-label', outsideText);
    preview.canvas?.setAttribute('aria-label', previewText);
  };

  drawing.outsideFor = (facts) => outsideFor(view, facts);
  drawing.setVolume = (outside, facts, resized = false) => setVolume(view, outside, facts, resized);
  drawing.show = (outside, container, reset) => showOutside(view, outside, container, reset);
  drawing.reset = (outside) => resetOutside(view, outside);
  drawing.setWarp = (outside, t) => setWarp(view, outside, t);
  drawing.mark = (outside, world) => mark(view, outside, world);

  drawing.previewSceneOf = previewSceneOf;
  drawing.precompile = () => precompile(view, preview);
  drawing.renderPreview = (scene, projectionRows, modelviewRows) => renderPreview(drawing, preview, scene, projectionRows, modelviewRows);

  return drawing;
}
