// The sentences that sum a setting up: its caption and what becomes of its
// vertices, worded as viewer-explain words them, and a view's name. No DOM here: node --test
// runs this module.
import { tuple } from './numbers.js';

// A view by its number, as the page names it: '0' is the default view.
export const viewName = (view) => (view === '0' ? 'default view' : `view ${view}`);

// "view 1, tried: gluPerspective(...), eye (...) looking along (...)".
export const captionOf = (name, call, eye, direction) => `${name}, tried: ${call}, eye ${tuple(eye)} looking along ${tuple(direction)}`;

// The sentence that sums a view's vertices up, as viewer-explain says it:
// how many vertices are inside, and of the lines and triangles how many lie
// wholly inside, are cut by a clip plane, or are dropped whole. `clipped`
// is clippedOf's list (every primitive not wholly inside).
export function summaryOf(vertices, clipped) {
  const n = vertices.length;
  const inside = vertices.filter((v) => v.inside).length;
  const primitives = countPrimitives(vertices);
  const dropped = clipped.filter((c) => c.dropped_by).length;
  const cut = clipped.length - dropped;
  const whole = primitives - clipped.length;
  if (vertices.every((v) => v.clipped_by.includes('far'))) {
    return `Every one of the ${n} vertices lies outside the far plane: the whole scene is clipped away and the window shows only the cleared white background.`;
  }
  if (dropped === primitives) {
    return `None of the ${n} vertices is inside the view volume, and clipping leaves nothing of any line or triangle: the window shows only the cleared white background.`;
  }
  if (inside === n) return `All ${n} vertices are inside the view volume.`;
  const sentences = [inside === 0 ? `None of the ${n} vertices is inside the view volume.` : `${inside} of ${n} vertices ${inside === 1 ? 'is' : 'are'} inside the view volume.`];
  const of = (count) => `${count} of the ${primitives} lines and triangles`;
  if (whole > 0) sentences.push(`${of(whole)} ${whole === 1 ? 'lies' : 'lie'} wholly inside.`);
  // Every one of them cut reads "All 6", not "6 of the 6".
  if (cut === primitives) sentences.push(`All ${primitives} lines and triangles cross a clip plane: GL cuts them there and draws the part inside.`);
  else if (cut > 0) sentences.push(`${of(cut)} ${cut === 1 ? 'crosses a clip plane: GL cuts it' : 'cross a clip plane: GL cuts them'} there and draws the part inside.`);
  if (dropped > 0) sentences.push(`${of(dropped)} ${dropped === 1 ? 'lies wholly outside and is dropped' : 'lie wholly outside and are dropped'}.`);
  return sentences.join(' ');
}

// The number of lines and triangles among the vertices (two a line, three a
// triangle, in order).
function countPrimitives(vertices) {
  let count = 0;
  for (let first = 0; first < vertices.length; first += vertices[first].primitive === 'line' ? 2 : 3) ++count;
  return count;
}
