// The lesson: an ordered path through the views, one step a screen, each
// with what to look at, why it looks so and one task for the Try panel,
// which the page checks from the facts of the setting the learner reached
// (the same facts that every block of the section shows). Every sentence is
// made from the setting in force; a step computes no facts of its own.
// STEPS, after the functions that make each step's words, is the table of
// the steps. No DOM here: node --test runs this module.
import { distanceOf as distance, pictureChange, sameLine } from './differences.js';
import { DEPTH_STEPS } from './depth.js';
import { callsOf, lookAtRotation } from './pipeline.js';
import { fmt, tuple } from './numbers.js';
import * as Setting from './setting.js';
import { decoded, merged, shown } from './link_text.js';
import { verdictTally } from './verdicts.js';
import { norm, sub } from './vec.js';
import {
  along, APEX, BLUE, cutOf, degrees, depthStepOf, depthsOf, depthsUnder, depthWords, further, insideCount, keptPrimitives, kindWords, madeByPlane, ORIGIN, outsideCount, radians, RED, triangleAt, windowWidth, withValues, worldHeight, worldWidth,
} from './measures.js';

const TOP_EDGE = 600; // the window's height: its top edge in pixels from the bottom
const THIRD = 800 / 3;
const STEP_WANTED = 1e-5;

// What a step reads: the facts of the setting in force and of the step
// view's recording (facts.js), and every view's recorded state and window
// digest (views: Map of view -> { state, draws, picture, noneInside }).
export function contextOf(facts, recordedFacts, views) {
  return { state: facts.state, recorded: recordedFacts.state, facts, recordedFacts, scene: facts.scene, views };
}

// The solution of a step for its recording: the setting, its calls and its
// row of the preset table.
export function solutionOf(step, context) {
  const state = step.solution(context);
  return { state, calls: callsOf(state), presetRow: Setting.presetRow(step.view, state) };
}

// ---- 1. A frustum draws the far small -----------------------------------------------

function shrinkLook(c) {
  const red = triangleAt(c.facts, RED);
  return `The three triangles are the same size in the world (each ${fmt(worldWidth(red))} wide and ${fmt(worldHeight(red))} high, at three depths), yet in the window of a frustum the farthest is the smallest.`;
}

function shrinkWhy(c) {
  const red = triangleAt(c.facts, RED);
  const blue = triangleAt(c.facts, BLUE);
  if (c.facts.kind === 'ortho') {
    return `Here the projection is ${kindWords('ortho')}: it divides by nothing (w is 1 at every vertex), so every triangle is drawn at one scale whatever its depth: the red one has ${depthWords(red)}, the blue one ${depthWords(blue)}.`;
  }
  const behind = [red, blue].filter((t) => t.farthest <= 0);
  if (behind.length) return `Here the ${behind.map((t) => t.name).join(' and the ')} ${behind.length > 1 ? 'lie' : 'lies'} behind the eye (depth 0 or less along the line of sight), and clipping drops what is behind: a frustum divides x and y by w, the depth, which is not positive there.`;
  const [far, near] = further(red, blue);
  return `Here the projection is ${kindWords(c.facts.kind)}: it divides x and y by w, the depth along the line of sight. The red triangle lies ${fmt(red.mean)} away on average, the blue one ${fmt(blue.mean)}, so the ${far.name} is drawn at about ${fmt(near.mean / far.mean)} of the ${near.name}\u2019s scale.`;
}

const SHRINK_TASK = 'Make the red and the blue triangle equally wide in the window (within a pixel), both wholly inside, by changing the kind of projection.';

