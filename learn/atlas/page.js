// The atlas page: one section a view, built from the records embedded in the
// page (each the JSON that viewer-explain prints for the real program), and a
// comparison of any two views; this module reads the data, makes the
// sections and routes the address to them.
import rule from '../outside_view.json';
import { createComparison } from './compare.js';
import { createDrawing } from './drawing.js';
import { el, viewName } from './elements.js';
import { fmt } from './numbers.js';
import { createSection } from './section.js';
import * as Setting from './setting.js';

const data = JSON.parse(document.getElementById('atlas-data').textContent);
const drawing = createDrawing(rule);
// What a program driving the page reads: see createDrawing.
window.atlas = drawing;

// What a view is, in a few words, for its link.
function labelOf(entry) {
  const name = entry.view === '0' ? 'default' : entry.view;
  if (entry.error) return `${name} \u00b7 failed`;
  const record = entry.record;
  if (!record.draws) return `${name} \u00b7 empty`;
  const p = record.projection.values;
  if (record.projection_call === 'glFrustum') return `${name} \u00b7 frustum ${fmt(p.right - p.left)} \u00d7 ${fmt(p.top - p.bottom)} at ${fmt(p.near)}`;
  if (record.perspective) return `${name} \u00b7 perspective ${fmt(p.fovy)}\u00b0`;
  const state = Setting.stateOf(record);
  const away = Math.hypot(...state.centre.map((c, k) => c - state.eye[k]));
  return `${name} \u00b7 box ${fmt(p.right - p.left)} \u00d7 ${fmt(p.top - p.bottom)}, ${fmt(away)} away`;
}

// Which other views show the same window, pixel for pixel, and whether they
// do so with the same matrices: said where a learner meets them.
function alikeOf(entry) {
  if (entry.error) return '';
  const same = data.views.filter((e) => e !== entry && !e.error && e.picture_sha256 === entry.picture_sha256);
  if (!same.length) return '';
  const nameOf = (e) => (e.view === '0' ? 'the default view' : viewName(e.view));
  const names = same.map(nameOf);
  const list = names.length > 1 ? `${names.slice(0, -1).join(', ')} and ${names.at(-1)}` : names[0];
  if (!entry.record.draws) return `The same window as ${list}: none of them draws anything.`;
  const rows = (e) => JSON.stringify([e.record.projection?.rows, e.record.modelview?.rows]);
  const twins = same.filter((e) => e.record.draws && rows(e) === rows(entry)).map(nameOf);
  const others = same.filter((e) => !twins.includes(nameOf(e))).map(nameOf);
  const parts = [];
  if (twins.length) parts.push(`${twins.join(' and ')} ${twins.length > 1 ? 'are' : 'is'} identical to this view: the same calls, matrices and window`);
  if (others.length) parts.push(`${others.join(' and ')} ${others.length > 1 ? 'show' : 'shows'} the same window, pixel for pixel, from other matrices`);
  return `${parts.join('; ')}.`;
}

const nav = document.getElementById('views');
const main = document.getElementById('atlas');
const sections = new Map(); // "view-N" -> { element, arrive }
let emptyRun = null; // the link of a run of empty views, named once
for (const entry of data.views) {
  const section = createSection(entry, drawing, alikeOf(entry));
  sections.set(`view-${entry.view}`, section);
  main.append(section.element);
  const empty = !entry.error && !entry.record.draws;
  if (empty && emptyRun) {
    emptyRun.views.push(entry.view);
    emptyRun.link.textContent = `${emptyRun.views[0]}\u2013${entry.view} \u00b7 empty`;
    emptyRun.link.dataset.sections += ` view-${entry.view}`;
    continue;
  }
  const link = el('a', { href: `#view-${entry.view}`, text: labelOf(entry), 'data-sections': `view-${entry.view}` });
  emptyRun = empty ? { link, views: [entry.view] } : null;
  nav.append(link);
}
const comparison = createComparison(data.views, (a, b) => {
  location.hash = `compare-${a}-${b}`;
});
sections.set('compare', { element: comparison.element, arrive: null });
main.append(comparison.element);
nav.append(el('a', { href: '#compare-2-3', text: 'compare', 'data-sections': 'compare' }));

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
    if (link.dataset.sections.split(' ').includes(key)) link.setAttribute('aria-current', 'page');
    else link.removeAttribute('aria-current');
  }
  if (key === 'compare') comparison.show(compare[1], compare[2]);
  else sections.get(key).arrive?.(query);
}
window.addEventListener('hashchange', route);
route();

// What stays on screen above the page as it scrolls (the header, and on a
// wide screen the pictures), so that scrolling to a focused control keeps
// it clear of both.
const header = document.querySelector('header');
function measureSticky() {
  const root = document.documentElement.style;
  root.setProperty('--header', `${getComputedStyle(header).position === 'sticky' ? header.offsetHeight : 0}px`);
  const panes = [...document.querySelectorAll('main > section:not([hidden]) .panes.workspace')][0];
  const sticky = panes && getComputedStyle(panes).position === 'sticky' ? panes.offsetHeight : 0;
  root.setProperty('--sticky', `${sticky}px`);
}
new ResizeObserver(measureSticky).observe(document.body);
window.addEventListener('hashchange', measureSticky);
measureSticky();
