// A vertex's verdict, decided once and worded here for every part of the
// page that speaks of it: the vertex table, the selected vertex's words, the
// depth paragraph, the comparison and the lesson. A vertex is
// - drawn: inside the view volume, and its own line or triangle is what the
//   window shows at its sample pixel;
// - hidden: inside, but another primitive wins the depth test there;
// - uncovered: inside, but its own primitive covers no pixel centre there
//   (a scene smaller than a pixel, a line seen end on), so the window shows
//   the cleared background;
// - behind: behind the eye (clip w < 0), which clipping drops;
// - at the eye: in the plane of the eye (w = 0), with no window position;
// - clipped: outside one or more of the six planes.
// vertex.sample is what the page's rasterization found at its sample pixel
// (visibility.js hiddenOf). No DOM here: node --test runs this module.
import { fmt, tuple } from './numbers.js';
import { primitiveNameOf } from './visibility.js';

export const DRAWN = 'drawn';
export const HIDDEN = 'hidden';
export const UNCOVERED = 'uncovered';
export const BEHIND = 'behind';
export const AT_EYE = 'at the eye';
export const CLIPPED = 'clipped';

// The one decision: { kind, by } (by: the hiding primitive's name, or the
// planes a clipped vertex lies outside).
export function verdictOf(vertex) {
  if (vertex.inside) {
    if (vertex.hidden_by) return { kind: HIDDEN, by: vertex.hidden_by };
    if (vertex.sample?.background) return { kind: UNCOVERED, by: null };
    return { kind: DRAWN, by: null };
  }
  if (vertex.behind) return { kind: BEHIND, by: null };
  if (!vertex.clipped_by.length) return { kind: AT_EYE, by: null };
  return { kind: CLIPPED, by: vertex.clipped_by };
}

// Why the vertex's own primitive covers no pixel centre at its pixel.
const uncoveredWhy = (vertex) => (vertex.sample?.end_on ? 'its own line, seen end on, is shorter than a pixel and covers none' : `its own ${vertex.sample?.own ?? 'primitive'} covers no pixel centre there`);

// The verdict as the vertex table's column writes it.
export function verdictCell(vertex) {
  const { kind, by } = verdictOf(vertex);
  if (kind === DRAWN) return 'inside, drawn';
  if (kind === HIDDEN) return `inside, hidden by the ${by}`;
  if (kind === UNCOVERED) return `inside, not drawn: ${uncoveredWhy(vertex)}`;
  if (kind === BEHIND) return 'clipped: behind the eye (w < 0)';
  if (kind === AT_EYE) return 'clipped: in the plane of the eye (w = 0)';
  return `clipped: outside ${by.join(', ')}`;
}

// How many vertices have each verdict, in words, drawn first and clipped
// last: "2 drawn, 9 hidden by the red triangle and 4 clipped".
const TALLY_ORDER = [DRAWN, HIDDEN, UNCOVERED, BEHIND, AT_EYE, CLIPPED];
const tallyWords = ({ kind, by }) => ({ [HIDDEN]: `hidden by the ${by}`, [UNCOVERED]: 'inside but not drawn', [BEHIND]: 'behind the eye', [AT_EYE]: 'in the plane of the eye' })[kind] ?? kind;
export function verdictTally(vertices) {
  const counts = new Map();
  const verdicts = vertices.map(verdictOf).sort((a, b) => TALLY_ORDER.indexOf(a.kind) - TALLY_ORDER.indexOf(b.kind));
  for (const verdict of verdicts) counts.set(tallyWords(verdict), (counts.get(tallyWords(verdict)) ?? 0) + 1);
  const parts = [...counts].map(([words, n]) => `${n} ${words}`);
  return parts.length > 1 ? `${parts.slice(0, -1).join(', ')} and ${parts.at(-1)}` : (parts[0] ?? 'no vertex');
}

