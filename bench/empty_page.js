// The reference for the atlas's benchmark: an empty page bundled as the
// atlas is (three.js in one classic script), with the same two canvases
// (the outside view's 640 x 480, the preview's 800 x 600) made with the same
// attributes, each drawing an empty scene once. window.empty holds when it
// drew, and how to draw an empty frame on both again.
import { Camera, PerspectiveCamera, Scene, WebGLRenderer } from 'three';

function renderer(width, height, antialias) {
  const canvas = document.createElement('canvas');
  const attributes = { alpha: false, depth: true, stencil: false, antialias, premultipliedAlpha: true, preserveDrawingBuffer: true };
  const made = new WebGLRenderer({ canvas, context: canvas.getContext('webgl2', attributes), ...attributes });
  made.setPixelRatio(1);
  made.setSize(width, height, false);
  made.setClearColor(0xffffff, 1);
  document.body.append(canvas);
  return made;
}
const outside = renderer(640, 480, true);
const preview = renderer(800, 600, false);
const scene = new Scene();
const camera = new PerspectiveCamera(45, 4 / 3, 0.5, 5000);
const plain = new Camera();
const pixel = new Uint8Array(4);
const wait = (r) => r.getContext().readPixels(0, 0, 1, 1, r.getContext().RGBA, r.getContext().UNSIGNED_BYTE, pixel);
const frame = () => {
  outside.render(scene, camera);
  preview.render(scene, plain);
  wait(outside);
  wait(preview);
};
frame();
window.empty = { drawnMs: performance.now(), frame, outside, preview };
