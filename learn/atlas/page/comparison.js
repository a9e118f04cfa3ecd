// The comparison of two views: their windows side by side, whether they are
// the same pixel for pixel, and the entries of their matrices that differ.
import { el, matrixTable, pictureFigure, scrollBox, viewName } from './elements.js';
import { comparisonWords, entryDifferences } from '../model/differences.js';

// entries: every view's entry of the page's data; recordingOf(entry): a
// recording's facts; open(a, b) is called when the reader picks another pair.
export function createComparison(entries, recordingOf, open) {
  const records = new Map(entries.map((e) => [e.view, e]));
  const element = el('section', { id: 'compare', class: 'compare', hidden: '' });
  const pickA = el('select', { 'aria-label': 'First view' });
  const pickB = el('select', { 'aria-label': 'Second view' });
  for (const entry of entries) {
    pickA.append(el('option', { value: entry.view, text: viewName(entry.view) }));
    pickB.append(el('option', { value: entry.view, text: viewName(entry.view) }));
  }
  const body = el('div');
  element.append(el('h2', { text: 'Compare two views' }), el('p', {}, 'Compare ', pickA, ' with ', pickB), body);
  const pick = () => open(pickA.value, pickB.value);
  pickA.addEventListener('change', pick);
  pickB.addEventListener('change', pick);

  const show = (a, b) => {
    pickA.value = a;
    pickB.value = b;
    const ea = records.get(a);
    const eb = records.get(b);
    body.replaceChildren();
    const pictures = el('div', { class: 'panes' });
    for (const entry of [ea, eb]) {
      if (entry.error) pictures.append(el('p', { class: 'failed', text: `${viewName(entry.view)}: recording failed: ${entry.error}` }));
      else pictures.append(pictureFigure(entry, entry.record.caption).figure);
    }
    body.append(pictures);
    if (ea.error || eb.error) return;
    // What differs, beside the two pictures.
    const verdict = el('div', { class: 'verdict-pane' });
    pictures.append(verdict);
    const same = ea.picture_sha256 === eb.picture_sha256;
    verdict.append(el('p', { class: 'summary pictures-verdict', text: same ? 'The two windows are identical, pixel for pixel.' : 'The two windows differ.' }));
    if (!ea.record.draws || !eb.record.draws) {
      const empty = [ea, eb].filter((e) => !e.record.draws).map((e) => viewName(e.view));
      verdict.append(el('p', { text: `${empty.join(' and ')} ${empty.length > 1 ? 'draw' : 'draws'} nothing, so there are no matrices to compare.` }));
      return;
    }
    const found = [...entryDifferences('projection', ea.record.projection, eb.record.projection), ...entryDifferences('modelview', ea.record.modelview, eb.record.modelview)];
    verdict.append(el('p', { class: 'differences', text: found.length ? `Entries that differ: ${found.join('; ')}.` : 'The matrices are identical.' }));
    // Why, from the two settings.
    const why = comparisonWords(recordingOf(ea), recordingOf(eb), viewName(a), viewName(b));
    verdict.append(el('div', { class: 'why' }, el('h3', { text: 'Why' }), ...why.map((text) => el('p', { text }))));
    for (const [title, key] of [['Projection', 'projection'], ['Modelview', 'modelview']]) {
      body.append(
        el('h3', { text: title }),
        el(
          'div',
          { class: 'matrices' },
          el('div', {}, el('div', { class: 'note', text: viewName(a) }), scrollBox(`${title}, ${viewName(a)}`, matrixTable(ea.record[key].rows, eb.record[key].rows))),
          el('div', {}, el('div', { class: 'note', text: viewName(b) }), scrollBox(`${title}, ${viewName(b)}`, matrixTable(eb.record[key].rows, ea.record[key].rows))),
        ),
      );
    }
  };
  return { element, show, has: (a, b) => records.has(a) && records.has(b) };
}
