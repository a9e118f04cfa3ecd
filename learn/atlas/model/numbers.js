// Numbers on the page: the one way they are written for people, the one
// grammar in which they are read (from a field or a link), and the one way
// they are written into links and preset rows, which reads back exactly.
// No DOM here: node --test runs this module as it is.

// C's "%.<digits>g" of a finite double, as glibc's printf writes it: the value
// rounded to `digits` significant digits (an exact tie to the even digit),
// trailing zeros dropped, and an exponent (e-05, e+06) when the decimal
// exponent is below -4 or at least `digits`.
export function formatG(x, digits) {
  if (x === 0) return Object.is(x, -0) ? '-0' : '0';
  let text = Math.abs(x).toExponential(digits - 1);
  if (isTie(Math.abs(x), digits)) text = evenOfTie(Math.abs(x), digits);
  let [mantissa, exponent] = text.split('e');
  let e = Number(exponent);
  const sign = x < 0 ? '-' : '';
  const digitsOnly = mantissa.replace('.', '');
  if (e < -4 || e >= digits) {
    const m = trimZeros(digitsOnly.length > 1 ? `${digitsOnly[0]}.${digitsOnly.slice(1)}` : digitsOnly);
    const magnitude = String(Math.abs(e)).padStart(2, '0');
    return `${sign}${m}e${e < 0 ? '-' : '+'}${magnitude}`;
  }
  let plain;
  if (e >= 0) {
    plain = digitsOnly.length > e + 1 ? `${digitsOnly.slice(0, e + 1)}.${digitsOnly.slice(e + 1)}` : digitsOnly.padEnd(e + 1, '0');
  } else {
    plain = `0.${'0'.repeat(-e - 1)}${digitsOnly}`;
  }
  return sign + trimZeros(plain);
}

const trimZeros = (text) => (text.includes('.') ? text.replace(/\.?0+$/, '') : text);

// The exact value of a positive finite double as mantissa * 2^exponent, in BigInt.
function exactBinary(x) {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, x);
  const bits = view.getBigUint64(0);
  const biased = Number((bits >> 52n) & 0x7ffn);
  const fraction = bits & ((1n << 52n) - 1n);
  return biased === 0 ? { m: fraction, e: -1074 } : { m: fraction | (1n << 52n), e: biased - 1075 };
}

// Whether x lies exactly halfway between two numbers of `digits` significant
// digits: JavaScript then rounds up, C to the even digit.
function isTie(x, digits) {
  const longer = x.toExponential(digits);
  const [mantissa, exponent] = longer.split('e');
  if (!mantissa.endsWith('5')) return false;
  // A tie shows as 5 and zeros to 21 digits too: most of the rest are ruled
  // out here, without the exact arithmetic below.
  if (!/^50*$/.test(x.toExponential(20).split('e')[0].replace('.', '').slice(digits))) return false;
  const decimal = BigInt(mantissa.replace('.', ''));
  const q = Number(exponent) - digits; // x would be decimal * 10^q
  const { m, e } = exactBinary(x);
  const left = m * 2n ** BigInt(Math.max(e, 0)) * 10n ** BigInt(Math.max(-q, 0));
  const right = decimal * 10n ** BigInt(Math.max(q, 0)) * 2n ** BigInt(Math.max(-e, 0));
  return left === right;
}

// The even neighbour of a tie, in toExponential's form.
function evenOfTie(x, digits) {
  const [mantissa, exponent] = x.toExponential(digits).split('e');
  const kept = mantissa.replace('.', '').slice(0, -1); // digits digits, the 5 dropped
  let n = BigInt(kept);
  if (n % 2n === 1n) n += 1n;
  let text = n.toString();
  let e = Number(exponent);
  if (text.length > digits) {
    text = text.slice(0, digits);
    e += 1;
  }
  const m = text.length > 1 ? `${text[0]}.${text.slice(1)}` : text;
  return `${m}e${e < 0 ? '' : '+'}${e}`;
}

// A number for people, everywhere on the page and in explain's text: six
// significant digits as "%.6g" writes them, and -0 written as 0. A missing
// value is a dash.
export function fmt(value) {
  if (value === null || value === undefined) return '\u2014';
  if (!Number.isFinite(value)) throw new RangeError(`not a finite number: ${value}`);
  return value === 0 ? '0' : formatG(value, 6);
}

// The longest text a value field takes.
export const MAX_LENGTH = 24;
// Every value lies within these bounds; a value other than 0 is at least
// MIN_MAGNITUDE in size, so that nothing reaches GL as a denormal or 0.
export const MAX_MAGNITUDE = 1e6;
export const MIN_MAGNITUDE = 1e-6;

const DECIMAL = /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/;

// The one grammar of a value, in a field or in a link: an optional sign,
// decimal digits with an optional point, an optional exponent ("5." is 5;
// no hex, no "Infinity"), white space around it ignored, within the bounds
// above. Gives { value } or { error }, a one-line reason.
export function parseNumber(text) {
  if (text.length > MAX_LENGTH) return { error: `Too long: a value has at most ${MAX_LENGTH} characters.` };
  const trimmed = text.trim();
  if (trimmed === '') return { error: 'Empty: type a number.' };
  if (!DECIMAL.test(trimmed)) return { error: `\u201c${trimmed}\u201d is not a decimal number.` };
  const value = Number(trimmed);
  if (!(Math.abs(value) <= MAX_MAGNITUDE)) return { error: `Too large: values lie between \u2212${literal(MAX_MAGNITUDE)} and ${literal(MAX_MAGNITUDE)}.` };
  if (value !== 0 && Math.abs(value) < MIN_MAGNITUDE) return { error: `Too small: a value other than 0 is at least ${literal(MIN_MAGNITUDE)} in size.` };
  return { value: value === 0 ? 0 : value };
}

// A value as code and links write it: the shortest decimal that reads back
// as the very same double (-0 as 0). Every such text parses with parseNumber
// when the value is within bounds.
export function literal(value) {
  return value === 0 ? '0' : String(value);
}

// Float rounding of 0: in a tuple of printed values (eye, clip, device or
// window coordinates), a value other than 0 that is at most 1e-5 times the
// largest magnitude in the tuple. The first such value, in the order the
// tuples are given, with its tuple's largest magnitude: { value, largest },
// or null when there is none. Missing tuples (null) are passed over.
export function roundingNoise(tuples) {
  for (const values of tuples) {
    if (!values) continue;
    const largest = Math.max(...values.map(Math.abs));
    const value = values.find((x) => x !== 0 && Math.abs(x) <= 1e-5 * largest);
    if (value !== undefined) return { value, largest };
  }
  return null;
}

// The line said once about such a value.
export const noiseSentence = ({ value, largest }) =>
  `Values such as ${fmt(value)} beside values of size ${fmt(largest)} are float rounding of 0: single precision keeps about 7 digits.`;

// A tuple of numbers as the page writes it, "(1, 2.5, -3)"; a dash where
// there is none (a vertex with no window position).
export const tuple = (values) => (values ? `(${values.map(fmt).join(', ')})` : '\u2014');