function shrinkCheck(c) {
  const red = triangleAt(c.facts, RED);
  const blue = triangleAt(c.facts, BLUE);
  const out = [red, blue].filter((t) => !t.inside);
  if (out.length) return { done: false, said: `The ${out.map((t) => t.name).join(' and the ')} ${out.length > 1 ? 'are' : 'is'} not wholly inside the view volume.` };
  const [wr, wb] = [windowWidth(red), windowWidth(blue)];
  const done = Math.abs(wr - wb) <= 1;
  return { done, said: `The red triangle is ${fmt(wr)} pixels wide in the window, the blue one ${fmt(wb)}${done ? ': the same width, within a pixel.' : `: ${fmt(Math.abs(wr - wb))} pixels apart.`}` };
}

const SHRINK_HINT = 'Which projection divides by nothing? Switch to it with the button under the projection\u2019s fields: the matched box is as large as the frustum at the centre\u2019s depth.';

const shrinkSolution = (c) => Setting.matched(c.recorded, 'ortho').state;

// ---- 2. A box does not shrink with distance -----------------------------------------

function boxLook(c) {
  const [two, three] = ['2', '3'].map((v) => c.views.get(v));
  const same = two.picture === three.picture;
  const line = Setting.sameProjection(two.state, three.state) && sameLine(two.state, three.state) ? ', on the same line of sight and with the same projection' : '';
  return `View 2\u2019s eye stands ${fmt(distance(two.state))} from the point it looks at, view 3\u2019s ${fmt(distance(three.state))}${line}; their windows are ${same ? 'the same, pixel for pixel' : 'not the same'}.`;
}

function boxWhy(c) {
  if (c.facts.kind !== 'ortho') return `Here the projection is ${kindWords(c.facts.kind)}: it divides by the depth, so moving the eye along the line of sight changes every depth and with it the scale of the picture.`;
  const depths = depthsOf(c.facts);
  return `Here the projection is a box (glOrtho): a vertex\u2019s x and y in the window come from its x and y in eye space alone, which moving the eye along the line of sight does not change. Only the depths change, all by the same amount, so their order stays; the picture stays as long as near ${fmt(c.state.values.near)} and far ${fmt(c.state.values.far)} still hold the scene (its depths run from ${fmt(Math.min(...depths))} to ${fmt(Math.max(...depths))} now).`;
}

const BOX_TASK = 'Move the eye so that the window of view 2 does not change at all.';

function boxCheck(c) {
  const moved = c.state.eye.some((x, k) => x !== c.recorded.eye[k]);
  if (!moved) return { done: false, said: `The eye is where view 2 put it, ${tuple(c.recorded.eye)}: move it.` };
  const change = pictureChange(c.recordedFacts, c.facts);
  if (!change) return { done: true, said: `The eye is at ${tuple(c.state.eye)} and the window is view 2\u2019s: what clipping keeps of every line and triangle lies at the same pixels, and so does every vertex the window shows (here ${verdictTally(c.facts.vertices)}).` };
  // Why: off the line of sight, or on it but with the scene now across
  // near or far.
  const depths = depthsOf(c.facts);
  const [low, high] = [Math.min(...depths), Math.max(...depths)];
  const { near, far } = c.state.values;
  if (!sameLine(c.recorded, c.state)) return { done: false, said: `The eye at ${tuple(c.state.eye)} has left view 2\u2019s line of sight, so the scene is seen from another direction: ${change}.` };
  const cut = low < Math.min(near, far) ? `its nearest vertex, ${along(low)}, is nearer than near at ${fmt(Math.min(near, far))}` : high > Math.max(near, far) ? `its farthest vertex, ${along(high)}, is beyond far at ${fmt(Math.max(near, far))}` : 'near and far now cut it elsewhere';
  return { done: false, said: `The eye at ${tuple(c.state.eye)} is on view 2\u2019s line of sight, but ${cut}: ${change}.` };
}

const BOX_HINT = 'Move it along the line it looks along, nearer to the centre or further from it, keeping the centre and up.';

// The eye twice as far from the centre, on the same line.
function boxSolution(c) {
  const away = sub(c.recorded.eye, c.recorded.centre);
  return { ...c.recorded, eye: c.recorded.eye.map((x, k) => x + away[k]) };
}

