// The atlas's costs, each beside a reference measured in the same run:
// - building it (learn/atlas/make.mjs, all 14 views) against the gallery
//   (learn/gallery.sh), whole runs in alternating rounds;
// - in headless Chromium, against an empty page bundled the same way with
//   the same two canvases (bench/empty_page.js), loads alternating:
//   - the first render (navigation start to the outside view drawn; the
//     empty page: to both canvases drawn),
//   - the first render of a tried link (to both canvases drawn),
//   - one change in the Try panel (the field of view typed: input to both
//     canvases and every table), against two empty frames,
//   - the first change in a fresh page (the field focused first, as a
//     learner's would be), against the later ones,
//   - one orbit frame against one empty frame,
//   - the heap after garbage collection, and the DOM's nodes,
//   - frames and timers while the page sits idle (none, for a page that
//     draws on demand);
// - the page's size on disk.
// Each ratio is printed beside its target.
// Usage: node bench/atlas_bench.mjs BUILD_DIR [ROUNDS [FRAMES]]   (scripts/bench runs it)
//        node bench/atlas_bench.mjs BUILD_DIR --smoke   (once, briefly, without
//        the gallery's baseline: the test suite's check that this still runs;
//        with ATLAS_DIR set, on that atlas, unbuilt)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import * as esbuild from 'esbuild';
import { launch } from '../learn/atlas/browser.mjs';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const build = path.resolve(process.argv[2] ?? path.join(top, 'build'));
const smoke = process.argv[3] === '--smoke';
const rounds = smoke ? 1 : Number(process.argv[3] ?? 7);
const frameCount = smoke ? 20 : Number(process.argv[4] ?? 200);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'atlas-bench-'));
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (value) => `${value.toFixed(value < 10 ? 2 : 0)} ms`;
const verdict = (ratio, target) => `ratio ${ratio.toFixed(2)} (target \u2264 ${target}: ${ratio <= target ? 'met' : 'not met'})`;

function timed(argv) {
  const start = process.hrtime.bigint();
  execFileSync(argv[0], argv.slice(1), { stdio: ['ignore', 'ignore', 'inherit'] });
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// Counts every timer and frame callback the page asks for, from its start.
function countTimers() {
  window.timersAsked = 0;
  for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame', 'requestIdleCallback']) {
    const original = window[name];
    if (!original) continue;
    window[name] = function counted(...args) {
      window.timersAsked += 1;
      return original.apply(this, args);
    };
  }
}

const TRIED = 'view-1?try=persp&fovy=30&near=1&far=1500&eye=15,20,45&centre=0,5,0&up=0,1,0';

