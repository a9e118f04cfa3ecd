// The blocks of a view's section that put its facts into words and
// pictures: each vertex named and placed, what clipping keeps of each cut
// primitive (listed, and outlined over the window), and the depth plot.
import { css, el, scrollBox, tuple } from './elements.js';
import { fmt } from './numbers.js';
import { depthProfile, DEPTH_BITS } from './depth.js';
import { edgeRuns, primitivesOf } from './visibility.js';

// A primitive in words, by its first vertex: the x axis, the red triangle.
function primitiveName(vertices, number) {
  const name = vertexName(vertices, number - 1);
  return vertices[number - 1].primitive === 'line' ? name.replace(/, (origin|far end)$/, '') : name.replace(/, .*$/, '');
}

const SVG = 'http://www.w3.org/2000/svg';
const svgElement = (tag, attributes) => {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  return node;
};

// New vertices closer than this to each other (in window pixels) share one
// dot, with their count beside it.
export const CLUSTER_PIXELS = 8;

// What the outside view's legend says of the outline.
export const OUTLINE_LEGEND =
  'what clipping keeps of a cut line or triangle outlined in black, solid where the window shows it and dashed where a nearer surface hides it; its new vertices as yellow dots, with a count beside a dot that stands for several within 8 pixels of each other.';

// The outline of what clipping leaves of each cut triangle and line, over a
// picture of the window (800 x 600, y from the bottom). With the vertices
// of the setting, each edge is solid where the window shows it and dashed
// where a nearer primitive covers it (the page's own rasterization).
export function outlineOf(clipped, viewport, vertices = null) {
  const svg = svgElement('svg', { class: 'clip-outline', viewBox: `0 0 ${viewport[2]} ${viewport[3]}`, 'aria-hidden': 'true' });
  const toPicture = ([x, y]) => [x - viewport[0], viewport[3] - (y - viewport[1])];
  const primitives = vertices ? primitivesOf(vertices, clipped) : null;
  const added = [];
  for (const c of clipped) {
    if (!c.result.length) continue;
    const shape = svgElement(c.primitive === 'line' ? 'polyline' : 'polygon', { points: c.result.map((v) => toPicture(v.window).join(',')).join(' ') });
    svg.append(shape);
    if (primitives) {
      // The shape stays for its points; the runs below are what shows.
      shape.setAttribute('style', 'stroke: none');
      const index = primitives.findIndex((p) => p.first === c.vertices[0]);
      for (const run of edgeRuns(primitives, index)) {
        const [x1, y1] = toPicture(run.from);
        const [x2, y2] = toPicture(run.to);
        const style = `stroke: #000; stroke-width: 3; stroke-dasharray: ${run.hidden ? '7 5' : 'none'}`;
        svg.append(svgElement('line', { class: run.hidden ? 'hidden-run' : 'drawn-run', x1, y1, x2, y2, style }));
      }
    }
    added.push(...c.result.filter((r) => r.vertex === null).map((r) => toPicture(r.window)));
  }
  for (const cluster of clustersOf(added)) {
    const [cx, cy] = [0, 1].map((k) => cluster.reduce((sum, p) => sum + p[k], 0) / cluster.length);
    svg.append(svgElement('circle', { cx, cy, r: '6', 'data-count': String(cluster.length) }));
    if (cluster.length > 1) {
      const count = svgElement('text', { x: cx + 9, y: cy - 7, class: 'count', style: 'font: bold 16px sans-serif; fill: #000; stroke: #ff0; stroke-width: 3; paint-order: stroke' });
      count.textContent = `\u00d7${cluster.length}`;
      svg.append(count);
    }
  }
  return svg;
}

