// The views the learners' tools record and show, from learn/views.txt.
import fs from 'node:fs';

export const views = fs
  .readFileSync(new URL('../../views.txt', import.meta.url), 'utf8')
  .split('\n')
  .filter((line) => !line.startsWith('#'))
  .join(' ')
  .split(/\s+/)
  .filter(Boolean);
