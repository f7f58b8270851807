// Personal variants for a class: from a teacher's settings, as many distinct
// pairs of a text T and a pattern P as there are students, the same for the
// same settings on every machine and browser; and the link that opens a set,
// the link of each variant and the CSV of a set.
//
// The generator is the page's own, never Math.random:
//   - the seed is FNV-1a (32 bits: offset basis 2166136261, prime 16777619)
//     over the UTF-8 bytes of the settings written out in a fixed order,
//     settingsKey(settings), so that every setting changes the set; a hash
//     of 0 is taken as 1, since the next step never leaves 0;
//   - each next number is Marsaglia's 32-bit xorshift of the last:
//     x ^= x << 13; x ^= x >>> 17; x ^= x << 5 (unsigned 32 bits);
//   - a choice among k things is the next number modulo k.
// Integer operations only, so every JavaScript engine gives the same numbers.
//
// A variant is made so: P is m letters of the alphabet, each chosen in turn;
// for overlapping occurrences P is first given a period d (1 ≤ d ≤ m − 1,
// and d ≤ n − m), its first d letters chosen and each later one the letter
// d before it, so that P occurs at s and at s + d at once. T is n letters
// chosen in turn, and then, for at least one occurrence, P is written over
// T from a chosen start s (and again from s + d for overlapping ones). A
// variant equal to an earlier one is made again, at most Attempts times per
// variant asked for.

import { LongestPattern, decodeText, encodeText } from './encoding.js';
import { fieldsLink } from './links.js';
import { HeaderRow, lineBytes, readTraceLine } from './report.js';

// The limits of a set's settings.
export const MostStudents = 300;
export const LongestAlphabet = 64;
export const LongestText = 1000;
const Attempts = 50;

// The settings a set opens with: { seed, count, alphabet, n, m, occurs, overlapping }.
export const DefaultSettings = Object.freeze({
  seed: '',
  count: 25,
  alphabet: 'ab',
  n: 16,
  m: 4,
  occurs: true,
  overlapping: false,
});

// The settings in the fixed order the seed is hashed from.
export function settingsKey({ seed, count, alphabet, n, m, occurs, overlapping }) {
  return [seed, count, alphabet, n, m, occurs ? 1 : 0, overlapping ? 1 : 0].join('\n');
}

// FNV-1a of a string's UTF-8 bytes, an unsigned 32-bit number.
export function hashOf(string) {
  let hash = 2166136261;
  for (const byte of new TextEncoder().encode(string)) {
    hash ^= byte;
    hash = Math.imul(hash, 16777619) >>> 0;
  }
  return hash;
}

// The generator: next() gives the next unsigned 32-bit number, below(k) a
// whole number 0..k−1.
export function generator(seedHash) {
  let x = seedHash === 0 ? 1 : seedHash;
  const next = () => {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    x >>>= 0;
    return x;
  };
  return { next, below: (k) => next() % k };
}

const isWhole = (value, least, most) => Number.isInteger(value) && value >= least && value <= most;

// The letters of an alphabet as the fields give it: each character once, in
// the order given.
export const lettersOf = (alphabet) => [...new Set(alphabet)];

// Why the settings make no set, as [key, ...values] of the messages, or null
// for settings that do.
export function settingsRefusal(settings) {
  const { count, alphabet, n, m, occurs, overlapping } = settings;
  const letters = lettersOf(alphabet);
  if (!isWhole(count, 1, MostStudents)) return ['variantsCount', MostStudents];
  if (letters.length === 0 || letters.length > LongestAlphabet) return ['variantsAlphabet', LongestAlphabet];
  for (const letter of letters) {
    const encoded = encodeText(letter);
    // Every letter one byte of Windows-1251, and none a control character
    // (so none of the bytes 0, CR, LF and 26 that the line rules act on).
    if (encoded.missing !== undefined || encoded.bytes[0] < 0x20 || encoded.bytes[0] === 0x7f) return ['variantsLetter', letter];
  }
  if (!isWhole(n, 1, LongestText)) return ['variantsTextLength', LongestText];
  if (!isWhole(m, 1, LongestPattern)) return ['variantsPatternLength', LongestPattern];
  if ((occurs || overlapping) && m > n) return ['variantsPatternLonger'];
  if (overlapping && (m < 2 || n < m + 1)) return ['variantsOverlapTooShort'];
  return null;
}

// The positions (from 1) at which P occurs in T, overlapping ones too.
export function occurrencesOf(text, pattern) {
  const at = [];
  for (let s = text.indexOf(pattern); s !== -1; s = text.indexOf(pattern, s + 1)) at.push(s + 1);
  return at;
}

function chosen(random, letters, length) {
  return Array.from({ length }, () => letters[random.below(letters.length)]);
}