// ---- 3. Beyond the far plane, nothing -----------------------------------------------

const farLook = (c) => `View 4\u2019s eye stands ${fmt(distance(c.recorded))} from the point it looks at, and its far plane is at ${fmt(c.recorded.values.far)}.`;

function farWhy(c) {
  const depths = depthsOf(c.facts);
  return `The view volume keeps what lies between the near and the far plane, here ${fmt(c.state.values.near)} and ${fmt(c.state.values.far)} along the line of sight; the scene\u2019s vertices lie from ${along(Math.min(...depths))} to ${along(Math.max(...depths))}, and ${outsideCount(c.facts, 'far')} of the ${depths.length} are beyond the far plane.`;
}

const FAR_TASK = 'Bring the scene back by changing far alone: every vertex between the near and the far plane.';

function farCheck(c) {
  const depths = depthsOf(c.facts);
  const others = !Setting.sameSetting(withValues(c.state, { far: c.recorded.values.far }), c.recorded);
  if (others) return { done: false, said: 'More than far has changed: reset to the recorded values, then change far only.' };
  const beyond = outsideCount(c.facts, 'far');
  const before = outsideCount(c.facts, 'near');
  const done = beyond === 0 && before === 0;
  const { near, far } = c.state.values;
  const range = `the vertices lie ${fmt(Math.min(...depths))} to ${fmt(Math.max(...depths))} along the line of sight`;
  if (done) return { done, said: `Far is ${fmt(far)}; ${range}: every vertex is between near and far.` };
  if (far < near) return { done, said: `Far is ${fmt(far)}, nearer than near at ${fmt(near)}: the box now lies the other way along the line of sight, and ${range}; ${beyond + before} of ${depths.length} vertices are outside near or far.` };
  return { done, said: `Far is ${fmt(far)}; ${range}; ${beyond} of ${depths.length} vertices are beyond the far plane.` };
}

const FAR_HINT = 'Far is a distance along the line of sight from the eye. Each vertex\u2019s distance is its eye z negated, in the vertex table.';

// Far a unit or so beyond the recording's farthest vertex.
const farSolution = (c) => withValues(c.recorded, { far: Math.ceil(Math.max(...depthsOf(c.recordedFacts))) + 1 });

// ---- 4. A plane that cuts makes new vertices ----------------------------------------

const cutLook = () => 'Over the window (and over the preview of tried values) each cut triangle is outlined as what clipping keeps of it: a polygon whose new vertices, the yellow dots, lie on the plane that cut it. The list \u201cWhat GL draws after clipping\u201d gives each of them, and selecting one shows where it lies in the world.';

function cutWhy(c) {
  const made = madeByPlane(c.facts);
  const red = cutOf(c.facts, RED);
  const redWords = !red ? 'The red triangle lies wholly inside.' : red.result.length === 0 ? 'The red triangle lies wholly outside: clipping drops it.' : `Clipping leaves the red triangle ${red.result.length} corners.`;
  if (!made.size) return `Here clipping makes no new vertex: no line or triangle crosses a plane. ${redWords}`;
  const count = [...made.values()].reduce((sum, n) => sum + n, 0);
  const list = [...made].map(([plane, n]) => `${n} on the ${plane} plane`).join(', ');
  return `Clipping cuts each line and triangle against the six planes in turn; where an edge crosses one, a new vertex is made on it. Here it makes ${count === 1 ? 'one new vertex' : `${count} new vertices`}: ${list}. ${redWords}`;
}

const CUT_TASK = 'Make the near plane cut the red triangle: its clipped polygon needs a vertex made by the near plane.';

function cutCheck(c) {
  const red = triangleAt(c.facts, RED);
  const done = Boolean(cutOf(c.facts, RED)?.result.some((r) => r.made_by === 'near'));
  const square = fmt(red.nearest) === fmt(red.farthest) ? ': a plane square to the line of sight cannot cut a triangle square to it' : '';
  return { done, said: `The near plane is at ${fmt(c.state.values.near)}; the red triangle has ${depthWords(red)}${done ? ', and the near plane cuts it.' : square ? `${square}.` : '.'}` };
}