// What the depth buffer holds at each inside vertex's pixel, in one
// paragraph: the hiding primitive's depth, the cleared depth where nothing
// covers the pixel, or the vertex's own primitive's.
export function depthParagraph(vertices) {
  const numbered = vertices.map((vertex, i) => [vertex, i + 1, verdictOf(vertex)]);
  const hidden = numbered.filter(([, , v]) => v.kind === HIDDEN);
  const uncovered = numbered.filter(([, , v]) => v.kind === UNCOVERED);
  const drawn = numbered.filter(([, , v]) => v.kind === DRAWN);
  if (!hidden.length && !uncovered.length) {
    if (!drawn.length) return 'Here no vertex is inside the view volume, so the buffer holds none of their depths.';
    return 'Here every vertex inside is drawn: at its pixel the buffer holds the depth of its own line or triangle, next to the vertex\u2019s.';
  }
  const parts = [];
  if (hidden.length) {
    const which = hidden.map(([, n, v]) => `vertex ${n} is hidden by the ${v.by}`).join(', ');
    parts.push(`Here ${which}: at ${hidden.length > 1 ? 'their pixels' : 'its pixel'} the buffer holds the hiding primitive\u2019s depth, not the one in the table.`);
  }
  if (uncovered.length) {
    const list = countedList(uncovered.map(([, n]) => n));
    const verb = uncovered.length > 1 ? 'are' : 'is';
    parts.push(`${hidden.length ? 'And' : 'Here'} ${list} ${verb} inside but not drawn: ${uncovered.length > 1 ? 'their own lines and triangles cover' : `its own ${uncovered[0][0].sample?.own ?? 'primitive'} covers`} no pixel centre there, so at ${uncovered.length > 1 ? 'their pixels' : 'its pixel'} the buffer keeps the cleared depth, 1, unless something else is drawn there.`);
  }
  return parts.join(' ');
}

// "vertex 3", "vertices 1, 2 and 5".
function countedList(numbers) {
  if (numbers.length === 1) return `vertex ${numbers[0]}`;
  return `vertices ${numbers.slice(0, -1).join(', ')} and ${numbers.at(-1)}`;
}

// How a vertex's verdict at its pixel changed from one setting to another,
// for the comparison; null when it did not.
export function verdictChange(number, was, now) {
  const [a, b] = [verdictOf(was), verdictOf(now)];
  const shown = (v) => (v.kind === HIDDEN ? `hidden by the ${v.by}` : v.kind);
  if (!was.inside || !now.inside || shown(a) === shown(b)) return null;
  if (b.kind === HIDDEN) return `vertex ${number} is hidden by the ${b.by} now`;
  if (b.kind === UNCOVERED) return `vertex ${number} is no longer drawn: ${uncoveredWhy(now)}`;
  if (a.kind === HIDDEN) return `vertex ${number} is no longer hidden`;
  return `vertex ${number} is drawn now`;
}

// How what clipping keeps of a primitive changed from one setting to
// another: `was` and `now` corners (or ends) kept.
export function keptChange(name, was, now) {
  if (now === 0) return `the ${name} is no longer drawn: clipping leaves nothing of it`;
  if (was === 0) return `the ${name} is drawn now`;
  return `clipping leaves the ${name} ${now} corners, not ${was}`;
}

