// Where the outside view's observer stands, and the warp that carries the
// world into eye space and the device cube: the home the rule gives, the
// frame at each warp, the observer carried with it, and the warp's matrix
// applied to the world with what is shown at it.
import { Matrix4, Quaternion } from 'three';
import { noWebGL } from '../elements.js';
import * as Outside from '../../model/outside_geometry.js';
import { observerNow, placeCamera } from './controls.js';
import { v3 } from './draws.js';
import { dividedObjects } from './scene_objects.js';

// Where the observer stands for a setting's facts, by the rule: on the
// camera's side, with the scene, the eye and the near face in the picture.
export function homeOf(rule, facts, corners) {
  const world = facts.vertices.map((v) => v.world);
  const observer = Outside.observerFor(rule, facts.modelview.rows, [...world, facts.eye, ...corners.slice(0, 4)], world);
  return { position: v3(observer.eye), target: v3(observer.centre), up: v3(observer.up) };
}

// The size of what the home frames at warp u past eye space: the scene in
// front of the eye and the near face, as far as they have come.
function framedSize(facts, u) {
  const rows = facts.modelview.rows;
  const matrix = Outside.warpMatrix(facts.projection.rows, rows, u);
  // (Only the vertices inside: one just in front of the eye goes far
  // out of the cube, and would shrink the cube to a dot.)
  const corners = (Outside.cornersOf(facts.projection.rows, rows) ?? []).slice(0, 4);
  const points = [...facts.vertices.filter((v) => v.inside).map((v) => v.world), ...corners].map((p) => Outside.warped(matrix, p)).filter(Boolean);
  if (!points.length) return 1;
  const low = [0, 1, 2].map((k) => Math.min(...points.map((p) => p[k])));
  const high = [0, 1, 2].map((k) => Math.max(...points.map((p) => p[k])));
  return Math.hypot(...high.map((x, k) => x - low[k])) || 1;
}

// Where the observer's frame stands at warp t: turned with the scene
// as the world turns into eye space (so that the observer keeps its side
// of the camera), looking at the home's centre carried along, and from
// eye space on drawn in towards the device cube, which it frames whole
// at the end.
export function frameAt(outside, t) {
  const facts = outside.facts;
  const rows = facts.modelview.rows;
  const turn = new Quaternion().setFromRotationMatrix(new Matrix4().set(...rows[0].slice(0, 3), 0, ...rows[1].slice(0, 3), 0, ...rows[2].slice(0, 3), 0, 0, 0, 0, 1));
  const rotation = new Quaternion().slerp(turn, Math.min(1, t));
  const home = outside.home.target.toArray();
  const carried = (u) => v3(Outside.warped(Outside.warpMatrix(facts.projection.rows, rows, u), home) ?? [0, 0, 0]);
  if (t <= 1) return { rotation, centre: carried(t), scale: 1 };
  // Past eye space the frame scales with what the home frames (at the
  // end, the device cube's near face and the scene in it).
  // (With room to spare at the end, where the cube's near face, small in
  // the world, is as large as the cube.)
  // The frame's centre goes to the cube's centre, the origin, as the
  // divide proceeds, so that the cube ends in the middle of the picture
  // (the home's centre, carried, may end far from it).
  const s = t - 1;
  return { rotation, centre: carried(t).multiplyScalar(1 - s), scale: (framedSize(facts, t) / framedSize(facts, 1)) * (1 + 0.6 * s) };
}

// A camera state taken from the frame at one warp to the frame at another.
function carry(state, from, to) {
  const turn = to.rotation.clone().multiply(from.rotation.clone().invert());
  const ratio = to.scale / from.scale;
  const target = state.target.clone().sub(from.centre).applyQuaternion(turn).multiplyScalar(ratio).add(to.centre);
  const position = state.position.clone().sub(state.target).applyQuaternion(turn).multiplyScalar(ratio).add(target);
  return { position, target, up: state.up.clone().applyQuaternion(turn) };
}

// The home (a camera state of the world) at the outside's warp.
export function framed(outside, state) {
  const to = frameAt(outside, outside.warp);
  return { ...carry(state, frameAt(outside, 0), to), distance: outside.distance * to.scale };
}

// The observer, where the learner left it in the frame `from`, carried to
// the frame at the outside's warp.
export function carryObserver(view, outside, from) {
  const now = observerNow(view);
  const to = frameAt(outside, outside.warp);
  placeCamera(view, { ...carry(now, from, to), distance: outside.distance * to.scale });
}

// The world past eye space, made when first needed for the facts in force.
function addDivided(rule, outside) {
  outside.fullVolume = dividedObjects(rule, outside.facts, outside.eye, outside.sizing);
  outside.world.add(outside.fullVolume);
  outside.fullVolume.traverse((o) => (o.frustumCulled = false));
}

// The warp: the matrix of `world` for the outside's t, and what is shown
// at it (the eye and the rays from it only up to eye space, where the
// divide begins and the eye goes to infinity). Past eye space the warp
// shows the whole volume (it becomes the cube) and the scene as far as it
// lies in front of the eye.
export function applyWarp(rule, outside) {
  const facts = outside.facts;
  const t = outside.warp;
  if (t > 1 && !outside.fullVolume) addDivided(rule, outside);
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
}

// The marked vertex past eye space: its ball while the warp keeps it in
// sight, and no ray (the eye is at infinity).
export function markerVisibility(outside) {
  if (!outside.marker || !outside.matrix) return;
  const divided = outside.warp > 1;
  outside.marker.getObjectByName('ray').visible = !divided;
  outside.marker.visible = !divided || Outside.warped(outside.matrix, outside.markedWorld) !== null;
}

// The learner moves the warp: the observer keeps where it turned and
// zoomed to, carried with the frame.
export function setWarp(view, outside, t) {
  const before = outside.warp;
  outside.warp = Math.min(2, Math.max(0, t));
  applyWarp(view.rule, outside);
  outside.onWarp?.(outside.warp);
  if (view.shown === outside && before !== outside.warp) carryObserver(view, outside, frameAt(outside, before));
  view.drawing.render();
}

// An outside view into `container`, its observer where it was left (the
// outside view shown before keeps where its own was); `reset` is what Home
// does.
export function showOutside(view, outside, container, reset) {
  const { renderer } = view;
  view.resetShown = reset;
  if (view.shown) view.shown.saved = observerNow(view);
  // None shown while the observer is placed, so that placing it draws
  // nothing (the old view from the new place).
  view.shown = null;
  if (renderer) container.prepend(renderer.domElement, view.labels.layer);
  else if (!container.firstChild) container.append(noWebGL('the outside view'));
  placeCamera(view, { ...outside.saved, distance: framed(outside, outside.home).distance });
  view.shown = outside;
  view.drawing.render();
}
