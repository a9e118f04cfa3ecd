// A vertex's way from the world to the window, step by step, with its own
// numbers in each formula. No DOM here: node --test runs this module.
import { fmt, tuple } from './numbers.js';

// Every step of a vertex's way from the world to the window, with its own
// numbers in each formula: the two matrix products, the divide by w, the
// viewport's mapping (y from the bottom, depth from 0 to 1), and the clip
// test, with the plane that fails named (or, for a vertex behind the eye,
// that clipping drops it). One line a step.
export function stepsOf(vertex, viewport) {
  const t = tuple;
  const [x, y, z, w] = vertex.clip;
  const lines = [
    `eye = modelview \u00d7 (world, 1) = modelview \u00d7 ${t([...vertex.world, 1])} = ${t(vertex.eye)}`,
    `clip = projection \u00d7 eye = ${t(vertex.clip)}`,
  ];
  if (w < 0) {
    // Behind the eye: -w > w, so no coordinate can pass; the planes it
    // "fails" say nothing about where it lies.
    lines.push(`clip test, \u2212w \u2264 x, y, z \u2264 w with w = ${fmt(w)}: \u2212w = ${fmt(-w)} is greater than w, so no x, y or z can pass \u2717`);
    lines.push(`w = ${fmt(w)} < 0: the vertex is behind the eye (w < 0): clipping drops it; it has no device or window position.`);
    return lines;
  }
  const planes = [
    ['x', x, 'left', 'right'],
    ['y', y, 'bottom', 'top'],
    ['z', z, 'near', 'far'],
  ].map(([axis, value, low, high]) => {
    const failed = value < -w ? low : value > w ? high : null;
    const sign = failed ? '\u2717' : '\u2713';
    return `${fmt(-w)} \u2264 ${axis} = ${fmt(value)} \u2264 ${fmt(w)} ${sign}${failed ? ` outside the ${failed} plane` : ''}`;
  });
  lines.push(`clip test, \u2212w \u2264 x, y, z \u2264 w with w = ${fmt(w)}: ${planes.join('; ')}`);
  if (!vertex.ndc) {
    lines.push('w = 0: the vertex lies in the plane of the eye, and has no device or window position');
    return lines;
  }
  const [nx, ny, nz] = vertex.ndc;
  const [vx, vy, vw, vh] = viewport;
  lines.push(`device = clip \u00f7 w = (${fmt(x)} \u00f7 ${fmt(w)}, ${fmt(y)} \u00f7 ${fmt(w)}, ${fmt(z)} \u00f7 ${fmt(w)}) = ${t(vertex.ndc)}`);
  lines.push(
    `window x = ${fmt(vx)} + (${fmt(nx)} + 1) \u00f7 2 \u00d7 ${fmt(vw)} = ${fmt(vertex.window[0])}; ` +
      `window y = ${fmt(vy)} + (${fmt(ny)} + 1) \u00f7 2 \u00d7 ${fmt(vh)} = ${fmt(vertex.window[1])} (pixels from the bottom); ` +
      `depth = (${fmt(nz)} + 1) \u00f7 2 = ${fmt(vertex.window[2])} (0 at the near plane, 1 at the far)`,
  );
  return lines;
}

// The steps of a new vertex of clipping (made: its entry in what clipping
// keeps, with its world and eye coordinates; primitive: its primitive's
// name): where it is made, and its way back to the world and on to the
// window.
export function newVertexSteps(made, primitive, viewport) {
  const [axis, sign] = { left: ['x', '\u2212'], right: ['x', ''], bottom: ['y', '\u2212'], top: ['y', ''], near: ['z', '\u2212'], far: ['z', ''] }[made.made_by];
  const lines = [`clip = ${tuple(made.clip)}, where an edge of the ${primitive} crosses the ${made.made_by} plane, ${axis} = ${sign}w`];
  if (made.world) {
    const along = stepsOf({ world: made.world, eye: made.eye, clip: made.clip, ndc: made.ndc, window: made.window }, viewport);
    lines.push(`world = (projection \u00d7 modelview)\u207b\u00b9 \u00d7 clip, divided by its fourth coordinate = ${tuple(made.world)}`, along[0], along.at(-2), along.at(-1));
  }
  return lines;
}
