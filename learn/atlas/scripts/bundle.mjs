// Bundles the atlas page's script, three.js inside, into one classic script
// (an IIFE: a page opened from disk may run no module), with the licences of
// what it bundles kept at its end.
// Usage: node learn/atlas/scripts/bundle.mjs OUT.js   (or import bundle() from here)
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as esbuild from 'esbuild';

const here = path.dirname(fileURLToPath(import.meta.url));

export async function bundle(outFile) {
  await esbuild.build({
    entryPoints: [path.join(here, '..', 'page', 'page.js')],
    outfile: outFile,
    bundle: true,
    format: 'iife',
    minify: true,
    legalComments: 'eof',
    target: 'es2020',
    logLevel: 'silent',
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  if (process.argv.length !== 3) {
    console.error('usage: node learn/atlas/scripts/bundle.mjs OUT.js');
    process.exit(2);
  }
  fs.mkdirSync(path.dirname(path.resolve(process.argv[2])), { recursive: true });
  await bundle(process.argv[2]);
}
