// The outline of what clipping keeps, over the window in the real page: each
// outlined polygon's corners are the window coordinates the clipped list
// gives for its vertices, y counted from the bottom of the window, and the
// outline covers the picture exactly.
// Usage: BUILD_DIR=build node --test tests/atlas_outline.test.mjs
import assert from 'node:assert/strict';
import { open, test } from './atlas_fixture.mjs';

// Each outlined shape's points in window pixels (y up), and each clipped
// primitive's listed window coordinates, in the page's order.
const readOutline = (page, view) =>
  page.evaluate((v) => {
    const section = document.getElementById(`view-${v}`);
    const svg = section.querySelector('.panes figure.window .clip-outline');
    const box = svg.getBoundingClientRect();
    const picture = section.querySelector('.panes figure.window img').getBoundingClientRect();
    const [, , width, height] = svg.getAttribute('viewBox').split(' ').map(Number);
    const shapes = [...svg.querySelectorAll('polygon, polyline')].map((s) => s.getAttribute('points').split(' ').map((p) => p.split(',').map(Number)));
    const listed = [...section.querySelectorAll('.clipped-primitive')]
      .filter((b) => !b.dataset.dropped)
      .map((b) => [...b.querySelectorAll('tbody tr')].map((tr) => tr.children[3].textContent.replace(/[()]/g, '').split(', ').map(Number)));
    return { shapes, listed, width, height, box: [box.x, box.y, box.width, box.height], picture: [picture.x, picture.y, picture.width, picture.height] };
  }, view);

test("view 5's outline has the clipped vertices' window coordinates, y from the bottom, over the whole picture", async () => {
  const { page, seen } = await open('view-5');
  const shown = await readOutline(page, '5');
  assert.deepEqual([shown.width, shown.height], [800, 600]);
  shown.box.forEach((x, k) => assert.ok(Math.abs(x - shown.picture[k]) <= 1, `outline box ${shown.box} against the picture's ${shown.picture}`));
  assert.equal(shown.shapes.length, shown.listed.length);
  assert.ok(shown.shapes.length >= 4, `${shown.shapes.length} outlined`);
  shown.shapes.forEach((points, i) => {
    assert.equal(points.length, shown.listed[i].length);
    points.forEach(([x, y], k) => {
      const [wx, wy] = shown.listed[i][k];
      // The list writes six significant digits.
      assert.ok(Math.abs(x - wx) <= 0.01 && Math.abs(shown.height - y - wy) <= 0.01, `primitive ${i}, point ${k}: (${x}, ${y}) drawn, window (${wx}, ${wy}) listed`);
    });
  });
  // The apexes are cut off at the window's top edge, y = 600 from the
  // bottom: drawn at the top of the picture.
  assert.ok(shown.shapes.some((points) => points.some(([, y]) => Math.abs(y) < 0.01)));
  await page.close();
  assert.deepEqual(seen.errors, []);
});
