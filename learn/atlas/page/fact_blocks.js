// The blocks of a view's section that put its facts into words and
// pictures: each vertex named and placed, what clipping keeps of each cut
// primitive (listed, and outlined over the window), and the depth plot.
import { css, el, scrollBox, tuple } from './elements.js';
import { fmt } from '../model/numbers.js';
import { depthCurve, depthProfile, DEPTH_BITS, DEPTH_STEPS, halfDepthAt, halfWords, ticksOf, triangleDepthWords, windowDepthAt } from '../model/depth.js';
import { edgeRuns, primitiveNameOf, primitivesOf } from '../model/visibility.js';

// A primitive in words, by its first vertex: the x axis, the red triangle.
const primitiveName = (vertices, number) => primitiveNameOf(vertices[number - 1]);

const SVG = 'http://www.w3.org/2000/svg';
const svgElement = (tag, attributes) => {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  return node;
};

// New vertices closer than this to each other (in window pixels) share one
// dot, with their count beside it.
const CLUSTER_PIXELS = 8;

// What the outside view's legend says of the outline.
export const OUTLINE_LEGEND =
  'the same outline is solid where the window shows it and dashed where another surface wins the depth test there (a nearer one, unless far lies nearer than near); its new vertices are yellow dots, with a count beside a dot that stands for several within 8 pixels of each other.';

// The outline of what clipping leaves of each cut triangle and line, over a
// picture of the window (800 x 600, y from the bottom). With the vertices
// of the setting, each edge is solid where the window shows it and dashed
// where another primitive wins the depth test there (the page's own
// rasterization).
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
      // In the window's 800 units: 11 px or more on a phone's picture.
      // Kept inside the picture: below a dot at its top edge, left of one
      // at its right edge.
      const [x, anchor] = cx > 700 ? [cx - 10, 'end'] : [cx + 10, 'start'];
      const count = svgElement('text', { x, y: cy < 60 ? cy + 52 : cy - 10, 'text-anchor': anchor, class: 'count', style: 'font: bold 52px sans-serif; fill: #000; stroke: #ff0; stroke-width: 8; paint-order: stroke' });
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
// and new, with their clip, device and window coordinates. A new vertex is
// a button: select({ first, at }) selects it (first: its primitive's first
// vertex, at: its place in the kept polygon); `selected` is the one
// selected, if any.
export function clippedList(clipped, vertices, select = null, selected = null, worldOf = null) {
  if (!clipped.length) return [el('p', { class: 'note', text: 'No primitive crosses a clip plane: every line and triangle is drawn whole.' })];
  return clipped.map((c) => {
    const name = `The ${primitiveName(vertices, c.vertices[0])} (vertices ${c.vertices.join(', ')})`;
    const block = el('div', { class: 'clipped-primitive', 'data-vertices': c.vertices.join(','), 'data-dropped': c.dropped_by ?? '' });
    if (c.dropped_by) {
      // Wholly behind the eye, no plane says where it lies: every plane fails.
      const behind = c.vertices.every((n) => vertices[n - 1].clip[3] < 0);
      // (Behind the eye the left plane may still keep a vertex: then the
      // plane that drops it is a later one.)
      const first = c.dropped_by === 'left' ? ', the first one tried' : '';
      const why = behind ? `: it lies wholly behind the eye (w < 0), so nothing of it is inside the ${c.dropped_by} plane${first}` : `, nothing of it is inside the ${c.dropped_by} plane`;
      block.append(el('p', { text: `${name}: dropped${why}.` }));
      return block;
    }
    const added = c.result.filter((r) => r.vertex === null).length;
    const head = el('p', { text: `${name}: cut to ${c.result.length} vertices, ${added} of them new.` });
    const table = el('table', { class: 'clipped' });
    // The world last: for a new vertex it is its clip coordinates taken
    // back through the inverse of projection x modelview.
    const heads = ['vertex', 'clip', 'device', 'window', ...(worldOf ? ['world'] : [])];
    table.append(el('thead', {}, el('tr', {}, ...heads.map((h) => el('th', { scope: 'col', text: h })))));
    const body = el('tbody');
    c.result.forEach((r, at) => {
      const world = worldOf ? [r.vertex !== null ? vertices[r.vertex - 1].world : worldOf(r.clip)] : [];
      const cells = [r.clip, r.ndc, r.window, ...world].map((x) => el('td', { text: tuple(x) }));
      if (r.vertex !== null) {
        body.append(el('tr', {}, el('th', { scope: 'row', text: `${r.vertex} (${vertexName(vertices, r.vertex - 1)})` }), ...cells));
        return;
      }
      const pressed = selected?.first === c.vertices[0] && selected.at === at;
      const button = el('button', { type: 'button', class: 'select-new', 'aria-pressed': String(pressed), text: `new, on the ${r.made_by} plane` });
      if (select) button.addEventListener('click', () => select({ first: c.vertices[0], at }));
      body.append(el('tr', { class: 'new', 'data-new': `${c.vertices[0]}.${at}` }, el('th', { scope: 'row' }, button), ...cells));
    });
    table.append(body);
    block.append(head, scrollBox(`${name}, as clipped`, table));
    return block;
  });
}

