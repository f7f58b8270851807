// Faults in finding the byte 0 that stopped a run and in reading the trace's
// steps, each caught by a case whose name says which one. The reports are
// the console program's on the input, the worked example's, or one of those
// altered.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { readReport, readTraceLine, readZeroByte } from '../../web/report.js';
import { expectedOutput, latin1, runConsole } from './support.mjs';

const abab = expectedOutput('abab');

// The report of the run refused for the byte 0 in P = "a\0b": its heading alone.
const zeroInPattern = runConsole(latin1('abc\r\na\0b\r\n')).output;

// The bytes with the first one replaced.
function withFirstByte(bytes, byte) {
  const changed = Uint8Array.from(bytes);
  changed[0] = byte;
  return changed;
}

test('report: no byte 0 is named where the report does not show one', () => {
  const rows = [
    { name: 'an empty report', report: new Uint8Array(0) },
    // The heading ends with its CR LF, and nothing follows it.
    { name: 'the worked example cut off after its heading', report: abab.subarray(0, abab.indexOf(10) + 1) },
    {
      name: 'the heading of a pattern too long, which has no byte 0',
      report: runConsole(latin1(`ab\r\n${'a'.repeat(401)}\r\n`)).output,
    },
    { name: 'a first line with a byte 0 that is no heading', report: withFirstByte(zeroInPattern, 0x41) },
  ];
  for (const row of rows) assert.equal(readZeroByte(readReport(row.report)), null, row.name);
  assert.deepEqual(readZeroByte(readReport(zeroInPattern)), { field: 'pattern', position: 2 }, 'the unaltered heading');
});

test('report: the line before the trace is no step, even where it reads like a trace line', () => {
  // The worked example with the empty line before T[1] made a copy of T[1].
  const lines = Buffer.from(abab).toString('latin1').split('\r\n');
  const first = lines.findIndex((line) => line.startsWith('T[1] '));
  lines[first - 1] = lines[first];
  const report = readReport(Uint8Array.from(Buffer.from(lines.join('\r\n'), 'latin1')));
  assert.equal(report.traceStart, first, 'the trace begins where it did');
  const rows = [
    { name: 'step 0, the line before the trace', k: 0, step: null },
    { name: 'step 1, the first trace line', k: 1, step: { position: 1, byte: 0x61, state: 0, next: 1, match: null } },
  ];
  for (const row of rows) assert.deepEqual(readTraceLine(report, row.k), row.step, row.name);
});
