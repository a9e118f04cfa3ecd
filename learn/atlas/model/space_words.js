// The outside view in words: where its observer stands against the picture,
// where the Space slider has carried the scene, the drawing's text
// alternative, and the camera that the modelview holds. Each is made from a
// setting's facts (facts.js) and the slider's place alone. No DOM here:
// node --test runs this module.
import { fmt, tuple } from './numbers.js';

// Where the outside view's observer stands, in words, and how its left and
// right compare with the picture: a projection with left > right mirrors
// the picture, one with bottom > top turns it upside down (the matrix's x
// or y scale is negative), and the two together turn it half round.
function sideWords(facts) {
  const picture = facts.tried ? 'the preview' : 'the window';
  const camera = facts.tried ? "the tried camera\u2019s side" : "the camera\u2019s side";
  const [xScale, yScale] = [facts.projection.rows[0][0], facts.projection.rows[1][1]];
  if (xScale < 0 && yScale < 0) return `${camera}; ${picture} is this turned half round (left > right and bottom > top), so left and right are swapped there`;
  if (xScale < 0) return `${camera}; ${picture} is this mirrored left to right (left > right), so left and right are swapped there`;
  if (yScale < 0) return `${camera}, so left and right are as in ${picture}, which is upside down (bottom > top)`;
  return `${camera}, so left and right are as in ${picture}`;
}

// Where the Space slider stands (t from 0, the world, through 1, eye
// space, to 2, the device cube), with what the cube shows of the setting
// in force at its end.
export function warpWords(t, facts) {
  if (t === 0) return 'the world';
  if (t < 1) return 'from the world to eye space';
  if (t === 1) return 'eye space: the eye at the origin of the grey axes, looking down their \u2212z';
  const front = facts.vertices.some((vertex) => vertex.clip[3] > 0);
  const none = front ? '' : ' Nothing of the scene lies in front of the eye, so none of it is carried past eye space.';
  if (t < 2) return `from eye space to the device cube: clip \u00f7 a w blended from 1.${none}`;
  const triangles = facts.triangles.filter((t) => t.corners.every((c) => c.ndc && c.clip[3] > 0));
  const depths = triangles.map((t) => `${t.name.replace(' triangle', '')} ${fmt((t.corners[0].ndc[2] + t.corners[1].ndc[2] + t.corners[2].ndc[2]) / 3)}`);
  // A frustum's z is 0 at the depth 2fn / (f + n): half of the cube's
  // depth covers the nearest n / (n + f) of the way from near to far.
  const { near, far } = facts.state.values;
  const share = near / (near + far);
  const frustumDepth =
    far < near
      ? 'far lies nearer than near, so depth runs the other way: z = \u22121 at the near plane, z = 1 at the far one, the nearer (see the depth curve)'
      : `half of the cube\u2019s depth, z from \u22121 to 0, covers the nearest ${fmt(100 * share)} % of the way from near to far${share < 0.25 ? ', so what lies far from near crowds towards the far face, z = 1' : ''} (see the depth curve)`;
  const crowd = !depths.length ? '' : ` The triangles\u2019 mean device z: ${depths.join(', ')}; ${facts.perspective ? frustumDepth : 'a box keeps depth in step with distance'}.`;
  return `the normalised-device cube, drawn with GL\u2019s z pointing away from you (near in front): each point at clip \u00f7 w, as in the vertex table.${crowd}${none}`;
}

// The drawings' text alternatives: the outside view's and the preview's.
// cutDepth: how far from the eye a long frustum is cut short (0: not cut).
export function drawingWords(facts, cutDepth, t) {
  const kind = facts.perspective ? 'frustum' : 'box';
  const cut = cutDepth > 0 ? `, cut short at ${fmt(Math.round(cutDepth))} units` : '';
  return {
    outside:
      `The scene from outside, seen from ${sideWords(facts)}: the three axes and triangles, the eye at ${tuple(facts.eye)} and its view volume, a ${kind}${cut}. ${facts.summary}` +
      ` Space: ${warpWords(t, facts)}. Arrow keys turn it, + and \u2212 zoom, Home resets; W, E and D show the world, eye space and the device cube.`,
    preview: `This page\u2019s preview of the window for the tried values: ${facts.summary}`,
  };
}

// Where the outside view's legend tells of a cut frustum.
export const cutWords = (cutDepth) => (cutDepth > 0 ? ` where a long frustum is cut short (here at ${fmt(Math.round(cutDepth))} units from the eye; it goes on to the far plane)` : '');

// The camera, as the modelview's rotation holds it: its rows are the
// screen's right, its up and the reverse of the direction of view.
export function cameraWords(facts) {
  const rotation = facts.modelview.rows;
  return (
    `Camera: eye ${tuple(facts.eye)}, looking along ${tuple(rotation[2].slice(0, 3).map((x) => -x))}, ` +
    `screen up ${tuple(rotation[1].slice(0, 3))}, screen right ${tuple(rotation[0].slice(0, 3))}.`
  );
}

// What the outside view's observer sees from where it stands, with the
// ways to move it: the line under the outside view.
export const sideLine = (facts) =>
  `Seen from ${sideWords(facts)}. With a mouse: drag to turn, wheel to zoom, right-drag to pan. By touch: press Turn by touch, then drag to turn, pinch to zoom, two fingers to pan.`;
