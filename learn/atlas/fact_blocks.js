// The blocks of a view's section that put its facts into words and
// pictures: each vertex named and placed, what clipping keeps of each cut
// primitive (listed, and outlined over the window), and the depth plot.
import { css, el, scrollBox, tuple } from './elements.js';
import { fmt } from './numbers.js';
import { depthProfile, DEPTH_BITS } from './depth.js';

// A primitive in words, by its first vertex: the x axis, the red triangle.
function primitiveName(vertices, number) {
  const name = vertexName(vertices, number - 1);
  return vertices[number - 1].primitive === 'line' ? name.replace(/, (origin|far end)$/, '') : name.replace(/, .*$/, '');
}

const SVG = 'http://www.w3.org/2000/svg';
// The outline of what clipping leaves of each cut triangle and line, over a
// picture of the window (800 x 600, y from the bottom).
export function outlineOf(clipped, viewport) {
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('class', 'clip-outline');
  svg.setAttribute('viewBox', `0 0 ${viewport[2]} ${viewport[3]}`);
  svg.setAttribute('aria-hidden', 'true');
  for (const c of clipped) {
    if (!c.result.length) continue;
    const shape = document.createElementNS(SVG, c.primitive === 'line' ? 'polyline' : 'polygon');
    shape.setAttribute('points', c.result.map((v) => `${v.window[0] - viewport[0]},${viewport[3] - (v.window[1] - viewport[1])}`).join(' '));
    svg.append(shape);
    for (const v of c.result.filter((r) => r.vertex === null)) {
      const dot = document.createElementNS(SVG, 'circle');
      dot.setAttribute('cx', v.window[0] - viewport[0]);
      dot.setAttribute('cy', viewport[3] - (v.window[1] - viewport[1]));
      dot.setAttribute('r', '6');
      svg.append(dot);
    }
  }
  return svg;
}

// The list of what clipping leaves: for each cut primitive its vertices, old
// and new, with their clip, device and window coordinates.
export function clippedList(clipped, vertices) {
  if (!clipped.length) return [el('p', { class: 'note', text: 'No primitive crosses a clip plane: every line and triangle is drawn whole.' })];
  return clipped.map((c) => {
    const name = `The ${primitiveName(vertices, c.vertices[0])} (vertices ${c.vertices.join(', ')})`;
    const block = el('div', { class: 'clipped-primitive', 'data-vertices': c.vertices.join(','), 'data-dropped': c.dropped_by ?? '' });
    if (c.dropped_by) {
      block.append(el('p', { text: `${name}: dropped, nothing of it is inside the ${c.dropped_by} plane.` }));
      return block;
    }
    const added = c.result.filter((r) => r.vertex === null).length;
    const head = el('p', { text: `${name}: cut to ${c.result.length} vertices, ${added} of them new.` });
    const table = el('table', { class: 'clipped' });
    table.append(el('thead', {}, el('tr', {}, ...['vertex', 'clip', 'device', 'window'].map((h) => el('th', { scope: 'col', text: h })))));
    const body = el('tbody');
    for (const r of c.result) {
      const what = r.vertex === null ? `new, on the ${r.made_by} plane` : `${r.vertex} (${vertexName(vertices, r.vertex - 1)})`;
      body.append(el('tr', { class: r.vertex === null ? 'new' : '' }, el('th', { scope: 'row', text: what }), ...[r.clip, r.ndc, r.window].map((x) => el('td', { text: tuple(x) }))));
    }
    table.append(body);
    block.append(head, scrollBox(`${name}, as clipped`, table));
    return block;
  });
}

// What a vertex of the scene is, in words: an axis's origin or far end (the
// axis by its colour), or a triangle's corner (the triangle by its colour,
// the corner by where it lies in it).
const COLOUR_NAMES = [['red', [1, 0, 0]], ['green', [0, 1, 0]], ['blue', [0, 0, 1]]];
const AXES = { red: 'x', green: 'y', blue: 'z' };
export function vertexName(vertices, i) {
  const vertex = vertices[i];
  const colour = COLOUR_NAMES.find(([, rgb]) => rgb.every((c, k) => c === vertex.color[k]))?.[0] ?? 'coloured';
  if (vertex.primitive === 'line') {
    const end = vertex.world.some((c) => c !== 0) ? 'far end' : 'origin';
    return `${AXES[colour] ?? colour} axis, ${end}`;
  }
  const first = i - (vertices.slice(0, i + 1).filter((v) => v.primitive === 'triangle').length - 1) % 3;
  const corners = vertices.slice(first, first + 3).map((v) => v.world);
  const top = Math.max(...corners.map((c) => c[1]));
  const left = Math.min(...corners.map((c) => c[0]));
  const where = vertex.world[1] === top ? 'apex' : vertex.world[0] === left ? 'left corner' : 'right corner';
  return `${colour} triangle, ${where}`;
}

