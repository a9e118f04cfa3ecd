// The depth that is stored: the paragraph on what the buffer holds at each
// inside vertex's pixel, the plot of one buffer step against the distance
// from the eye, and the curve of window depth and the stored integer. A
// block of a view's section: update(facts) shows what facts.js computed.
import { css, disclosure, el, scrollBox } from '../elements.js';
import { DEPTH_BITS, DEPTH_STEPS, halfDepthAt, ticksOf, windowDepthAt } from '../../model/depth.js';
import { fmt } from '../../model/numbers.js';
import { primitiveNameOf } from '../../model/visibility.js';
import { svgElement } from './window_outline.js';

const ABOUT = `The last column of the vertex table is the ideal rounding of each inside vertex's window depth to ${DEPTH_BITS} bits, round(depth × ${2 ** DEPTH_BITS - 1}): within two steps of what a rasterizer stores. The buffer holds a vertex's depth only where the vertex is drawn; where another line or triangle hides it (its verdict says which), the pixel holds the hiding one's depth. How far along the line of sight one step of it reaches depends on the distance from the eye: for a box the same everywhere, for a frustum growing with the square of the distance, and the smaller the near distance, the coarser the far end. Two surfaces closer than a step there cannot be told apart.`;

export function createDepthPlots(memory) {
  const paragraph = el('p', { class: 'note depth-hidden' });
  const box = el('div', { class: 'depth-box' });
  // A skip lands here.
  box.tabIndex = -1;
  const element = disclosure(memory, 'depth', 'The depth that is stored', el('p', { class: 'note', text: ABOUT }), paragraph, box);
  return {
    element,
    box,
    update(facts) {
      paragraph.textContent = facts.depth.paragraph;
      box.replaceChildren(...depthPlot(facts), ...depthCurvePlot(facts));
    },
  };
}

// The depth buffer's step against the distance from the eye, from near to
// far (either way round: far may lie nearer than near, and a box's near may
// be negative), with the scene's triangles on it, and each triangle's depth
// along the line of sight in words.
function depthPlot(facts) {
  const { near, far, profile, triangleWords: words } = facts.depth;
  const W = 640;
  const H = 220;
  const pad = { left: 88, right: 16, top: 12, bottom: 36 };
  const xs = profile.curve.map(([d]) => d);
  const ys = profile.curve.map(([, step]) => step);
  const scaleOf = (values, log, low, high) => {
    const f = (x) => (log ? Math.log10(x) : x);
    const lo = f(Math.min(...values));
    const hi = f(Math.max(...values));
    const span = hi - lo || 1;
    return (x) => low + ((f(x) - lo) / span) * (high - low);
  };
  const logY = facts.perspective;
  const px = scaleOf(xs, facts.perspective, pad.left, W - pad.right);
  const py = scaleOf(ys, logY, H - pad.bottom, pad.top);
  const svg = svgElement('svg', { viewBox: `0 0 ${W} ${H}`, class: 'depth-plot', role: 'img' });
  svg.setAttribute(
    'aria-label',
    `One step of the depth buffer against the depth along the line of sight, from near ${fmt(near)} to far ${fmt(far)}${facts.perspective ? ', both scales logarithmic' : ''}: ${fmt(ys[0])} units at near, ${fmt(ys.at(-1))} at far. ${words.join('; ')}.`,
  );
  svg.append(svgElement('polyline', { points: profile.curve.map(([d, step]) => `${px(d).toFixed(1)},${py(step).toFixed(1)}`).join(' '), class: 'curve' }));
  const text = (x, y, content, anchor = 'start', extra = {}) => {
    const t = svgElement('text', { x, y, 'text-anchor': anchor, ...extra });
    t.textContent = content;
    svg.append(t);
  };
  // Near and far each at its own end of the axis, whichever way round.
  const nearAtLeft = px(near) <= px(far);
  text(px(near), H - 8, `near ${fmt(near)}`, nearAtLeft ? 'start' : 'end', { class: 'near-label' });
  text(px(far), H - 8, `far ${fmt(far)}`, nearAtLeft ? 'end' : 'start', { class: 'far-label' });
  text((pad.left + W - pad.right) / 2, H - 8, facts.perspective ? 'depth along the line of sight (log scale)' : 'depth along the line of sight', 'middle');
  text(pad.left - 6, py(ys.at(-1)) + 4, fmt(ys.at(-1)), 'end');
  text(pad.left - 6, py(ys[0]) + 4, fmt(ys[0]), 'end');
  for (const t of profile.triangles.filter((tri) => tri.inside)) {
    svg.append(svgElement('circle', { cx: px(t.distance).toFixed(1), cy: py(t.step).toFixed(1), r: '6', fill: css(t.color), stroke: '#000', 'data-first': String(t.first) }));
  }
  const list = el('ul', { class: 'depth-steps' }, ...words.map((w) => el('li', { text: `${w}.` })));
  // In a box of its own that scrolls sideways where the screen is narrower
  // than the plot can be drawn with readable labels (a phone).
  return [el('figure', { class: 'depth' }, el('figcaption', { text: `One step of the ${DEPTH_BITS}-bit depth buffer, in scene units along the line of sight, against the depth along the line of sight` }), scrollBox('The depth plot', svg)), list];
}

