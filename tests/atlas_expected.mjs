// What the atlas's tests expect, from the documented formulas of glOrtho,
// glFrustum, gluPerspective and gluLookAt (in plain double precision, written apart
// from the page's own arithmetic), the documented scene and presets.

export const sub = (a, b) => a.map((x, k) => x - b[k]);
export const dot = (a, b) => a.reduce((s, x, k) => s + x * b[k], 0);
export const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
export const normalize = (a) => a.map((x) => x / Math.sqrt(dot(a, a)));
export const times = (m, v) => m.map((row) => dot(row, v));

export function expectedProjection(s) {
  const p = s.values;
  if (s.kind === 'frustum') {
    const { left: l, right: r, bottom: b, top: t, near: n, far: f } = p;
    return [[(2 * n) / (r - l), 0, (r + l) / (r - l), 0], [0, (2 * n) / (t - b), (t + b) / (t - b), 0], [0, 0, -(f + n) / (f - n), (-2 * f * n) / (f - n)], [0, 0, -1, 0]];
  }
  if (s.perspective) {
    const t = 1 / Math.tan((p.fovy * Math.PI) / 360);
    const a = 800 / 600;
    return [[t / a, 0, 0, 0], [0, t, 0, 0], [0, 0, (p.far + p.near) / (p.near - p.far), (2 * p.far * p.near) / (p.near - p.far)], [0, 0, -1, 0]];
  }
  const { left: l, right: r, bottom: b, top: t, near: n, far: f } = p;
  return [[2 / (r - l), 0, 0, (l + r) / (l - r)], [0, 2 / (t - b), 0, (b + t) / (b - t)], [0, 0, 2 / (n - f), (n + f) / (n - f)], [0, 0, 0, 1]];
}

export function expectedModelview(s) {
  const f = normalize(sub(s.centre, s.eye));
  const side = normalize(cross(f, s.up));
  const up = cross(side, f);
  return [[...side, -dot(side, s.eye)], [...up, -dot(up, s.eye)], [...f.map((x) => -x), dot(f, s.eye)], [0, 0, 0, 1]];
}

// The scene as documented: each axis from the origin to its end (x red, y
// green, z blue), then each triangle's corners (red at z = 10, green at 0,
// blue at -10), in the order the viewer draws them.
const RGB = [[1, 0, 0], [0, 1, 0], [0, 0, 1]];
export const SCENE = {
  viewport: [0, 0, 800, 600],
  vertices: [
    ...[[20, 0, 0], [0, 20, 0], [0, 0, 20]].flatMap((end, k) => [{ world: [0, 0, 0], primitive: 'line', color: RGB[k] }, { world: end, primitive: 'line', color: RGB[k] }]),
    ...[10, 0, -10].flatMap((z, k) => [[-10, 0, z], [10, 0, z], [0, 15, z]].map((world) => ({ world, primitive: 'triangle', color: RGB[k] }))),
  ],
};

export const PRESETS = {
  1: { perspective: true, values: { fovy: 40, near: 1, far: 1500 }, eye: [15, 20, 45], centre: [0, 5, 0], up: [0, 1, 0] },
  2: { perspective: false, values: { left: -5, right: 10, bottom: 0, top: 15, near: 0, far: 200 }, eye: [0, 0, 45], centre: [0, 0, 0], up: [0, 1, 0] },
  4: { perspective: false, values: { left: -5, right: 10, bottom: 0, top: 15, near: 0, far: 200 }, eye: [0, 0, 300], centre: [0, 0, 0], up: [0, 1, 0] },
  5: { perspective: false, values: { left: -10, right: 10, bottom: 0, top: 5, near: 0, far: 200 }, eye: [0, 0, 45], centre: [0, 0, 0], up: [0, 1, 0] },
  7: { perspective: true, values: { fovy: 20, near: 1, far: 1500 }, eye: [15, 20, 45], centre: [0, 5, 0], up: [0, 1, 0] },
};
PRESETS[3] = { ...PRESETS[2], eye: [0, 0, 90] };
PRESETS[6] = PRESETS[1];
PRESETS[0] = PRESETS[3];

// The planes a point in clip coordinates lies beyond.
export function planesOf([x, y, z, w]) {
  return [['left', x < -w], ['right', x > w], ['bottom', y < -w], ['top', y > w], ['near', z < -w], ['far', z > w]].filter(([, out]) => out).map(([p]) => p);
}

// The corners of a setting's view volume (near face, then far face, each
// from bottom left counter-clockwise) and, for a frustum, the depth where
// the outside views cut it: 1.5 times the depth of the farthest of
// worldPoints, or twice the near distance, whichever is more, when the far
// plane lies beyond that.
export function expectedVolume(s, worldPoints) {
  const f = normalize(sub(s.centre, s.eye));
  const side = normalize(cross(f, s.up));
  const up = cross(side, f);
  const xs = [-1, 1, 1, -1];
  const ys = [-1, -1, 1, 1];
  const p = s.values;
  if (!s.perspective) {
    const corner = (d, i) => s.eye.map((e, k) => e + d * f[k] + (xs[i] < 0 ? p.left : p.right) * side[k] + (ys[i] < 0 ? p.bottom : p.top) * up[k]);
    return { corners: [p.near, p.far].flatMap((d) => [0, 1, 2, 3].map((i) => corner(d, i))), cutDepth: 0 };
  }
  const depth = (q) => dot(sub(q, s.eye), f);
  const shown = Math.max(1.5 * Math.max(0, ...worldPoints.map(depth)), 2 * p.near);
  const far = Math.min(p.far, shown);
  const tan = Math.tan((p.fovy * Math.PI) / 360);
  const corner = (d, i) => s.eye.map((e, k) => e + d * (f[k] + tan * (xs[i] * (800 / 600) * side[k] + ys[i] * up[k])));
  return { corners: [p.near, far].flatMap((d) => [0, 1, 2, 3].map((i) => corner(d, i))), cutDepth: p.far > shown ? shown : 0 };
}

// Seeded random settings of every kind, for the tests that hold the page
// to a model: eyes behind the scene and inside it, far nearer than near,
// boxes with a negative near. `drawable` keeps those the page can draw;
// `kinds` picks a setting's kind from its index, or at random.
export function randomSettings(seed, count, drawable, kinds = null) {
  let x = seed;
  const r = () => {
    x = (x * 1103515245 + 12345) % 2147483648;
    return x / 2147483648;
  };
  const pick = (lo, hi) => Math.round((lo + (hi - lo) * r()) * 100) / 100;
  const out = [];
  while (out.length < count) {
    const kind = kinds ? kinds(out.length) : ['persp', 'ortho', 'frustum'][Math.floor(r() * 3)];
    const eye = [pick(-80, 80), pick(-40, 60), pick(-80, 80)];
    const centre = [pick(-10, 10), pick(0, 15), pick(-10, 10)];
    const near = kind === 'ortho' ? pick(-20, 60) : pick(0.1, 60);
    const far = r() < 0.15 ? near / 2 : pick(near + 1, near + 300);
    const values = kind === 'persp' ? { fovy: pick(5, 120), near, far } : { left: pick(-30, -0.5), right: pick(0.5, 30), bottom: pick(-25, -0.5), top: pick(0.5, 25), near, far };
    const state = { perspective: kind !== 'ortho', kind, values, eye, centre, up: [0, 1, 0] };
    if (drawable(state)) out.push(state);
  }
  return out;
}
