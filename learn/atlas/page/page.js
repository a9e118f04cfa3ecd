// The atlas page: one section a view, built from the records embedded in the
// page (each the JSON that viewer-explain prints for the real program), and a
// comparison of any two views; this module reads the data, makes the
// sections and routes the address to them.
import rule from '../../outside_view.json';
import { createComparison } from './comparison.js';
import { createDrawing } from './drawing.js';
import { el, viewName } from './elements.js';
import { computed, recordedFacts } from '../model/facts.js';
import { decoded, shown } from '../model/link_text.js';
import { alikeWords, viewLabel } from '../model/view_words.js';
import * as Setting from '../model/setting.js';
import * as Lesson from '../model/lesson_steps.js';
import { createLessonPanel } from './lesson_panel.js';
import { createSection } from './section.js';

const data = JSON.parse(document.getElementById('atlas-data').textContent);
const drawing = createDrawing(rule);
// What a program driving the page reads: see createDrawing; and how many
// settings' facts the page has computed.
window.atlas = drawing;
drawing.factsComputed = computed;

// Each recording's facts, computed once, when first needed.
const recordedOf = (() => {
  const made = new Map();
  return (entry) => {
    if (entry.error || !entry.record.draws) return null;
    if (!made.has(entry.view)) made.set(entry.view, recordedFacts(entry.record, entry.view));
    return made.get(entry.view);
  };
})();

// Which tables a learner has opened, for every section, and kept for the
// next visit where the browser lets a file keep anything.
function tableMemory() {
  const key = 'viewer-atlas-open-tables';
  let open = new Set();
  try {
    const kept = JSON.parse(localStorage.getItem(key) ?? '[]');
    if (Array.isArray(kept)) open = new Set(kept.filter((name) => typeof name === 'string'));
  } catch {
    // No storage, or something unreadable in it: every table starts closed.
  }
  const all = [];
  return {
    attach(name, details) {
      details.open = open.has(name);
      all.push([name, details]);
      details.addEventListener('toggle', () => {
        if (details.open === open.has(name)) return;
        if (details.open) open.add(name);
        else open.delete(name);
        try {
          localStorage.setItem(key, JSON.stringify([...open]));
        } catch {
          // Kept for this visit only.
        }
        for (const [other, d] of all) if (other === name) d.open = details.open;
      });
    },
  };
}
const memory = tableMemory();

const nav = document.getElementById('views');
const main = document.getElementById('atlas');
// A view's section is made when it is first shown: the page opens on one,
// and the others cost nothing until they are asked for.
const entries = new Map(data.views.map((entry) => [`view-${entry.view}`, entry]));
const sections = new Map(); // "view-N" or "compare" -> { element, arrive, drawn }, as made
const sectionOf = (key) => {
  if (!sections.has(key)) {
    const entry = entries.get(key);
    const section = createSection(entry, drawing, recordedOf(entry), alikeWords(entry, data.views), memory);
    sections.set(key, section);
    main.insertBefore(section.element, comparison.element);
  }
  return sections.get(key);
};
let emptyRun = null; // the link of a run of empty views, named once
for (const entry of data.views) {
  const empty = !entry.error && !entry.record.draws;
  if (empty && emptyRun) {
    emptyRun.views.push(entry.view);
    emptyRun.link.textContent = `${emptyRun.views[0]}\u2013${entry.view} \u00b7 empty`;
    emptyRun.link.dataset.sections += ` view-${entry.view}`;
    continue;
  }
  const link = el('a', { href: `#view-${entry.view}`, text: viewLabel(entry), 'data-sections': `view-${entry.view}` });
  emptyRun = empty ? { link, views: [entry.view] } : null;
  nav.append(link);
}
const comparison = createComparison(data.views, recordedOf, (a, b) => {
  location.hash = `compare-${a}-${b}`;
});
sections.set('compare', { element: comparison.element, arrive: null });
main.append(comparison.element);
nav.append(el('a', { href: '#compare-2-3', text: 'compare', 'data-sections': 'compare' }));
nav.append(el('a', { href: '#lesson-1', class: 'lesson-link', text: `lesson \u00b7 ${Lesson.STEPS.length} steps`, 'data-sections': 'lesson' }));

