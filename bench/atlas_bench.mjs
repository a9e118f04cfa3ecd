// The atlas's costs, each beside a reference measured in the same run:
// - building it (learn/atlas/scripts/make.mjs, all 14 views) against the gallery
//   (learn/gallery.sh), whole runs in alternating rounds;
// - in headless Chromium, against the least pages that could stand in its
//   place (bench/least_page.js: three.js bundled the same way, the same two
//   canvases, drawing view 1's scene, or nothing), loads alternating:
//   - the first render (navigation start to the outside view drawn; the
//     least pages: to both canvases drawn),
//   - the first render of a tried link (to both canvases drawn),
//   - one change in the Try panel (the field of view typed: input to both
//     canvases and every table), against the scene drawn in both canvases,
//   - the first change in a fresh page (the field focused first, as a
//     learner's would be), against the same change made later in it,
//   - one orbit frame against the scene turned in the least page,
//   - the heap after garbage collection, and the DOM's nodes,
//   - frames and timers while the page sits idle (none, for a page that
//     draws on demand);
// - the page's size on disk.
// The targets are ratios to the least page that draws the scene: on a
// software renderer a canvas that draws anything at all costs several times
// one that draws nothing, so the empty page's ratios are printed beside them
// but cannot be met by any page that shows the scene.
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
import { launch } from '../learn/atlas/scripts/browser.mjs';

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

