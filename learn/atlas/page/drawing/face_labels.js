// The names of the volume's faces and of the axes, over the outside view's
// canvas, once the warp has begun: past eye space the faces become those of
// the device cube.
import * as Outside from '../../model/outside_geometry.js';
import { v3 } from './draws.js';

// Each face by its corners (near face first, as the volume's corners run).
const FACES = { left: [0, 3, 4, 7], right: [1, 2, 5, 6], bottom: [0, 1, 4, 5], top: [2, 3, 6, 7], near: [0, 1, 2, 3], far: [4, 5, 6, 7] };

// A label of `text`, last in `layer`.
function labelIn(layer, text) {
  const made = document.createElement('span');
  made.textContent = text;
  layer.append(made);
  return made;
}

// A label at `point` of the world, as `camera` sees it on `canvas`; hidden
// when the point is out of the picture.
function onCanvas(span, point, camera, canvas) {
  const p = point.clone().project(camera);
  const seen = Math.abs(p.x) <= 1 && Math.abs(p.y) <= 1 && Math.abs(p.z) <= 1;
  span.hidden = !seen;
  if (!seen) return;
  span.style.left = `${((p.x + 1) / 2) * canvas.clientWidth}px`;
  span.style.top = `${((1 - p.y) / 2) * canvas.clientHeight}px`;
}

// The layer of labels; place(outside, camera, canvas) puts them where that
// outside view's warp has its faces and axes.
export function createFaceLabels() {
  const layer = document.createElement('div');
  layer.className = 'face-labels';
  layer.setAttribute('aria-hidden', 'true');
  const faces = Object.keys(FACES).map((name) => {
    const label = labelIn(layer, name);
    label.dataset.face = name;
    return label;
  });
  const axes = ['x', 'y', 'z'].map((name) => {
    const label = labelIn(layer, name);
    label.className = 'axis-label';
    return label;
  });
  const place = (outside, camera, canvas) => {
    const facts = outside.facts;
    layer.hidden = outside.warp === 0;
    if (outside.warp === 0) return;
    // Each label past its axis's tip (z's tip turned with GL's z past eye space).
    const tips = [0, 5, 10].map((i) => outside.spaceAxes.matrix.elements[i]);
    axes.forEach((label, k) => onCanvas(label, v3([0, 1, 2].map((j) => (j === k ? tips[k] * 1.08 : 0))), camera, canvas));
    const corners = outside.warp > 1 ? Outside.cornersOf(facts.projection.rows, facts.modelview.rows) : null;
    for (const label of faces) {
      const at = corners && Outside.warped(outside.matrix, [0, 1, 2].map((k) => FACES[label.dataset.face].reduce((sum, i) => sum + corners[i][k], 0) / 4));
      if (at) onCanvas(label, v3(at), camera, canvas);
      else label.hidden = true;
    }
  };
  return { layer, place };
}