const CUT_HINT = 'Here the red triangle faces the eye square on: turn the camera (move the eye sideways, keeping the centre) so that its corners lie at different depths, then put near between its nearest and farthest.';

// The eye moved sideways by its distance from the centre (the line of
// sight turns 45 degrees about the centre), near halfway through the red
// triangle's depths as the turned camera sees them.
function cutSolution(c) {
  const r = c.recorded;
  const away = sub(r.eye, r.centre);
  const side = lookAtRotation(r.eye, r.centre, r.up).rows[0].slice(0, 3);
  const turned = { ...r, eye: r.centre.map((x, k) => x + away[k] + side[k] * norm(away)) };
  const depths = depthsUnder(turned, c.scene.vertices.slice(RED - 1, RED + 2).map((v) => v.world));
  return withValues(turned, { near: Math.round((Math.min(...depths) + Math.max(...depths)) / 2) });
}

// ---- 5. The field of view scales the picture ----------------------------------------

function fovyLook(c) {
  const [one, seven] = ['1', '7'].map((v) => c.views.get(v).state);
  const ratio = Math.tan(radians(one.values.fovy / 2)) / Math.tan(radians(seven.values.fovy / 2));
  return `View 7 is view 1 with a field of view of ${fmt(seven.values.fovy)}\u00b0 for ${fmt(one.values.fovy)}\u00b0: everything is drawn ${fmt(ratio)} times as large about the window\u2019s centre, and what grows past its edges is clipped.`;
}

function fovyWhy(c) {
  const scale = c.facts.projection.rows[1][1];
  if (c.facts.kind !== 'persp') return `Here the projection is ${kindWords(c.facts.kind)}: its y scale, row 2, column 2 of the projection, is ${fmt(scale)}; gluPerspective makes it cot(fovy / 2).`;
  return `gluPerspective scales y by cot(fovy / 2), here cot(${fmt(c.state.values.fovy)}\u00b0 / 2) = ${fmt(scale)} (row 2, column 2 of the projection), and x by that over the aspect; a smaller field of view, a larger scale.`;
}

const FOVY_TASK = 'Find the field of view at which the red triangle\u2019s apex (vertex 9) lies on the window\u2019s top edge, within a pixel.';

function fovyCheck(c) {
  const apex = c.facts.vertices[APEX - 1];
  if (c.facts.kind !== 'persp') return { done: false, said: 'The task is for gluPerspective: reset, or switch back to it.' };
  if (!apex.window) return { done: false, said: 'The apex is behind the eye: it has no place in the window.' };
  const y = apex.window[1];
  const done = Math.abs(y - TOP_EDGE) <= 1;
  const where = y < TOP_EDGE ? `${fmt(TOP_EDGE - y)} pixels below the top edge` : `${fmt(y - TOP_EDGE)} pixels above the top edge`;
  return { done, said: `At ${fmt(c.state.values.fovy)}\u00b0 the apex is at y = ${fmt(y)} in the window, ${done ? 'on the top edge, within a pixel' : where}.` };
}

const FOVY_HINT = 'A smaller field of view draws everything larger, so the apex climbs. It reaches the edge where its device y is 1: its eye y over its depth equals tan(fovy / 2).';

// The field of view changes no eye coordinate: the recording's apex gives it.
function fovySolution(c) {
  const apex = c.recordedFacts.vertices[APEX - 1];
  // Rounded up to a hundredth of a degree: a field of view a little wider
  // than the exact one keeps the apex just inside the top plane.
  return withValues(c.recorded, { fovy: Math.ceil(degrees(2 * Math.atan(apex.eye[1] / -apex.eye[2])) * 100) / 100 });
}

// ---- 6. The near plane spends the depth buffer --------------------------------------

