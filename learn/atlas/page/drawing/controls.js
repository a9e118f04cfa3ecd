// The outside view turned by hand: OrbitControls for a mouse, a pen and (once
// the learner asks) a finger, and keys that do as the mouse does. `view` is
// what the drawing's pieces share (see drawing.js): its camera, its canvas,
// the controls in force and the outside view shown.
import { OrbitControls } from 'three/examples/jsm/controls/OrbitControls.js';

// OrbitControls turns about the camera's up as it was when they were made:
// they are made anew when a view's observer has another up.
export function controlsAbout(view, up) {
  const { camera, drawing } = view;
  if (view.controls && camera.up.equals(up)) return;
  view.controls?.dispose();
  camera.up.copy(up);
  const controls = new OrbitControls(camera, view.canvas);
  controls.enableDamping = false;
  controls.screenSpacePanning = true;
  controls.addEventListener('change', drawing.render);
  view.controls = controls;
  drawing.controls = controls;
  drawing.setTouchTurns(drawing.touchTurns);
}

// The observer to a camera state (position, target, up) and its distance.
export function placeCamera(view, state) {
  const { camera } = view;
  controlsAbout(view, state.up);
  const controls = view.controls;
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
}

// Where the observer stands now, as a camera state.
export const observerNow = (view) => ({ position: view.camera.position.clone(), target: view.controls.target.clone(), up: view.camera.up.clone() });

// A finger on the outside view scrolls the page, as it does everywhere
// else, until the learner asks for it to turn the view; a mouse or pen
// always turns it. OrbitControls claims every touch, so touches are kept
// from it (a capture listener on its canvas, added before the controls',
// runs first) and the browser is let to pan.
export function setTouchTurns(view, on) {
  view.drawing.touchTurns = on;
  view.canvas.style.touchAction = on ? 'none' : 'manipulation';
}
export function keepTouchesFromControls(view) {
  view.canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch' && !view.drawing.touchTurns) event.stopImmediatePropagation();
  }, { capture: true });
}

// The keyboard turns the outside view as the mouse does: arrows turn it,
// + and - zoom, Home brings back its framing, and w, e, d, [ and ] move the
// warp.
export function listenForKeys(view) {
  const canvas = view.renderer.domElement;
  canvas.tabIndex = 0;
  canvas.setAttribute('role', 'img');
  canvas.addEventListener('keydown', (event) => {
    const act = keyActions(view)[event.key];
    if (!act) return;
    event.preventDefault();
    act();
  });
}

const STEP = Math.PI / 36; // 5 degrees a key

// What each key does, with the controls and the outside view in force.
function keyActions(view) {
  const { controls, shown, drawing } = view;
  // The warp of the outside view shown, to where `to` takes it from where it stands.
  const warp = (to) => () => shown && drawing.setWarp(shown, to(shown.warp));
  return {
    ArrowLeft: () => controls.rotateLeft(STEP),
    ArrowRight: () => controls.rotateLeft(-STEP),
    ArrowUp: () => controls.rotateUp(STEP),
    ArrowDown: () => controls.rotateUp(-STEP),
    // OrbitControls' dollyOut brings the camera nearer, dollyIn takes it away.
    '+': () => controls.dollyOut(1.1),
    '=': () => controls.dollyOut(1.1),
    '-': () => controls.dollyIn(1.1),
    Home: () => view.resetShown(),
    // The warp: world, eye space, device cube, or a tenth of the way.
    w: warp(() => 0),
    e: warp(() => 1),
    d: warp(() => 2),
    W: warp(() => 0),
    E: warp(() => 1),
    D: warp(() => 2),
    '[': warp((t) => Math.round((t - 0.1) * 10) / 10),
    ']': warp((t) => Math.round((t + 0.1) * 10) / 10),
  };
}