// Where a vertex lies against the window, in words, and the mark's place.
export function vertexWords(vertex, number, name, viewport) {
  const [vx, vy, vw, vh] = viewport;
  const w = vertex.window;
  const inside = w && w[0] >= vx && w[0] <= vx + vw && w[1] >= vy && w[1] <= vy + vh;
  // A mark just off the window's edge is still shown, beside the picture.
  const near = w && w[0] >= vx - 40 && w[0] <= vx + vw + 40 && w[1] >= vy - 40 && w[1] <= vy + vh + 40;
  const where = w ? `window (${fmt(w[0])}, ${fmt(w[1])}), depth ${fmt(w[2])}` : 'no window position (it lies in the plane of the eye)';
  const planes = vertex.clipped_by.join(' and ');
  let verdict;
  if (vertex.visible) verdict = 'visible.';
  else if (inside) verdict = `not drawn: it lies beyond the ${planes} plane, although it falls inside the window (dashed ring).`;
  else if (near) verdict = `not drawn: it lies beyond the ${planes} plane, just outside the window (dashed ring).`;
  else verdict = `not drawn: it lies beyond the ${planes} plane${w ? ', and outside the window' : ''}.`;
  const at = near ? { left: (100 * (w[0] - vx)) / vw, top: (100 * (vh - (w[1] - vy))) / vh } : null;
  return { text: `Vertex ${number}, ${name}, at ${tuple(vertex.world)}: ${where}; ${verdict}`, at };
}

// The depth buffer's step against the distance from the eye, from near to
// far, with the scene's triangles on it, and each triangle's step in words.
export function depthPlot(facts, state, vertices) {
  const { near, far } = state.values;
  const profile = depthProfile(facts.projection.rows, facts.perspective, near, far, facts.vertices);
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
  const svg = document.createElementNS(SVG, 'svg');
  svg.setAttribute('viewBox', `0 0 ${W} ${H}`);
  svg.setAttribute('class', 'depth-plot');
  svg.setAttribute('role', 'img');
  const words = profile.triangles.map((t) => `${primitiveName(vertices, t.first)} at distance ${fmt(t.distance)}: one step spans ${fmt(t.step)} units`);
  svg.setAttribute('aria-label', `One step of the depth buffer against the distance from the eye, from ${fmt(near)} to ${fmt(far)}${facts.perspective ? ', both scales logarithmic' : ''}: ${fmt(ys[0])} units at the near end, ${fmt(ys.at(-1))} at the far end. ${words.join('; ')}.`);
  const path = document.createElementNS(SVG, 'polyline');
  path.setAttribute('points', profile.curve.map(([d, step]) => `${px(d).toFixed(1)},${py(step).toFixed(1)}`).join(' '));
  path.setAttribute('class', 'curve');
  svg.append(path);
  const text = (x, y, content, anchor = 'start') => {
    const t = document.createElementNS(SVG, 'text');
    t.setAttribute('x', x);
    t.setAttribute('y', y);
    t.setAttribute('text-anchor', anchor);
    t.textContent = content;
    svg.append(t);
  };
  text(pad.left, H - 8, `near ${fmt(near)}`);
  text(W - pad.right, H - 8, `far ${fmt(far)}`, 'end');
  text((pad.left + W - pad.right) / 2, H - 8, facts.perspective ? 'distance from the eye (log scale)' : 'distance from the eye', 'middle');
  text(pad.left - 6, py(ys.at(-1)) + 4, fmt(ys.at(-1)), 'end');
  text(pad.left - 6, py(ys[0]) + 4, fmt(ys[0]), 'end');
  for (const t of profile.triangles.filter((tri) => tri.distance > 0 && tri.inside)) {
    const dot = document.createElementNS(SVG, 'circle');
    dot.setAttribute('cx', px(t.distance).toFixed(1));
    dot.setAttribute('cy', py(t.step).toFixed(1));
    dot.setAttribute('r', '6');
    dot.setAttribute('fill', css(t.color));
    dot.setAttribute('stroke', '#000');
    svg.append(dot);
  }
  const list = el('ul', { class: 'depth-steps' }, ...profile.triangles.map((t, i) => el('li', { text: `${words[i]}${t.inside ? '' : ' (outside near ... far: not stored)'}.` })));
  return [el('figure', { class: 'depth' }, el('figcaption', { text: `One step of the ${DEPTH_BITS}-bit depth buffer, in scene units along the line of sight, against the distance from the eye` }), svg), list];
}

