// The input before a run: the fields as input.txt, a loaded file read for
// what the fields can show of it, the traps in either that the program's
// line rules act on, and the size of the report a run will write against
// the largest the page takes.

import { LongestPattern, characterName, decodeText, decodeUtf8, encodeText, inputFile, isUtf8Text } from './encoding.js';
import { readZeroByte } from './report.js';

const CR = 13;
const LF = 10;
const Sub = 26;

// The fields' texts as a run takes them: each normalised to NFC (a letter
// typed as a base letter and a combining mark is one character of
// Windows-1251): { text, pattern }.
export function fieldsOf(rawText, rawPattern) {
  return { text: rawText.normalize('NFC'), pattern: rawPattern.normalize('NFC') };
}

// input.txt of the fields (fieldsOf): { bytes, text, pattern } or
// { refusal: { field, character, position } }.
export function fieldsInput(rawText, rawPattern) {
  const { text, pattern } = fieldsOf(rawText, rawPattern);
  for (const [field, value] of [
    ['text', text],
    ['pattern', pattern],
  ]) {
    const encoded = encodeText(value);
    if (encoded.missing !== undefined) {
      return { refusal: { field, character: characterName(encoded.missing), position: encoded.position } };
    }
  }
  return { bytes: inputFile(text, pattern).bytes, text, pattern };
}

// The count beside the pattern's field: { message, over }, its length in
// bytes against the limit, or the character it holds that Windows-1251
// lacks; over when it is no pattern the program takes.
export function patternCount(rawPattern) {
  const encoded = fieldsInput('', rawPattern);
  if (encoded.refusal !== undefined) return { message: ['notInCp1251', encoded.refusal.character], over: true };
  const length = encoded.bytes.length - 4;
  return { message: ['patternCount', length, LongestPattern], over: length > LongestPattern };
}

// The characters in a field that the line rules act on: 'sub' for a Ctrl-Z,
// which ends the data, 'zero' for a byte 0 before it, which the program
// refuses (one after it is never read).
export function fieldTraps(value) {
  const sub = value.indexOf('\u001a');
  const read = sub === -1 ? value : value.slice(0, sub);
  const traps = [];
  if (sub !== -1) traps.push('sub');
  if (read.includes('\u0000')) traps.push('zero');
  return traps;
}

// The warnings on the fields' traps, the text's first: messages. After a
// Ctrl-Z in the text the program reads no pattern at all, so the pattern's
// own traps do nothing then.
export function fieldWarnings(text, pattern) {
  const textTraps = fieldTraps(text);
  const traps = { text: textTraps, pattern: textTraps.includes('sub') ? [] : fieldTraps(pattern) };
  return Object.entries(traps).flatMap(([field, list]) => list.map((trap) => [trap === 'sub' ? 'warnSub' : 'warnZero', field]));
}

// The longest fields kept for a reload or Back, in characters: a page's
// entry in the history holds a few MB, and a field of more is a file's to run.
export const LongestKeptFields = 1 << 18;

// The fields as the page keeps them across a reload or Back: a string, or
// null for fields too long to keep.
export function keptFields(text, pattern) {
  return text.length + pattern.length > LongestKeptFields ? null : JSON.stringify({ text, pattern });
}

// The fields kept (keptFields), { text, pattern }, or null for none or for
// anything else that the storage holds.
export function restoredFields(kept) {
  try {
    const { text, pattern } = JSON.parse(kept);
    return typeof text === 'string' && typeof pattern === 'string' ? { text, pattern } : null;
  } catch {
    return null;
  }
}

// The fields of an example's input.txt (Windows-1251 bytes): { text, pattern }.
export function exampleFields(bytes) {
  const [text, pattern = ''] = decodeText(bytes).split(/\r?\n/);
  return { text, pattern };
}

