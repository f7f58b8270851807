// Reading the report that the program wrote. The report is the page's source
// of truth: the heading names P and T, the grid gives every cell f[q, c], and
// each trace line gives one step of the automaton. A byte of P or T may be
// any byte but CR and LF (a "|", a space, a quote alike), so nothing is split
// at separators: every field is read at the place the report's layout gives
// it, and a line that does not have that layout reads as nothing.

import { encodeText } from './encoding.js';

const bytesOf = (text) => encodeText(text).bytes;

// The fixed pieces that the fields stand between.
const HeadingStart = bytesOf('Ищем образец "');
const HeadingMiddle = bytesOf('" (P) в тексте "');
const HeadingEnd = bytesOf('" (T).');
const LengthStart = bytesOf('Длина образца |P| = ');
const TraceStart = bytesOf('T[');
const TraceByte = bytesOf("] = '");
const TraceState = bytesOf("', f[");
const TraceSecondByte = bytesOf(", '");
const TraceNext = bytesOf("'] = ");
const MatchState = bytesOf(', мы попали в состояние ');
const MatchPosition = bytesOf(', следовательно образец входит в текст с позиции ');

// Line numbers (from 0) of the fixed layout: the heading, the line that
// states m, the grid's header row; the trace begins four lines after the
// empty line that ends the grid.
const HeadingLine = 0;
const LengthLine = 2;
export const HeaderRow = 11;
const LinesFromGridEndToTrace = 4;

const Dot = 0x2e;

// Where each line of the report starts, from 0; a line ends before its CR LF,
// and the last line is unfinished when the report does not end with a line
// end. The index also keeps the longest line's length and the lines that end
// with a point (the only trace lines that do are those with a match). It is
// built a slice at a time, so that a page can read a long report between
// other work: startLineIndex, then continueLineIndex until it returns true.
export function startLineIndex(bytes) {
  return { bytes, at: 0, starts: new Uint32Array(1024), count: 0, finished: true, widest: 0, dotted: [] };
}

function grown(array, count) {
  if (count < array.length) return array;
  const larger = new Uint32Array(array.length * 2);
  larger.set(array);
  return larger;
}

// Indexes about budget more bytes; true once the whole report is indexed.
export function continueLineIndex(index, budget) {
  const { bytes } = index;
  const stop = Math.min(bytes.length, index.at + budget);
  while (index.at < stop) {
    const start = index.at;
    index.starts = grown(index.starts, index.count);
    index.starts[index.count++] = start;
    const lf = bytes.indexOf(10, start);
    const end = lf === -1 ? bytes.length : lf - 1;
    if (lf === -1) index.finished = false;
    if (end - start > index.widest) index.widest = end - start;
    if (end > start && bytes[end - 1] === Dot) index.dotted.push(index.count - 1);
    index.at = lf === -1 ? bytes.length : lf + 1;
  }
  return index.at >= bytes.length;
}

// The whole index at once.
export function indexLines(bytes) {
  const index = startLineIndex(bytes);
  continueLineIndex(index, Infinity);
  return index;
}

function finishedIndex(index) {
  const { starts, count, finished, widest, dotted, bytes } = index;
  return { starts: starts.subarray(0, count), count, finished, widest, dotted, length: bytes.length };
}

// The bytes of line k (from 0), without its line end.
export function lineBytes(report, k) {
  const { lines } = report;
  const start = lines.starts[k];
  let end = k + 1 < lines.count ? lines.starts[k + 1] : lines.length;
  if (k + 1 < lines.count || lines.finished) end -= 2;
  return report.bytes.subarray(start, end);
}

function startsWith(bytes, at, piece) {
  if (at + piece.length > bytes.length) return false;
  for (let i = 0; i < piece.length; i += 1) if (bytes[at + i] !== piece[i]) return false;
  return true;
}

// The decimal number at bytes[at]: [value, the place after it], or null.
function readNumber(bytes, at) {
  let value = 0;
  let end = at;
  while (end < bytes.length && bytes[end] >= 0x30 && bytes[end] <= 0x39) {
    value = value * 10 + (bytes[end] - 0x30);
    end += 1;
  }
  return end === at ? null : [value, end];
}

