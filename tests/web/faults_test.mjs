// Faults that a change to the page's pure modules could bring in, each
// caught by a test whose name says which one. The reports are the worked
// example T = abab, P = ab, or that report with one line altered.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { encodeText } from '../../web/encoding.js';
import {
  cellWidth,
  continueLineIndex,
  indexLines,
  lineBytes,
  readReport,
  readTraceLine,
  startLineIndex,
} from '../../web/report.js';
import { byteLabel, drawDiagram } from '../../web/diagram.js';
import { runConsole, sourceDir } from './support.mjs';

const abab = new Uint8Array(fs.readFileSync(path.join(sourceDir, 'examples/abab/expected-output.txt')));

// The report's lines as byte strings (one character a byte), without CR LF.
const ababLines = Buffer.from(abab).toString('latin1').split('\r\n').slice(0, -1);
const lineOf = (prefix) => ababLines.findIndex((line) => line.startsWith(prefix));

const latin1 = (text) => Uint8Array.from(Buffer.from(text, 'latin1'));

// The worked example's report with line k put in place of the line that
// starts with prefix, and its CR LF after every line.
function ababWith(prefix, replacement) {
  const lines = [...ababLines];
  const k = lineOf(prefix);
  assert.notEqual(k, -1, `the worked example has a line ${prefix}`);
  lines[k] = replacement;
  return Uint8Array.from(Buffer.from(lines.map((line) => `${line}\r\n`).join(''), 'latin1'));
}

test('encoding: characters that only look like Windows-1251 bytes are refused', () => {
  const rows = [
    { name: 'U+FFFD, the mark of an undecodable byte, is no byte', character: '\uFFFD' },
    { name: 'U+0080 is not encoded as 0x80, which is Ђ', character: '\u0080' },
    { name: 'U+00FF is not encoded as 0xFF, which is я', character: '\u00FF' },
  ];
  for (const row of rows) {
    assert.deepEqual(encodeText(`a${row.character}`), { missing: row.character, position: 2 }, row.name);
  }
  assert.deepEqual(encodeText('\u007F'), { bytes: Uint8Array.of(0x7f) }, 'U+007F, the last ASCII, is its byte');
});

test('diagram: each byte at the edges of the signs keeps its own label', () => {
  const rows = [
    { name: 'the last control byte, 0x1F', byte: 0x1f, label: '␟' },
    { name: 'the space, 0x20', byte: 0x20, label: '␣' },
    { name: 'the first printable byte, 0x21', byte: 0x21, label: '!' },
    { name: 'the tilde, 0x7E, is not DEL', byte: 0x7e, label: '~' },
    { name: 'DEL, 0x7F', byte: 0x7f, label: '␡' },
    { name: 'the first byte above ASCII, 0x80, is not DEL', byte: 0x80, label: 'Ђ' },
  ];
  for (const row of rows) assert.equal(byteLabel(row.byte), row.label, row.name);
});

// The path of the transition from → to in an SVG, as its list of points.
function pathPoints(svg, from, to) {
  const group = svg.match(new RegExp(`data-from="${from}" data-to="${to}"[^>]*>.*?<path d="([^"]*)"`, 's'));
  assert.ok(group, `a transition ${from} → ${to}`);
  return [...group[1].matchAll(/(-?[\d.]+),(-?[\d.]+)/g)].map(([, x, y]) => ({ x: Number(x), y: Number(y) }));
}

// The centre of state q's circle.
function stateCentre(svg, q) {
  const [, x, y] = svg.match(new RegExp(`data-state="${q}"><circle cx="([\\d.]+)" cy="([\\d.]+)"`));
  return { x: Number(x), y: Number(y) };
}

