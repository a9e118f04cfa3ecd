// An outside view of a view's facts: its three.js scene, whose `world`
// holds the scene, the volume, the eye and the marked vertex, remade when
// the setting changes, with the observer framed for the setting in force.
import { Group, Scene } from 'three';
import * as Outside from '../../model/outside_geometry.js';
import { placeCamera } from './controls.js';
import { dispose, v3 } from './draws.js';
import { applyWarp, carryObserver, frameAt, framed, homeOf, markerVisibility } from './outside_camera.js';
import { markerObject, spaceAxesObject, viewedObjects } from './scene_objects.js';

const sameRows = (a, b) => a.every((row, r) => row.every((x, c) => x === b[r][c]));

// The outside view of a view's facts: its scene, framed for them.
export function outsideFor(view, facts) {
  const scene = new Scene();
  // Everything but the observer lies in `world`, which the warp carries
  // into eye space and the device cube with one matrix.
  const world = new Group();
  world.matrixAutoUpdate = false;
  scene.add(world);
  const outside = { scene, world, volume: null, fullVolume: null, home: null, saved: null, distance: 1, eye: v3(facts.eye), marker: null, markedWorld: null, cutDepth: 0, camera: null, warp: 0, facts: null, labels: null };
  setVolume(view, outside, facts);
  return outside;
}

// The volume and the eye of the facts in force, drawn with the next
// render (the section marks its vertex next, which draws). The framing
// follows the setting: its home is the rule's for the camera in force,
// and when the camera changes, the observer goes there (a change of the
// projection alone leaves it where the learner turned it).
export function setVolume(view, outside, facts, resized = false) {
  const rule = view.rule;
  // Past eye space the frame is the projection's too: where it stood.
  const frameBefore = outside.facts && outside.warp > 1 ? frameAt(outside, outside.warp) : null;
  const world = facts.vertices.map((v) => v.world);
  const { corners, cutDepth } = Outside.volumeOf(rule, facts.projection.rows, facts.modelview.rows, facts.perspective, world);
  outside.home = homeOf(rule, facts, corners);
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
  outside.volume = viewedObjects(rule, facts, corners, cutDepth, outside.eye, outside.sizing);
  outside.world.add(outside.volume);
  outside.fullVolume = null;
  outside.world.traverse((o) => (o.frustumCulled = false));
  // The axes of the space shown, grey, at its origin: once the warp has
  // begun they stay while the scene moves, so that eye space shows the eye
  // at the origin looking down -z, and the device cube its centre.
  if (!outside.spaceAxes) {
    outside.spaceAxes = spaceAxesObject();
    outside.scene.add(outside.spaceAxes);
  }
  placeMarker(outside, outside.markedWorld);
  applyWarp(rule, outside);
  if (moved) outside.saved = framed(outside, outside.home);
  if (moved && view.shown === outside) placeCamera(view, outside.saved);
  // A change of the projection alone, past eye space, carries the
  // observer with the frame (as a move of the warp does), so that the
  // cube stays framed as the learner left it.
  else if (frameBefore && view.shown === outside) carryObserver(view, outside, frameBefore);
}

// The selected vertex in the outside view: a ball, and its ray from the eye.
function placeMarker(outside, world) {
  outside.markedWorld = world;
  if (outside.marker) {
    outside.world.remove(outside.marker);
    dispose(outside.marker);
    outside.marker = null;
  }
  if (world) {
    outside.marker = markerObject(v3(world), outside.eye, outside.sizing);
    outside.world.add(outside.marker);
  }
  markerVisibility(outside);
}

// The vertex marked anew, drawn at once where its view is shown.
export function mark(view, outside, world) {
  placeMarker(outside, world);
  if (view.shown === outside) view.drawing.render();
}

// The observer back at the home of the outside view shown.
export function resetOutside(view, outside) {
  if (view.shown !== outside) return;
  // The balls sized anew for the framing the observer is given.
  if (outside.sizing !== outside.distance) setVolume(view, outside, outside.facts, true);
  placeCamera(view, framed(outside, outside.home));
  view.drawing.render();
}