// The number right-aligned in a field of width bytes, or null.
function readField(bytes, at, width) {
  let start = at;
  while (start < at + width && bytes[start] === 0x20) start += 1;
  const number = readNumber(bytes, start);
  return number !== null && number[1] === at + width ? number[0] : null;
}

// The width of every number in the grid: the digits of m, none for m = 0.
export function cellWidth(m) {
  return m === 0 ? 0 : String(m).length;
}

function readLength(report) {
  if (report.lines.count <= LengthLine) return null;
  const line = lineBytes(report, LengthLine);
  if (!startsWith(line, 0, LengthStart)) return null;
  const number = readNumber(line, LengthStart.length);
  return number === null ? null : number[0];
}

// P and T from the heading, which holds them unchanged between fixed pieces.
function readHeading(report, m) {
  const line = lineBytes(report, HeadingLine);
  const textStart = HeadingStart.length + m + HeadingMiddle.length;
  if (
    !startsWith(line, 0, HeadingStart) ||
    !startsWith(line, HeadingStart.length + m, HeadingMiddle) ||
    line.length < textStart + HeadingEnd.length ||
    !startsWith(line, line.length - HeadingEnd.length, HeadingEnd)
  ) {
    return null;
  }
  return {
    pattern: line.subarray(HeadingStart.length, HeadingStart.length + m),
    text: line.subarray(textStart, line.length - HeadingEnd.length),
  };
}

// The grid: one row per byte of the pattern's alphabet, in the report's
// order, each with the cells f[0..m, byte]; and the line after the grid.
function readGrid(report, m) {
  const width = cellWidth(m);
  const column = width + 2;
  const length = m === 0 ? 5 : 2 + (m + 1) * column;
  if (report.lines.count <= HeaderRow || lineBytes(report, HeaderRow).length !== length) return null;
  const rows = [];
  let k = HeaderRow + 1;
  for (; k < report.lines.count && lineBytes(report, k).length !== 0; k += 2) {
    const separator = lineBytes(report, k);
    if (k + 1 >= report.lines.count || separator.length !== length || separator[0] !== 0x2d) return null;
    const data = lineBytes(report, k + 1);
    if (data.length !== length || data[0] !== 0x20) return null;
    const cells = [];
    for (let q = 0; q <= m; q += 1) {
      const cell = readField(data, 2 + q * column + 2, width);
      if (cell === null) return null;
      cells.push(cell);
    }
    rows.push({ byte: data[1], cells });
  }
  if (k >= report.lines.count) return null;
  return { rows, end: k };
}

// What the report says, as far as it was written:
//   m, pattern, text: from the heading and the description (null if absent);
//   table: { m, rows: [{ byte, cells }] } when the grid is complete;
//   traceStart: the line of trace step 1; steps: the complete trace lines;
//   matches: the steps whose line reports an occurrence, in order.
// The index of its lines may be given, if it was built beforehand.
export function readReport(bytes, index = indexLines(bytes)) {
  const report = {
    bytes,
    lines: finishedIndex(index),
    m: null,
    pattern: null,
    text: null,
    table: null,
    traceStart: null,
    steps: 0,
    matches: new Uint32Array(0),
  };
  const m = readLength(report);
  if (m === null) return report;
  const heading = readHeading(report, m);
  if (heading === null) return report;
  Object.assign(report, { m }, heading);
  const grid = readGrid(report, m);
  if (grid === null) return report;
  report.table = { m, rows: grid.rows };
  const traceStart = grid.end + LinesFromGridEndToTrace;
  const complete = report.lines.count - (report.lines.finished ? 0 : 1);
  if (complete < traceStart) return report;
  report.traceStart = traceStart;
  report.steps = complete - traceStart;
  report.matches = findMatches(report);
  return report;
}

// The steps whose trace line ends with the match tail.
function findMatches(report) {
  const first = report.traceStart;
  const steps = report.lines.dotted.filter((k) => k >= first && k < first + report.steps).map((k) => k - first + 1);
  return Uint32Array.from(steps);
}

