// The outside view's geometry, by the rule in learn/outside_view.json (passed
// in as `rule`; viewer-worldview computes the same in learn/outside_view.cpp,
// and a test holds the two equal): the corners of a view volume and where a
// long frustum is cut, and where the observer stands. Points are [x, y, z];
// matrices are arrays of four rows. No DOM, no three.js.
import { apply } from './pipeline.js';
import { cross, dot, normalise, scale, sub } from './vec.js';

export const multiply = (a, b) => a.map((row) => [0, 1, 2, 3].map((c) => row.reduce((sum, x, k) => sum + x * b[k][c], 0)));
const radians = (degrees) => (degrees * Math.PI) / 180;

// The inverse of a 4 x 4 matrix by Gauss-Jordan elimination with partial
// pivoting; null when it is singular.
export function invert(m) {
  const a = m.map((row, r) => [...row, ...[0, 1, 2, 3].map((c) => (c === r ? 1 : 0))]);
  for (let c = 0; c < 4; ++c) {
    let pivot = c;
    for (let r = c + 1; r < 4; ++r) if (Math.abs(a[r][c]) > Math.abs(a[pivot][c])) pivot = r;
    if (a[pivot][c] === 0) return null;
    [a[c], a[pivot]] = [a[pivot], a[c]];
    const divisor = a[c][c];
    a[c] = a[c].map((x) => x / divisor);
    for (let r = 0; r < 4; ++r) {
      const factor = a[r][c];
      if (r !== c && factor !== 0) a[r] = a[r].map((x, k) => x - factor * a[c][k]);
    }
  }
  return a.map((row) => row.slice(4));
}

// The eight corners of the view volume in world coordinates, near face
// first (counter-clockwise from bottom left), then the far face: the
// normalised-device cube taken back through the inverse of projection x
// modelview, each divided by its w. Null when the matrices have no inverse.
export function cornersOf(projection, modelview) {
  const toWorld = invert(multiply(projection, modelview));
  if (!toWorld) return null;
  const xs = [-1, 1, 1, -1];
  const ys = [-1, -1, 1, 1];
  const corners = [];
  for (const z of [-1, 1]) {
    for (let i = 0; i < 4; ++i) {
      const p = apply(toWorld, [xs[i], ys[i], z, 1]);
      corners.push([p[0] / p[3], p[1] / p[3], p[2] / p[3]]);
    }
  }
  return corners;
}

// Clip coordinates taken back to the world, through the inverse of
// projection x modelview: where clipping's new vertices lie in the scene.
// Null when the matrices have no inverse.
export function worldOfClip(projection, modelview, clips) {
  const toWorld = invert(multiply(projection, modelview));
  if (!toWorld) return null;
  return clips.map((c) => {
    const p = apply(toWorld, c);
    return [p[0] / p[3], p[1] / p[3], p[2] / p[3]];
  });
}

// The corners, with a frustum that reaches further than the rule's factor
// times the depth of the scene's farthest point (and its factor times the
// near distance) cut there; cutDepth says where (0 when it is not cut).
export function volumeOf(rule, projection, modelview, perspective, scene) {
  const corners = cornersOf(projection, modelview);
  let cutDepth = 0;
  if (corners && perspective) {
    const depth = (p) => -apply(modelview, [...p, 1])[2];
    const sceneDepth = Math.max(0, ...scene.map(depth));
    const nearDepth = depth(corners[0]);
    const farDepth = depth(corners[4]);
    const shown = Math.max(rule.cut.scene_depth_factor * sceneDepth, rule.cut.near_factor * nearDepth);
    if (farDepth > shown) {
      const s = (shown - nearDepth) / (farDepth - nearDepth);
      for (let i = 0; i < 4; ++i) corners[4 + i] = corners[i].map((x, k) => x + (corners[4 + i][k] - x) * s);
      cutDepth = shown;
    }
  }
  return { corners, cutDepth };
}

