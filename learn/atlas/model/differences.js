// Why two settings give the windows they give, in words made from the two
// settings: which calls differ, what each difference does to the vertices,
// and whether the page's computation draws them at the same pixels. No DOM
// here: node --test runs this module.
import { fmt, tuple } from './numbers.js';
import { sameCamera, sameProjection } from './setting.js';
import { keptChange, verdictChange, wholeSceneChange } from './verdicts.js';
import { norm, sub } from './vec.js';

const radians = (deg) => (deg * Math.PI) / 180;

export const distanceOf = (state) => norm(sub(state.centre, state.eye));

// The same centre and up, and eyes on the same side of the centre along
// one line: the eye moved along its line of sight.
export function sameLine(a, b) {
  const unit = (d) => d.map((x) => x / norm(d));
  const [da, db] = [sub(a.eye, a.centre), sub(b.eye, b.centre)].map(unit);
  return a.centre.every((x, k) => x === b.centre[k]) && a.up.every((x, k) => x === b.up[k]) && da.every((x, k) => Math.abs(x - db[k]) < 1e-12);
}

// The first difference between two settings' windows as the page computes
// them (what clipping keeps of each line and triangle, in pixels, within a
// thousandth of one, and each vertex's verdict at its pixel), in words;
// null when there is none.
export function pictureChange(a, b) {
  const close = (p, q) => p.every((x, k) => Math.abs(x - q[k]) <= 1e-3);
  const pa = a.primitives;
  const pb = b.primitives;
  // Everything gone, or everything come back, is said as such, not by the
  // first primitive that went.
  const [keptA, keptB] = [pa, pb].map((ps) => ps.filter((p) => p.points.length).length);
  if (keptA !== keptB && (keptA === 0 || keptB === 0)) return wholeSceneChange(keptA, keptB, pa.length);
  for (let i = 0; i < pa.length; ++i) {
    const [was, now] = [pa[i].points, pb[i].points];
    if (was.length !== now.length) return keptChange(pa[i].name, was.length, now.length);
    for (let k = 0; k < was.length; ++k) {
      if (!close(was[k].slice(0, 2), now[k].slice(0, 2))) return `${pa[i].line ? 'an end' : 'a corner'} of the ${pa[i].name} moved from ${tuple(was[k].slice(0, 2))} to ${tuple(now[k].slice(0, 2))} in the window`;
    }
  }
  for (let i = 0; i < a.vertices.length; ++i) {
    const change = verdictChange(i + 1, a.vertices[i], b.vertices[i]);
    if (change) return change;
  }
  return null;
}

// The sentences for two drawing settings named nameA and nameB, from their
// facts (facts.js) over one scene.
export function comparisonWords(fa, fb, nameA, nameB) {
  const [a, b] = [fa.state, fb.state];
  const [projA, lookA] = fa.calls.split('; ');
  const [projB, lookB] = fb.calls.split('; ');
  const sameProj = sameProjection(a, b);
  const sameCam = sameCamera(a, b);
  const out = [];
  if (sameProj && sameCam) out.push(`Both make the same calls: ${fa.calls}.`);
  else {
    if (!sameProj) out.push(`The projections differ: ${nameA} calls ${projA}, ${nameB} ${projB}.`);
    if (!sameCam) out.push(`The cameras differ: ${nameA} calls ${lookA}, ${nameB} ${lookB}.`);
  }
  // What the difference does.
  const change = pictureChange(fa, fb);
  if (sameProj && !sameCam && sameLine(a, b)) {
    const [da, db] = [distanceOf(a), distanceOf(b)];
    if (fa.kind === 'ortho') {
      out.push(
        `Only the eye moves, along its line of sight, from ${fmt(da)} to ${fmt(db)} away from the point looked at. That changes no vertex\u2019s x or y in eye space, and a box (glOrtho) divides by nothing, so no x or y in the window changes either: only every depth changes, all by ${fmt(Math.abs(db - da))}, and their order stays.`,
      );
      out.push(change ? `But the near and far planes do not hold the same vertices in both: ${change}.` : 'Near and far hold the same parts of the scene in both, so the page draws every line and triangle at the same pixels.');
      return out;
    }
    out.push(`Only the eye moves, along its line of sight, from ${fmt(da)} to ${fmt(db)} away; a frustum divides x and y by the depth, which changes, so the picture\u2019s scale changes.`);
  } else if (sameCam && fa.kind === 'persp' && fb.kind === 'persp' && a.values.near === b.values.near && a.values.far === b.values.far && a.values.fovy !== b.values.fovy) {
    const [ca, cb] = [a, b].map((s) => 1 / Math.tan(radians(s.values.fovy / 2)));
    out.push(
      `Only the field of view differs, ${fmt(a.values.fovy)}\u00b0 against ${fmt(b.values.fovy)}\u00b0: gluPerspective scales y by cot(fovy / 2) and x by that over the aspect, so every vertex\u2019s device x and y, and with them its distance from the window\u2019s centre, is ${fmt(cb / ca)} times as large in ${nameB} as in ${nameA} (cot(${fmt(b.values.fovy / 2)}\u00b0) \u00f7 cot(${fmt(a.values.fovy / 2)}\u00b0) = ${fmt(cb)} \u00f7 ${fmt(ca)}); the depths stay.`,
    );
  } else if (sameCam && !sameProj) {
    out.push(`The camera is the same, so every vertex has the same eye coordinates in both; the projection alone makes the difference${fa.kind !== fb.kind ? `: one is ${fa.kind === 'ortho' ? 'a box, which divides by nothing' : 'a frustum, which divides by the depth'}, the other ${fb.kind === 'ortho' ? 'a box, which divides by nothing' : 'a frustum, which divides by the depth'}` : ''}.`);
  } else if (sameProj && !sameCam) {
    out.push('The projection is the same; the camera moves or turns, so every vertex has other eye coordinates.');
  }
  if (!(sameProj && sameCam)) out.push(change ? `The page draws them differently: ${change}.` : 'Even so, the page draws every line and triangle at the same pixels in both.');
  return out;
}

// The entries of two matrices ({ rows }) that differ as the page writes
// them, in words: entries that differ only beyond the shown digits do not.
export function entryDifferences(name, a, b) {
  const found = [];
  a.rows.forEach((row, r) =>
    row.forEach((value, c) => {
      const theirs = b.rows[r][c];
      if (fmt(value) !== fmt(theirs)) found.push(`${name} row ${r + 1}, column ${c + 1} (${fmt(value)} against ${fmt(theirs)})`);
    }),
  );
  return found;
}
