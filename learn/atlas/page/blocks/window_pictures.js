// The window pictures: the real window as recorded and this page's preview
// of a tried setting, each with the outline of what clipping keeps and the
// ring that marks the selected vertex, the words under them, and the
// window enlarged in a dialog. A block of a view's section.
import { el, HEIGHT, noWebGL, pictureFigure, WIDTH } from '../elements.js';
import { windowOutline } from './window_outline.js';

const PICK = 'Select a vertex in the table to mark it in the window and in the outside view, and to see each of its steps.';

// drawing: the page's three.js drawing (its preview canvas and renderer);
// entry: the view's entry of the page's data.
export function createWindowPictures(drawing, entry) {
  const real = pictureFigure(entry, '');
  const previewSlot = el('div', { class: 'picture preview-slot' });
  const previewMark = el('div', { class: 'mark', hidden: '' });
  previewSlot.append(previewMark);
  // The preview's place is kept while nothing is tried, so that the
  // pictures stand where they will stand once a value is changed; the
  // canvas stays laid out under the note, so that showing it at the first
  // change costs the browser nothing more.
  const previewWaiting = el('p', { class: 'preview-waiting', text: 'Change a value in the Try panel: this page\u2019s own preview of the window for it appears here, drawn in the browser (not by the viewer).' });
  previewSlot.append(previewWaiting);
  const previewFigure = el('figure', { class: 'preview' }, el('figcaption', { text: 'Preview of the tried values' }), previewSlot);
  const vertexNote = el('p', { class: 'note vertex-note', text: PICK });
  const previewNote = el('p', { class: 'note preview-note' });
  const previewScene = drawing.previewSceneOf(entry.record.vertices);
  const enlarged = el('dialog', { class: 'enlarged', 'aria-label': 'The window, enlarged' });
  const enlargeButton = el('button', { type: 'button', class: 'enlarge', text: 'Enlarge the window' });
  let outline = null;
  let tried = false;
  const previewShown = () => Boolean(drawing.previewCanvas && previewSlot.contains(drawing.previewCanvas));

  const enlarge = () => {
    const pictures = [];
    if (tried && previewShown()) pictures.push(copyOf(previewSlot, drawing.previewCanvas.toDataURL(), 'This page\u2019s preview of the tried values'));
    pictures.push(copyOf(real.img.parentElement, real.img.src, tried ? 'The real window, as recorded (not the tried values)' : 'The real window, as the viewer drew it (800 \u00d7 600)'));
    const close = el('button', { type: 'button', class: 'close', text: 'Close' });
    close.addEventListener('click', () => enlarged.close());
    enlarged.replaceChildren(close, ...pictures);
    enlarged.showModal();
    close.focus();
  };
  enlargeButton.addEventListener('click', enlarge);
  real.img.addEventListener('click', enlarge);
  previewSlot.addEventListener('click', (event) => event.target.tagName === 'CANVAS' && enlarge());

  return {
    figures: [real.figure, previewFigure],
    enlargeButton,
    words: [vertexNote, previewNote],
    dialog: enlarged,
    // On arriving at the view: the page's one preview canvas moves here.
    arrive() {
      if (drawing.previewCanvas) previewSlot.prepend(drawing.previewCanvas);
      else if (!previewSlot.querySelector('.no-webgl')) previewSlot.prepend(noWebGL('the preview'));
    },
    update(facts) {
      tried = facts.tried;
      previewWaiting.hidden = tried;
      // Under the note the canvas shows nothing of this setting.
      if (previewShown()) drawing.previewCanvas.toggleAttribute('aria-hidden', !tried);
      real.figure.querySelector('figcaption').textContent = tried ? 'The real window: recorded, not tried' : 'The real window (recorded)';
      if (tried && previewShown()) drawing.renderPreview(previewScene, facts.projection.rows, facts.modelview.rows);
      outline?.remove();
      outline = windowOutline(facts);
      (tried ? previewSlot : real.img.parentElement).append(outline);
    },
    // The selected vertex's marks and words: recorded, on the real window,
    // and with tried values in force, tried, on the preview. Each is
    // { text, at, visible } or null (no such vertex in that setting);
    // null for both when nothing is selected.
    select(recorded, shown) {
      if (!recorded && !shown) {
        real.mark.hidden = true;
        previewMark.hidden = true;
        previewNote.textContent = '';
        return;
      }
      if (recorded) markOn(real.mark, recorded, true);
      else real.mark.hidden = true;
      if (!tried) {
        vertexNote.textContent = shown.text;
        previewMark.hidden = true;
        previewNote.textContent = '';
        return;
      }
      vertexNote.textContent = `As recorded: ${recorded ? recorded.text : 'clipping makes no such vertex.'}`;
      markOn(previewMark, shown, Boolean(drawing.previewCanvas));
      previewNote.textContent = `Tried: ${shown.text}`;
    },
  };
}

// A ring over a picture at a vertex's place ({ left, top } in percent of
// the picture), dashed for a vertex that clipping drops.
function markOn(mark, words, drawn) {
  mark.hidden = !(words.at && drawn);
  if (mark.hidden) return;
  mark.style.left = `${words.at.left}%`;
  mark.style.top = `${words.at.top}%`;
  mark.classList.toggle('clipped', !words.visible);
}

// A picture of the window with its outline and mark, for the dialog.
function copyOf(slot, src, title) {
  const overlays = [...slot.querySelectorAll('.clip-outline, .mark')].map((node) => node.cloneNode(true));
  return el('figure', {}, el('figcaption', { text: title }), el('div', { class: 'picture' }, el('img', { src, alt: title, width: String(WIDTH), height: String(HEIGHT) }), ...overlays));
}