try {
  // Building: atlas and gallery in turn, so that drift hits both alike.
  const atlasTimes = [];
  const galleryTimes = [];
  const reused = smoke && process.env.ATLAS_DIR;
  const atlasDir = reused ? path.resolve(process.env.ATLAS_DIR) : path.join(scratch, 'atlas');
  for (let round = 0; round < (reused ? 0 : smoke ? 1 : Math.min(rounds, 5)); ++round) {
    atlasTimes.push(timed([process.execPath, path.join(top, 'learn', 'atlas', 'make.mjs'), build, atlasDir]));
    if (!smoke) galleryTimes.push(timed(['bash', path.join(top, 'learn', 'gallery.sh'), build, path.join(scratch, 'gallery')]));
  }
  const atlas = median(atlasTimes);
  if (reused) console.log(`build: not timed (smoke run on ${atlasDir})`);
  else if (smoke) console.log(`build, all 14 views: atlas ${ms(atlas)} (smoke run: the gallery is not timed)`);
  else console.log(`build, all 14 views (${atlasTimes.length} rounds, medians): atlas ${ms(atlas)}, gallery ${ms(median(galleryTimes))}, ${verdict(atlas / median(galleryTimes), 1.5)}`);

  // The empty page, bundled as the atlas is.
  const emptyDir = path.join(scratch, 'empty');
  fs.mkdirSync(emptyDir);
  await esbuild.build({ entryPoints: [path.join(top, 'bench', 'empty_page.js')], outfile: path.join(emptyDir, 'empty.js'), bundle: true, format: 'iife', minify: true, target: 'es2020', logLevel: 'silent' });
  fs.writeFileSync(path.join(emptyDir, 'index.html'), '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>empty</title></head><body><script src="empty.js"></script></body></html>\n');

  const browser = await launch();
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  await context.addInitScript(countTimers);
  const atlasUrl = (fragment) => `${pathToFileURL(path.join(atlasDir, 'index.html'))}#${fragment}`;
  const emptyUrl = pathToFileURL(path.join(emptyDir, 'index.html')).href;
  const sinceStart = (page, expression) =>
    page.evaluate((e) => {
      const nav = performance.getEntriesByType('navigation')[0];
      return Function(`return ${e}`)() - nav.startTime;
    }, expression);
  // Both canvases' pixels waited for.
  const drained = (page) =>
    page.evaluate(() => {
      const pixel = new Uint8Array(4);
      for (const r of [window.atlas?.renderer, window.atlas?.previewRenderer, window.empty?.outside, window.empty?.preview].filter(Boolean)) {
        const gl = r.getContext();
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      }
    });
  const changeOnce = (page, i) =>
    page.evaluate((k) => {
      const { renderer, previewRenderer } = window.atlas;
      const pixel = new Uint8Array(4);
      const field = document.querySelector('#view-1 .try input.value[data-field="fovy"]');
      const t = performance.now();
      field.value = String(20 + (k % 40));
      field.dispatchEvent(new Event('input'));
      for (const r of [previewRenderer, renderer]) r.getContext().readPixels(0, 0, 1, 1, r.getContext().RGBA, r.getContext().UNSIGNED_BYTE, pixel);
      return performance.now() - t;
    }, i);

  const first = { atlas: [], empty: [], tried: [], change: [] };
  const idle = [];
  for (let round = 0; round < rounds; ++round) {
    const empty = await context.newPage();
    await empty.goto(emptyUrl);
    await empty.waitForFunction(() => window.empty);
    await drained(empty);
    first.empty.push(await sinceStart(empty, 'window.empty.drawnMs'));
    await empty.close();

    const page = await context.newPage();
    await page.goto(atlasUrl('view-1'));
    await page.waitForFunction(() => window.atlas && window.atlas.firstRenderMs !== null);
    await drained(page);
    first.atlas.push(await sinceStart(page, 'window.atlas.firstRenderMs'));
    // Idle: once the page has settled (its one idle task done), nothing
    // more is drawn or asked for.
    await page.waitForTimeout(smoke ? 300 : 2500);
    const before = await page.evaluate(() => [window.atlas.renders, window.timersAsked]);
    await page.waitForTimeout(smoke ? 300 : 1000);
    const after = await page.evaluate(() => [window.atlas.renders, window.timersAsked]);
    idle.push([after[0] - before[0], after[1] - before[1]]);
    // The first change in this page, once the learner has come to the
    // field (which warms the page up, as a learner's arrival does).
    await page.focus('#view-1 .try input.value[data-field="fovy"]');
    await page.waitForTimeout(smoke ? 300 : 800);
    first.change.push(await changeOnce(page, 1));
    await page.close();

    const tried = await context.newPage();
    await tried.goto(atlasUrl(TRIED));
    await tried.waitForFunction(() => window.atlas && window.atlas.firstRenderMs !== null && window.atlas.firstPreviewMs !== null);
    await drained(tried);
    first.tried.push(await sinceStart(tried, 'Math.max(window.atlas.firstRenderMs, window.atlas.firstPreviewMs)'));
    await tried.close();
  }
  const emptyFirst = median(first.empty);
  console.log(`first render of view 1 (${rounds} loads each, medians): ${ms(median(first.atlas))}; the empty page ${ms(emptyFirst)}; ${verdict(median(first.atlas) / emptyFirst, 1.5)}`);
  console.log(`first render of a tried link, both canvases: ${ms(median(first.tried))}; ${verdict(median(first.tried) / emptyFirst, 2)}`);

  // Changes, orbit frames and empty frames in one page, interleaved.
  const page = await context.newPage();
  await page.goto(atlasUrl('view-1'));
  await page.waitForFunction(() => window.atlas && window.atlas.firstRenderMs !== null);
  await page.focus('#view-1 .try input.value[data-field="fovy"]');
  await page.waitForTimeout(smoke ? 300 : 1500);
  const changes = [];
  for (let i = 0; i < frameCount; ++i) changes.push(await changeOnce(page, i + 2));
  const frames = await page.evaluate(async (count) => {
    const { renderer, previewRenderer, camera, controls, render } = window.atlas;
    const pixel = new Uint8Array(4);
    const wait = (r) => r.getContext().readPixels(0, 0, 1, 1, r.getContext().RGBA, r.getContext().UNSIGNED_BYTE, pixel);
    const orbit = [];
    const bare = [];
    const two = [];
    const axis = controls.target;
    const step = Math.PI / 180;
    for (let i = 0; i < count; ++i) {
      let t = performance.now();
      const offset = camera.position.clone().sub(axis);
      camera.position.set(axis.x + offset.x * Math.cos(step) + offset.z * Math.sin(step), camera.position.y, axis.z - offset.x * Math.sin(step) + offset.z * Math.cos(step));
      controls.update(); // draws through the controls' change event
      wait(renderer);
      orbit.push(performance.now() - t);
      t = performance.now();
      renderer.clear();
      wait(renderer);
      bare.push(performance.now() - t);
      t = performance.now();
      renderer.clear();
      previewRenderer.clear();
      wait(renderer);
      wait(previewRenderer);
      two.push(performance.now() - t);
    }
    render();
    return { orbit, bare, two };
  }, frameCount);
  // The heap and the DOM, after garbage collection, against the empty page's.
  const heapOf = async (p) => {
    const cdp = await context.newCDPSession(p);
    await cdp.send('HeapProfiler.collectGarbage');
    const { usedSize } = await cdp.send('Runtime.getHeapUsage');
    await cdp.detach();
    return { heap: usedSize, nodes: await p.evaluate(() => document.getElementsByTagName('*').length) };
  };
  const atlasHeap = await heapOf(page);
  await page.close();
  const emptyPage = await context.newPage();
  await emptyPage.goto(emptyUrl);
  await emptyPage.waitForFunction(() => window.empty);
  const emptyHeap = await heapOf(emptyPage);
  await browser.close();

  const change = median(changes);
  const two = median(frames.two);
  console.log(`one change in the Try panel, both canvases and every table (${frameCount} changes, median): ${ms(change)}; two empty frames ${ms(two)}; ${verdict(change / two, 3)}`);
  console.log(`the first change in a fresh page (${rounds} pages, median): ${ms(median(first.change))}; a later one ${ms(change)}; ${verdict(median(first.change) / change, 2)}`);
  const orbit = median(frames.orbit);
  const bare = median(frames.bare);
  console.log(`one orbit frame (${frameCount} frames, median): ${ms(orbit)}; one empty frame ${ms(bare)}; ${verdict(orbit / bare, 2)}`);
  const mb = (bytes) => `${(bytes / 1024 / 1024).toFixed(1)} MB`;
  console.log(`heap after garbage collection: ${mb(atlasHeap.heap)}, ${atlasHeap.nodes} DOM nodes; the empty page ${mb(emptyHeap.heap)}, ${emptyHeap.nodes} nodes; ratio ${(atlasHeap.heap / emptyHeap.heap).toFixed(2)}`);
  const frameSum = idle.reduce((s, [f]) => s + f, 0);
  const timerSum = idle.reduce((s, [, t]) => s + t, 0);
  console.log(`idle, ${smoke ? 0.3 : 1} s after settling (${rounds} pages): ${frameSum} frames, ${timerSum} timers asked for (target 0: ${frameSum + timerSum === 0 ? 'met' : 'not met'})`);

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