// The recordings' facts that the lesson's steps compare with.
const recordings = new Map(
  data.views.filter((e) => !e.error).map((e) => [e.view, { state: e.record.draws ? Setting.stateOf(e.record) : null, draws: e.record.draws, picture: e.picture_sha256, noneInside: e.record.draws && e.record.vertices.every((v) => !v.inside) }]),
);
const lessonPanel = createLessonPanel(recordings);

// What the address asks for that the page does not apply, said above the
// sections.
const routeNote = el('p', { class: 'link-note route-note', role: 'status', hidden: '' });
main.prepend(routeNote);

let shownKey = null; // the section on show

// The section `key` on show, and the navigation's link `current` marked.
function showOnly(key, current) {
  for (const [name, s] of sections) s.element.hidden = name !== key;
  for (const link of nav.children) {
    if (link.dataset.sections.split(' ').includes(current)) link.setAttribute('aria-current', 'page');
    else link.removeAttribute('aria-current');
  }
}

// A step of the lesson (#lesson-N, with the steps done and any tried
// values after it: #lesson-3?done=1.2&try=...): its view's section with
// the lesson's panel at the top of its reading, the values of the link in
// force, or else the recorded ones.
function showLesson(n, query, notes) {
  const step = Lesson.stepOf(n);
  const key = `view-${step.view}`;
  const section = sectionOf(key);
  const params = query.split('&').filter((part) => part !== '');
  const { done, notes: doneNotes } = Lesson.doneFrom(params.filter((part) => part.startsWith('done=')));
  const values = params.filter((part) => !part.startsWith('done=')).join('&');
  routeNote.hidden = true;
  routeNote.textContent = '';
  showOnly(key, 'lesson');
  const returning = shownKey !== `lesson-${n}`;
  shownKey = `lesson-${n}`;
  // A new step takes the focus to its title when the focus was on the
  // lesson's own links.
  const focus = returning && lessonPanel.element.contains(document.activeElement);
  lessonPanel.show(n, done, section.drawn);
  if (focus) {
    // In sight below the header (the page's scroll padding), if it is not.
    const title = lessonPanel.element.querySelector('h3');
    title.focus({ preventScroll: true });
    title.scrollIntoView({ block: 'nearest' });
  }
  const address = (tried) => Lesson.addressOf(n, lessonPanel.done(), tried);
  section.arrive(values, [...notes, ...doneNotes], returning, { address, updated: (facts, refused) => lessonPanel.update(facts, refused) });
}

// The address: #view-N, #view-N?try=... (a tried setting), or #compare-A-B;
// anything else shows view 1, recorded. What is not applied is named.
function route() {
  const raw = location.hash.slice(1);
  const notes = [];
  let at = raw.indexOf('?');
  let text = raw;
  // A "?" written as %3F: the link is read as if it were a "?".
  if (at < 0) {
    const whole = decoded(raw);
    if (whole !== null && whole.includes('?')) {
      text = whole;
      at = whole.indexOf('?');
      notes.push('The link\u2019s \u201c?\u201d was written as %3F; it is read as \u201c?\u201d.');
    }
  }
  const hash = decoded(at < 0 ? text : text.slice(0, at)) ?? '';
  const query = at < 0 ? null : text.slice(at + 1);
  const lesson = /^lesson-(\d{1,3})$/.exec(hash);
  if (lesson && Lesson.stepOf(Number(lesson[1]))) {
    showLesson(Number(lesson[1]), query ?? '', notes);
    return;
  }
  lessonPanel.hide();
  if (lesson || /^lesson-/.test(hash)) notes.push(`There is no step ${shown(hash.slice('lesson-'.length))} of the lesson: view 1 is shown, as recorded.`);
  const compare = /^compare-(\d+)-(\d+)$/.exec(hash);
  const asked = /^view-(.*)$/.exec(hash);
  let key = 'view-1';
  if (compare && comparison.has(compare[1], compare[2])) key = 'compare';
  else if (entries.has(hash)) key = hash;
  else if (lesson || /^lesson-/.test(hash)) {
    // said above
  } else if (compare) notes.push(`There is no comparison of view ${shown(compare[1])} with view ${shown(compare[2])}: view 1 is shown, as recorded.`);
  else if (asked) notes.push(`There is no view ${shown(asked[1])}: view 1 is shown, as recorded.`);
  else if (raw !== '') notes.push(`The address \u201c#${shown(raw)}\u201d names no view: view 1 is shown, as recorded.`);
  const section = key === 'compare' ? sections.get('compare') : sectionOf(key);
  // Values that no section here takes.
  const applies = key === hash && section.arrive !== null;
  if (query !== null && query !== '' && !applies) {
    const name = key === 'compare' ? '' : viewName(key.slice('view-'.length));
    if (key === 'compare') notes.push('A comparison takes no tried values: the link\u2019s values are ignored.');
    else if (key === hash && section.element.querySelector('.failed')) notes.push(`The recording of ${name} failed: its link\u2019s values are ignored.`);
    else if (key === hash) notes.push(`${name[0].toUpperCase()}${name.slice(1)} draws nothing: its link\u2019s values are ignored.`);
    if (key === hash || key === 'compare') history.replaceState(null, '', `#${hash}`);
  }
  routeNote.hidden = notes.length === 0 || applies;
  routeNote.textContent = applies ? '' : notes.join(' ');
  showOnly(key, key);
  const returning = key !== shownKey;
  shownKey = key;
  if (key === 'compare') comparison.show(compare[1], compare[2]);
  else if (applies) section.arrive(query, notes, returning);
  // An address that names no view opens view 1 as recorded ('' is a link
  // with no values), whatever was tried there before.
  else if (key !== hash && raw !== '') section.arrive?.('');
  else section.arrive?.(null, [], returning);
}

