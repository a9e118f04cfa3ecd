// The references for the atlas's benchmark: the least pages that could stand
// in its place, bundled as the atlas is (three.js in one classic script),
// with the same two canvases (the outside view's 640 x 480, the preview's
// 800 x 600) made with the same attributes.
// - Opened with #scene, each canvas draws the viewer's scene (its lines and
//   triangles, from view 1's record, embedded by the benchmark as
//   window.SCENE): the outside canvas from a camera outside, the preview
//   with the record's matrices. No page that shows the scene can draw less.
// - With #outside, the outside canvas alone draws it at load, as the atlas
//   does until values are tried.
// - Opened without either, each canvas draws an empty scene: the least any
//   page with these canvases costs.
// A size after the mode (#scene 476x357) makes the outside canvas that
// many pixels, as the atlas sizes its own to the screen; else 640 x 480.
// window.least holds when it drew, and how to draw again:
// the scene in both (`both`), the outside canvas turned by an angle
// (`orbit`), and an empty frame (`clear`).
import { BufferGeometry, Camera, DoubleSide, Float32BufferAttribute, LineBasicMaterial, LineSegments, Matrix4, Mesh, MeshBasicMaterial, PerspectiveCamera, Scene, WebGLRenderer } from 'three';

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
const [mode, size] = decodeURIComponent(location.hash.slice(1)).split(' ');
const [width, height] = size ? size.split('x').map(Number) : [640, 480];
const outside = renderer(width, height, true);
const preview = renderer(800, 600, false);
const scene = new Scene();
const camera = new PerspectiveCamera(45, 4 / 3, 0.5, 5000);
const plain = new Camera();
plain.matrixAutoUpdate = false;
plain.matrixWorldAutoUpdate = false;

const drawsScene = mode === 'scene' || mode === 'outside';
if (drawsScene) {
  const { vertices, projection, modelview, eye, centre } = window.SCENE;
  const part = (primitive) => {
    const of = vertices.filter((v) => v.primitive === primitive);
    const geometry = new BufferGeometry();
    geometry.setAttribute('position', new Float32BufferAttribute(of.flatMap((v) => v.world), 3));
    geometry.setAttribute('color', new Float32BufferAttribute(of.flatMap((v) => v.color), 3));
    return geometry;
  };
  scene.add(new LineSegments(part('line'), new LineBasicMaterial({ vertexColors: true })));
  scene.add(new Mesh(part('triangle'), new MeshBasicMaterial({ vertexColors: true, side: DoubleSide })));
  // Outside: from the viewer's eye, half as far again from what it looks at.
  camera.position.set(...eye.map((e, k) => centre[k] + (e - centre[k]) * 1.5));
  camera.lookAt(...centre);
  const rows = (r) => new Matrix4().set(...r.flat());
  plain.projectionMatrix.copy(rows(projection));
  plain.projectionMatrixInverse.copy(plain.projectionMatrix).invert();
  plain.matrixWorldInverse.copy(rows(modelview));
  plain.matrixWorld.copy(plain.matrixWorldInverse).invert();
}
const pixel = new Uint8Array(4);
const wait = (r) => r.getContext().readPixels(0, 0, 1, 1, r.getContext().RGBA, r.getContext().UNSIGNED_BYTE, pixel);
const both = () => {
  outside.render(scene, camera);
  preview.render(scene, plain);
  wait(outside);
  wait(preview);
};
// The outside camera turned about the vertical through what it looks at.
const orbit = (angle) => {
  const [x, z] = [camera.position.x, camera.position.z];
  const c = window.SCENE?.centre ?? [0, 0, 0];
  camera.position.x = c[0] + (x - c[0]) * Math.cos(angle) + (z - c[2]) * Math.sin(angle);
  camera.position.z = c[2] - (x - c[0]) * Math.sin(angle) + (z - c[2]) * Math.cos(angle);
  camera.lookAt(...c);
  outside.render(scene, camera);
  wait(outside);
};
const clear = () => {
  outside.clear();
  wait(outside);
};
// Drawn when the draws are issued, as the atlas stamps its own first render
// (the pixels are waited for after).
outside.render(scene, camera);
if (mode !== 'outside') preview.render(scene, plain);
const drawnMs = performance.now();
wait(outside);
wait(preview);
window.least = { drawnMs, drawsScene, both, orbit, clear, outside, preview };