// What the fields can show of a loaded file: { text, pattern } when its bytes
// are two lines, each ended by CR LF, that the fields give back byte for
// byte; else { why }, why being { key: 'whyByte', code, line } for a byte 0
// or 26 or a lone CR, { key: 'whyLineEnds' } or { key: 'whyNotTwoLines' }.
// Every other byte is a character of its own in Windows-1251 that NFC keeps
// as it is, so two such lines always come back as they were.
export function fileFields(bytes) {
  const lines = [];
  let start = 0;
  while (start < bytes.length) {
    const lf = bytes.indexOf(LF, start);
    if (lf === -1) return { why: { key: 'whyNotTwoLines' } };
    // An LF that starts a line follows the LF before it, or nothing.
    if (bytes[lf - 1] !== CR) return { why: { key: 'whyLineEnds' } };
    lines.push(bytes.subarray(start, lf - 1));
    start = lf + 1;
  }
  if (lines.length !== 2) return { why: { key: 'whyNotTwoLines' } };
  for (const [i, line] of lines.entries()) {
    for (const code of [0, Sub, CR]) {
      if (line.includes(code)) return { why: { key: 'whyByte', code, line: i + 1 } };
    }
  }
  const [text, pattern] = lines.map((line) => decodeText(line));
  return { text, pattern };
}

// The bytes of a UTF-8 file in Windows-1251, NFC normalised: { bytes } or
// { missing } naming the first character Windows-1251 lacks. Line ends and
// every other byte below 0x80 stay as they are; the decoder drops a byte
// order mark at the start.
export function convertUtf8(bytes) {
  const text = decodeUtf8(bytes).normalize('NFC');
  const encoded = encodeText(text);
  if (encoded.missing !== undefined) return { missing: characterName(encoded.missing) };
  return { bytes: encoded.bytes };
}

// The line of input.txt that starts at byte start, as the program reads
// it: { length, next, end }, the length of its value, where the next line
// starts (or null where no line follows), and where its value ends. A line ends at an LF, every CR
// is dropped, and a Ctrl-Z ends the data: the line it stands in ends there
// and no line follows it.
function lineAt(bytes, start) {
  const lf = bytes.indexOf(LF, start);
  const line = bytes.subarray(start, lf === -1 ? bytes.length : lf);
  const sub = line.indexOf(Sub);
  const value = sub === -1 ? line : line.subarray(0, sub);
  let crs = 0;
  for (let cr = value.indexOf(CR); cr !== -1; cr = value.indexOf(CR, cr + 1)) crs += 1;
  return { length: value.length - crs, next: sub === -1 && lf !== -1 ? lf + 1 : null, end: start + value.length };
}

// The lengths of T and P as the program reads input.txt (P is empty after
// a Ctrl-Z in line 1, wherever it stands): what the size of the report
// follows from.
export function lineLengths(bytes, first = lineAt(bytes, 0)) {
  return { n: first.length, m: first.next === null ? 0 : lineAt(bytes, first.next).length };
}

const digits = (n) => String(n).length;

// The least the report for a text of n bytes and a pattern of m bytes holds:
// the heading with P and T, the grid (at most one row per byte of P), and a
// trace line per byte of T without an occurrence (at least 25 bytes and
// the digits of its position, of which the positions 1..n have more than
// n * (digits(n) - 2)). A pattern the program refuses gives the heading alone.
export function leastReportSize(n, m) {
  const heading = 38 + n + m;
  if (m > LongestPattern) return heading;
  const grid = m === 0 ? 7 : 3 * (2 + (m + 1) * (digits(m) + 2));
  const trace = n * (23 + digits(n));
  return heading + grid + trace;
}

// The largest report the page takes, in bytes, on a device with
// deviceMemory GiB (as the browser tells it, at most 8): Chromium hands no
// buffer of about 2 GiB or more from a worker to the page (2 GiB less
// 16 MiB passes), and a tab needs some four times the report's size.
export function largestReport(deviceMemory = 8) {
  return Math.min(2 ** 31 - 2 ** 25, (deviceMemory / 4) * 2 ** 30);
}

