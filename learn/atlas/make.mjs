// Builds the atlas: records every view of the real viewer with viewer-explain
// (in parallel, as the gallery does), keeps each window as DIR/view-N.png and
// writes DIR/index.html, with every view's record embedded as JSON, and
// DIR/atlas.js, the page's script with three.js bundled in. N = 0 is the
// default view.
// Usage: node learn/atlas/make.mjs BUILD_DIR OUT_DIR
// Writes only those files; exits 1 when a view's recording failed (the page
// says so for that view) or DIR cannot be written.
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';
import { views } from './views.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [build, out] = process.argv.slice(2);
if (!build || !out || process.argv.length > 4) {
  console.error('usage: node learn/atlas/make.mjs BUILD_DIR OUT_DIR');
  process.exit(2);
}

function fail(message) {
  console.error(`atlas: ${message}`);
  process.exit(1);
}

// A folder that cannot be written fails before anything is recorded.
try {
  fs.mkdirSync(out, { recursive: true });
  const probe = path.join(out, `.atlas-${process.pid}`);
  fs.writeFileSync(probe, '');
  fs.rmSync(probe);
} catch (error) {
  fail(`cannot write ${out}: ${error.message.replace(/^[A-Z]+: /, '')}`);
}

// Children still running when we are stopped are stopped too; each removes
// its own scratch directory on SIGTERM.
const running = new Set();
for (const [signal, status] of [['SIGINT', 130], ['SIGTERM', 143], ['SIGHUP', 129]]) {
  process.on(signal, () => {
    for (const child of running) child.kill('SIGTERM');
    process.exit(status);
  });
}

function record(view) {
  const explain = path.join(build, 'viewer-explain');
  const picture = `view-${view}.png`;
  return new Promise((resolve) => {
    const child = spawn(explain, [view, '--json', '--window', path.join(out, picture)], {
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    running.add(child);
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    // explain bounds each of its own waits; this bounds the whole run.
    const timer = setTimeout(() => child.kill('SIGTERM'), 90_000);
    const done = (error) => {
      clearTimeout(timer);
      running.delete(child);
      if (error) {
        resolve({ view, record: null, picture: null, picture_sha256: null, error });
        return;
      }
      const bytes = fs.readFileSync(path.join(out, picture));
      JSON.parse(stdout); // only to be sure that it is JSON
      resolve({
        view,
        record: stdout.trim(), // as printed, to the last digit and sign of zero
        picture,
        picture_sha256: createHash('sha256').update(bytes).digest('hex'),
        error: null,
      });
    };
    child.on('error', (error) => done(`cannot run ${explain}: ${error.message}`));
    child.on('close', (status, signal) => {
      if (status === 0) {
        try {
          done(null);
        } catch (error) {
          done(`unreadable record: ${error.message}`);
        }
        return;
      }
      const said = stderr.trim().split('\n')[0];
      done(said || (signal ? `viewer-explain ended by ${signal}` : `viewer-explain exited with status ${status}`));
    });
  });
}

// Each run mostly waits on its X server and viewer: more runs than cores.
async function recordAll() {
  const results = new Array(views.length);
  let next = 0;
  const jobs = Math.max(4, 2 * os.cpus().length);
  const worker = async () => {
    while (next < views.length) {
      const i = next++;
      results[i] = await record(views[i]);
    }
  };
  await Promise.all(Array.from({ length: Math.min(jobs, views.length) }, worker));
  return results;
}

const [recorded, bundle] = await Promise.all([
  recordAll(),
  esbuild.build({
    entryPoints: [path.join(here, 'page.js')],
    bundle: true,
    format: 'iife',
    minify: true,
    legalComments: 'eof',
    target: 'es2020',
    write: false,
    logLevel: 'silent',
  }),
]);

// The data as JSON inside the page, each record exactly as viewer-explain
// printed it; every '<' escaped, so that no text in it can end the script
// element ('<' can only stand inside a JSON string, where the escape means
// the same).
const entries = recorded.map(({ record, ...rest }) => {
  const fields = JSON.stringify(rest).slice(1, -1);
  return `{${fields}, "record": ${record ?? 'null'}}`;
});
const data = `{"views": [\n${entries.join(',\n')}\n]}`.replace(/</g, '\\u003c');
const template = fs.readFileSync(path.join(here, 'index.html'), 'utf8');
const html = template.replace('__ATLAS_DATA__', () => data);
try {
  fs.writeFileSync(path.join(out, 'atlas.js'), bundle.outputFiles[0].contents);
  fs.writeFileSync(path.join(out, 'index.html'), html);
} catch (error) {
  fail(`cannot write ${out}: ${error.message.replace(/^[A-Z]+: /, '')}`);
}

const pictures = recorded.filter((r) => r.picture).length;
console.log(
  `Wrote ${path.join(out, 'index.html')}, ${path.join(out, 'atlas.js')} and ${pictures} ` +
    `window pictures (${path.join(out, 'view-N.png')}, N = 0 for the default view).`,
);
const failed = recorded.filter((r) => r.error);
for (const r of failed) console.error(`atlas: view ${r.view}: ${r.error}`);
process.exit(failed.length ? 1 : 0);
