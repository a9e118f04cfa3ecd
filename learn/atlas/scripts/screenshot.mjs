// Takes the atlas's picture for the README: view 7 with vertex 9 selected,
// in headless Chromium at 1366 x 768, its vertex table open.
// Usage: node learn/atlas/scripts/screenshot.mjs ATLAS_DIR OUT.png
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch } from './browser.mjs';

const [dir, out] = process.argv.slice(2);
if (!dir || !out) {
  console.error('usage: node learn/atlas/scripts/screenshot.mjs ATLAS_DIR OUT.png');
  process.exit(2);
}
const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
  await page.goto(`${pathToFileURL(path.join(dir, 'index.html'))}#view-7`);
  await page.waitForFunction(() => window.atlas && window.atlas.firstRenderMs !== null);
  await page.click('#view-7 details.vertices-tables > summary');
  await page.click('#view-7 tr[data-vertex="9"]');
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.screenshot({ path: out });
  console.log(`Wrote ${out}.`);
} finally {
  await browser.close();
}
