// The atlas's costs, each beside a baseline measured in the same run:
// - building it (learn/atlas/make.mjs, all 14 views) against the gallery
//   (learn/gallery.sh), whole runs in alternating rounds;
// - the page's first full render in headless Chromium, from navigation start
//   to the first outside view on the canvas, against the same page's own
//   DOMContentLoaded;
// - one frame of an orbit (the camera turned by one degree, drawn, and the
//   pixels waited for) against an empty frame drawn and waited for alike;
// - one change of a value in the Try panel (the field of view typed), which
//   redraws the preview and the outside view, waited for on both canvases,
//   against the same empty frames;
// - the page's size on disk.
// Usage: node bench/atlas_bench.mjs BUILD_DIR [ROUNDS [FRAMES]]   (scripts/bench runs it)
//        node bench/atlas_bench.mjs BUILD_DIR --smoke   (once, briefly, without
//        the gallery's baseline: the test suite's check that this still runs)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launch } from '../learn/atlas/browser.mjs';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const build = path.resolve(process.argv[2] ?? path.join(top, 'build'));
const smoke = process.argv[3] === '--smoke';
const rounds = smoke ? 1 : Number(process.argv[3] ?? 5);
const frameCount = smoke ? 20 : Number(process.argv[4] ?? 200);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'atlas-bench-'));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value) => `${value.toFixed(value < 10 ? 2 : 0)} ms`;

function timed(argv) {
  const start = process.hrtime.bigint();
  execFileSync(argv[0], argv.slice(1), { stdio: ['ignore', 'ignore', 'inherit'] });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

try {
  // Building: atlas and gallery in turn, so that drift hits both alike.
  const atlasTimes = [];
  const galleryTimes = [];
  const atlasDir = path.join(scratch, 'atlas');
  for (let round = 0; round < rounds; ++round) {
    atlasTimes.push(timed([process.execPath, path.join(top, 'learn', 'atlas', 'make.mjs'), build, atlasDir]));
    if (!smoke) galleryTimes.push(timed(['bash', path.join(top, 'learn', 'gallery.sh'), build, path.join(scratch, 'gallery')]));
  }
  const atlas = median(atlasTimes);
  if (smoke) {
    console.log(`build, all 14 views: atlas ${ms(atlas)} (smoke run: the gallery is not timed)`);
  } else {
    const gallery = median(galleryTimes);
    console.log(`build, all 14 views (${rounds} rounds, medians): atlas ${ms(atlas)}, gallery ${ms(gallery)}, ratio ${(atlas / gallery).toFixed(2)}`);
  }

  // The page in headless Chromium.
  const browser = await launch();
  const url = `${pathToFileURL(path.join(atlasDir, 'index.html'))}#view-1`;
  const firsts = [];
  const loaded = [];
  let page;
  for (let round = 0; round < rounds; ++round) {
    page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
    await page.goto(url);
    await page.waitForFunction(() => window.atlas && window.atlas.firstRenderMs !== null);
    const t = await page.evaluate(() => {
      const gl = window.atlas.renderer.getContext();
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
      const nav = performance.getEntriesByType('navigation')[0];
      return { first: window.atlas.firstRenderMs - nav.startTime, ready: nav.domContentLoadedEventEnd - nav.startTime };
    });
    firsts.push(t.first);
    loaded.push(t.ready);
    if (round + 1 < rounds) await page.close();
  }
  console.log(`first full render of view 1 (${rounds} loads, medians): ${ms(median(firsts))} from navigation start; DOMContentLoaded ${ms(median(loaded))}`);

  // Orbit frames against empty frames, interleaved, in the last page.
  const frames = await page.evaluate(async (count) => {
    const { renderer, camera, controls, render } = window.atlas;
    const gl = renderer.getContext();
    const pixel = new Uint8Array(4);
    const wait = () => gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    const orbit = [];
    const bare = [];
    const axis = controls.target;
    const step = Math.PI / 180;
    for (let i = 0; i < count; ++i) {
      let t = performance.now();
      const offset = camera.position.clone().sub(axis);
      camera.position.set(
        axis.x + offset.x * Math.cos(step) + offset.z * Math.sin(step),
        camera.position.y,
        axis.z - offset.x * Math.sin(step) + offset.z * Math.cos(step),
      );
      controls.update(); // draws through the controls' change event
      wait();
      orbit.push(performance.now() - t);
      t = performance.now();
      renderer.clear();
      wait();
      bare.push(performance.now() - t);
    }
    render();
    return { orbit, bare };
  }, frameCount);
  const changes = await page.evaluate(async (count) => {
    const { renderer, previewRenderer } = window.atlas;
    const pixel = new Uint8Array(4);
    const wait = (r) => {
      const gl = r.getContext();
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    };
    const field = document.querySelector('#view-1 .try input.value[data-field="fovy"]');
    const times = [];
    for (let i = 0; i < count; ++i) {
      const t = performance.now();
      field.value = String(20 + (i % 40));
      field.dispatchEvent(new Event('input'));
      wait(previewRenderer);
      wait(renderer);
      times.push(performance.now() - t);
    }
    return times;
  }, frameCount);
  await browser.close();
  const change = median(changes);
  const changeP95 = [...changes].sort((a, b) => a - b)[Math.floor(changes.length * 0.95)];
  const orbit = median(frames.orbit);
  const bare = median(frames.bare);
  const p95 = [...frames.orbit].sort((a, b) => a - b)[Math.floor(frames.orbit.length * 0.95)];
  console.log(`one orbit frame (${frameCount} frames, median; 95th percentile ${ms(p95)}): ${ms(orbit)}; empty frame ${ms(bare)}; ratio ${(orbit / bare).toFixed(2)}`);

  console.log(`one change in the Try panel, preview and outside view redrawn (${frameCount} changes, median; 95th percentile ${ms(changeP95)}): ${ms(change)}; ratio to an empty frame ${(change / bare).toFixed(2)}`);

  const sizes = fs.readdirSync(atlasDir).map((name) => [name, fs.statSync(path.join(atlasDir, name)).size]);
  const total = sizes.reduce((sum, [, size]) => sum + size, 0);
  const of = (test) => sizes.filter(([name]) => test(name)).reduce((sum, [, size]) => sum + size, 0);
  console.log(
    `page size: ${(total / 1024).toFixed(0)} KiB in ${sizes.length} files: atlas.js ${(of((n) => n === 'atlas.js') / 1024).toFixed(0)} KiB, ` +
      `index.html ${(of((n) => n === 'index.html') / 1024).toFixed(0)} KiB, pictures ${(of((n) => n.endsWith('.png')) / 1024).toFixed(0)} KiB`,
  );
} finally {
  fs.rmSync(scratch, { recursive: true, force: true });
}