// A new vertex of clipping in words, and its mark's place: where it lies
// in the world (found by taking its clip coordinates back through the
// inverse of projection x modelview) and in the window.
export function newVertexWords(made, world, primitive, viewport) {
  const [vx, vy, vw, vh] = viewport;
  const w = made.window;
  const text = `New vertex of the ${primitive}, made where one of its edges crosses the ${made.made_by} plane, at ${world ? tuple(world) : 'no point (the matrices have no inverse)'} in the world: window (${fmt(w[0])}, ${fmt(w[1])}), depth ${fmt(w[2])}; a corner of what clipping keeps, drawn.`;
  return { text, at: { left: (100 * (w[0] - vx)) / vw, top: (100 * (vh - (w[1] - vy))) / vh } };
}

// What a vertex of the scene is, in words: an axis's origin or far end (the
// axis by its colour), or a triangle's corner (the triangle by its colour,
// the corner by where it lies in it).
export function vertexName(vertices, i) {
  const vertex = vertices[i];
  if (vertex.primitive === 'line') return `${primitiveNameOf(vertex)}, ${vertex.world.some((c) => c !== 0) ? 'far end' : 'origin'}`;
  const first = i - (vertices.slice(0, i + 1).filter((v) => v.primitive === 'triangle').length - 1) % 3;
  const corners = vertices.slice(first, first + 3).map((v) => v.world);
  const top = Math.max(...corners.map((c) => c[1]));
  const left = Math.min(...corners.map((c) => c[0]));
  const where = vertex.world[1] === top ? 'apex' : vertex.world[0] === left ? 'left corner' : 'right corner';
  return `${primitiveNameOf(vertex)}, ${where}`;
}

// Where a vertex lies against the window, in words, and the mark's place.
// A vertex inside is drawn at its sample pixel, or another primitive wins
// the depth test there; vertex.sample (visibility.js hiddenOf) says where
// and with which depths. `reversed`: far lies nearer than near, so window
// depth grows toward the eye.
export function vertexWords(vertex, number, name, viewport, reversed = false) {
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
  if (vertex.inside) verdict = `${insideWords(vertex, reversed)}.`;
  else if (inside) verdict = `not drawn: it lies outside the ${planes}, although it falls inside the window (dashed ring).`;
  else if (near) verdict = `not drawn: it lies outside the ${planes}, just outside the window (dashed ring).`;
  else verdict = `not drawn: it lies outside the ${planes}${w ? ', and outside the window' : ''}.`;
  const at = near ? { left: (100 * (w[0] - vx)) / vw, top: (100 * (vh - (w[1] - vy))) / vh } : null;
  return { text: `${head}: ${where}; ${verdict}`, at };
}

