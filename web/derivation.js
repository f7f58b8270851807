// Why f[q, c] = k, as the report's description says it: the longest suffix
// of the string P[0..q]c that is a prefix of P. The derivation lays out the
// q + 1 bytes of P[0..q]c and, under its last k bytes, the prefix P[0..k],
// marking the bytes that agree. The k is the report's own cell: nothing here
// works a transition out, it only shows the one the report gives.

import { byteLabel } from './diagram.js';
import { readTraceLine } from './report.js';
import { say } from './messages.js';

// The report's cell f[q, byte]; a byte outside the pattern's alphabet has no
// row and leads to 0.
export function cellOf(table, q, byte) {
  const row = table.rows.find((r) => r.byte === byte);
  return row === undefined ? 0 : row.cells[q];
}

// A byte as the sentences quote it, as the report's trace does: 'a'.
export function quotedByte(byte) {
  return `'${byteLabel(byte)}'`;
}

// The derivation of the cell f[q, byte] of a report with a grid:
//   q, byte, k: the cell and the report's value of it;
//   columns: one for each byte of P[0..q]c, { byte, label, under, matched },
//     where under is the byte of P[0..k] aligned below it (null before the
//     prefix starts) and matched says whether the two agree;
//   offset: the column P[0..k] starts under;
//   sentence: { key, values }, the message that says it.
export function deriveCell(report, q, byte) {
  const { pattern, table } = report;
  const k = cellOf(table, q, byte);
  const string = [...pattern.subarray(0, q), byte];
  const offset = string.length - k;
  const columns = string.map((b, i) => {
    const under = i < offset ? null : pattern[i - offset];
    return { byte: b, label: byteLabel(b), under, matched: under === b };
  });
  const sentence = { key: k === 0 ? 'whyNone' : 'whyFound', values: [q, quotedByte(byte), k] };
  return { q, byte, k, offset, columns, sentence };
}

// The derivation of the cell that trace step n (from 1) takes, with the
// step: null where the report holds no such step (a report without a grid
// has no trace).
export function deriveStep(report, n) {
  const line = readTraceLine(report, n);
  if (line === null) return null;
  return { ...deriveCell(report, line.state, line.byte), step: n, position: line.position, next: line.next };
}

// The sentence of a derivation in a language ('ru' or 'en').
export function whySentence(derivation, language) {
  return say(language, derivation.sentence.key, ...derivation.sentence.values);
}
