// A student's own output.txt set beside the program's report for the same
// input: identical, or where they first part: the line, both versions of it
// and the byte that differs. A report whose lines end with LF alone, or that
// is UTF-8 rather than Windows-1251, is said to be so, and whether it would
// be identical once its line ends or its encoding were the program's.

import { decodeText, decodeUtf8, encodeText, isUtf8Text } from './encoding.js';
import { say } from './messages.js';

const CR = 0x0d;
const LF = 0x0a;

function sameBytes(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return false;
  return true;
}

// 'utf-8' when the bytes are text saved as UTF-8 (isUtf8Text), else 'windows-1251'.
export function encodingOf(bytes) {
  return isUtf8Text(bytes) ? 'utf-8' : 'windows-1251';
}

// How the lines of the bytes end: 'crlf', 'lf', 'mixed', or 'none' for no line end.
export function lineEndsOf(bytes) {
  let crlf = 0;
  let lf = 0;
  for (let i = 0; i < bytes.length; i += 1) {
    if (bytes[i] !== LF) continue;
    if (i > 0 && bytes[i - 1] === CR) crlf += 1;
    else lf += 1;
  }
  if (crlf + lf === 0) return 'none';
  return lf === 0 ? 'crlf' : crlf === 0 ? 'lf' : 'mixed';
}

// The bytes with each LF that no CR stands before made CR LF.
function withCrLf(bytes) {
  const out = [];
  bytes.forEach((b, i) => {
    if (b === LF && (i === 0 || bytes[i - 1] !== CR)) out.push(CR);
    out.push(b);
  });
  return Uint8Array.from(out);
}

// Text saved as UTF-8 as Windows-1251 bytes, or null where a character has none.
function asWindows1251(bytes) {
  const encoded = encodeText(decodeUtf8(bytes).replace(/^\uFEFF/, ''));
  return encoded.bytes ?? null;
}

// Line n (from 1) of the bytes, without its LF and a CR before it, and where it starts.
function lineAt(bytes, n) {
  let start = 0;
  for (let k = 1; k < n; k += 1) {
    const lf = bytes.indexOf(LF, start);
    if (lf === -1) return null;
    start = lf + 1;
  }
  if (start > bytes.length || (start === bytes.length && n > 1)) return null;
  const lf = bytes.indexOf(LF, start);
  let end = lf === -1 ? bytes.length : lf;
  if (end > start && bytes[end - 1] === CR) end -= 1;
  return { start, bytes: bytes.subarray(start, end) };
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
  let at = 0;
  while (at < expected.length && at < given.length && expected[at] === given[at]) at += 1;
  let line = 1;
  let lineStart = 0;
  for (let i = 0; i < at; i += 1) {
    if (expected[i] === LF) {
      line += 1;
      lineStart = i + 1;
    }
  }
  const byteOf = (bytes) => (at < bytes.length ? bytes[at] : null);
  const version = (bytes) => ({ line: lineAt(bytes, line)?.bytes ?? null, byte: byteOf(bytes) });
  const encoding = encodingOf(given);
  const converted = encoding === 'utf-8' ? asWindows1251(given) : null;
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
  else if (encoding === 'utf-8' && g !== null && g >= 0x80) result.cause = 'encoding';
  else if (g === null) result.cause = 'shorter';
  else if (e === null) result.cause = 'longer';
  else result.cause = 'byte';
  return result;
}

// A byte as the check names it: its code, and the character or the name.
export function byteName(byte) {
  const names = { 0x0d: 'CR', 0x0a: 'LF', 0x09: 'TAB', 0x20: 'SP' };
  const code = `0x${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  if (byte in names) return `${code} (${names[byte]})`;
  if (byte < 0x20 || byte === 0x7f) return code;
  return `${code} '${decodeText(Uint8Array.of(byte))}'`;
}

// The sentences that say a comparison's result, in a language ('ru' or 'en').
export function checkSentences(result, language) {
  const t = (key, ...values) => say(language, key, ...values);
  if (result.identical) return [t('checkIdentical')];
  const named = (byte) => (byte === null ? '—' : byteName(byte));
  const [expected, given] = [named(result.expected.byte), named(result.given.byte)];
  const sentences = [];
  if (result.cause === 'shorter') sentences.push(t('checkShorter', result.line, expected));
  else if (result.cause === 'longer') sentences.push(t('checkLonger', given));
  else sentences.push(t('checkDiffers', result.line, result.column, expected, given));
  if (result.cause === 'line-end' || result.lineEnds === 'lf' || result.lineEnds === 'mixed') sentences.push(t('checkLineEnd'));
  if (result.encoding === 'utf-8') sentences.push(t('checkEncoding'));
  if (result.identicalWithCrLf) sentences.push(t('checkSameWithCrLf'));
  if (result.identicalInWindows1251) sentences.push(t('checkSameIn1251'));
  return sentences;
}
