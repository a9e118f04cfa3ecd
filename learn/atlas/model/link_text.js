// The text of a link, read and quoted: its % escapes decoded without an
// exception for a bad one (a link of many bad parts costs time in
// proportion to its length), a part quoted in at most 40 characters cut
// on a whole character, and notes said once each. No DOM here: node
// --test runs this module.

const BAD_ESCAPE = /%(?![0-9A-Fa-f]{2})/;
const ESCAPES = /(?:%[0-9A-Fa-f]{2})+/g;

// Whether bytes (each 0 to 255) are well-formed UTF-8, as decodeURIComponent
// requires: no stray continuation byte, no overlong form, no surrogate, no
// code point past U+10FFFF.
function wellFormed(bytes) {
  for (let i = 0; i < bytes.length; ) {
    const b = bytes[i];
    const count = b < 0x80 ? 0 : b >= 0xc2 && b <= 0xdf ? 1 : b >= 0xe0 && b <= 0xef ? 2 : b >= 0xf0 && b <= 0xf4 ? 3 : -1;
    if (count < 0 || i + count >= bytes.length + (count === 0 ? 1 : 0)) return false;
    const second = bytes[i + 1];
    if (count >= 1 && (second & 0xc0) !== 0x80) return false;
    if ((b === 0xe0 && second < 0xa0) || (b === 0xed && second > 0x9f) || (b === 0xf0 && second < 0x90) || (b === 0xf4 && second > 0x8f)) return false;
    for (let k = 2; k <= count; ++k) if ((bytes[i + k] & 0xc0) !== 0x80) return false;
    i += count + 1;
  }
  return true;
}

// A part of a link with its % escapes decoded, or null where an escape is
// malformed (a % without two hex digits, or bytes that are not UTF-8).
export function decoded(text) {
  if (!text.includes('%')) return text;
  if (BAD_ESCAPE.test(text)) return null;
  for (const run of text.match(ESCAPES) ?? []) {
    const bytes = run.split('%').slice(1).map((hex) => parseInt(hex, 16));
    if (!wellFormed(bytes)) return null;
  }
  return decodeURIComponent(text);
}

// The first `length` UTF-16 units of a text, never half a character.
export function cutAt(text, length) {
  if (text.length <= length) return text;
  const end = text.charCodeAt(length - 1) >= 0xd800 && text.charCodeAt(length - 1) <= 0xdbff ? length - 1 : length;
  return text.slice(0, end);
}

// A part of a link as a note quotes it: at most 40 units, then an ellipsis.
const MAX_SHOWN = 40;
export const shown = (text) => (text.length > MAX_SHOWN ? `${cutAt(text, MAX_SHOWN)}\u2026` : text);

// Notes said once each, in the order first said; one said more than once
// says how often.
export function merged(notes) {
  const counts = new Map();
  for (const note of notes) counts.set(note, (counts.get(note) ?? 0) + 1);
  return [...counts].map(([note, count]) => (count === 1 ? note : `${note.replace(/\.$/, '')} (${count} times).`));
}
