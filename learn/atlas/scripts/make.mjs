// Builds the atlas from a build tree: bundles the page's script (three.js
// inside) and hands it, with the page's template, to learn/atlas.sh, which
// records every view of the real viewer with the tree's viewer-explain and
// writes OUT_DIR/index.html, OUT_DIR/atlas.js and OUT_DIR/view-N.png (N = 0
// for the default view). The installed viewer-atlas runs the same atlas.sh
// with the script bundled at package time.
// Usage: node learn/atlas/scripts/make.mjs BUILD_DIR OUT_DIR
// Exits as atlas.sh does: 1 when a view's recording failed (the page says so
// for that view) or OUT_DIR cannot be written.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { bundle } from './bundle.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [build, out] = process.argv.slice(2);
if (!build || !out || process.argv.length > 4) {
  console.error('usage: node learn/atlas/scripts/make.mjs BUILD_DIR OUT_DIR');
  process.exit(2);
}

let page;
try {
  page = fs.mkdtempSync(path.join(os.tmpdir(), 'atlas-page-'));
} catch (error) {
  console.error(`atlas: cannot make a scratch folder in ${os.tmpdir()}: ${error.code === 'ENOENT' ? 'no such directory' : error.message} (set TMPDIR to a folder that can be written)`);
  process.exit(1);
}
const cleanUp = () => fs.rmSync(page, { recursive: true, force: true });
let status = 1;
let stopped = null; // the status of a stop by a signal, once one came
let child = null;
// Stopped, we stop atlas.sh, which stops its recordings, and wait for it
// before removing the scratch folder and leaving.
for (const [signal, code] of [['SIGINT', 130], ['SIGTERM', 143], ['SIGHUP', 129]]) {
  process.on(signal, () => {
    stopped ??= code;
    if (child && child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    else {
      cleanUp();
      process.exit(stopped);
    }
  });
}
try {
  fs.copyFileSync(path.join(here, '..', 'index.html'), path.join(page, 'index.html'));
  await bundle(path.join(page, 'atlas.js'));
  if (stopped === null) {
    child = spawn('bash', [path.join(here, '..', '..', 'atlas.sh'), path.join(build, 'viewer-explain'), page, out], { stdio: 'inherit' });
    status = await new Promise((resolve) => child.on('close', (code, signal) => resolve(code ?? (signal ? 1 : 0))));
  }
} finally {
  cleanUp();
}
process.exit(stopped ?? status);
