// The matrices: projection and modelview row by row, with the GL calls that
// load them, the GLU call they came from, each entry's formula for the entry
// focused, clicked or pointed at, the camera and the viewport. A block of a
// view's section; entries that differ from the recording are marked.
import { disclosure, el, matrixTable, scrollBox } from '../elements.js';
import { entrySentence } from '../../model/formulas.js';
import { cameraWords } from '../../model/space_words.js';

const KEYS = ['projection', 'modelview'];
const TITLES = { projection: 'Projection', modelview: 'Modelview' };

export function createMatrixTables(memory, viewport) {
  // chosen: the entry whose formula is shown, [row, column].
  const blocks = KEYS.map(() => ({ table: el('table'), calls: el('div', { class: 'note' }), glu: el('div', { class: 'note' }), formula: el('p', { class: 'note entry-formula', 'aria-live': 'polite' }), chosen: [0, 0] }));
  const camera = el('p', { class: 'note camera' });
  const matrixBlock = (key, block) => el('div', { class: 'matrix-block' }, el('h4', { text: TITLES[key] }), scrollBox(`${TITLES[key]} matrix`, block.table), block.formula, block.calls, block.glu);
  const element = disclosure(
    memory,
    'matrices',
    'The matrices',
    el('div', { class: 'matrices' }, ...KEYS.map((key, k) => matrixBlock(key, blocks[k]))),
    el('p', { class: 'note', text: 'The tables are written row by row, as on paper; the m = {…} of a glMultMatrix call lists the same matrix column by column, as GL takes it.' }),
    camera,
    el('p', { class: 'note', text: `Viewport: ${viewport.join(', ')} (x, y, width, height).` }),
  );
  return {
    element,
    update(facts) {
      KEYS.forEach((key, k) => {
        const block = blocks[k];
        const matrix = facts[key];
        block.table.replaceWith((block.table = matrixTable(matrix.rows, facts.tried ? facts.recorded[key].rows : null)));
        entryFormulas(block, key, facts.formulas[key]);
        block.calls.replaceChildren('Loaded by ');
        matrix.gl_calls.forEach((call, i) => block.calls.append(i ? ', then ' : '', el('code', { text: call })));
        block.glu.hidden = !matrix.glu;
        block.glu.replaceChildren('which came from ', el('code', { text: matrix.glu ?? '' }));
      });
      camera.textContent = cameraWords(facts);
    },
  };
}

// Each entry's formula, shown for the entry focused, clicked or pointed at:
// the table is one Tab stop whose entries the arrow keys move between.
function entryFormulas(block, key, formulas) {
  const cells = [...block.table.querySelectorAll('td[data-row]')];
  const at = (r, c) => cells[r * 4 + c];
  const show = (r, c) => {
    block.chosen = [r, c];
    cells.forEach((td) => td.classList.toggle('chosen', td === at(r, c)));
    block.formula.textContent = entrySentence(formulas[r][c], key, r, c);
  };
  cells.forEach((td) => {
    const [r, c] = [Number(td.dataset.row), Number(td.dataset.column)];
    td.tabIndex = r === block.chosen[0] && c === block.chosen[1] ? 0 : -1;
    td.addEventListener('focus', () => show(r, c));
    td.addEventListener('click', () => show(r, c));
    td.addEventListener('mouseenter', () => show(r, c));
    td.addEventListener('keydown', (event) => {
      const to = { ArrowLeft: [r, c - 1], ArrowRight: [r, c + 1], ArrowUp: [r - 1, c], ArrowDown: [r + 1, c], Home: [r, 0], End: [r, 3] }[event.key];
      if (!to) return;
      event.preventDefault();
      const [nr, nc] = to.map((x) => Math.min(3, Math.max(0, x)));
      td.tabIndex = -1;
      at(nr, nc).tabIndex = 0;
      at(nr, nc).focus();
    });
  });
  block.table.setAttribute('aria-label', `${TITLES[key]} matrix: focus an entry (arrow keys move) to see its formula below`);
  show(...block.chosen);
}
