// A class's reports checked at once: each file's own heading names its T
// and P, the program's report for them is the one it is compared with
// (check.js compares), and each file gets a verdict; the table of verdicts
// sorts by any column and goes into a CSV.

import { compareReports, encodingOf, withCrLf } from './check.js';
import { decodeText } from './encoding.js';
import { convertUtf8 } from './input.js';
import { cellPlace, gridRowByte, readReport } from './report.js';
import { csvFile } from './variants.js';

const CR = 0x0d;
const LF = 0x0a;

// What a file's heading asks to run: { text, pattern, input }, T and P as
// bytes and input.txt of them, or null for a file whose start is not a
// report's heading and the length of P. A file in UTF-8 or with LF line
// ends is read as the report it would be in Windows-1251 with CR LF.
export function reportInput(bytes) {
  const converted = encodingOf(bytes) === 'utf-8' ? (convertUtf8(bytes).bytes ?? bytes) : bytes;
  const report = readReport(withCrLf(converted));
  if (report.pattern === null) return null;
  const { text, pattern } = report;
  const input = Uint8Array.from([...text, CR, LF, ...pattern, CR, LF]);
  return { text, pattern, input };
}

// The cell of the program's report that its line (from 1) and column (from
// 1) fall in: { q, byte }, or null for a place outside the grid's cells.
export function cellAt(report, line, column) {
  const byte = gridRowByte(report, line - 1);
  if (byte === null) return null;
  for (let q = 0; q <= report.m; q += 1) {
    const place = cellPlace(report, q, byte);
    if (column > place.start && column <= place.end) return { q, byte };
  }
  return null;
}

// A file's verdict, given the program's report for its heading (expected,
// its bytes) or null where the file has no heading:
//   { kind: 'not-report' }, { kind: 'identical' }, or
//   { kind: 'lf' | 'utf-8' | 'differs', comparison, otherwise, where }:
//   comparison is check.js's; otherwise whether the file would be the report
//   with CR LF (for 'lf') or in Windows-1251 (for 'utf-8'); where, for a file
//   that differs beyond that, { cause, line, column, cell } of the first
//   difference in the file as it would be, cell { q, byte } or null.
export function classVerdict(expected, given) {
  if (expected === null) return { kind: 'not-report' };
  const comparison = compareReports(expected, given);
  if (comparison.identical) return { kind: 'identical' };
  let kind = 'differs';
  let fixed = given;
  if (comparison.encoding === 'utf-8') {
    kind = 'utf-8';
    fixed = convertUtf8(given).bytes ?? given;
  }
  if (comparison.lineEnds === 'lf' || comparison.lineEnds === 'mixed') {
    if (kind === 'differs') kind = 'lf';
    fixed = withCrLf(fixed);
  }
  const rest = compareReports(expected, fixed);
  const otherwise = rest.identical;
  if (otherwise) return { kind, comparison, otherwise, where: null };
  const report = readReport(expected);
  const { cause, line, column } = rest;
  return { kind, comparison, otherwise, where: { cause, line, column, cell: cause === 'byte' ? cellAt(report, line, column) : null } };
}

// The order of the verdicts in the table's sort: the right ones first.
const KindOrder = { identical: 0, lf: 1, 'utf-8': 2, differs: 3, 'not-report': 4 };

// Where a file first differs, as [key, ...values] of the messages.
function whereMessage(where, byteText) {
  if (where.cell !== null) return ['verdictCell', where.line, where.cell.q, byteText(where.cell.byte)];
  if (where.cause === 'shorter') return ['verdictShorter', where.line];
  if (where.cause === 'longer') return ['verdictLonger'];
  return ['verdictLine', where.line, where.column];
}

// A byte of P as the report's cells name it: 'a'.
export const cellByte = (byte) => `'${decodeText(Uint8Array.of(byte))}'`;

// The verdict said as messages, [key, ...values] each, in order.
export function verdictMessages(verdict) {
  if (verdict.kind === 'not-report') return [['verdictNotReport']];
  if (verdict.kind === 'identical') return [['verdictIdentical']];
  const where = verdict.where === null ? null : whereMessage(verdict.where, cellByte);
  if (verdict.kind === 'differs') return [['verdictDiffers', where]];
  const lf = ['lf', 'mixed'].includes(verdict.comparison.lineEnds);
  const notes = verdict.kind === 'lf' ? [['verdictLf']] : [['verdictUtf8'], ...(lf ? [['verdictLf']] : [])];
  return [...notes, where === null ? ['verdictOtherwiseIdentical'] : ['verdictAndDiffers', where]];
}

// The rows of the table sorted by a column ('name', 'text', 'pattern' or
// 'verdict'), ascending or not: rows are { name, text, pattern, verdict },
// text and pattern strings ('' for a file without a heading). Rows that
// tie keep their order.
export function sortRows(rows, column, ascending = true) {
  const keyOf = (row) => (column === 'verdict' ? KindOrder[row.verdict.kind] : row[column]);
  const compare = (a, b) => {
    const [x, y] = [keyOf(a), keyOf(b)];
    if (x === y) return 0;
    return (x < y) === ascending ? -1 : 1;
  };
  return [...rows].sort(compare);
}

// The CSV of the table: a header line of columns, then a line per row with
// its verdict said (say turns the messages into text).
export function checkCsv(rows, columns, say) {
  return csvFile([columns, ...rows.map((row) => [row.name, row.text, row.pattern, verdictMessages(row.verdict).map(say).join('; ')])]);
}
