// The atlas page: one section a view, built from the records embedded in the
// page (each the JSON that viewer-explain prints for the real program), and a
// comparison of any two views; this module reads the data, makes the
// sections and routes the address to them.
import rule from '../outside_view.json';
import { createComparison } from './compare.js';
import { createDrawing } from './drawing.js';
import { el } from './elements.js';
import { createSection } from './section.js';

const data = JSON.parse(document.getElementById('atlas-data').textContent);
const drawing = createDrawing(rule);
// What a program driving the page reads: see createDrawing.
window.atlas = drawing;

const nav = document.getElementById('views');
const main = document.getElementById('atlas');
const sections = new Map(); // "view-N" -> { element, arrive }
for (const entry of data.views) {
  const section = createSection(entry, drawing);
  sections.set(`view-${entry.view}`, section);
  main.append(section.element);
  nav.append(el('a', { href: `#view-${entry.view}`, text: entry.view === '0' ? 'default' : entry.view }));
}
const comparison = createComparison(data.views, (a, b) => {
  location.hash = `compare-${a}-${b}`;
});
sections.set('compare', { element: comparison.element, arrive: null });
main.append(comparison.element);
nav.append(el('a', { href: '#compare-2-3', text: 'compare' }));

function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return '';
  }
}

// The address: #view-N, #view-N?try=... (a tried setting), or #compare-A-B;
// anything else shows view 1.
function route() {
  const raw = location.hash.slice(1);
  const at = raw.indexOf('?');
  const hash = decoded(at < 0 ? raw : raw.slice(0, at));
  const query = at < 0 ? null : raw.slice(at + 1);
  const compare = /^compare-(\d+)-(\d+)$/.exec(hash);
  let key = sections.has(hash) && hash !== 'compare' ? hash : 'view-1';
  if (compare && comparison.has(compare[1], compare[2])) key = 'compare';
  for (const [name, section] of sections) section.element.hidden = name !== key;
  for (const link of nav.children) {
    const target = link.getAttribute('href').slice(1);
    if (target === key || (key === 'compare' && target.startsWith('compare'))) link.setAttribute('aria-current', 'page');
    else link.removeAttribute('aria-current');
  }
  if (key === 'compare') comparison.show(compare[1], compare[2]);
  else sections.get(key).arrive?.(query);
}
window.addEventListener('hashchange', route);
route();
