// A student's own output.txt set beside the program's report for the same
// input: identical, or where they first part: the line, both versions of it
// and the byte that differs. A report whose lines end with LF alone, or that
// is UTF-8 rather than Windows-1251, is said to be so, and whether it would
// be identical once its line ends or its encoding were the program's.

import { decodeText, isUtf8Text } from './encoding.js';
import { convertUtf8 } from './input.js';
import { say } from './messages.js';

const CR = 0x0d;
const LF = 0x0a;

const sameBytes = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);

// Where each LF of the bytes stands, in order.
function lineFeeds(bytes) {
  const at = [];
  for (let i = bytes.indexOf(LF); i !== -1; i = bytes.indexOf(LF, i + 1)) at.push(i);
  return at;
}

// 'utf-8' when the bytes are text saved as UTF-8 (isUtf8Text), else 'windows-1251'.
export function encodingOf(bytes) {
  return isUtf8Text(bytes) ? 'utf-8' : 'windows-1251';
}

// How the lines of the bytes end: 'crlf', 'lf', 'mixed', or 'none' for no line end.
export function lineEndsOf(bytes) {
  const ends = lineFeeds(bytes);
  const crlf = ends.filter((i) => bytes[i - 1] === CR).length;
  if (ends.length === 0) return 'none';
  if (crlf === ends.length) return 'crlf';
  return crlf === 0 ? 'lf' : 'mixed';
}

// The bytes with each LF that no CR stands before made CR LF.
export function withCrLf(bytes) {
  const out = [];
  bytes.forEach((b, i) => {
    if (b === LF && bytes[i - 1] !== CR) out.push(CR);
    out.push(b);
  });
  return Uint8Array.from(out);
}

// The line that starts at start, without its LF and a CR before it; null
// where the bytes end with the LF before it.
function lineFrom(bytes, start) {
  if (start > 0 && start === bytes.length) return null;
  const lf = bytes.indexOf(LF, start);
  const line = bytes.subarray(start, lf === -1 ? bytes.length : lf);
  return line.at(-1) === CR ? line.subarray(0, -1) : line;
}

// The comparison of a student's report (given) with the program's (expected):
//   { identical: true } when they are the same bytes; otherwise
//   { identical: false, line, column, expected, given, cause, encoding,
//     lineEnds, identicalWithCrLf, identicalInWindows1251 }, where line and
//   column (from 1) name the first byte that differs, expected and given are
//   { line, byte } (the line's bytes without its end, and the byte there, or
//   null past the end of a report), and cause is one of
//   'line-end' (an LF alone where the report has CR LF), 'encoding' (a
//   UTF-8 report), 'shorter', 'longer' or 'byte'.
export function compareReports(expected, given) {
  if (sameBytes(expected, given)) return { identical: true };
  // They differ, in a byte or in length, so the first difference ends this.
  let at = 0;
  while (expected[at] === given[at]) at += 1;
  const before = lineFeeds(expected.subarray(0, at));
  const line = before.length + 1;
  const lineStart = before.length === 0 ? 0 : before.at(-1) + 1;
  const version = (bytes) => ({ line: lineFrom(bytes, lineStart), byte: at < bytes.length ? bytes[at] : null });
  const encoding = encodingOf(given);
  const converted = encoding === 'utf-8' ? (convertUtf8(given).bytes ?? null) : null;
  const result = {
    identical: false,
    line,
    column: at - lineStart + 1,
    expected: version(expected),
    given: version(given),
    encoding,
    lineEnds: lineEndsOf(given),
    identicalWithCrLf: sameBytes(expected, withCrLf(given)),
    identicalInWindows1251: converted !== null && (sameBytes(expected, converted) || sameBytes(expected, withCrLf(converted))),
  };
  const e = result.expected.byte;
  const g = result.given.byte;
  if (e === CR && g === LF) result.cause = 'line-end';
  else if (g === null) result.cause = 'shorter';
  else if (encoding === 'utf-8' && g >= 0x80) result.cause = 'encoding';
  else if (e === null) result.cause = 'longer';
  else result.cause = 'byte';
  return result;
}

// A byte as the check names it: its code, and the character or the name.
export function byteName(byte) {
  const names = { 0x0d: 'CR', 0x0a: 'LF', 0x09: 'TAB', 0x20: 'SP' };
  const code = `0x${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  if (byte in names) return `${code} (${names[byte]})`;
  if (byte <= 0x1f || byte === 0x7f) return code;
  return `${code} '${decodeText(Uint8Array.of(byte))}'`;
}

// The sentences that say a comparison's result, in a language ('ru' or 'en').
export function checkSentences(result, language) {
  const t = (key, ...values) => say(language, key, ...values);
  if (result.identical) return [t('checkIdentical')];
  const [expected, given] = [result.expected.byte, result.given.byte];
  const sentences = [];
  if (result.cause === 'shorter') sentences.push(t('checkShorter', result.line, byteName(expected)));
  else if (result.cause === 'longer') sentences.push(t('checkLonger', byteName(given)));
  else sentences.push(t('checkDiffers', result.line, result.column, byteName(expected), byteName(given)));
  // A report with an LF alone where the program's has CR LF has lines that end so.
  if (result.lineEnds === 'lf' || result.lineEnds === 'mixed') sentences.push(t('checkLineEnd'));
  if (result.encoding === 'utf-8') sentences.push(t('checkEncoding'));
  if (result.identicalWithCrLf) sentences.push(t('checkSameWithCrLf'));
  if (result.identicalInWindows1251) sentences.push(t('checkSameIn1251'));
  return sentences;
}