const depthLook = () => 'The depth plot (in \u201cThe depth that is stored\u201d) shows how far along the line of sight one step of the 24-bit depth buffer reaches, from near to far.';

function depthWhy(c) {
  const step = depthStepOf(c.facts, BLUE);
  if (c.facts.kind === 'ortho') return `A box spends its steps evenly: each is (far \u2212 near) \u00f7 (2^24 \u2212 1) = ${fmt(step)} units everywhere.`;
  return `A frustum spends most of its steps near the eye: at a depth d one step spans d\u00b2 \u00d7 (far \u2212 near) \u00f7 (far \u00d7 near \u00d7 (2^24 \u2212 1)), so at the blue triangle, ${fmt(triangleAt(c.facts, BLUE).mean)} away, ${fmt(step)} units. Raising near shrinks every step; moving far out hardly changes them.`;
}

const DEPTH_TASK = 'Make one step of the depth buffer at the blue triangle smaller than 0.00001 units, with every vertex still inside.';

function depthCheck(c) {
  const step = depthStepOf(c.facts, BLUE);
  const n = insideCount(c.facts);
  const all = n === c.facts.vertices.length;
  const done = step < STEP_WANTED && all;
  return { done, said: `One step at the blue triangle spans ${fmt(step)} units${step < STEP_WANTED ? '' : ` (${fmt(step / STEP_WANTED)} times too coarse)`}; ${all ? 'every vertex is inside' : `${n} of ${c.facts.vertices.length} vertices are inside`}.` };
}

const DEPTH_HINT = 'Raise near towards the nearest vertex: the nearest lies where the vertex table\u2019s eye z, negated, is smallest.';

// Near such that the step at the blue triangle's depth d, d² (far - near) ÷
// (far near steps), is a tenth under the one wanted.
function depthSolution(c) {
  const { far } = c.recorded.values;
  const d = triangleAt(c.recordedFacts, BLUE).mean;
  const s = STEP_WANTED * 0.9;
  return withValues(c.recorded, { near: Number(((d * d * far) / (s * far * DEPTH_STEPS + d * d)).toFixed(1)) });
}

// ---- 7. An asymmetric frustum ---------------------------------------------------------

function shiftLook(c) {
  const origin = c.recordedFacts.vertices[ORIGIN - 1];
  return `gluPerspective centres its frustum on the line of sight (left = \u2212right), so the point looked at is drawn at the window\u2019s centre; glFrustum takes left, right, bottom and top on the near plane, and may shift them. In view 1 the origin, where the axes start, is at x = ${fmt(origin.window[0])} in the window.`;
}

function shiftWhy(c) {
  const p = c.state.values;
  if (c.facts.kind !== 'frustum') return `Here the projection is ${kindWords(c.facts.kind)}${c.facts.kind === 'ortho' ? `, whose left + right is ${fmt(p.left + p.right)}` : ', symmetric about the line of sight'}.`;
  const shift = c.facts.projection.rows[0][2];
  return `glFrustum(${fmt(p.left)}, ${fmt(p.right)}, \u2026): its left + right is ${fmt(p.left + p.right)}, so row 1, column 3 of the projection, (right + left) \u00f7 (right \u2212 left), is ${fmt(shift)}: the window slides ${p.left + p.right === 0 ? 'nowhere' : p.left + p.right > 0 ? 'right over the scene, which moves left in it' : 'left over the scene, which moves right in it'}.`;
}

const SHIFT_TASK = 'With glFrustum and left \u2260 \u2212right, put the origin in the window\u2019s left third (x below 266.67), inside the view volume.';

