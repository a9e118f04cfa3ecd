// What GL draws after clipping: for each cut primitive its vertices, old
// and new, with their clip, device, window and world coordinates; a new
// vertex is a button that selects it, and the selected one's steps stand
// under its row. A block of a view's section.
import { disclosure, el, scrollBox, tuple } from '../elements.js';
import { droppedWords } from '../../model/verdicts.js';
import { primitiveNameOf } from '../../model/visibility.js';

const ABOUT =
  'A line or triangle that crosses a clip plane is cut there in clip coordinates, against −w ≤ x, y, z ≤ w, one plane after another (left, right, bottom, top, near, far); where an edge crosses a plane a new vertex is made, and the polygon that is left is what GL fills. The window shows it outlined, new vertices as dots.';

// hooks.select({ first, at }): a new vertex is selected (first: its
// primitive's first vertex, at: its place in the kept polygon).
export function createClippedList(memory, hooks) {
  const box = el('div', { class: 'clipped-box' });
  const stepsRow = el('tr', { class: 'steps-row new-steps', hidden: '' }, el('td', { colspan: '5' }, el('ol', { class: 'steps', 'aria-label': 'The selected new vertex, step by step' })));
  const element = disclosure(memory, 'clipped', 'What GL draws after clipping', el('p', { class: 'note', text: ABOUT }), box);
  return {
    element,
    update(facts, ui) {
      box.replaceChildren(...listOf(facts, hooks.select, newSelected(ui)));
    },
    // The selected new vertex's steps (lines from the section), or none.
    select(ui, lines) {
      const selected = newSelected(ui);
      for (const button of box.querySelectorAll('button.select-new')) {
        button.setAttribute('aria-pressed', String(selected !== null && button.closest('tr').dataset.new === `${selected.first}.${selected.at}`));
      }
      stepsRow.hidden = !lines;
      if (!lines) return;
      stepsRow.querySelector('ol').replaceChildren(...lines.map((line) => el('li', { text: line })));
      box.querySelector(`tr[data-new="${selected.first}.${selected.at}"]`)?.after(stepsRow);
    },
  };
}

const newSelected = (ui) => (ui.selected !== null && typeof ui.selected === 'object' ? ui.selected : null);

function listOf(facts, select, selected) {
  if (!facts.clipped.length) return [el('p', { class: 'note', text: 'No primitive crosses a clip plane: every line and triangle is drawn whole.' })];
  const vertices = facts.vertices;
  return facts.clipped.map((c) => {
    const name = `The ${primitiveNameOf(vertices[c.vertices[0] - 1])} (vertices ${c.vertices.join(', ')})`;
    const block = el('div', { class: 'clipped-primitive', 'data-vertices': c.vertices.join(','), 'data-dropped': c.dropped_by ?? '' });
    if (c.dropped_by) {
      block.append(el('p', { text: droppedWords(name, c, vertices) }));
      return block;
    }
    const added = c.result.filter((r) => r.vertex === null).length;
    const head = el('p', { text: `${name}: cut to ${c.result.length} vertices, ${added} of them new.` });
    const table = el('table', { class: 'clipped' });
    // The world last: for a new vertex it is its clip coordinates taken
    // back through the inverse of projection x modelview.
    table.append(el('thead', {}, el('tr', {}, ...['vertex', 'clip', 'device', 'window', 'world'].map((h) => el('th', { scope: 'col', text: h })))));
    const body = el('tbody');
    c.result.forEach((r, at) => {
      const world = r.vertex !== null ? vertices[r.vertex - 1].world : r.world;
      const cells = [r.clip, r.ndc, r.window, world].map((x) => el('td', { text: tuple(x) }));
      if (r.vertex !== null) {
        body.append(el('tr', {}, el('th', { scope: 'row', text: `${r.vertex} (${vertices[r.vertex - 1].name})` }), ...cells));
        return;
      }
      const pressed = selected?.first === c.vertices[0] && selected.at === at;
      const button = el('button', { type: 'button', class: 'select-new', 'aria-pressed': String(pressed), text: `new, on the ${r.made_by} plane` });
      button.addEventListener('click', () => select({ first: c.vertices[0], at }));
      body.append(el('tr', { class: 'new', 'data-new': `${c.vertices[0]}.${at}` }, el('th', { scope: 'row' }, button), ...cells));
    });
    table.append(body);
    block.append(head, scrollBox(`${name}, as clipped`, table));
    return block;
  });
}