// Trace step k (from 1): { position, byte, state, next, match }, where state
// is q before the byte, next is f[q, byte], and match is the position the
// occurrence starts at, or null; null for a step the report does not hold.
export function readTraceLine(report, k) {
  if (report.traceStart === null || k < 1 || k > report.steps) return null;
  const line = lineBytes(report, report.traceStart + k - 1);
  if (!startsWith(line, 0, TraceStart)) return null;
  const position = readNumber(line, TraceStart.length);
  if (position === null || !startsWith(line, position[1], TraceByte)) return null;
  const byteAt = position[1] + TraceByte.length;
  const byte = line[byteAt];
  if (!startsWith(line, byteAt + 1, TraceState)) return null;
  const state = readNumber(line, byteAt + 1 + TraceState.length);
  if (state === null || !startsWith(line, state[1], TraceSecondByte)) return null;
  const secondAt = state[1] + TraceSecondByte.length;
  if (line[secondAt] !== byte || !startsWith(line, secondAt + 1, TraceNext)) return null;
  const next = readNumber(line, secondAt + 1 + TraceNext.length);
  if (next === null) return null;
  const step = { position: position[0], byte, state: state[0], next: next[0], match: null };
  if (next[1] === line.length) return step;
  if (!startsWith(line, next[1], MatchState)) return null;
  const m = readNumber(line, next[1] + MatchState.length);
  if (m === null || !startsWith(line, m[1], MatchPosition)) return null;
  const match = readNumber(line, m[1] + MatchPosition.length);
  if (match === null || match[1] !== line.length - 1 || line[match[1]] !== Dot) return null;
  return { ...step, match: match[0] };
}

// The place of the first match step above step in matches (ascending):
// matches.length when there is none.
function firstAbove(matches, step) {
  let low = 0;
  let high = matches.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (matches[middle] <= step) low = middle + 1;
    else high = middle;
  }
  return low;
}

// The first match step after step, or null.
export function nextMatch(matches, step) {
  const at = firstAbove(matches, step);
  return at < matches.length ? matches[at] : null;
}

// The last match step before step, or null.
export function previousMatch(matches, step) {
  const at = firstAbove(matches, step - 1);
  return at > 0 ? matches[at - 1] : null;
}

// The trace step that line k (from 0) of the report is, or 0 for a line
// that is no complete trace line.
export function stepOfLine(report, k) {
  if (report.traceStart === null) return 0;
  const step = k - report.traceStart + 1;
  return step >= 1 && step <= report.steps ? step : 0;
}

// Whether trace step k reports an occurrence.
export function isMatch(report, k) {
  return nextMatch(report.matches, k - 1) === k;
}

// Where the report says the run found a byte 0: { field, position } with
// field 'pattern' or 'text' and the position from 1, or null. The heading
// holds P and T unchanged, and the program refuses P's byte 0 before it
// writes the length of P, T's only once it is past the grid.
export function readZeroByte(report) {
  if (report.lines.count === 0) return null;
  const line = lineBytes(report, HeadingLine);
  if (!startsWith(line, 0, HeadingStart)) return null;
  if (report.m === null) {
    const at = line.indexOf(0, HeadingStart.length);
    return at === -1 ? null : { field: 'pattern', position: at - HeadingStart.length + 1 };
  }
  const at = report.text === null ? -1 : report.text.indexOf(0);
  return at === -1 ? null : { field: 'text', position: at + 1 };
}

// Where the grid draws the cell f[q, byte] (q from 0): { line, start, end },
// the line (from 0) of the byte's data row and the columns of the number's
// field in it; null where the report's grid has no such cell.
export function cellPlace(report, q, byte) {
  if (report.table === null || q > report.m) return null;
  const row = report.table.rows.findIndex((r) => r.byte === byte);
  if (row === -1) return null;
  const width = cellWidth(report.m);
  const start = 2 + q * (width + 2) + 2;
  return { line: HeaderRow + 2 + 2 * row, start, end: start + width };
}

// The byte whose data row is line k of the grid, or null for any other line
// (a line before the rows or between them has no row of its own).
export function gridRowByte(report, k) {
  if (report.table === null) return null;
  const row = report.table.rows[(k - HeaderRow - 2) / 2];
  return row === undefined ? null : row.byte;
}