function shiftCheck(c) {
  const p = c.state.values;
  const origin = c.facts.vertices[ORIGIN - 1];
  if (c.facts.kind !== 'frustum') return { done: false, said: 'The projection is not glFrustum: switch to it with the button under the projection\u2019s fields.' };
  if (fmt(p.left) === fmt(-p.right)) return { done: false, said: `Left is ${fmt(p.left)} and right ${fmt(p.right)}: the frustum is still symmetric.` };
  if (!origin.inside) return { done: false, said: 'The origin is outside the view volume now.' };
  const done = origin.window[0] < THIRD;
  return { done, said: `The origin is at x = ${fmt(origin.window[0])} in the window${done ? ', in its left third.' : `; the left third ends at ${fmt(THIRD)}.`}` };
}

const SHIFT_HINT = 'Switch to glFrustum, then add the same amount to left and to right: the window slides over the scene, and the scene moves the other way in it.';

// The matched glFrustum with left and right shifted so that the origin's
// device x is -0.5 (x = 200). Matching changes the projection alone, so the
// origin keeps the recording's eye coordinates.
function shiftSolution(c) {
  const frustum = Setting.matched(c.recorded, 'frustum').state;
  const p = frustum.values;
  const [ex, , ez] = c.recordedFacts.vertices[ORIGIN - 1].eye;
  const sum = (2 * p.near * ex) / -ez + 0.5 * (p.right - p.left);
  const shift = Number(((sum - (p.left + p.right)) / 2).toFixed(3));
  return withValues(frustum, { left: p.left + shift, right: p.right + shift });
}

// ---- 8. When nothing shows --------------------------------------------------------------

function emptyLook(c) {
  const empty = [...c.views].filter(([, v]) => !v.draws).map(([view]) => view);
  const cleared = [...c.views].filter(([, v]) => v.draws && v.noneInside).map(([view]) => view);
  const list = (views) => (views.length > 1 ? `views ${views.slice(0, -1).join(', ')} and ${views.at(-1)}` : `view ${views[0]}`);
  const parts = [];
  if (empty.length) parts.push(`${list(empty)} ${empty.length > 1 ? 'make' : 'makes'} no GL call at all, so ${empty.length > 1 ? 'their windows show' : 'its window shows'} whatever the window system leaves`);
  if (cleared.length) parts.push(`${list(cleared)} ${cleared.length > 1 ? 'draw' : 'draws'}, but clipping drops everything, so the window is the cleared white`);
  return `An empty window has two causes: ${parts.join('; ')}.`;
}

// "the x axis, the red triangle".
const namesOf = (primitives) => primitives.map((p) => `the ${p.name}`).join(', ');

function emptyWhy(c) {
  const kept = keptPrimitives(c.facts);
  if (!kept.length) return 'Here clipping leaves nothing of any line or triangle: the window is only the cleared background.';
  return `Here clipping leaves something of ${kept.length} of the 6 lines and triangles: ${namesOf(kept)}.`;
}

const EMPTY_TASK = 'Make view 1 draw nothing by moving the camera alone (eye, centre or up): every line and triangle clipped away.';

function emptyCheck(c) {
  if (!Setting.sameProjection(c.state, c.recorded)) return { done: false, said: 'The projection has changed: reset it, and move only the camera.' };
  const kept = keptPrimitives(c.facts);
  const done = kept.length === 0;
  return { done, said: done ? 'Clipping leaves nothing of any line or triangle.' : `Clipping still leaves something of ${kept.length} of the 6 lines and triangles: ${namesOf(kept)}.` };
}

const EMPTY_HINT = 'Turn the camera round: look away from the scene, so that all of it lies behind the eye.';

// The centre mirrored through the eye: the camera looks the other way.
function emptySolution(c) {
  const r = c.recorded;
  return { ...r, centre: r.eye.map((x, k) => 2 * x - r.centre[k]) };
}

// ---- The steps --------------------------------------------------------------------------

