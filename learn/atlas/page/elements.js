// The page's small building blocks, made from plain DOM: elements, a matrix
// table, a picture of a window, the line said in place of a drawing.
import { fmt, tuple } from '../model/numbers.js';

export const WIDTH = 800;
export const HEIGHT = 600;

import { viewName } from '../model/summaries.js';

export { viewName };

export { tuple };

export function el(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === 'text') node.textContent = value;
    else node.setAttribute(name, value);
  }
  for (const child of children) node.append(child);
  return node;
}

// Whether two entries of a matrix differ as the page writes them: entries
// that differ only beyond the shown digits are not marked.
export const differ = (a, b) => fmt(a) !== fmt(b);

// A matrix, row by row; entries that differ from `other` (another matrix's
// rows) are marked.
export function matrixTable(rows, other) {
  const table = el('table', { class: 'matrix' });
  const corner = el('td', { class: 'corner', 'aria-hidden': 'true' });
  table.append(el('thead', {}, el('tr', {}, corner, ...[1, 2, 3, 4].map((c) => el('th', { scope: 'col', text: `col ${c}` })))));
  const body = el('tbody');
  rows.forEach((row, r) => {
    const tr = el('tr', {}, el('th', { scope: 'row', text: `row ${r + 1}` }));
    row.forEach((value, c) => {
      const td = el('td', { text: fmt(value), title: String(value + 0), 'data-row': r, 'data-column': c });
      if (other && differ(value, other[r][c])) td.classList.add('differs');
      tr.append(td);
    });
    body.append(tr);
  });
  table.append(body);
  return table;
}

// A recorded window, with a ring to mark a vertex on it.
export function pictureFigure(entry, label) {
  const img = el('img', { src: entry.picture, width: WIDTH, height: HEIGHT, alt: `${viewName(entry.view)}: the window as recorded` });
  const mark = el('div', { class: 'mark', hidden: '' });
  const figure = el('figure', { class: 'window' }, el('figcaption', { text: label }), el('div', { class: 'picture' }, img, mark));
  return { figure, img, mark };
}

export function noWebGL(what) {
  return el('p', {
    class: 'failed no-webgl',
    text: `This browser gives the page no WebGL 2, so ${what} cannot be drawn here. Every number on the page is still the real program's.`,
  });
}

// A colour of the outside view's rule, as CSS takes it.
const byte = (c) => Math.round(c * 255);
export const css = (rgb) => `rgb(${rgb.map(byte).join(', ')})`;
export const hex = (rgb) => (byte(rgb[0]) << 16) | (byte(rgb[1]) << 8) | byte(rgb[2]);

// A wide table in a box of its own that scrolls sideways when the screen is
// narrow, so that the page does not; it takes focus, so that a keyboard can
// scroll it too.
export const scrollBox = (label, ...children) => el('div', { class: 'scroll', tabindex: '0', role: 'region', 'aria-label': label }, ...children);

// A table and its notes one click or key away: a disclosure whose state
// memory keeps for the whole page (opening the vertices of one view opens
// them on every view).
export function disclosure(memory, name, title, ...children) {
  const details = el('details', { class: `tables ${name}-tables` }, el('summary', {}, el('h3', { text: title })), ...children);
  memory?.attach(name, details);
  return details;
}
