// The lesson's panel at the top of a view's reading column: the steps, with
// those done ticked, what to look at, why, the task and the page's check of
// it for the setting in force, a hint and the solution on request. The
// step's words, check and solution come from lesson_steps.js, made from
// facts the section computed: the panel computes nothing itself.
import { el } from './elements.js';
import * as Lesson from '../model/lesson_steps.js';

// views: Map of view -> { state, draws, picture, noneInside }, the
// recordings' facts that the steps compare with.
export function createLessonPanel(views) {
  const title = el('h3', { id: 'lesson-title', tabindex: '-1' });
  const steps = el('ol', { class: 'lesson-steps' });
  const look = el('span', { class: 'lesson-look' });
  const why = el('span', { class: 'lesson-why' });
  const task = el('span', { class: 'lesson-task' });
  const check = el('p', { class: 'lesson-check', role: 'status' });
  // The task and its check once more right above the Try panel's fields,
  // where the learner types (the panel above may be scrolled away).
  const nearTask = el('span', { class: 'lesson-near-task' });
  const nearCheck = el('span', { class: 'lesson-near-check' });
  const nearFields = el('p', { class: 'lesson-near', 'aria-hidden': 'true' }, nearTask, ' ', nearCheck);
  const hint = el('p', { class: 'lesson-hint' });
  const solutionCalls = el('p', { class: 'lesson-solution-calls' });
  const solutionRow = el('p', { class: 'preset-row' });
  const apply = el('button', { type: 'button', class: 'lesson-apply', text: 'Try the solution' });
  const next = el('a', { class: 'lesson-next' });
  const previous = el('a', { class: 'lesson-previous' });
  const element = el(
    'section',
    { class: 'lesson', 'aria-labelledby': 'lesson-title' },
    el('nav', { 'aria-label': 'Lesson steps' }, steps),
    title,
    el('p', {}, el('strong', { text: 'Look: ' }), look),
    el('p', {}, el('strong', { text: 'Why: ' }), why),
    el('p', {}, el('strong', { text: 'Task: ' }), task),
    check,
    el('details', { class: 'lesson-hint-box' }, el('summary', { text: 'A hint' }), hint),
    el('details', { class: 'lesson-solution' }, el('summary', { text: 'The solution' }), solutionCalls, el('p', { text: 'As a row of the preset table, ready to paste into the viewer:' }), solutionRow, apply),
    el('p', { class: 'lesson-moves' }, previous, ' ', next),
  );
  // n: the step shown; done: the steps done; section: the step view's
  // { apply, reading, tryElement, recordedFacts }; solution: the step's
  // { state, calls, presetRow }.
  const at = { n: 1, done: [], section: null, solution: null };

  const linkOf = (n) => `#${Lesson.addressOf(n, at.done)}`;
  const drawSteps = () => {
    steps.replaceChildren(
      ...Lesson.STEPS.map((step, i) => {
        const n = i + 1;
        const done = at.done.includes(n);
        const link = el('a', { href: linkOf(n), text: `${done ? '\u2713 ' : ''}${n}. ${step.title}` });
        if (n === at.n) link.setAttribute('aria-current', 'step');
        if (done) link.setAttribute('aria-label', `${n}. ${step.title}, done`);
        return el('li', {}, link);
      }),
    );
    previous.hidden = at.n === 1;
    previous.href = linkOf(at.n - 1);
    previous.textContent = '\u2190 The step before';
    next.hidden = at.n === Lesson.STEPS.length;
    next.href = linkOf(at.n + 1);
    next.textContent = 'The next step \u2192';
  };
  apply.addEventListener('click', () => at.section?.apply(at.solution.state));

  return {
    element,
    // The steps done, for the address.
    done: () => at.done,
    // The lesson at step n (done: the steps done so far) in a section.
    show(n, done, section) {
      Object.assign(at, { n, done, section });
      const step = Lesson.stepOf(n);
      title.textContent = `Step ${n} of ${Lesson.STEPS.length}: ${step.title}`;
      task.textContent = step.task;
      hint.textContent = step.hint;
      for (const box of element.querySelectorAll('details')) box.open = false;
      at.solution = Lesson.solutionOf(step, Lesson.contextOf(section.recordedFacts, section.recordedFacts, views));
      solutionCalls.textContent = `${at.solution.calls}.`;
      solutionRow.textContent = at.solution.presetRow;
      drawSteps();
      section.reading.prepend(element);
      nearTask.textContent = `Lesson, step ${n}: ${step.task}`;
      section.tryElement.before(nearFields);
    },
    // The setting in force changed: the step's words and its check for its
    // facts. Gives true when this setting is the first to do the task.
    // refused: the values typed cannot be drawn, and `facts` are those of
    // the last setting that could.
    update(facts, refused = false) {
      const step = Lesson.stepOf(at.n);
      const words = Lesson.stepWords(step, Lesson.contextOf(facts, at.section.recordedFacts, views));
      look.textContent = words.look;
      why.textContent = words.why;
      const judged = refused ? 'The values typed cannot be drawn; for the last ones that could: ' : '';
      check.textContent = `${words.check.done ? 'Done. ' : 'Not yet. '}${judged}${words.check.said}`;
      check.classList.toggle('done', words.check.done);
      nearCheck.textContent = check.textContent;
      nearFields.classList.toggle('done', words.check.done);
      const first = words.check.done && !at.done.includes(at.n);
      if (first) {
        at.done = [...at.done, at.n].sort((a, b) => a - b);
        drawSteps();
      }
      return first;
    },
    hide() {
      element.remove();
      nearFields.remove();
      at.section = null;
    },
  };
}