// Points grouped so that each lies within CLUSTER_PIXELS of its group's
// first point.
function clustersOf(points) {
  const clusters = [];
  for (const p of points) {
    const near = clusters.find((c) => Math.hypot(c[0][0] - p[0], c[0][1] - p[1]) < CLUSTER_PIXELS);
    if (near) near.push(p);
    else clusters.push([p]);
  }
  return clusters;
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
// A vertex inside is drawn at its pixel or hidden there by a nearer
// primitive (with both depths when the vertex carries its hider's).
export function vertexWords(vertex, number, name, viewport) {
  const [vx, vy, vw, vh] = viewport;
  const w = vertex.window;
  const head = `Vertex ${number}, ${name}, at ${tuple(vertex.world)}`;
  if (vertex.behind) return { text: `${head}: behind the eye (w < 0): clipping drops it; it has no window position.`, at: null };
  const inside = w && w[0] >= vx && w[0] <= vx + vw && w[1] >= vy && w[1] <= vy + vh;
  // A mark just off the window's edge is still shown, beside the picture.
  const near = w && w[0] >= vx - 40 && w[0] <= vx + vw + 40 && w[1] >= vy - 40 && w[1] <= vy + vh + 40;
  const where = w ? `window (${fmt(w[0])}, ${fmt(w[1])}), depth ${fmt(w[2])}` : 'no window position (it lies in the plane of the eye)';
  const planes = `${vertex.clipped_by.join(' and ')} plane${vertex.clipped_by.length > 1 ? 's' : ''}`;
  let verdict;
  if (vertex.inside && !vertex.hidden_by) verdict = 'inside the view volume and drawn at its pixel.';
  else if (vertex.inside) verdict = `inside the view volume, but hidden there by the ${vertex.hidden_by}${hiderDepths(vertex)}.`;
  else if (inside) verdict = `not drawn: it lies beyond the ${planes}, although it falls inside the window (dashed ring).`;
  else if (near) verdict = `not drawn: it lies beyond the ${planes}, just outside the window (dashed ring).`;
  else verdict = `not drawn: it lies beyond the ${planes}${w ? ', and outside the window' : ''}.`;
  const at = near ? { left: (100 * (w[0] - vx)) / vw, top: (100 * (vh - (w[1] - vy))) / vh } : null;
  return { text: `${head}: ${where}; ${verdict}`, at };
}

// The hider's depth at the vertex's pixel against that of the vertex's own
// line or triangle there, when known: nearer, or drawn later at the same
// stored depth (the viewer's depth test lets a later primitive at equal
// depth replace an earlier one).
function hiderDepths(vertex) {
  if (vertex.hider_depth === null || vertex.hider_depth === undefined) return '';
  const own = vertex.primitive === 'line' ? 'line' : 'triangle';
  if (vertex.own_depth === null || vertex.own_depth === undefined) return `, whose depth there is ${fmt(vertex.hider_depth)}`;
  if (vertex.hider_depth_buffer === vertex.own_depth_buffer) return `, drawn later at the same stored depth there (${fmt(vertex.hider_depth)})`;
  return `, which is nearer there (depth ${fmt(vertex.hider_depth)} against ${fmt(vertex.own_depth)} for its own ${own})`;
}

// The depth buffer's step against the distance from the eye, from near to
// far (either way round: far may lie nearer than near, and a box's near may
// be negative), with the scene's triangles on it, and each triangle's depth
// along the line of sight in words.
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
  const svg = svgElement('svg', { viewBox: `0 0 ${W} ${H}`, class: 'depth-plot', role: 'img' });
  const words = profile.triangles.map((t) => triangleDepthWords(t, primitiveName(vertices, t.first), facts.perspective, near > far));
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
  return [el('figure', { class: 'depth' }, el('figcaption', { text: `One step of the ${DEPTH_BITS}-bit depth buffer, in scene units along the line of sight, against the depth along the line of sight` }), svg), list];
}

// A triangle's depth in words: the mean over its corners, its nearest
// corner (where a near plane would start to cut it; behind the eye, for a
// perspective, when that depth is not positive). With near beyond far the
// near plane keeps what lies nearer than it, so it would start to cut at
// the farthest corner, which is then said too. The buffer's step is given
// where the mean lies between near and far.
function triangleDepthWords(t, name, perspective, reversed) {
  let corner;
  if (perspective && t.nearest <= 0) corner = `its nearest corner at ${fmt(t.nearest)}, behind the eye`;
  else if (reversed) corner = `its nearest corner at ${fmt(t.nearest)} and its farthest at ${fmt(t.farthest)}, where the near plane, beyond far here, would start to cut it`;
  else corner = `its nearest corner at ${fmt(t.nearest)}, where a near plane would start to cut it`;
  const step = t.inside ? `; one step of the buffer spans ${fmt(t.step)} units there` : ' (on average outside near \u2026 far: not stored there)';
  return `the ${name}: depth along the line of sight ${fmt(t.distance)} on average, ${corner}${step}`;
}