test('diagram: arrows forward run straight along the row, arrows back dip below it', () => {
  const svg = drawDiagram(readReport(abab).table);
  const [zero, one, two] = [0, 1, 2].map((q) => stateCentre(svg, q));
  const rows = [
    { name: 'forward 0 → 1 is no back arc', from: 0, to: 1, start: zero, end: one },
    { name: 'forward 1 → 2 is no back arc', from: 1, to: 2, start: one, end: two },
  ];
  for (const row of rows) {
    const points = pathPoints(svg, row.from, row.to);
    assert.equal(points.length, 2, `${row.name}: one straight segment`);
    assert.ok(points.every((point) => point.y === row.start.y), `${row.name}: at the height of the states`);
    assert.ok(row.start.x < points[0].x && points[1].x < row.end.x, `${row.name}: between the two circles`);
  }
  const back = pathPoints(svg, 2, 1);
  assert.ok(back.slice(1, 3).every((point) => point.y > zero.y + 18), 'back 2 → 1 bends below the row');
  assert.ok(back[0].x > back[3].x, 'back 2 → 1 runs from 2 to 1');
});

test('diagram: the automaton of an empty pattern has its one state accepting', () => {
  const svg = drawDiagram({ m: 0, rows: [] });
  assert.deepEqual([...svg.matchAll(/class="state accepting" data-state="(\d+)"/g)].map((match) => match[1]), ['0']);
  assert.equal((svg.match(/<circle /g) ?? []).length, 2, 'a double circle');
  assert.doesNotMatch(svg, /class="transition"/);
});

test('report: a trace line whose bytes disagree, or a grid row of another width, is not read', () => {
  const rows = [
    {
      name: 'the second byte of a trace line is checked',
      report: ababWith("T[3] = 'a'", "T[3] = 'a', f[2, 'b'] = 1"),
      step: 3,
    },
    { name: 'a trace line with a tail that is not a match', report: ababWith("T[3] = 'a'", "T[3] = 'a', f[2, 'a'] = 1, "), step: 3 },
    { name: 'the byte of a trace line is quoted', report: ababWith("T[3] = 'a'", "T[3] = 'a!, f[2, 'a'] = 1"), step: 3 },
  ];
  for (const row of rows) {
    const report = readReport(row.report);
    assert.notEqual(report.table, null, `${row.name}: the grid is read`);
    assert.equal(readTraceLine(report, row.step), null, row.name);
    assert.notEqual(readTraceLine(report, row.step - 1), null, `${row.name}: the line before is read`);
  }
  const grids = [
    { name: 'a data row one byte wider than the header', report: ababWith(' b| 0', ' b| 0| 2| 0 ') },
    { name: 'a data row one byte narrower than the header', report: ababWith(' b| 0', ' b| 0| 2|0') },
    { name: 'a separator one byte narrower than the header', report: ababWith('--+', '--+--+--+-') },
    { name: 'a header one byte wider than the rows', report: ababWith('  | 0', '  | 0| 1| 2 ') },
  ];
  for (const row of grids) assert.equal(readReport(row.report).table, null, row.name);
});

// What a reading of the worked example gives, in short.
function summary(report) {
  const text = (bytes) => (bytes === null ? null : Buffer.from(bytes).toString('latin1'));
  return {
    m: report.m,
    pattern: text(report.pattern),
    text: text(report.text),
    table: report.table !== null,
    traceStart: report.traceStart,
    steps: report.steps,
    matches: [...report.matches],
  };
}

// The worked example read whole: 24 lines, the grid's empty line 16, the
// trace from line 20, matches at steps 2 and 4.
const whole = { m: 2, pattern: 'ab', text: 'abab', table: true, traceStart: 20, steps: 4, matches: [2, 4] };

test('report: a report cut off after any line, or inside it, is read as far as it is complete', () => {
  const lineEnds = [];
  for (let at = abab.indexOf(10); at !== -1; at = abab.indexOf(10, at + 1)) lineEnds.push(at + 1);
  assert.equal(lineEnds.length, 24);
  for (let n = 0; n <= lineEnds.length; n += 1) {
    const complete = n === 0 ? 0 : lineEnds[n - 1];
    // What n complete lines hold: the length line is line 2, the grid ends
    // with the empty line 16, the trace starts at line 20.
    const expected = {
      m: n >= 3 ? 2 : null,
      pattern: n >= 3 ? 'ab' : null,
      text: n >= 3 ? 'abab' : null,
      table: n >= 17,
      traceStart: n >= 20 ? 20 : null,
      steps: Math.max(0, n - 20),
      matches: whole.matches.filter((step) => step <= n - 20),
    };
    assert.deepEqual(summary(readReport(abab.subarray(0, complete))), expected, `${n} lines`);
    if (n >= 3 && n < lineEnds.length) {
      // A part of the next line, down to its first byte alone (a CR when it is empty).
      for (const cut of [complete + 1, lineEnds[n] - 1]) {
        assert.deepEqual(summary(readReport(abab.subarray(0, cut))), expected, `${n} lines and ${cut - complete} bytes`);
      }
    }
  }
});