// An inside vertex at its sample pixel: drawn there, or which primitive
// the window shows there instead and why. GL_LEQUAL lets a later primitive
// at an equal stored depth replace an earlier one.
function insideWords(vertex, reversed) {
  const s = vertex.sample;
  if (!s) return vertex.hidden_by ? `inside the view volume, but hidden there by the ${vertex.hidden_by}` : 'inside the view volume and drawn at its pixel';
  const pixel = `(${s.pixel[0]}, ${s.pixel[1]})`;
  const own = `its own ${s.own}`;
  const endOn = 'its own line, seen end on, is shorter than a pixel and covers none';
  if (!vertex.hidden_by) {
    if (s.background && s.end_on) return `inside the view volume, but the window shows the cleared background at its pixel ${pixel}: ${endOn}`;
    if (s.background) return `inside the view volume, but the window shows the cleared background at its pixel ${pixel}: ${own} covers no pixel centre there`;
    return `inside the view volume and drawn at its pixel ${pixel}, ${fmt(s.moved)} px inside ${own}`;
  }
  const hider = `the ${vertex.hidden_by}`;
  if (s.end_on) return `inside the view volume, but the window shows ${hider} at its pixel ${pixel}: ${endOn}`;
  if (s.hider_depth === null) return `inside the view volume, but the window shows ${hider} at its pixel ${pixel}`;
  if (s.own_depth === null) return `inside the view volume, but the window shows ${hider} at its pixel ${pixel} (window depth ${fmt(s.hider_depth)}), where ${own} covers no pixel centre`;
  const at = `hidden at pixel ${pixel}, ${fmt(s.moved)} px inside ${own}, by ${hider}`;
  if (s.hider_depth_buffer === s.own_depth_buffer) {
    const plane = s.in_plane ? ': its line lies in that triangle\u2019s plane' : '';
    return `inside the view volume, but ${at}, drawn later at the same stored depth (the viewer\u2019s depth test passes equal depths${plane})`;
  }
  // A line in a triangle's plane has that triangle's depth wherever they
  // meet: what differs at the pixel is rounding, not which one is nearer.
  if (s.in_plane) {
    return `inside the view volume, but ${at}: its line lies in that triangle\u2019s plane, so the two have the same depth there but for rounding (window depth ${fmt(s.hider_depth)} against ${fmt(s.own_depth)}), and the window shows the ${vertex.hidden_by}`;
  }
  const flipped = reversed ? '; with far nearer than near, window depth grows toward the eye, so the farther surface wins' : '';
  return `inside the view volume, but ${at}, which wins the depth test there (window depth ${fmt(s.hider_depth)} against ${fmt(s.own_depth)} for ${own})${flipped}`;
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
  const words = profile.triangles.map((t) => triangleDepthWords(t, primitiveName(vertices, t.first), facts.perspective, near, far));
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
export function depthCurvePlot(facts, state, vertices) {
  const { near, far } = state.values;
  const rows = facts.projection.rows;
  const log = facts.perspective;
  const points = depthCurve(rows, log, near, far);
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
  const profile = depthProfile(rows, facts.perspective, near, far, facts.vertices);
  for (const t of profile.triangles.filter((tri) => tri.inside)) {
    svg.append(svgElement('circle', { cx: px(t.distance).toFixed(1), cy: py(windowDepthAt(rows, t.distance)).toFixed(1), r: '6', fill: css(t.color), stroke: '#000', 'data-first': String(t.first) }));
  }
  const words = halfWords(rows, facts.perspective, near, far);
  svg.setAttribute('aria-label', `Window depth, 0 at near ${fmt(near)} and 1 at far ${fmt(far)}, and the integer the buffer stores, against the depth along the line of sight${log ? ' on a log scale' : ''}. ${words}`);
  const names = profile.triangles.filter((tri) => tri.inside).map((tri) => primitiveName(vertices, tri.first));
  const caption = `Window depth (left, 0 to 1) and the ${DEPTH_BITS}-bit integer stored (right) against the depth along the line of sight${names.length ? `, with the ${names.join(', the ')} at their mean depths` : ''}`;
  return [el('figure', { class: 'depth depth-curve-figure' }, el('figcaption', { text: caption }), scrollBox('The depth curve', svg)), el('p', { class: 'note half-words', text: words })];
}
