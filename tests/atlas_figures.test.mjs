// The figures that put facts into pictures, in the real page: the outline of
// what clipping keeps over the window (its corners are the window
// coordinates the clipped list gives, y counted from the bottom of the
// window, over the picture exactly; dashed where another triangle wins the
// depth test), the depth plot for boxes whose near lies beyond far or
// behind the eye, the words for what lies wholly behind the eye, and the
// outside view's legend of a cut frustum.
// Usage: BUILD_DIR=build node --test tests/atlas_figures.test.mjs
import assert from 'node:assert/strict';
import { open, setField, test } from './atlas_fixture.mjs';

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

// A point inside a convex polygon (either winding), in window pixels, or
// within `margin` pixels of it: the page samples an edge 1.5 px inside its
// own primitive.
const insidePolygon = ([x, y], polygon, margin = 2) => {
  const distances = polygon.map((s, i) => {
    const e = polygon[(i + 1) % polygon.length];
    return ((e[0] - s[0]) * (y - s[1]) - (e[1] - s[1]) * (x - s[0])) / Math.hypot(e[0] - s[0], e[1] - s[1]);
  });
  return distances.every((d) => d >= -margin) || distances.every((d) => d <= margin);
};

test("view 7's outlines are dashed where a nearer triangle hides them", async () => {
  const { page, seen } = await open('view-7');
  const shown = await page.evaluate(() => {
    const section = document.getElementById('view-7');
    const svg = section.querySelector('.panes figure.window .clip-outline');
    const height = Number(svg.getAttribute('viewBox').split(' ')[3]);
    const runs = [...svg.querySelectorAll('line')].map((l) => ({
      hidden: l.classList.contains('hidden-run'),
      mid: [(Number(l.getAttribute('x1')) + Number(l.getAttribute('x2'))) / 2, height - (Number(l.getAttribute('y1')) + Number(l.getAttribute('y2'))) / 2],
      length: Math.hypot(l.getAttribute('x2') - l.getAttribute('x1'), l.getAttribute('y2') - l.getAttribute('y1')),
      primitive: l.closest('[data-vertices]')?.dataset.vertices ?? l.dataset.vertices ?? null,
    }));
    // The red and green triangles' window corners, from the vertex table
    // (y up): red is nearest the eye, green next.
    const corners = (first) => [first, first + 1, first + 2].map((n) => section.querySelector(`tr[data-vertex="${n}"]`).children[6].textContent.replace(/[()]/g, '').split(', ').map(Number).slice(0, 2));
    const legend = section.querySelector('.picture-words .legend').textContent;
    return { runs, red: corners(7), green: corners(10), legend };
  });
  const hidden = shown.runs.filter((r) => r.hidden && r.length > 2);
  assert.ok(hidden.length > 0 && shown.runs.some((r) => !r.hidden), `${hidden.length} hidden runs of ${shown.runs.length}`);
  // Only the red and the green triangle have something behind them.
  for (const run of hidden) {
    assert.ok(insidePolygon(run.mid, shown.red) || insidePolygon(run.mid, shown.green), `hidden run at ${run.mid} outside the red ${JSON.stringify(shown.red)} and green ${JSON.stringify(shown.green)} triangles`);
  }
  assert.match(shown.legend, /solid where the window shows it and dashed where another surface wins the depth test there \(a nearer one, unless far lies nearer than near\)/);
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test('the depth plot puts near and far at their own ends and a dot on every triangle inside the box', async () => {
  const cases = [
    // glOrtho with near beyond far: depth runs the other way, every triangle is stored.
    ['view-3?try=ortho&near=200&far=0', 'right', 3],
    // A near behind the eye: the triangle behind it is inside the box too.
    ['view-3?try=ortho&eye=0,0,5&near=-100', 'left', 3],
    ['view-3', 'left', 3],
  ];
  const { page, seen } = await open('view-3');
  for (const [link, nearSide, dots] of cases) {
    await page.goto(page.url().replace(/#.*$/, `#${link}`));
    await page.waitForFunction(() => window.atlas && window.atlas.shown && window.atlas.shown.view === '3');
    const plot = await page.evaluate(() => {
      const section = document.getElementById('view-3');
      const x = (selector) => Number(section.querySelector(`.depth-plot ${selector}`).getAttribute('x'));
      return {
        near: x('.near-label'),
        far: x('.far-label'),
        dots: section.querySelectorAll('.depth-plot circle').length,
        items: [...section.querySelectorAll('.depth-steps li')].map((li) => li.textContent),
      };
    });
    assert.equal(plot.near < plot.far ? 'left' : 'right', nearSide, `${link}: near at ${plot.near}, far at ${plot.far}`);
    assert.equal(plot.dots, dots, link);
    assert.ok(plot.items.every((item) => /: wholly between near -?[\d.]+ and far -?[\d.]+; one step of the buffer spans /.test(item)), `${link}: ${plot.items.join(' | ')}`);
  }
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test('a line or triangle wholly behind the eye is said to be dropped for that, by the plane clipping drops it at', async () => {
  // View 1's projection with the eye behind the scene, looking away from it.
  const { page, seen } = await open('view-1?try=persp&fovy=40&near=1&far=1500&eye=0,5,-40&centre=0,5,-200&up=0,1,0');
  const blocks = await page.$$eval('#view-1 .clipped-primitive', (list) => list.map((b) => [b.dataset.dropped, b.textContent]));
  assert.equal(blocks.length, 6);
  for (const [plane, text] of blocks) {
    const first = plane === 'left' ? ', the first one tried' : '';
    assert.match(text, new RegExp(`^The [a-z ]+ \\(vertices [\\d, ]+\\): dropped: it lies wholly behind the eye \\(w < 0\\), so nothing of it is inside the ${plane} plane${first}\\.$`), text);
  }
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test("the outside view's legend names the orange of a cut frustum only when the frustum is cut", async () => {
  const { page, seen } = await open('view-1');
  const legend = async () => page.$eval('#view-1 .picture-words .legend', (p) => [p.textContent, p.querySelector('.legend-cut').hidden]);
  // View 1 reaches to 1500 units: the frustum is cut short.
  const [cut, cutHidden] = await legend();
  assert.equal(cutHidden, false);
  assert.match(cut, /near face and  far face;  where a long frustum is cut short \(here at \d+ units from the eye; it goes on to the far plane\); the selected vertex/);
  await page.goto(page.url().replace(/#.*$/, '#view-1?try=persp&fovy=40&near=1&far=60&eye=15,20,45&centre=0,5,0&up=0,1,0'));
  await page.waitForFunction(() => window.atlas?.shown?.tried);
  const [whole, wholeHidden] = await legend();
  assert.equal(wholeHidden, true);
  assert.match(whole, /near face and  far face; the selected vertex/);
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test('the warp carries the scene into the device cube: at its end each vertex in front of the eye stands at the vertex table\u2019s device coordinates, the cube\u2019s faces named; keys and slider agree', async () => {
  for (const fragment of ['view-5', 'view-1?try=frustum&left=-0.6&right=0.3&bottom=-0.3&top=0.4&near=1&far=120&eye=15,20,45&centre=0,5,0&up=0,1,0']) {
    const { page, seen } = await open(fragment);
    const view = fragment.slice(5, 6);
    const slider = page.locator(`#view-${view} input.warp`);
    // A row of the canvas's pixels through its middle, read back.
    const pixels = () =>
      page.evaluate(() => {
        const gl = window.atlas.renderer.getContext();
        const row = new Uint8Array(gl.drawingBufferWidth * 4);
        gl.readPixels(0, gl.drawingBufferHeight >> 1, gl.drawingBufferWidth, 1, gl.RGBA, gl.UNSIGNED_BYTE, row);
        return Array.from(row).join(',');
      });
    const world = await pixels();
    await slider.fill('2');
    assert.equal(await page.evaluate(() => window.atlas.warp.t), 2);
    assert.notEqual(await pixels(), world, `${fragment}: the picture did not change`);
    const placed = await page.evaluate((v) => {
      const { matrix } = window.atlas.warp;
      return [...document.querySelectorAll(`#view-${v} table.vertices tbody tr[data-vertex]`)].map((tr) => {
        const worldPoint = tr.children[2].textContent.replace(/[()]/g, '').split(', ').map(Number);
        const p = matrix.map((row) => row[0] * worldPoint[0] + row[1] * worldPoint[1] + row[2] * worldPoint[2] + row[3]);
        // Drawn with z towards the observer: (x, y, -z) of the device.
        return { warped: p[3] > 0 ? [p[0] / p[3], p[1] / p[3], -p[2] / p[3]] : null, device: tr.children[5].textContent, w: Number(tr.children[4].textContent.replace(/[()]/g, '').split(', ')[3]) };
      });
    }, view);
    for (const [i, { warped, device, w }] of placed.entries()) {
      if (w <= 0) {
        assert.equal(warped, null, `${fragment}: vertex ${i + 1} is behind the eye`);
        continue;
      }
      const shown = device.replace(/[()]/g, '').split(', ').map(Number);
      assert.ok(warped.every((x, k) => Math.abs(x - shown[k]) <= 1e-5 * Math.max(1, Math.abs(shown[k]))), `${fragment}: vertex ${i + 1} at ${warped}, the table says ${device}`);
    }
    // The cube is framed whole: its eight corners, (±1, ±1, ±1) as drawn,
    // lie in the outside view's picture.
    const cornersOff = await page.evaluate(() => {
      const camera = window.atlas.camera;
      const off = [];
      for (const x of [-1, 1]) for (const y of [-1, 1]) for (const z of [-1, 1]) {
        const p = camera.position.clone().set(x, y, z).project(camera);
        if (Math.abs(p.x) > 1 || Math.abs(p.y) > 1) off.push([x, y, z]);
      }
      return off;
    });
    assert.deepEqual(cornersOff, [], `${fragment}: corners of the cube off the picture`);
    // The faces are named by their planes, over the canvas.
    const labels = await page.evaluate((v) => {
      const canvas = document.querySelector(`#view-${v} .outside canvas`).getBoundingClientRect();
      return [...document.querySelectorAll(`#view-${v} .face-labels span:not(.axis-label)`)].filter((s) => !s.hidden).map((s) => {
        const r = s.getBoundingClientRect();
        const inside = r.left + r.width / 2 >= canvas.left && r.right - r.width / 2 <= canvas.right && r.top + r.height / 2 >= canvas.top && r.bottom - r.height / 2 <= canvas.bottom;
        return inside ? s.textContent : `${s.textContent} outside`;
      });
    }, view);
    assert.ok(labels.length >= 4 && labels.every((l) => ['left', 'right', 'bottom', 'top', 'near', 'far'].includes(l)), `${fragment}: ${labels}`);
    // The keys on the outside view: W back to the world, E eye space.
    await page.locator(`#view-${view} .outside canvas`).press('w');
    assert.equal(await slider.inputValue(), '0');
    assert.equal(await page.locator(`#view-${view} .face-labels`).isHidden(), true);
    await page.locator(`#view-${view} .outside canvas`).press('e');
    assert.equal(await slider.inputValue(), '1');
    assert.equal(await page.locator(`#view-${view} .warp-words`).textContent(), 'eye space: the eye at the origin of the grey axes, looking down their \u2212z');
    await page.locator(`#view-${view} .outside canvas`).press('Shift+D');
    assert.equal(await slider.inputValue(), '2');
    assert.match(await page.locator(`#view-${view} .warp-words`).textContent(), /^the normalised-device cube, drawn with GL’s z pointing away from you \(near in front\): each point at clip ÷ w, as in the vertex table\. The triangles’ mean device z: red /);
    // The depth's words follow the setting: a frustum with far 120 times
    // near crowds its scene towards the far face; one with far twice near
    // does not.
    if (view === '1') {
      const words = () => page.locator('#view-1 .warp-words').textContent();
      assert.match(await words(), /half of the cube’s depth, z from −1 to 0, covers the nearest 0\.826446 % of the way from near to far, so what lies far from near crowds towards the far face, z = 1 \(see the depth curve\)\.$/);
      await setField(page, view, 'far', '2');
      assert.match(await words(), /half of the cube’s depth, z from −1 to 0, covers the nearest 33\.3333 % of the way from near to far \(see the depth curve\)\.$/);
    }
    // A change of the projection in the cube keeps it framed: every face's
    // name still on the canvas.
    if (view === '5') {
      await setField(page, view, 'near', '40');
      const outside = await page.evaluate((v) => {
        const canvas = document.querySelector(`#view-${v} .outside canvas`).getBoundingClientRect();
        return [...document.querySelectorAll(`#view-${v} .face-labels span:not(.axis-label)`)].filter((s) => { const r = s.getBoundingClientRect(); return s.hidden || r.left < canvas.left || r.right > canvas.right || r.top < canvas.top || r.bottom > canvas.bottom; }).map((s) => s.textContent);
      }, view);
      assert.deepEqual(outside, [], `${fragment}, near 40 in the cube: faces off the canvas`);
    }
    await page.close();
    assert.deepEqual(seen.errors, []);
  }
});

test('the eye keeps its size in the outside view when the projection alone changes, and is sized anew for the framing a reset gives', async () => {
  const { page, seen } = await open('view-1');
  // The outside view's pixels in the eye's colour (magenta).
  const eyePixels = () =>
    page.evaluate(() => {
      const gl = window.atlas.renderer.getContext();
      const [w, h] = [gl.drawingBufferWidth, gl.drawingBufferHeight];
      const data = new Uint8Array(w * h * 4);
      gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, data);
      let count = 0;
      for (let i = 0; i < data.length; i += 4) if (Math.abs(data[i] - 204) < 12 && data[i + 1] < 12 && Math.abs(data[i + 2] - 204) < 12) ++count;
      return count;
    });
  const recorded = await eyePixels();
  await setField(page, '1', 'near', '200');
  const nearer = await eyePixels();
  assert.ok(recorded > 20 && nearer >= recorded / 2 && nearer <= recorded * 2, `the eye: ${recorded} pixels at near 1, ${nearer} at near 200`);
  await page.locator('#view-1 .outside canvas').press('Home');
  const reset = await eyePixels();
  assert.ok(reset >= recorded / 3 && reset <= recorded * 3, `the eye: ${recorded} pixels at near 1, ${reset} at near 200 after a reset`);
  await page.close();
  assert.deepEqual(seen.errors, []);
});

test("a matrix entry's formula with the setting's numbers, by keyboard; the depth curve holds explain's stored integers; glFrustum's near in words", async () => {
  const { page, seen } = await open('view-1');
  const formula = (k) => page.locator('#view-1 .entry-formula').nth(k).textContent();
  await page.locator('#view-1 table.matrix td[data-row="0"][data-column="0"]').first().focus();
  assert.equal(await formula(0), 'Row 1, column 1: cot(fovy / 2) \u00f7 aspect = cot(20\u00b0) \u00f7 1.33333 = 2.06061. Moved by field of view.');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('End');
  assert.match(await formula(0), /^Row 3, column 4: 2 × far × near ÷ \(near − far\) = 2 × 1500 × 1 ÷ \(1 − 1500\) = -2\.00133\. Moved by near, far\.$/);
  await page.locator('#view-1 table.matrix').nth(1).locator('td[data-row="2"][data-column="3"]').hover();
  assert.match(await formula(1), /^Row 3, column 4: −back · eye = −\(\S+, \S+, \S+\) · \(15, 20, 45\) = \S+\. Moved by the eye, centre and up fields\.$/);
  // The curve: every inside vertex's depth as explain stored it, for every
  // recorded view, by the page's own curve; its words say where half goes.
  const { depthCurve, halfWords, storedDepth, windowDepthAt } = await import('../learn/atlas/model/depth.js');
  const data = await page.evaluate(() => JSON.parse(document.getElementById('atlas-data').textContent));
  let checked = 0;
  for (const { record } of data.views.filter((e) => !e.error && e.record.draws)) {
    for (const vertex of record.vertices.filter((v) => v.inside && v.depth_buffer !== null)) {
      assert.equal(storedDepth(windowDepthAt(record.projection.rows, -vertex.eye[2])), vertex.depth_buffer, `${record.caption}: ${vertex.world}`);
      checked += 1;
    }
  }
  assert.ok(checked > 40, `${checked} stored depths`);
  const P = data.views.find((e) => e.view === '1').record.projection.rows;
  assert.equal(await page.locator('#view-1 .half-words').textContent(), halfWords(P, true, 1, 1500));
  assert.equal(await page.locator('#view-1 svg.depth-curve polyline').count(), 1);
  assert.deepEqual(await page.$$eval('#view-1 svg.depth-curve .x-tick-label', (ts) => ts.map((t) => t.textContent)), ['1', '10', '100', '1000']);
  assert.equal(depthCurve(P, true, 1, 1500).length, await page.$eval('#view-1 svg.depth-curve polyline', (p) => p.getAttribute('points').split(' ').length));
  // glFrustum: the sides on the near plane, and a zoom when near alone moves.
  await page.evaluate(() => (location.hash = 'view-1?try=frustum&left=-0.485&right=0.485&bottom=-0.364&top=0.364&near=1&far=1500&eye=15,20,45&centre=0,5,0&up=0,1,0'));
  await page.waitForFunction(() => document.querySelector('#view-1 .frustum-note:not([hidden])'));
  await page.fill('#view-1 .try input.value[data-field="near"]', '5');
  assert.match(await page.locator('#view-1 .frustum-note').textContent(), /lie on the near plane, 5 from the eye: .* Near alone moved, from 1 to 5, .* drawn 5 times as large: a zoom/);
  await page.close();
  assert.deepEqual(seen.errors, []);
});
