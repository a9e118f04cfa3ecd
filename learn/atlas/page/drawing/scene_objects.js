// What the outside view and the preview show, made from a view's facts: the
// scene as the viewer drew it, the view volume with its faces, the eye, the
// clipped outlines, the marked vertex and the axes of the space shown. Each
// is a three.js object of as few draws as its materials allow.
import { Group, LineSegments, Mesh, Scene } from 'three';
import { hex } from '../elements.js';
import * as Outside from '../../model/outside_geometry.js';
import { ball, ballPoints, balls, drawnAs, gather, gathered, lines, pieces, rgbOf, v3 } from './draws.js';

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

// The scene's lines and triangles, as the viewer drew them.
export function sceneObjects(vertices) {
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

// The world up to eye space: the scene, the volume cut as the rule cuts it
// (`corners`), the eye and the clipped outlines, the balls and the line of
// sight sized for `sizing`.
export function viewedObjects(rule, facts, corners, cutDepth, eye, sizing) {
  const [lineDraw, solidDraw] = [gathered(), gathered()];
  gatherScene(facts.vertices, lineDraw, solidDraw);
  const group = volumeObjects(rule, corners.map(v3), cutDepth, eye, v3(facts.direction).normalize(), sizing, lineDraw, solidDraw);
  group.add(clippedObjects(facts, sizing));
  return group;
}

// The world past eye space: the whole volume (the warp makes it the cube)
// and the scene as far as it lies in front of the eye, without the eye,
// which the divide sends to infinity.
export function dividedObjects(rule, facts, eye, sizing) {
  const whole = Outside.cornersOf(facts.projection.rows, facts.modelview.rows) ?? [];
  const clipRows = Outside.multiply(facts.projection.rows, facts.modelview.rows);
  const wOf = (p) => clipRows[3][0] * p[0] + clipRows[3][1] * p[1] + clipRows[3][2] * p[2] + clipRows[3][3];
  // A frustum's near distance is p23 / (p22 - 1); what lies nearer than
  // half of it is left out of the warp past eye space.
  const rows = facts.projection.rows;
  const [lineDraw, solidDraw] = [gathered(), gathered()];
  gatherFront(facts.vertices, wOf, facts.perspective ? rows[2][3] / (rows[2][2] - 1) / 2 : -Infinity, lineDraw, solidDraw);
  const group = volumeObjects(rule, whole.map(v3), 0, eye, v3(facts.direction).normalize(), sizing, lineDraw, solidDraw, false);
  group.add(clippedObjects(facts, sizing));
  return group;
}

// The selected vertex at `at`: a ball, and its ray from the eye (named, so
// that the warp can hide it past eye space).
export function markerObject(at, eye, sizing) {
  const ray = at.clone().sub(eye);
  const marker = new Group();
  marker.add(ball(at, sizing / 110, 0x000000));
  const rayLine = lines(pieces([eye, eye.clone().addScaledVector(ray, 1.25)]), 0xff7700);
  rayLine.name = 'ray';
  marker.add(rayLine);
  marker.traverse((o) => (o.frustumCulled = false));
  return marker;
}

// The axes of the space shown, grey, of unit length: the warp scales them
// through their own matrix.
export function spaceAxesObject() {
  const axes = lines([0, 1, 2].flatMap((k) => [v3([0, 0, 0]), v3([0, 1, 2].map((j) => (j === k ? 1 : 0)))]), 0x888888);
  axes.matrixAutoUpdate = false;
  return axes;
}

// One object of each kind of material, for compiling every shader program
// the two canvases need ahead of the first change.
export function warmingScene(rule) {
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
  return warm;
}