let browser = null;
try {
  // Building: atlas and gallery in turn, so that drift hits both alike.
  const atlasTimes = [];
  const galleryTimes = [];
  const reused = smoke && process.env.ATLAS_DIR;
  const atlasDir = reused ? path.resolve(process.env.ATLAS_DIR) : path.join(scratch, 'atlas');
  for (let round = 0; round < (reused ? 0 : smoke ? 1 : Math.min(rounds, 5)); ++round) {
    atlasTimes.push(timed([process.execPath, path.join(top, 'learn', 'atlas', 'scripts', 'make.mjs'), build, atlasDir]));
    if (!smoke) galleryTimes.push(timed(['bash', path.join(top, 'learn', 'gallery.sh'), build, path.join(scratch, 'gallery')]));
  }
  const atlas = median(atlasTimes);
  if (reused) console.log(`build: not timed (smoke run on ${atlasDir})`);
  else if (smoke) console.log(`build, all 14 views: atlas ${ms(atlas)} (smoke run: the gallery is not timed)`);
  else console.log(`build, all 14 views (${atlasTimes.length} rounds, medians): atlas ${ms(atlas)}, gallery ${ms(median(galleryTimes))}, ${verdict(atlas / median(galleryTimes), 1.5)}`);

  // The references, bundled as the atlas is, with view 1's scene from the
  // atlas's own record.
  const leastDir = path.join(scratch, 'least');
  fs.mkdirSync(leastDir);
  await esbuild.build({ entryPoints: [path.join(top, 'bench', 'least_page.js')], outfile: path.join(leastDir, 'least.js'), bundle: true, format: 'iife', minify: true, target: 'es2020', logLevel: 'silent' });
  const atlasHtml = fs.readFileSync(path.join(atlasDir, 'index.html'), 'utf8');
  const data = JSON.parse(atlasHtml.match(/<script[^>]*id="atlas-data"[^>]*>([\s\S]*?)<\/script>/)[1]);
  const record = data.views.find((e) => e.view === '1').record;
  const { eye, direction } = record.modelview.values;
  const sceneData = {
    vertices: record.vertices.map(({ primitive, color, world }) => ({ primitive, color, world })),
    projection: record.projection.rows,
    modelview: record.modelview.rows,
    eye,
    // What the outside camera looks at: the point of the line of sight as
    // far from the eye as the origin is.
    centre: eye.map((e, k) => e + direction[k] * Math.hypot(...eye)),
  };
  fs.writeFileSync(
    path.join(leastDir, 'index.html'),
    `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>least</title></head><body><script>window.SCENE = ${JSON.stringify(sceneData)};</script><script src="least.js"></script></body></html>\n`,
  );

  browser = await launch();
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  await context.addInitScript(countTimers);
  const atlasUrl = (fragment) => `${pathToFileURL(path.join(atlasDir, 'index.html'))}#${fragment}`;
  const sinceStart = (page, expression) =>
    page.evaluate((e) => {
      const nav = performance.getEntriesByType('navigation')[0];
      return Function(`return ${e}`)() - nav.startTime;
    }, expression);
  // Both canvases' pixels waited for.
  const drained = (page) =>
    page.evaluate(() => {
      const pixel = new Uint8Array(4);
      for (const r of [window.atlas?.renderer, window.atlas?.previewRenderer, window.least?.outside, window.least?.preview].filter(Boolean)) {
        const gl = r.getContext();
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      }
    });
  // `count` changes of the field of view, each from input to both canvases:
  // change k sets it to 20 + k modulo CYCLE (a smoke run's cycle is short).
  const CYCLE = smoke ? 4 : 40;
  const changes = (page, from, count) =>
    page.evaluate(
      ([k0, n, cycle]) => {
        const { renderer, previewRenderer } = window.atlas;
        const pixel = new Uint8Array(4);
        const field = document.querySelector('#view-1 .try input.value[data-field="fovy"]');
        const times = [];
        for (let k = k0; k < k0 + n; ++k) {
          const t = performance.now();
          field.value = String(20 + (k % cycle));
          field.dispatchEvent(new Event('input'));
          for (const r of [previewRenderer, renderer]) r.getContext().readPixels(0, 0, 1, 1, r.getContext().RGBA, r.getContext().UNSIGNED_BYTE, pixel);
          times.push(performance.now() - t);
        }
        return times;
      },
      [from, count, CYCLE],
    );

  const first = { atlas: [], outside: [], scene: [], empty: [], tried: [], firstChange: [] };
  const idle = [];
  const loaded = async (url, ready) => {
    const page = await context.newPage();
    page.on('pageerror', (error) => console.error(`${url}: ${error.message}`));
    await page.goto(url);
    await page.waitForFunction(ready);
    await drained(page);
    return page;
  };
  // The atlas draws its outside view at the size it is shown: the least
  // page's outside canvas is made the same size.
  const probe = await loaded(atlasUrl('view-1'), () => window.atlas && window.atlas.firstRenderMs !== null);
  const outsideSize = await probe.evaluate(() => `${window.atlas.renderer.domElement.width}x${window.atlas.renderer.domElement.height}`);
  await probe.close();
  const leastUrl = (mode) => `${pathToFileURL(path.join(leastDir, 'index.html'))}#${encodeURIComponent(`${mode} ${outsideSize}`)}`;

  for (let round = 0; round < rounds; ++round) {
    for (const [mode, into] of [['empty', first.empty], ['outside', first.outside], ['scene', first.scene]]) {
      const least = await loaded(leastUrl(mode), () => window.least);
      into.push(await sinceStart(least, 'window.least.drawnMs'));
      await least.close();
    }

    const page = await loaded(atlasUrl('view-1'), () => window.atlas && window.atlas.firstRenderMs !== null);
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
    // Against the same change made later in the same page: the field of
    // view at 21 again, after every other value of the cycle.
    const [once] = await changes(page, 1, 1);
    const cycles = smoke ? 1 : 3;
    const later = (await changes(page, 2, CYCLE * cycles)).filter((_, i) => i % CYCLE === CYCLE - 1);
    first.firstChange.push(once / median(later));
    await page.close();

    const tried = await loaded(atlasUrl(TRIED), () => window.atlas && window.atlas.firstRenderMs !== null && window.atlas.firstPreviewMs !== null);
    first.tried.push(await sinceStart(tried, 'Math.max(window.atlas.firstRenderMs, window.atlas.firstPreviewMs)'));
    await tried.close();
  }

  // Changes and orbit frames in the atlas, the least page's frames in its
  // own page, in alternating blocks so that drift hits both alike.
  const page = await loaded(atlasUrl('view-1'), () => window.atlas && window.atlas.firstRenderMs !== null);
  await page.focus('#view-1 .try input.value[data-field="fovy"]');
  await page.waitForTimeout(smoke ? 300 : 1500);
  const least = await loaded(leastUrl('scene'), () => window.least);
  const block = Math.min(20, frameCount);
  const times = { change: [], orbit: [], emptyFrame: [], emptyFrames: [], both: [], leastOrbit: [], leastEmpty: [] };
  for (let done = 0; done < frameCount; done += block) {
    times.change.push(...(await changes(page, done + 2, block)));
    const frames = await page.evaluate((count) => {
      const { renderer, previewRenderer, camera, controls } = window.atlas;
      const pixel = new Uint8Array(4);
      const wait = (r) => r.getContext().readPixels(0, 0, 1, 1, r.getContext().RGBA, r.getContext().UNSIGNED_BYTE, pixel);
      const out = { orbit: [], emptyFrame: [], emptyFrames: [] };
      const axis = controls.target;
      const step = Math.PI / 180;
      for (let i = 0; i < count; ++i) {
        let t = performance.now();
        const offset = camera.position.clone().sub(axis);
        camera.position.set(axis.x + offset.x * Math.cos(step) + offset.z * Math.sin(step), camera.position.y, axis.z - offset.x * Math.sin(step) + offset.z * Math.cos(step));
        controls.update(); // draws through the controls' change event
        wait(renderer);
        out.orbit.push(performance.now() - t);
        t = performance.now();
        renderer.clear();
        wait(renderer);
        out.emptyFrame.push(performance.now() - t);
        t = performance.now();
        renderer.clear();
        previewRenderer.clear();
        wait(renderer);
        wait(previewRenderer);
        out.emptyFrames.push(performance.now() - t);
      }
      window.atlas.render();
      return out;
    }, block);
    for (const key of Object.keys(frames)) times[key].push(...frames[key]);
    const reference = await least.evaluate((count) => {
      const out = { both: [], leastOrbit: [], leastEmpty: [] };
      for (let i = 0; i < count; ++i) {
        let t = performance.now();
        window.least.both();
        out.both.push(performance.now() - t);
        t = performance.now();
        window.least.orbit(Math.PI / 180);
        out.leastOrbit.push(performance.now() - t);
        t = performance.now();
        window.least.clear();
        out.leastEmpty.push(performance.now() - t);
      }
      return out;
    }, block);
    for (const key of Object.keys(reference)) times[key].push(...reference[key]);
  }
  // The heap and the DOM, after garbage collection, against the least page's.
  const heapOf = async (p) => {
    const cdp = await context.newCDPSession(p);
    await cdp.send('HeapProfiler.collectGarbage');
    const { usedSize } = await cdp.send('Runtime.getHeapUsage');
    await cdp.detach();
    return { heap: usedSize, nodes: await p.evaluate(() => document.getElementsByTagName('*').length) };
  };
  const atlasHeap = await heapOf(page);
  await page.close();
  const leastHeap = await heapOf(least);

  // Each figure against the least page that shows the scene (the target's
  // reference), and against the empty page.
  const m = Object.fromEntries(Object.entries({ ...times, ...first }).map(([key, values]) => [key, median(values)]));
  const against = (value, reference, target) => `${ms(reference)}, ${verdict(value / reference, target)}`;
  const plainRatio = (value, reference) => `${ms(reference)}, ratio ${(value / reference).toFixed(2)}`;
  console.log(`first render of view 1 (${rounds} loads each, medians): ${ms(m.atlas)}; the least page (the scene drawn in the outside canvas) ${against(m.atlas, m.outside, 1.5)}; the empty page ${plainRatio(m.atlas, m.empty)}`);
  console.log(`first render of a tried link, both canvases: ${ms(m.tried)}; the least page (the scene drawn in both) ${against(m.tried, m.scene, 2)}; the empty page ${plainRatio(m.tried, m.empty)}`);
  console.log(`one change in the Try panel, both canvases and every table (${frameCount} changes, median): ${ms(m.change)}; the scene drawn in both canvases ${against(m.change, m.both, 3)}; two empty frames ${plainRatio(m.change, m.emptyFrames)}`);
  console.log(`the first change in a fresh page against the same change made later in that page (${rounds} pages, median): ${verdict(m.firstChange, 2)}`);
  console.log(`one orbit frame (${frameCount} frames, median): ${ms(m.orbit)}; the scene turned in the least page ${against(m.orbit, m.leastOrbit, 2)}; one empty frame ${plainRatio(m.orbit, m.emptyFrame)}`);
  console.log(`the least page against an empty frame on its own canvas: the scene turned ${ms(m.leastOrbit)}, an empty frame ${plainRatio(m.leastOrbit, m.leastEmpty)} (what drawing the scene alone costs a software renderer)`);
  const mb = (bytes) => `${(bytes / 1024 / 1024).toFixed(1)} MB`;
  console.log(`heap after garbage collection: ${mb(atlasHeap.heap)}, ${atlasHeap.nodes} DOM nodes; the least page ${mb(leastHeap.heap)}, ${leastHeap.nodes} nodes; ratio ${(atlasHeap.heap / leastHeap.heap).toFixed(2)}`);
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
  await browser?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