test('report: a damaged line is not read, and nothing after it that depends on it', () => {
  const noHeading = { ...whole, m: null, pattern: null, text: null, table: false, traceStart: null, steps: 0, matches: [] };
  const noGrid = { ...whole, table: false, traceStart: null, steps: 0, matches: [] };
  const heading = ababLines[0];
  const length = ababLines[2];
  const rows = [
    { name: 'a length line in other words', report: ababWith(length, `X${length.slice(1)}`), expected: noHeading },
    { name: 'a length line without its number', report: ababWith(length, length.replace(/\d.*/, ',')), expected: noHeading },
    { name: 'a heading in other words', report: ababWith(heading, `X${heading.slice(1)}`), expected: noHeading },
    { name: 'a heading whose P is longer than |P|', report: ababWith(heading, heading.replace('"ab"', '"abc"')), expected: noHeading },
    { name: 'a heading whose P ends otherwise', report: ababWith(heading, heading.replace('"ab"', '"ab!')), expected: noHeading },
    { name: 'a heading with another ending', report: ababWith(heading, heading.replace('(T).', '(T)!')), expected: noHeading },
    {
      name: 'a heading whose closing quote would be its opening one',
      report: ababWith(heading, heading.replace('"abab" (T).', '" (T).')),
      expected: noHeading,
    },
    { name: 'a separator that is not one', report: ababWith('--+', '+-+--+--+--'), expected: noGrid },
    { name: 'a data row without its leading space', report: ababWith(' a|', 'aa| 1| 1| 1'), expected: noGrid },
    { name: 'a cell that is not a number', report: ababWith(' a|', ' a| x| 1| 1'), expected: noGrid },
    { name: 'a cell whose digits run over its column', report: ababWith(' a|', ' a| 11 1| 1'), expected: noGrid },
    { name: 'a grid row with no separator before it', report: ababWith('--+', ' c| 0| 0| 0'), expected: noGrid },
  ];
  for (const row of rows) assert.deepEqual(summary(readReport(row.report)), row.expected, row.name);
  const empty = runConsole(latin1('\r\nab\r\n'));
  assert.deepEqual(summary(readReport(empty.output)), { ...whole, text: '', steps: 0, matches: [] }, 'an empty T is read');
});

test('report: a damaged trace line is not read, the lines around it are', () => {
  const third = "T[3] = 'a', f[2, 'a'] = 1";
  const fourth = ababLines[23];
  const tail = fourth.slice("T[4] = 'b', f[1, 'b'] = 2".length);
  const rows = [
    { name: 'a line of another opening', line: `t${third.slice(1)}` },
    { name: 'a position that is no number', line: third.replace('T[3]', 'T[]') },
    { name: 'a position not closed by its bracket', line: third.replace('T[3]', 'T[3') },
    { name: 'a state that is no number', line: third.replace('f[2,', 'f[,') },
    { name: 'a state not followed by the byte', line: third.replace('f[2,', 'f[2;') },
    { name: 'a byte not closed by its quote', line: third.replace("'a'] = 1", "'a]] = 1") },
    { name: 'a next state that is no number', line: third.replace('= 1', '= ') },
    { name: 'a match in other words', line: `${third}${tail.replace(',', ';')}` },
    { name: 'a match whose state is no number', line: `${third}${tail.replace(/ 2,/, ' ,')}` },
    { name: 'a match in other words after its state', line: `${third}${tail.replace(/ 2,/, ' 2;')}` },
    { name: 'a match whose position is no number', line: `${third}${tail.replace(/\d+\.$/, '.')}` },
    { name: 'a match without its point', line: `${third}${tail.slice(0, -1)}` },
    { name: 'a match with more after its point', line: `${third}${tail}.` },
    { name: 'a match ending in another sign', line: `${third}${tail.slice(0, -1)}!` },
  ];
  for (const row of rows) {
    const report = readReport(ababWith(third, row.line));
    assert.equal(report.steps, 4, row.name);
    assert.equal(readTraceLine(report, 3), null, row.name);
    assert.deepEqual(readTraceLine(report, 2), { position: 2, byte: 0x62, state: 1, next: 2, match: 1 }, row.name);
    assert.deepEqual(readTraceLine(report, 4), { position: 4, byte: 0x62, state: 1, next: 2, match: 3 }, row.name);
  }
  const report = readReport(abab);
  for (const k of [0, -1, 5]) assert.equal(readTraceLine(report, k), null, `no step ${k}`);
  assert.equal(readTraceLine(readReport(abab.subarray(0, 100)), 1), null, 'no step in a report without a trace');
});

