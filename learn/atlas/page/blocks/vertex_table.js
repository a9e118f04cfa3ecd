// Every vertex, from the world to the window: a row a vertex with its
// coordinates in each space, its verdict and its stored depth, one Tab stop
// for the whole table, and the selected vertex's words and steps in a row
// of their own under it. A block of a view's section.
import { DEPTH_BITS } from '../../model/depth.js';
import { HIDDEN } from '../../model/verdicts.js';
import { disclosure, el, scrollBox, tuple } from '../elements.js';

const HEADS = ['#', 'vertex', 'world', 'eye', 'clip', 'normalised device', 'window (x, y, depth)', 'verdict', `depth, ideal rounding (${DEPTH_BITS}-bit)`];
const KEYS = 'Select a row to mark its vertex in the pictures and see its steps. Keys: the table is one Tab stop; \u2191 and \u2193, Home and End move between rows, a vertex\u2019s number goes to it, Enter or Space selects.';

// vertices: the scene's vertices (with their names); hooks.select(i): the
// vertex i (from 0) is selected.
export function createVertexTable(memory, vertices, hooks) {
  const table = el('table', { class: 'vertices' });
  table.append(el('thead', {}, el('tr', {}, ...HEADS.map((h) => el('th', { text: h })))));
  const body = el('tbody');
  const rows = vertices.map((vertex, i) => rowOf(vertex, i));
  body.append(...rows);
  table.append(body);
  // The selected vertex's words for the setting in force (a phone's strip
  // of pictures has no room for them), then its steps.
  const stepsWords = el('p', { class: 'steps-words' });
  const steps = el('ol', { class: 'steps', 'aria-label': 'The selected vertex, step by step' });
  const stepsRow = el('tr', { class: 'steps-row', hidden: '' }, el('td', { colspan: '9' }, stepsWords, steps));
  const noise = el('p', { class: 'note rounding-noise', hidden: '' });
  const title = 'Every vertex, from the world to the window';
  const element = disclosure(memory, 'vertices', title, el('p', { class: 'note', text: KEYS }), scrollBox(title, table), noise);

  const focusRow = (i) => {
    rows.forEach((tr, k) => (tr.tabIndex = k === i ? 0 : -1));
    rows[i].focus();
  };
  rows.forEach((tr, k) => (tr.tabIndex = k === 0 ? 0 : -1));
  keyboard(rows, hooks.select, focusRow);

  return {
    element,
    // The row that holds the table's Tab stop, for the skip to it.
    focusTarget: () => rows.find((tr) => tr.tabIndex === 0),
    update(facts) {
      facts.vertices.forEach((vertex, i) => {
        const cells = rows[i].children;
        [vertex.eye, vertex.clip, vertex.ndc, vertex.window].forEach((values, k) => {
          cells[3 + k].textContent = tuple(values);
          cells[3 + k].title = values ? values.map((x) => String(x + 0)).join(', ') : '';
        });
        cells[7].textContent = vertex.cell;
        cells[8].textContent = vertex.depth_buffer === null || vertex.depth_buffer === undefined ? '\u2014' : String(vertex.depth_buffer);
        rows[i].classList.toggle('out', !vertex.inside);
        rows[i].classList.toggle('hidden-by', vertex.verdict.kind === HIDDEN);
      });
      noise.hidden = facts.noise === null;
      noise.textContent = facts.noise ?? '';
    },
    // The selection: i (from 0) with its words and step lines, or none.
    select(i, words, lines) {
      rows.forEach((tr, k) => tr.setAttribute('aria-selected', String(k === i)));
      stepsRow.hidden = i === null;
      if (i === null) {
        steps.replaceChildren();
        return;
      }
      rows.forEach((tr, k) => (tr.tabIndex = k === i ? 0 : -1));
      stepsWords.textContent = words;
      steps.replaceChildren(...lines.map((line) => el('li', { text: line })));
      // The steps stand right under the row that was selected, not below
      // the whole table.
      rows[i].after(stepsRow);
    },
  };
}

function rowOf(vertex, i) {
  return el(
    'tr',
    { tabindex: '0', 'aria-selected': 'false', 'data-vertex': String(i + 1) },
    el('td', { text: String(i + 1) }),
    el('td', { class: 'text', text: vertex.name }),
    el('td', { text: tuple(vertex.world) }),
    el('td'),
    el('td'),
    el('td'),
    el('td'),
    el('td', { class: 'text verdict' }),
    el('td', { class: 'depth-buffer' }),
  );
}

// The arrow keys, Home and End move between rows (the focused row keeps the
// stop), digits go to the vertex of that number ("1" then "5" for 15),
// Enter or Space selects; a click selects.
function keyboard(rows, select, focusRow) {
  let typed = '';
  let typedAt = -Infinity;
  rows.forEach((tr, i) => {
    tr.addEventListener('click', () => select(i));
    tr.addEventListener('keydown', (event) => {
      let to = { ArrowDown: i + 1, ArrowUp: i - 1, Home: 0, End: rows.length - 1 }[event.key];
      if (/^[0-9]$/.test(event.key) && !event.ctrlKey && !event.altKey && !event.metaKey) {
        typed = event.timeStamp - typedAt < 1000 && Number(typed + event.key) <= rows.length ? typed + event.key : event.key;
        typedAt = event.timeStamp;
        if (Number(typed) >= 1) to = Number(typed) - 1;
      }
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        select(i);
      } else if (to !== undefined) {
        event.preventDefault();
        focusRow(Math.min(rows.length - 1, Math.max(0, to)));
      }
    });
  });
}
