// The preview: the scene as the viewer draws it, with a setting's matrices,
// in a canvas of the window's 800 x 600 pixels, on a WebGL context of its own.
import { Camera, Matrix4, Scene } from 'three';
import { HEIGHT, WIDTH } from '../elements.js';
import { makeRenderer } from './draws.js';
import { sceneObjects } from './scene_objects.js';

const rowsToMatrix = (rows) => new Matrix4().set(...rows.flat());

// The preview's canvas (where the page has WebGL) is laid out from the
// start; its WebGL context is made when it is first drawn or warmed (a
// context costs a software renderer several milliseconds that the first
// picture need not wait for). `last` is what it last drew.
export function createPreview(withCanvas) {
  const canvas = withCanvas ? document.createElement('canvas') : null;
  if (canvas) {
    Object.assign(canvas, { width: WIDTH, height: HEIGHT, className: 'preview-canvas' });
    canvas.setAttribute('role', 'img');
  }
  let made = null;
  const camera = new Camera();
  camera.matrixAutoUpdate = false;
  camera.matrixWorldAutoUpdate = false;
  return { canvas, camera, last: null, rendererNow: () => (made ??= canvas && makeRenderer(WIDTH, HEIGHT, false, canvas)) };
}

// A view's scene, made once, for the preview to draw with any setting.
export function previewSceneOf(vertices) {
  const scene = new Scene();
  const objects = sceneObjects(vertices);
  objects.traverse((o) => (o.frustumCulled = false));
  scene.add(objects);
  return scene;
}

// The scene drawn with the setting's matrices as they are (the camera is
// given them, not made to compute its own), the first time noted on
// `drawing`.
export function renderPreview(drawing, preview, scene, projectionRows, modelviewRows) {
  const renderer = preview.rendererNow();
  if (!renderer) return;
  preview.last = [scene, projectionRows, modelviewRows];
  const camera = preview.camera;
  camera.projectionMatrix.copy(rowsToMatrix(projectionRows));
  camera.projectionMatrixInverse.copy(camera.projectionMatrix).invert();
  camera.matrixWorldInverse.copy(rowsToMatrix(modelviewRows));
  camera.matrixWorld.copy(camera.matrixWorldInverse).invert();
  renderer.render(scene, camera);
  if (drawing.firstPreviewMs === null) drawing.firstPreviewMs = performance.now();
}