// Whether input.txt's bytes can run, taking reports up to largest bytes:
// { refusal } for one whose report would surely be larger, else
// { expected, m }, the least size of its report and the length of P.
export function runPlan(bytes, largest, first = lineAt(bytes, 0)) {
  const { n, m } = lineLengths(bytes, first);
  const least = leastReportSize(n, m);
  if (least > largest) return { refusal: ['tooBig', least, largest] };
  return { expected: least, m };
}

// The refusal of a run whose report has reached reportBytes, or null while
// it is within largest.
export function reportRefusal(reportBytes, largest) {
  return reportBytes > largest ? ['tooBigRun', largest] : null;
}

// The largest file the fields show, in bytes: a field of more would hold
// up the page at every keystroke. A larger file is summed up instead and
// runs as its bytes are.
export const LargestShownFile = 1 << 17;
// The bytes a big file's summary shows of the start and of the end of T.
const SummaryBytes = 24;

// The summary of T in a file too big for the fields: { n, head, tail }, its
// length as the program reads it and the text of its first and last bytes
// (tail '' where head holds all of T). Only these bytes are decoded; first
// is line 1 read (lineAt), where it was read already.
export function textSummary(bytes, first = lineAt(bytes, 0)) {
  const n = first.length;
  let value = bytes.subarray(0, first.end);
  if (value.at(-1) === CR) value = value.subarray(0, -1);
  if (value.length <= 2 * SummaryBytes) return { n, head: decodeText(value), tail: '' };
  return { n, head: decodeText(value.subarray(0, SummaryBytes)), tail: decodeText(value.subarray(-SummaryBytes)) };
}

// A loaded file's run: { bytes, source, notice, offer } with the bytes to
// run, the source (session.js's form), the notice to show as [key, ...values]
// (or null), and offer, whether to offer the file's Windows-1251 bytes; or
// { refusal } for a file whose report would be larger than largest bytes
// (found before any byte of it is decoded) or a conversion that cannot be
// made. converted asks for the file's UTF-8 converted to Windows-1251. A
// file larger than LargestShownFile goes to no field and is never decoded
// whole: its notice sums T up, and plan is runPlan's for its bytes.
export function fileRun(name, fileBytes, converted = false, largest = Infinity) {
  // Line 1 is read once: it may be all of a file of many megabytes.
  const first = lineAt(fileBytes, 0);
  const plan = runPlan(fileBytes, largest, first);
  if (plan.refusal !== undefined && !converted) return { refusal: plan.refusal };
  if (fileBytes.length > LargestShownFile && !converted) {
    const { n, head, tail } = textSummary(fileBytes, first);
    const source = { kind: 'file', name, size: fileBytes.length, converted, fields: null, why: { key: 'whyBig', limit: LargestShownFile } };
    return { bytes: fileBytes, source, notice: ['bigFile', name, fileBytes.length, n, head, tail], offer: false, plan };
  }
  let bytes = fileBytes;
  let notice = null;
  let offer = false;
  if (converted) {
    const conversion = convertUtf8(fileBytes);
    if (conversion.missing !== undefined) return { refusal: ['cannotConvert', conversion.missing] };
    bytes = conversion.bytes;
    notice = ['converted', name];
  } else if (isUtf8Text(fileBytes)) {
    offer = true;
    notice = ['utf8Notice', name];
  }
  const fields = fileFields(bytes);
  const source = { kind: 'file', name, size: bytes.length, converted, fields: null, why: fields.why };
  if (fields.why === undefined) {
    source.fields = { text: fields.text, pattern: fields.pattern };
    notice ??= ['fileFilled', name];
  }
  return { bytes, source, notice, offer };
}

// Why a run failed, as [key, ...values] of the messages, from the pattern's
// length in input.txt and the report: null for a run that did not fail.
export function failureExplanation(exitCode, report, m) {
  if (exitCode === 0) return null;
  if (m > LongestPattern) return ['explainLongPattern', m, LongestPattern];
  const zero = readZeroByte(report);
  if (zero !== null) return ['explainZero', zero.field, zero.position];
  return ['explainFailure'];
}