// The observer stands on the camera's side, so that left and right agree
// with the window: from straight behind the camera (the modelview's rows
// give its screen right, screen up and backward direction), it turns by one
// of the rule's turns about the camera's screen up and rises by one of its
// elevations, and takes the camera's screen up as its own. It looks at the
// centre of the box around `shown`, as near as it can stand with every point
// of `shown` inside the rule's fill of the picture, from the first direction
// (elevations, then turns) in which the scene spans the rule's share of the
// picture's width; if none does (an eye far from the scene), from the
// ring's first direction.
export function observerFor(rule, modelview, shown, scene) {
  const o = rule.observer;
  const [cameraRight, cameraUp, cameraBack] = modelview.slice(0, 3).map((row) => row.slice(0, 3));
  const low = [0, 1, 2].map((k) => Math.min(...shown.map((p) => p[k])));
  const high = [0, 1, 2].map((k) => Math.max(...shown.map((p) => p[k])));
  const centre = low.map((x, k) => (x + high[k]) / 2);
  const tanV = Math.tan(radians(o.fovy) / 2);
  const tanH = (tanV * o.width) / o.height;
  let first = null;
  for (const elevation of o.elevations) {
    for (const turn of o.turns) {
      const t = radians(turn);
      const e = radians(elevation);
      const away = [0, 1, 2].map((k) => cameraBack[k] * (Math.cos(t) * Math.cos(e)) + cameraRight[k] * (Math.sin(t) * Math.cos(e)) + cameraUp[k] * Math.sin(e));
      const forward = scale(away, -1);
      const right = normalise(cross(forward, cameraUp));
      const screenUp = cross(right, forward);
      let distance = o.min_distance;
      for (const p of shown) {
        const q = sub(p, centre);
        const inFront = dot(q, forward);
        distance = Math.max(
          distance,
          Math.abs(dot(q, right)) / (o.fill * tanH) - inFront,
          Math.abs(dot(q, screenUp)) / (o.fill * tanV) - inFront,
          o.min_in_front - inFront,
        );
      }
      let left = Infinity;
      let rightmost = -Infinity;
      for (const p of scene) {
        const q = sub(p, centre);
        const x = dot(q, right) / ((distance + dot(q, forward)) * tanH);
        left = Math.min(left, x);
        rightmost = Math.max(rightmost, x);
      }
      const observer = { eye: centre.map((c, k) => c + away[k] * distance), centre, up: cameraUp };
      const width = (rightmost - left) / 2;
      if (width >= o.scene_width) return observer;
      first ??= observer;
    }
  }
  return first;
}

// The warp from the world into the normalised-device cube, at t from 0
// (world) through 1 (eye space) to 2 (device): from the world to the eye
// the points move along straight lines, (1 - t) I + t modelview; from the
// eye to the device the eye coordinates blend into the clip ones and are
// divided by the blended w, ((1 - s) I + s Z projection) modelview with
// s = t - 1, so that lines stay lines and at s = 1 each point is clip / w.
// Z negates z: GL's device space is left-handed (its z grows away from
// the eye), and drawn for a right-handed observer it would turn inside out
// on the way; with z negated the cube keeps eye space's handedness, near in
// front. A point's place is its product divided by its fourth coordinate:
// at t = 2, (x, y, -z) of its device coordinates.
export function warpMatrix(projection, modelview, t) {
  const blend = (a, b, s) => a.map((row, r) => row.map((x, c) => (1 - s) * x + s * b[r][c]));
  const identity = [0, 1, 2, 3].map((r) => [0, 1, 2, 3].map((c) => (r === c ? 1 : 0)));
  const u = Math.min(2, Math.max(0, t));
  if (u <= 1) return blend(identity, modelview, u);
  const towards = projection.map((row, r) => (r === 2 ? row.map((x) => -x) : row));
  return multiply(blend(identity, towards, u - 1), modelview);
}

// A point taken through a warp, or null where its w is not positive (a
// point behind the eye, once the divide has begun).
export function warped(matrix, point) {
  const p = apply(matrix, [...point, 1]);
  return p[3] > 0 ? [p[0] / p[3], p[1] / p[3], p[2] / p[3]] : null;
}

// What of a polygon (or a segment, closed = false) lies where clip w is at
// least `least`: w is affine in the world, so the cut is a straight one.
// The warp divides by a blend of 1 and w; what is kept never reaches w = 0.
export function inFrontOf(points, wOf, least, closed = true) {
  const out = [];
  const n = points.length;
  for (let i = 0; i < (closed ? n : n - 1); ++i) {
    const [a, b] = [points[i], points[(i + 1) % n]];
    const [wa, wb] = [wOf(a) - least, wOf(b) - least];
    if (wa >= 0) out.push(a);
    if (wa >= 0 !== wb >= 0) out.push(a.map((x, k) => x + (wa / (wa - wb)) * (b[k] - x)));
    if (!closed && i === n - 2 && wb >= 0) out.push(b);
  }
  return out;
}