// When clipping keeps nothing of any primitive in one of two settings:
// `was` and `now` primitives kept something, of `total`.
export function wholeSceneChange(was, now, total) {
  if (now === 0) return `clipping leaves nothing of any of the ${total} lines and triangles now, where it kept something of ${was}`;
  return `clipping keeps something of ${now} of the ${total} lines and triangles now, where it kept nothing`;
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
// `reversed`: far lies nearer than near, so window depth grows toward the eye.
export function vertexWords(vertex, number, name, viewport, reversed = false) {
  const [vx, vy, vw, vh] = viewport;
  const w = vertex.window;
  const head = `Vertex ${number}, ${name}, at ${tuple(vertex.world)}`;
  const { kind } = verdictOf(vertex);
  if (kind === BEHIND) return { text: `${head}: behind the eye (w < 0): clipping drops it; it has no window position.`, at: null };
  const inside = w && w[0] >= vx && w[0] <= vx + vw && w[1] >= vy && w[1] <= vy + vh;
  // A mark just off the window's edge is still shown, beside the picture.
  const near = w && w[0] >= vx - 40 && w[0] <= vx + vw + 40 && w[1] >= vy - 40 && w[1] <= vy + vh + 40;
  const where = w ? `window (${fmt(w[0])}, ${fmt(w[1])}), depth ${fmt(w[2])}` : 'no window position (it lies in the plane of the eye)';
  const planes = `${vertex.clipped_by.join(' and ')} plane${vertex.clipped_by.length > 1 ? 's' : ''}`;
  let verdict;
  if (vertex.inside) verdict = `${insideWords(vertex, reversed)}.`;
  else if (kind === AT_EYE) verdict = 'not drawn: clipping drops it.';
  else if (inside) verdict = `not drawn: it lies outside the ${planes}, although it falls inside the window (dashed ring).`;
  else if (near) verdict = `not drawn: it lies outside the ${planes}, just outside the window (dashed ring).`;
  else verdict = `not drawn: it lies outside the ${planes}${w ? ', and outside the window' : ''}.`;
  const at = near ? { left: (100 * (w[0] - vx)) / vw, top: (100 * (vh - (w[1] - vy))) / vh } : null;
  return { text: `${head}: ${where}; ${verdict}`, at };
}

// An inside vertex at its sample pixel: drawn there, or what the window
// shows there instead and why. GL_LEQUAL lets a later primitive at an equal
// stored depth replace an earlier one.
function insideWords(vertex, reversed) {
  const s = vertex.sample;
  const { kind, by } = verdictOf(vertex);
  if (!s) return kind === HIDDEN ? `inside the view volume, but hidden there by the ${by}` : 'inside the view volume and drawn at its pixel';
  const pixel = `(${s.pixel[0]}, ${s.pixel[1]})`;
  const own = `its own ${s.own}`;
  if (kind === UNCOVERED) return `inside the view volume, but the window shows the cleared background at its pixel ${pixel}: ${uncoveredWhy(vertex)}`;
  if (kind === DRAWN) return `inside the view volume and drawn at its pixel ${pixel}, ${fmt(s.moved)} px inside ${own}`;
  const hider = `the ${by}`;
  if (s.end_on) return `inside the view volume, but the window shows ${hider} at its pixel ${pixel}: ${uncoveredWhy(vertex)}`;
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
    return `inside the view volume, but ${at}: its line lies in that triangle\u2019s plane, so the two have the same depth there but for rounding (window depth ${fmt(s.hider_depth)} against ${fmt(s.own_depth)}), and the window shows the ${by}`;
  }
  const flipped = reversed ? '; with far nearer than near, window depth grows toward the eye, so the farther surface wins' : '';
  return `inside the view volume, but ${at}, which wins the depth test there (window depth ${fmt(s.hider_depth)} against ${fmt(s.own_depth)} for ${own})${flipped}`;
}

// A new vertex of clipping in words, and its mark's place: where it lies
// in the world (made.world: its clip coordinates taken back through the
// inverse of projection x modelview) and in the window.
export function newVertexWords(made, primitive, viewport) {
  const [vx, vy, vw, vh] = viewport;
  const { window: w, world } = made;
  const text = `New vertex of the ${primitive}, made where one of its edges crosses the ${made.made_by} plane, at ${world ? tuple(world) : 'no point (the matrices have no inverse)'} in the world: window (${fmt(w[0])}, ${fmt(w[1])}), depth ${fmt(w[2])}; a corner of what clipping keeps, drawn.`;
  return { text, at: { left: (100 * (w[0] - vx)) / vw, top: (100 * (vh - (w[1] - vy))) / vh } };
}

// A cut primitive that clipping drops whole, in words.
export function droppedWords(name, c, vertices) {
  // Wholly behind the eye, no plane says where it lies: every plane fails.
  const behind = c.vertices.every((n) => vertices[n - 1].clip[3] < 0);
  // (Behind the eye the left plane may still keep a vertex: then the plane
  // that drops it is a later one.)
  const first = c.dropped_by === 'left' ? ', the first one tried' : '';
  const why = behind ? `: it lies wholly behind the eye (w < 0), so nothing of it is inside the ${c.dropped_by} plane${first}` : `, nothing of it is inside the ${c.dropped_by} plane`;
  return `${name}: dropped${why}.`;
}

// What the outside view's legend says of the outline over the window.
export const OUTLINE_LEGEND =
  'the same outline is solid where the window shows it and dashed where another surface wins the depth test there (a nearer one, unless far lies nearer than near); its new vertices are yellow dots, with a count beside a dot that stands for several within 8 pixels of each other.';