// A link of the navigation opens its section at the top, with its caption
// and the banner of tried values in sight.
nav.addEventListener('click', (event) => {
  const link = event.target.closest('a');
  if (!link || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey || event.altKey) return;
  event.preventDefault();
  const to = link.getAttribute('href');
  // The focus goes to the section's heading once it is shown, so that the
  // next Tab goes on inside it rather than through the rest of the links.
  const focusHeading = () => (document.querySelector('main > section:not([hidden]) .lesson h3') ?? document.querySelector('main > section:not([hidden]) > h2'))?.focus({ preventScroll: true });
  if (location.hash !== to) {
    window.addEventListener('hashchange', focusHeading, { once: true });
    location.hash = to;
  } else {
    route();
    focusHeading();
  }
  window.scrollTo(0, 0);
});
window.addEventListener('hashchange', route);
route();

// What stays on screen above the page as it scrolls (the header on a wide
// screen, the strip of pictures on a narrow one), so that scrolling to a focused control keeps
// it clear of both.
const header = document.querySelector('header');
function measureSticky() {
  const root = document.documentElement.style;
  root.setProperty('--header', `${getComputedStyle(header).position === 'sticky' ? header.offsetHeight : 0}px`);
  // Beside the reading column (a wide screen) the pictures cover none of it.
  const panes = document.querySelector('main > section:not([hidden]) .panes.workspace');
  const over = panes && getComputedStyle(panes).position === 'sticky' && getComputedStyle(panes.parentElement).display !== 'grid';
  const sticky = over ? panes.offsetHeight : 0;
  root.setProperty('--sticky', `${sticky}px`);
}
// The observer calls it once the first layout is done (no layout is forced
// on the way to the first frame), then at each change of size.
new ResizeObserver(measureSticky).observe(document.body);
window.addEventListener('hashchange', measureSticky);

// When the learner first comes to a Try panel (a pointer over it, or the
// focus in it), the shader programs are compiled and the first change's
// code warmed, once the page is idle: so the first value tried costs what
// the next ones do, and a page that is only read pays nothing for it.
let warmed = false;
const warmUp = (event) => {
  if (warmed || !event.target.closest?.('.try')) return;
  warmed = true;
  (window.requestIdleCallback ?? ((f) => setTimeout(f, 50)))(
    () => {
      drawing.precompile();
      sections.get(shownKey?.startsWith('lesson-') ? `view-${Lesson.stepOf(Number(shownKey.slice(7))).view}` : shownKey)?.drawn?.warm();
    },
    { timeout: 300 },
  );
};
document.addEventListener('focusin', warmUp);
document.addEventListener('pointerover', warmUp);