// The window depth, and the integer the buffer stores, against the depth
// along the line of sight from near to far (log scale for a frustum), with
// near, far, the half-way depth and the triangles marked, and the sentence
// on where half of the buffer's values go.
function depthCurvePlot(facts) {
  const { near, far, profile, curve: points, half: words } = facts.depth;
  const rows = facts.projection.rows;
  const log = facts.perspective;
  const W = 640;
  const H = 276;
  const pad = { left: 52, right: 96, top: 14, bottom: 64 };
  const f = (x) => (log ? Math.log10(x) : x);
  // The depth axis runs from the smaller of near and far to the larger, as
  // the step plot's does.
  const [lo, hi] = [f(Math.min(near, far)), f(Math.max(near, far))];
  const px = (d) => pad.left + ((f(d) - lo) / (hi - lo || 1)) * (W - pad.left - pad.right);
  const py = (depth) => H - pad.bottom - depth * (H - pad.top - pad.bottom);
  const svg = svgElement('svg', { viewBox: `0 0 ${W} ${H}`, class: 'depth-curve', role: 'img' });
  const text = (x, y, content, anchor = 'start', extra = {}) => {
    const t = svgElement('text', { x, y, 'text-anchor': anchor, ...extra });
    t.textContent = content;
    svg.append(t);
  };
  const line = (x1, y1, x2, y2, extra = {}) => svg.append(svgElement('line', { x1, y1, x2, y2, stroke: '#000', ...extra }));
  line(pad.left, H - pad.bottom, W - pad.right, H - pad.bottom);
  line(pad.left, pad.top, pad.left, H - pad.bottom);
  line(W - pad.right, pad.top, W - pad.right, H - pad.bottom);
  // Ticks: depth along the line of sight below, window depth on the left,
  // the stored integer on the right.
  for (const d of ticksOf(near, far, log)) {
    line(px(d), H - pad.bottom, px(d), H - pad.bottom + 5, { class: 'x-tick' });
    text(px(d), H - pad.bottom + 18, fmt(d), 'middle', { class: 'x-tick-label' });
  }
  for (const depth of [0, 0.25, 0.5, 0.75, 1]) {
    line(pad.left - 5, py(depth), pad.left, py(depth));
    text(pad.left - 8, py(depth) + 4, fmt(depth), 'end');
    line(W - pad.right, py(depth), W - pad.right + 5, py(depth));
    text(W - pad.right + 8, py(depth) + 4, String(Math.round(depth * DEPTH_STEPS)), 'start');
  }
  // Near and far each at its own end of the axis, whichever way round.
  const nearAtLeft = near <= far;
  text(px(near), H - pad.bottom + 34, `near ${fmt(near)}`, nearAtLeft ? 'start' : 'end', { class: 'near-label' });
  text(px(far), H - pad.bottom + 34, `far ${fmt(far)}`, nearAtLeft ? 'end' : 'start', { class: 'far-label' });
  text((pad.left + W - pad.right) / 2, H - 6, log ? 'depth along the line of sight (log scale)' : 'depth along the line of sight', 'middle');
  svg.append(svgElement('polyline', { points: points.map((p) => `${px(p.d).toFixed(1)},${py(p.depth).toFixed(1)}`).join(' '), class: 'curve' }));
  const half = halfDepthAt(rows);
  if ((half - near) * (half - far) <= 0) {
    line(px(half), py(0.5), px(half), H - pad.bottom, { 'stroke-dasharray': '4 3', class: 'half' });
    line(pad.left, py(0.5), px(half), py(0.5), { 'stroke-dasharray': '4 3' });
  }
  for (const t of profile.triangles.filter((tri) => tri.inside)) {
    svg.append(svgElement('circle', { cx: px(t.distance).toFixed(1), cy: py(windowDepthAt(rows, t.distance)).toFixed(1), r: '6', fill: css(t.color), stroke: '#000', 'data-first': String(t.first) }));
  }
  svg.setAttribute('aria-label', `Window depth, 0 at near ${fmt(near)} and 1 at far ${fmt(far)}, and the integer the buffer stores, against the depth along the line of sight${log ? ' on a log scale' : ''}. ${words}`);
  const names = profile.triangles.filter((tri) => tri.inside).map((tri) => primitiveNameOf(facts.vertices[tri.first - 1]));
  const caption = `Window depth (left, 0 to 1) and the ${DEPTH_BITS}-bit integer stored (right) against the depth along the line of sight${names.length ? `, with the ${names.join(', the ')} at their mean depths` : ''}`;
  return [el('figure', { class: 'depth depth-curve-figure' }, el('figcaption', { text: caption }), scrollBox('The depth curve', svg)), el('p', { class: 'note half-words', text: words })];
}
