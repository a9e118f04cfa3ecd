// Headless Chromium for the atlas's screenshot, tests and benchmark: the
// chromium found on PATH (or named by CHROMIUM), driven by playwright-core,
// with everything that would reach for the network turned off.
import { execFileSync } from 'node:child_process';
import { chromium } from 'playwright-core';

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('chromium not found: install the Debian package chromium');
}

// Chromium's sandbox cannot run as root; for anyone else it stays on.
// extraArgs: more of Chromium's switches.
export function launch(extraArgs = []) {
  return chromium.launch({
    executablePath: chromiumPath(),
    chromiumSandbox: process.getuid?.() !== 0,
    timeout: 30_000,
    args: [
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
      '--disable-default-apps',
      ...extraArgs,
    ],
  });
}
