// The head of a view's reading column: the caption, the banner that says
// tried values are in force (with the way back to the recording), what the
// page made of the link, the summary, and which views look the same. A
// block of a view's section.
import { el } from '../elements.js';
import { cutAt } from '../../model/link_text.js';
import * as Setting from '../../model/setting.js';

// The link's notes in one line: setting.js caps its own, and the page's
// few about the address come on top, so the whole is capped again here.
const MAX_NOTES_TEXT = Setting.MAX_NOTES_LENGTH + 400;
function notesText(notes) {
  const text = notes.join(' ');
  return text.length > MAX_NOTES_TEXT ? `${cutAt(text, MAX_NOTES_TEXT)}\u2026` : text;
}

// alike: which views look the same (a fact of the recording only);
// hooks.backToRecording(): the banner's button was pressed.
export function createReadingColumn(alike, hooks) {
  const caption = el('p', { class: 'caption' });
  const banner = el('p', { class: 'tried-banner', hidden: '' });
  const notes = el('p', { class: 'link-note', role: 'status', hidden: '' });
  const summary = el('p', { class: 'summary', 'aria-live': 'polite' });
  const alikeNote = el('p', { class: 'note alike', text: alike, hidden: '' });
  const kept = el('span', { class: 'banner-kept', hidden: '', text: 'They are the values you left here: a view keeps its tried values until you reset them. ' });
  const back = el('button', { type: 'button', class: 'banner-reset', text: 'Back to the recording' });
  back.addEventListener('click', hooks.backToRecording);
  banner.append(
    el('strong', { text: 'Tried values are in force. ' }),
    'Every fact of this section, from the caption to the last vertex, is the page\u2019s computation for them, not the recording; only the real window beside the preview is the recorded one. ',
    kept,
    back,
  );
  return {
    elements: [caption, banner, notes, summary, alikeNote],
    // ui: { kept, notes } (kept: the tried values were kept from an
    // earlier visit; notes: what the page said of the link).
    update(facts, ui) {
      caption.textContent = facts.caption;
      banner.hidden = !facts.tried;
      kept.hidden = !(facts.tried && ui.kept);
      notes.hidden = ui.notes.length === 0;
      notes.textContent = ui.notes.length ? `From the link: ${notesText(ui.notes)}` : '';
      summary.textContent = facts.summary;
      alikeNote.hidden = facts.tried || !alike;
    },
  };
}