test('report: the index of lines finds every line, the widest and those ending with a point', () => {
  const rows = [
    { name: 'no bytes', bytes: '', starts: [], finished: true, widest: 0, dotted: [] },
    { name: 'an unfinished last line, the widest, with a point', bytes: 'ab\r\nabcde.', starts: [0, 4], finished: false, widest: 6, dotted: [1] },
    { name: 'a finished last line', bytes: 'a.\r\nbbb\r\n', starts: [0, 4], finished: true, widest: 3, dotted: [0] },
    { name: 'an empty line after a point', bytes: 'a.\r\n\r\nb\r\n', starts: [0, 4, 6], finished: true, widest: 2, dotted: [0] },
    { name: 'a line of a bare LF takes no point from the line before', bytes: 'a.\n\n', starts: [0, 3], finished: true, widest: 1, dotted: [] },
  ];
  for (const row of rows) {
    const index = indexLines(latin1(row.bytes));
    const { starts, count, finished, widest, dotted } = index;
    assert.deepEqual(
      { starts: [...starts.subarray(0, count)], finished, widest, dotted },
      { starts: row.starts, finished: row.finished, widest: row.widest, dotted: row.dotted },
      row.name,
    );
  }
  const lines = ababLines.length;
  assert.deepEqual(indexLines(abab).dotted, ababLines.flatMap((line, k) => (line.endsWith('.') ? [k] : [])), 'the worked example');
  assert.equal(indexLines(abab).widest, Math.max(...ababLines.map((line) => line.length)), 'the worked example');
  assert.equal(indexLines(abab).count, lines);
});

test('report: a long report is indexed whole, at once or a slice at a time', () => {
  // More lines than the index first has room for.
  const many = latin1('x.\r\n'.repeat(5000));
  const index = indexLines(many);
  assert.equal(index.count, 5000);
  assert.deepEqual([index.starts[0], index.starts[4999]], [0, 4999 * 4]);
  assert.equal(index.dotted.length, 5000);
  for (const budget of [1, 7, 1000]) {
    const sliced = startLineIndex(abab);
    let calls = 1;
    while (!continueLineIndex(sliced, budget)) calls += 1;
    if (budget === 1) assert.equal(calls, ababLines.length, 'a line a call');
    assert.equal(continueLineIndex(sliced, budget), true, `budget ${budget}: done stays done`);
    const { starts, count, finished, widest, dotted } = sliced;
    const once = indexLines(abab);
    assert.deepEqual(
      { starts: [...starts.subarray(0, count)], finished, widest, dotted },
      { starts: [...once.starts.subarray(0, once.count)], finished: once.finished, widest: once.widest, dotted: once.dotted },
      `budget ${budget}`,
    );
  }
  const report = readReport(latin1('ab\r\ncd'));
  assert.deepEqual([0, 1].map((k) => Buffer.from(lineBytes(report, k)).toString('latin1')), ['ab', 'cd'], 'an unfinished last line is kept whole');
});

test('report: the grid has as many digits to a cell as m has, and none for m = 0', () => {
  const rows = [
    [0, 0],
    [1, 1],
    [9, 1],
    [10, 2],
    [400, 3],
  ];
  for (const [m, width] of rows) assert.equal(cellWidth(m), width, `m = ${m}`);
});
