// A recorded view in a few words: its label in the page's navigation, and
// which other views show the same window. No DOM here: node --test runs
// this module.
import { fmt } from './numbers.js';
import { stateOf } from './setting.js';
import { viewName } from './summaries.js';

// What a view is, in a few words, for its link.
export function viewLabel(entry) {
  const name = entry.view === '0' ? 'default' : entry.view;
  if (entry.error) return `${name} \u00b7 failed`;
  const record = entry.record;
  if (!record.draws) return `${name} \u00b7 empty`;
  const p = record.projection.values;
  if (record.projection_call === 'glFrustum') return `${name} \u00b7 frustum ${fmt(p.right - p.left)} \u00d7 ${fmt(p.top - p.bottom)} at ${fmt(p.near)}`;
  if (record.perspective) return `${name} \u00b7 perspective ${fmt(p.fovy)}\u00b0`;
  const state = stateOf(record);
  const away = Math.hypot(...state.centre.map((c, k) => c - state.eye[k]));
  return `${name} \u00b7 box ${fmt(p.right - p.left)} \u00d7 ${fmt(p.top - p.bottom)}, ${fmt(away)} away`;
}

// Which other views show the same window, pixel for pixel, and whether they
// do so with the same matrices: said where a learner meets them. entries:
// every view's entry of the page's data.
export function alikeWords(entry, entries) {
  if (entry.error) return '';
  const same = entries.filter((e) => e !== entry && !e.error && e.picture_sha256 === entry.picture_sha256);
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