function variantOf(random, letters, { n, m, occurs, overlapping }) {
  const period = overlapping ? 1 + random.below(Math.min(m - 1, n - m)) : m;
  const pattern = chosen(random, letters, period);
  for (let i = period; i < m; i += 1) pattern.push(pattern[i - period]);
  const text = chosen(random, letters, n);
  if (occurs || overlapping) {
    const span = overlapping ? period + m : m;
    const s = random.below(n - span + 1);
    text.splice(s, m, ...pattern);
    if (overlapping) text.splice(s + period, m, ...pattern);
  }
  return { text: text.join(''), pattern: pattern.join('') };
}

// The set of the settings: { variants: [{ number, text, pattern }] } with
// count distinct variants numbered from 1, or { refusal } as
// settingsRefusal gives it, or ['variantsTooFew', found] where the
// alphabet and the lengths have fewer distinct variants than asked for.
export function makeVariants(settings) {
  const refusal = settingsRefusal(settings);
  if (refusal !== null) return { refusal };
  const letters = lettersOf(settings.alphabet);
  const random = generator(hashOf(settingsKey(settings)));
  const seen = new Set();
  const variants = [];
  for (let tries = 0; variants.length < settings.count && tries < settings.count * Attempts; tries += 1) {
    const variant = variantOf(random, letters, settings);
    const key = `${variant.text}\n${variant.pattern}`;
    if (seen.has(key)) continue;
    seen.add(key);
    variants.push({ number: variants.length + 1, ...variant });
  }
  if (variants.length < settings.count) return { refusal: ['variantsTooFew', variants.length] };
  return { variants };
}

// The link that opens the set of the settings.
export function setLink(page, settings) {
  const { seed, count, alphabet, n, m, occurs, overlapping } = settings;
  const query = new URLSearchParams({ seed, variants: count, alphabet, n, m, occurs: occurs ? 1 : 0, overlap: overlapping ? 1 : 0 });
  return `${page}?${query.toString().replaceAll('+', '%20')}`;
}

// The settings a link asks for (setLink), the defaults for those it does
// not name; null when it names no number of variants.
export function setRequest(params) {
  if (!params.has('variants')) return null;
  const number = (name, fallback) => (params.has(name) ? Number(params.get(name)) : fallback);
  const flag = (name, fallback) => (params.has(name) ? params.get(name) === '1' : fallback);
  return {
    seed: params.get('seed') ?? DefaultSettings.seed,
    count: number('variants', DefaultSettings.count),
    alphabet: params.get('alphabet') ?? DefaultSettings.alphabet,
    n: number('n', DefaultSettings.n),
    m: number('m', DefaultSettings.m),
    occurs: flag('occurs', DefaultSettings.occurs),
    overlapping: flag('overlap', DefaultSettings.overlapping),
  };
}

// A variant's links: the page with its T and P, and a practice of its cells.
export function variantLinks(page, { text, pattern }) {
  return { run: fieldsLink(page, text, pattern), practice: fieldsLink(page, text, pattern, { practice: 'cells' }) };
}

// A field of a CSV line: in double quotes, each quote doubled. A field that
// a spreadsheet would take for a formula (it begins with =, +, -, @, TAB or
// CR: a student's file name or T may) begins with an apostrophe, which
// makes it text there.
export function csvField(value) {
  const text = String(value);
  return `"${/^[=+\-@\t\r]/.test(text) ? "'" : ''}${text.replaceAll('"', '""')}"`;
}

// A CSV file of rows (arrays of fields), lines ended by CR LF, as UTF-8
// with a byte order mark, which the spreadsheets read as UTF-8.
export function csvFile(rows) {
  return `\ufeff${rows.map((row) => row.map(csvField).join(',')).join('\r\n')}\r\n`;
}

// The CSV of a set: a header line of columns, then a line per variant.
export function variantsCsv(page, variants, columns) {
  return csvFile([
    columns,
    ...variants.map((variant) => {
      const links = variantLinks(page, variant);
      return [variant.number, variant.text, variant.pattern, links.run, links.practice];
    }),
  ]);
}

// The positions (from 1) of the occurrences that a variant's report names:
// the start of each match its trace reports.
export function reportPositions(report) {
  return Array.from(report.matches, (step) => readTraceLine(report, step).match);
}

// A variant's answer from its report: { grid, positions }, the lines of the
// report's table as it drew them (none for a report without one) and the
// positions of the occurrences.
export function keyOf(report) {
  const lines = report.table === null ? 0 : 1 + 2 * report.table.rows.length;
  const grid = Array.from({ length: lines }, (_, i) => decodeText(lineBytes(report, HeaderRow + i)));
  return { grid, positions: reportPositions(report) };
}

// The key's sentence on the positions, as [key, ...values] of the messages.
export function positionsMessage(positions) {
  return positions.length === 0 ? ['classKeyNone'] : ['classKeyPositions', positions.join(', ')];
}
