// The scene seen from outside: the three.js view of the scene with the eye
// and the view volume, its Space slider from the world through eye space to
// the device cube, the buttons that turn and reset it, its legend, and its
// words. A block of a view's section: update(facts) shows a setting, and the
// slider only reads the facts last shown.
import { css, el } from '../elements.js';
import { OUTLINE_LEGEND } from '../../model/verdicts.js';
import { cutWords, drawingWords, sideLine, warpWords } from '../../model/space_words.js';

const KEYS = 'Keys, once the outside view has focus (Tab to it): the arrow keys turn it, + and \u2212 zoom, Home resets; W, E and D show the world, eye space and the device cube, [ and ] move a tenth of the way.';
const SPACE =
  'Space carries the scene and the view volume from the world into eye space (the eye at the origin) and on into the normalised-device cube, each point along its own path: the volume becomes the cube, its faces named by their planes, and what lies outside stays outside. Past eye space the eye and its rays go (the divide sends the eye to infinity), and of a frustum\u2019s scene only what lies at least half the near distance in front of the eye is carried.';

// recorded: the recording's facts, which frame the view first; isShown():
// whether the section is on show (a hidden one describes nothing).
export function createOutsideView(drawing, view, recorded, isShown) {
  const colours = drawing.rule.colours;
  const outside = drawing.outsideFor(recorded);
  const canvasSlot = el('div', { class: 'canvas-slot' });
  const figure = el('figure', { class: 'outside' }, el('figcaption', { text: 'The scene from outside' }), canvasSlot);
  const side = el('p', { class: 'note outside-side' });
  // The orange of a cut frustum, with its own words, shown only when cut.
  const cutLead = el('span');
  const cutText = el('span');
  const cut = el('span', { class: 'legend-cut', hidden: '' }, cutLead, el('span', { class: 'swatch', style: `background:${css(colours.cut_face)}` }), cutText);
  const swatch = (colour) => el('span', { class: 'swatch', style: `background:${css(colour)}` });
  const legend = el(
    'p',
    { class: 'legend' },
    swatch(colours.eye), ' the eye and where it looks; ',
    'the view volume in black, its ', swatch(colours.near_face), ' near face and ',
    swatch(colours.far_face), ' far face', cut,
    `; the selected vertex in black with its ray from the eye; what clipping keeps of a cut line or triangle outlined in black, its new vertices yellow. Over the window, ${OUTLINE_LEGEND}`,
  );
  const warp = el('input', { type: 'range', min: '0', max: '2', step: '0.05', value: '0', id: `warp-${view}`, class: 'warp' });
  const warpText = el('output', { for: `warp-${view}`, class: 'warp-words' });
  const warpRow = el('p', { class: 'warp-row' }, el('label', { for: `warp-${view}`, text: 'Space:' }), warp, warpText);
  const reset = el('button', { type: 'button', class: 'reset', text: 'Reset the outside view' });
  reset.addEventListener('click', () => drawing.reset(outside));
  // On a touch screen one finger scrolls the page over the outside view,
  // unless the learner turns this on; a mouse always turns it.
  const touchTurn = el('button', { type: 'button', class: 'touch-turn', 'aria-pressed': 'false', text: 'Turn by touch' });
  touchTurn.addEventListener('click', () => {
    drawing.setTouchTurns(!drawing.touchTurns);
    touchTurn.setAttribute('aria-pressed', String(drawing.touchTurns));
  });
  let shown = recorded;

  const describe = () => {
    if (!isShown()) return;
    const words = drawingWords(shown, outside.cutDepth, outside.warp);
    drawing.describe(words.outside, words.preview);
  };
  const showWarp = (t) => {
    warp.value = String(t);
    warpText.textContent = warpWords(t, shown);
    warp.setAttribute('aria-valuetext', warpText.textContent);
    describe();
  };
  outside.onWarp = showWarp;
  warp.addEventListener('input', () => drawing.setWarp(outside, Number(warp.value)));

  return {
    figure,
    buttons: [touchTurn, reset],
    warpRow,
    // In the reading column: where the observer stands, the keys, the
    // legend and what Space does.
    words: [side, el('p', { class: 'note keys', text: KEYS }), legend, el('p', { class: 'note warp-note', text: SPACE })],
    // For the skip to it.
    focusTarget: () => canvasSlot.querySelector('canvas') ?? canvasSlot,
    outside,
    arrive() {
      drawing.show(outside, canvasSlot, () => drawing.reset(outside));
      touchTurn.setAttribute('aria-pressed', String(drawing.touchTurns));
    },
    update(facts) {
      shown = facts;
      side.textContent = sideLine(facts);
      drawing.setVolume(outside, facts);
      cutText.textContent = cutWords(outside.cutDepth);
      cutLead.textContent = outside.cutDepth > 0 ? '; ' : '';
      cut.hidden = outside.cutDepth === 0;
      showWarp(outside.warp);
    },
    // The selected vertex (or new vertex of clipping) in the world, or null.
    mark(world) {
      drawing.mark(outside, world);
    },
  };
}
