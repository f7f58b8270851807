// A student's own output.txt set beside the program's report for the same
// input: identical, or where they first part: the line, both versions of it
// and the byte that differs. A report whose lines end with LF alone, or that
// is UTF-8 rather than Windows-1251, is said to be so, and whether it would
// be identical once its line ends or its encoding were the program's.

import { decodeText, isUtf8Text } from './encoding.js';
import { convertUtf8 } from './input.js';
import { say } from './messages.js';
import { cellWidth, gridRowByte, readReport } from './report.js';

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

// How the line that starts at start ends: 'crlf', 'lf', or 'none' where the
// bytes end first. (A line starts after an LF, so an LF at its start has
// no CR before it.)
function lineEndFrom(bytes, start) {
  const lf = bytes.indexOf(LF, start);
  if (lf === -1) return 'none';
  return bytes[lf - 1] === CR ? 'crlf' : 'lf';
}

// The cell of the program's grid that column (from 1) of line (from 1)
// stands in: { q, byte }, or null outside the cells of a data row.
export function cellAt(report, line, column) {
  const byte = gridRowByte(report, line - 1);
  if (byte === null) return null;
  const q = Math.floor((column - 3) / (cellWidth(report.m) + 2));
  return column >= 3 && q <= report.m ? { q, byte } : null;
}

// Where expected and given, which differ, first part: { line, column,
// expected, given, cell }, each version { line, byte, end } (the line's bytes
// without its end, the byte there or null past the end, how the line ends).
function firstDifference(expected, given, report) {
  let at = 0;
  while (expected[at] === given[at]) at += 1;
  const before = lineFeeds(expected.subarray(0, at));
  const line = before.length + 1;
  const lineStart = before.length === 0 ? 0 : before.at(-1) + 1;
  const version = (bytes) => ({
    line: lineFrom(bytes, lineStart),
    byte: at < bytes.length ? bytes[at] : null,
    end: lineEndFrom(bytes, lineStart),
  });
  const column = at - lineStart + 1;
  return { line, column, expected: version(expected), given: version(given), cell: cellAt(report, line, column) };
}

// What the first difference is: 'shorter', 'longer' or 'byte'.
function plainCause(difference) {
  if (difference.given.byte === null) return 'shorter';
  return difference.expected.byte === null ? 'longer' : 'byte';
}

// The comparison of a student's report (given) with the program's (expected):
//   { identical: true } when they are the same bytes; otherwise
//   { identical: false, line, column, expected, given, cell, cause, encoding,
//     lineEnds, identicalWithCrLf, identicalInWindows1251, beyond }, where line and
//   column (from 1) name the first byte that differs, expected and given are
//   { line, byte, end } (the line's bytes without its end, the byte there, or
//   null past the end of a report, and how the line ends: 'crlf', 'lf' or
//   'none'), cell is the grid's cell there, { q, byte }, or null, and cause is one of
//   'line-end' (an LF alone where the report has CR LF), 'encoding' (a
//   UTF-8 report), 'shorter', 'longer' or 'byte'. Where the first difference
//   is a line end or the encoding, beyond is the first difference that is
//   left with CR LF line ends and Windows-1251 ({ line, column, expected,
//   given, cell, cause }), or null when none is. report is the program's
//   report read (report.js).
export function compareReports(expected, given, report = readReport(expected)) {
  if (sameBytes(expected, given)) return { identical: true };
  const encoding = encodingOf(given);
  const converted = encoding === 'utf-8' ? (convertUtf8(given).bytes ?? null) : null;
  const mended = withCrLf(converted ?? given);
  const result = {
    identical: false,
    ...firstDifference(expected, given, report),
    encoding,
    lineEnds: lineEndsOf(given),
    identicalWithCrLf: sameBytes(expected, withCrLf(given)),
    identicalInWindows1251: converted !== null && (sameBytes(expected, converted) || sameBytes(expected, withCrLf(converted))),
    beyond: null,
  };
  const e = result.expected.byte;
  const g = result.given.byte;
  if (e === CR && g === LF) result.cause = 'line-end';
  else if (encoding === 'utf-8' && g >= 0x80) result.cause = 'encoding';
  else result.cause = plainCause(result);
  if ((result.cause === 'line-end' || result.cause === 'encoding') && !sameBytes(expected, mended)) {
    const beyond = firstDifference(expected, mended, report);
    result.beyond = { ...beyond, cause: plainCause(beyond) };
  }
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
  const sentences = differenceSentences(result, language);
  // A report with an LF alone where the program's has CR LF has lines that end so.
  if (result.lineEnds === 'lf' || result.lineEnds === 'mixed') sentences.push(t('checkLineEnd'));
  if (result.encoding === 'utf-8') sentences.push(t('checkEncoding'));
  if (result.identicalWithCrLf) sentences.push(t('checkSameWithCrLf'));
  if (result.identicalInWindows1251) sentences.push(t('checkSameIn1251'));
  if (result.beyond !== null) sentences.push(t('checkBeyond'), ...differenceSentences(result.beyond, language));
  return sentences;
}

// The sentences on one difference: where it is, and the grid's cell there.
function differenceSentences(difference, language) {
  const t = (key, ...values) => say(language, key, ...values);
  const [expected, given] = [difference.expected.byte, difference.given.byte];
  const sentences = [];
  if (difference.cause === 'shorter') sentences.push(t('checkShorter', difference.line, byteName(expected)));
  else if (difference.cause === 'longer') sentences.push(t('checkLonger', byteName(given)));
  else sentences.push(t('checkDiffers', difference.line, difference.column, byteName(expected), byteName(given)));
  const { cell } = difference;
  if (cell !== null) sentences.push(t('checkCell', cell.q, decodeText(Uint8Array.of(cell.byte))));
  return sentences;
}

// What the check shows for the end of a line: 'CR LF', 'LF', or null where
// the file ends there.
export function lineEndMark(end) {
  return { crlf: 'CR LF', lf: 'LF' }[end] ?? null;
}