// view: the view a step opens; title, task and hint are fixed; look, why
// and check are made from a context (contextOf), solution from the
// recording's.
export const STEPS = [
  { view: '1', title: 'A frustum draws the far small', look: shrinkLook, why: shrinkWhy, task: SHRINK_TASK, check: shrinkCheck, hint: SHRINK_HINT, solution: shrinkSolution },
  { view: '2', title: 'A box does not shrink with distance', look: boxLook, why: boxWhy, task: BOX_TASK, check: boxCheck, hint: BOX_HINT, solution: boxSolution },
  { view: '4', title: 'Beyond the far plane, nothing', look: farLook, why: farWhy, task: FAR_TASK, check: farCheck, hint: FAR_HINT, solution: farSolution },
  { view: '5', title: 'A plane that cuts makes new vertices', look: cutLook, why: cutWhy, task: CUT_TASK, check: cutCheck, hint: CUT_HINT, solution: cutSolution },
  { view: '1', title: 'The field of view scales the picture', look: fovyLook, why: fovyWhy, task: FOVY_TASK, check: fovyCheck, hint: FOVY_HINT, solution: fovySolution },
  { view: '1', title: 'The near plane spends the depth buffer', look: depthLook, why: depthWhy, task: DEPTH_TASK, check: depthCheck, hint: DEPTH_HINT, solution: depthSolution },
  { view: '1', title: 'An asymmetric frustum', look: shiftLook, why: shiftWhy, task: SHIFT_TASK, check: shiftCheck, hint: SHIFT_HINT, solution: shiftSolution },
  { view: '1', title: 'When nothing shows', look: emptyLook, why: emptyWhy, task: EMPTY_TASK, check: emptyCheck, hint: EMPTY_HINT, solution: emptySolution },
];

// A step, by its number from 1; null when there is none.
export const stepOf = (n) => (Number.isInteger(n) && n >= 1 && n <= STEPS.length ? STEPS[n - 1] : null);

// The steps done, as the link keeps them: "1.3.4" <-> [1, 3, 4]; anything
// that is not a step's number is left out.
export function doneOf(text) {
  const steps = new Set();
  for (const part of String(text ?? '').split('.')) if (/^\d{1,2}$/.test(part) && stepOf(Number(part))) steps.add(Number(part));
  return [...steps].sort((a, b) => a - b);
}
// The steps done that a link's done= parts give, with a note on what of
// them is not read: a part given again, a malformed escape, or anything
// between the dots that is not a step's number.
export function doneFrom(parts) {
  const notes = [];
  if (parts.length > 1) notes.push(`done is given ${parts.length} times: only the first, \u201c${shown(parts[0])}\u201d, is read.`);
  if (!parts.length) return { done: [], notes };
  const text = decoded(parts[0].slice('done='.length));
  if (text === null) return { done: [], notes: [...notes, `\u201c${shown(parts[0])}\u201d dropped: a malformed % escape.`] };
  const unread = merged(text.split('.').filter((part) => part !== '' && !(/^\d{1,2}$/.test(part) && stepOf(Number(part)))).map((part) => `\u201c${shown(part)}\u201d`));
  if (unread.length) {
    // A few of them by name, the rest counted.
    const named = unread.length > 4 ? [...unread.slice(0, 3), `${unread.length - 3} more`] : unread;
    const list = named.length > 1 ? `${named.slice(0, -1).join(', ')} and ${named.at(-1)}` : named[0];
    notes.push(`${list} in done= ${unread.length > 1 ? 'are' : 'is'} not read: done lists the steps done, 1 to ${STEPS.length}, between dots.`);
  }
  return { done: doneOf(text), notes };
}
export const doneText = (steps) => [...new Set(steps)].sort((a, b) => a - b).join('.');
// A step's address: lesson-N, then the steps done and any tried values.
export function addressOf(n, done, values = '') {
  const kept = [done.length ? `done=${doneText(done)}` : '', values].filter(Boolean);
  return `lesson-${n}${kept.length ? `?${kept.join('&')}` : ''}`;
}

// Every sentence of a step for the setting in force, and its check.
export function stepWords(step, context) {
  return { look: step.look(context), why: step.why(context), task: step.task, check: step.check(context), hint: step.hint };
}
