// The page's pure modules under node: the Windows-1251 encoder, the reading
// of a report by position, and the drawing of the automaton. Reports come
// from the worked examples or from the console program run on the input.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { decodeText, encodeText, inputFile } from '../../web/encoding.js';
import { cellPlace, gridRowByte, isMatch, lineBytes, nextMatch, previousMatch, readReport, readTraceLine, readZeroByte, stepOfLine } from '../../web/report.js';
import { byteLabel, drawDiagram, transitionsOf } from '../../web/diagram.js';
import { exampleInput, expectedOutput, latin1, runConsole } from './support.mjs';

const bytes = (...values) => Uint8Array.from(values);

test('encoding: characters Windows-1251 has become its bytes', () => {
  const rows = [
    { name: 'ASCII stays as it is', text: 'ab |"\t', bytes: latin1('ab |"\t') },
    { name: 'Cyrillic letters', text: 'аяАЯ', bytes: bytes(0xe0, 0xff, 0xc0, 0xdf) },
    { name: 'yo, apart from the alphabet block', text: 'Ёё', bytes: bytes(0xa8, 0xb8) },
    { name: 'euro sign and no-break space', text: '€\u00a0', bytes: bytes(0x88, 0xa0) },
  ];
  for (const row of rows) assert.deepEqual(encodeText(row.text), { bytes: row.bytes }, row.name);
  for (let b = 0x80; b <= 0xff; b += 1) {
    assert.deepEqual(encodeText(decodeText(bytes(b))), { bytes: bytes(b) }, `byte 0x${b.toString(16)} back and forth`);
  }
});

test('encoding: a character Windows-1251 lacks is refused with its name and place', () => {
  const rows = [
    {
      name: 'accented letter in the text',
      text: 'café',
      pattern: 'a',
      message: /^The text has the character "é" \(U\+00E9\) at position 4,/,
    },
    {
      name: 'emoji in the pattern',
      text: 'x',
      pattern: 'ab😀c',
      message: /^The pattern has the character "😀" \(U\+1F600\) at position 3,/,
    },
    {
      name: 'CJK after a Cyrillic letter',
      text: 'я日',
      pattern: '',
      message: /^The text has the character "日" \(U\+65E5\) at position 2,/,
    },
  ];
  for (const row of rows) {
    const { refusal } = inputFile(row.text, row.pattern);
    assert.match(refusal ?? '', row.message, row.name);
    assert.match(refusal, /which Windows-1251 lacks\.$/, row.name);
  }
});

test('encoding: input.txt of the two fields is T CR LF P CR LF, as the examples are', () => {
  for (const name of ['abab', 'ananas']) {
    const file = exampleInput(name);
    const [text, pattern] = decodeText(file).split('\r\n');
    assert.deepEqual(inputFile(text, pattern).bytes, file, name);
  }
});

// The worked example: T = abab, P = ab.
const abab = expectedOutput('abab');

test('report: the worked example read into its parts', () => {
  const report = readReport(abab);
  assert.equal(report.m, 2);
  assert.deepEqual([report.pattern, report.text], [latin1('ab'), latin1('abab')]);
  assert.deepEqual(report.table, {
    m: 2,
    rows: [
      { byte: 0x61, cells: [1, 1, 1] },
      { byte: 0x62, cells: [0, 2, 0] },
    ],
  });
  assert.equal(report.steps, 4);
  assert.deepEqual([...report.matches], [2, 4]);
  assert.deepEqual(readTraceLine(report, 1), { position: 1, byte: 0x61, state: 0, next: 1, match: null });
  assert.deepEqual(readTraceLine(report, 2), { position: 2, byte: 0x62, state: 1, next: 2, match: 1 });
  assert.deepEqual(readTraceLine(report, 4), { position: 4, byte: 0x62, state: 1, next: 2, match: 3 });
  assert.equal(readTraceLine(report, 5), null);
});

test('report: fields are read by position, whatever bytes P and T hold', () => {
  const rows = [
    {
      // f worked by hand: the rows of the space and of "|", in byte order.
      name: 'pattern of bars and a space, which the grid also draws with',
      input: latin1('| | |\r\n| |\r\n'),
      m: 3,
      rows: [
        { byte: 0x20, cells: [0, 2, 0, 2] },
        { byte: 0x7c, cells: [1, 1, 3, 1] },
      ],
      steps: [
        [3, { position: 3, byte: 0x7c, state: 2, next: 3, match: 1 }],
        [5, { position: 5, byte: 0x7c, state: 2, next: 3, match: 3 }],
      ],
      matches: [3, 5],
    },
    {
      name: 'quotes and apostrophes in P and T',
      input: latin1(`'"' "\r\n'"\r\n`),
      m: 2,
      rows: [
        { byte: 0x22, cells: [0, 2, 0] },
        { byte: 0x27, cells: [1, 1, 1] },
      ],
      steps: [[2, { position: 2, byte: 0x22, state: 1, next: 2, match: 1 }]],
      matches: [2],
    },
    {
      name: 'empty pattern: every step matches, one position on',
      input: latin1('ab\r\n\r\n'),
      m: 0,
      rows: [],
      steps: [[2, { position: 2, byte: 0x62, state: 0, next: 0, match: 3 }]],
      matches: [1, 2],
    },
    {
      name: 'two-digit fields',
      input: latin1('aaaaaaaaaaa\r\naaaaaaaaaa\r\n'),
      m: 10,
      rows: [{ byte: 0x61, cells: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10] }],
      steps: [[11, { position: 11, byte: 0x61, state: 10, next: 10, match: 2 }]],
      matches: [10, 11],
    },
  ];
  for (const row of rows) {
    const report = readReport(runConsole(row.input).output);
    const [text, pattern] = Buffer.from(row.input).toString('latin1').split('\r\n');
    assert.deepEqual([report.pattern, report.text], [latin1(pattern), latin1(text)], row.name);
    assert.deepEqual(report.table, { m: row.m, rows: row.rows }, row.name);
    for (const [k, step] of row.steps) assert.deepEqual(readTraceLine(report, k), step, `${row.name}, step ${k}`);
    assert.deepEqual([...report.matches], row.matches, row.name);
  }
});

test('report: a run that failed is read as far as it was written', () => {
  const rows = [
    // The file ends with the unfinished line of the byte 0.
    { name: 'byte 0 in T', input: latin1('a\0b\r\nab\r\n'), table: true, steps: 1 },
    // The file holds the heading alone.
    { name: 'byte 0 in P', input: latin1('abc\r\na\0b\r\n'), table: false, steps: 0 },
    { name: 'pattern of 401 bytes', input: latin1(`ab\r\n${'a'.repeat(401)}\r\n`), table: false, steps: 0 },
  ];
  for (const row of rows) {
    const run = runConsole(row.input);
    assert.equal(run.exitCode, 1, row.name);
    const report = readReport(run.output);
    assert.equal(report.table !== null, row.table, row.name);
    assert.equal(report.steps, row.steps, row.name);
    assert.equal(readTraceLine(report, row.steps + 1), null, row.name);
  }
});

test('report: the grid’s cells are found where the report draws them', () => {
  // ananas: "  | 0| 1| 2| 3", rows а and н.
  const report = readReport(expectedOutput('ananas'));
  const rows = [
    { name: "f[0, 'а'], the first cell", q: 0, byte: 0xe0, place: { line: 13, start: 4, end: 5 }, text: '1' },
    { name: "f[3, 'н'], the last cell", q: 3, byte: 0xed, place: { line: 15, start: 13, end: 14 }, text: '2' },
    { name: 'a byte outside the alphabet', q: 0, byte: 0x20, place: null },
    { name: 'a state past m', q: 4, byte: 0xe0, place: null },
  ];
  for (const row of rows) {
    const place = cellPlace(report, row.q, row.byte);
    assert.deepEqual(place, row.place, row.name);
    if (place === null) continue;
    assert.equal(Buffer.from(lineBytes(report, place.line).subarray(place.start, place.end)).toString('latin1'), row.text, row.name);
    assert.equal(gridRowByte(report, place.line), row.byte, row.name);
  }
  const notRows = [
    [11, 'the header row'],
    [12, 'the separator before the first row'],
    [14, 'a separator row'],
    [16, 'the empty line after the grid'],
    [17, 'the line after that'],
  ];
  for (const [k, name] of notRows) assert.equal(gridRowByte(report, k), null, name);
  // A report that stops before its grid has no cells.
  const headingOnly = readReport(runConsole(latin1('abc\r\na\0b\r\n')).output);
  assert.deepEqual([cellPlace(headingOnly, 0, 0x61), gridRowByte(headingOnly, 13)], [null, null], 'no grid');
  // Two digits to a cell: ten a's.
  const wide = readReport(runConsole(latin1('a\r\naaaaaaaaaa\r\n')).output);
  assert.deepEqual(cellPlace(wide, 10, 0x61), { line: 13, start: 44, end: 46 }, 'f[10, a] of " a| 1| 2|…|10|10"');
  assert.equal(Buffer.from(lineBytes(wide, 13).subarray(44, 46)).toString('latin1'), '10');
});

// The transitions an SVG draws, as [from, to, bytes] from its data attributes.
function drawnTransitions(svg) {
  return [...svg.matchAll(/<g class="transition" data-from="(\d+)" data-to="(\d+)" data-bytes="([\d ]*)"/g)].map(([, from, to, list]) => [
    Number(from),
    Number(to),
    list.split(' ').map(Number),
  ]);
}

test('diagram: ababaca drawn from its report has the worked example cells that are not 0', () => {
  const report = readReport(runConsole(latin1('abababacaba\r\nababaca\r\n')).output);
  const svg = drawDiagram(report.table);
  const [a, b, c] = [0x61, 0x62, 0x63];
  assert.deepEqual(drawnTransitions(svg), [
    [0, 1, [a]],
    [1, 1, [a]],
    [1, 2, [b]],
    [2, 3, [a]],
    [3, 1, [a]],
    [3, 4, [b]],
    [4, 5, [a]],
    [5, 1, [a]],
    [5, 4, [b]],
    [5, 6, [c]],
    [6, 7, [a]],
    [7, 1, [a]],
    [7, 2, [b]],
  ]);
  assert.deepEqual(
    [...svg.matchAll(/data-state="(\d+)"/g)].map((match) => Number(match[1])),
    [0, 1, 2, 3, 4, 5, 6, 7],
  );
  assert.deepEqual(
    [...svg.matchAll(/class="state accepting" data-state="(\d+)"/g)].map((match) => match[1]),
    ['7'],
  );
  assert.equal((svg.match(/<circle /g) ?? []).length, 9, 'eight states, one of them with a second circle');
  assert.match(svg, />every other byte → 0</);
});

test('diagram: bytes that join the same two states share one label', () => {
  const table = {
    m: 1,
    rows: [
      { byte: 0x61, cells: [1, 0] },
      { byte: 0x20, cells: [1, 1] },
    ],
  };
  assert.deepEqual(transitionsOf(table), [
    { from: 0, to: 1, bytes: [0x61, 0x20] },
    { from: 1, to: 1, bytes: [0x20] },
  ]);
  assert.match(drawDiagram(table), /data-from="0" data-to="1" data-bytes="97 32">.*>a, SP<\/text>/s);
});

test('diagram: bytes are shown so that every one can be seen', () => {
  const rows = [
    ['less-than sign, escaped in the SVG', 0x3c, '<'],
    ['space', 0x20, 'SP'],
    ['tab', 0x09, 'TAB'],
    ['control byte, in the report\'s own notation', 0x01, '\\x01'],
    ['delete', 0x7f, '\\x7F'],
    ['no-break space, which no font shows', 0xa0, '\\xA0'],
    ['Cyrillic letter', 0xe0, 'а'],
    ['byte that Windows-1251 leaves unassigned', 0x98, '\\x98'],
  ];
  for (const [name, byte, label] of rows) assert.equal(byteLabel(byte), label, name);
  const svg = drawDiagram({ m: 1, rows: [{ byte: 0x3c, cells: [1, 0] }] });
  assert.match(svg, />&lt;<\/text>/);
});

test('report: the next and previous match, and which steps are matches', () => {
  const matches = Uint32Array.from([3, 7, 8]);
  const rows = [
    [0, 3, null],
    [3, 7, null],
    [5, 7, 3],
    [8, null, 7],
    [9, null, 8],
  ];
  for (const [step, next, previous] of rows) {
    assert.equal(nextMatch(matches, step), next, `after ${step}`);
    assert.equal(previousMatch(matches, step), previous, `before ${step}`);
  }
  const report = { matches };
  assert.deepEqual(
    [1, 3, 6, 7, 8, 9].map((k) => isMatch(report, k)),
    [false, true, false, true, true, false],
  );
});

test("report: the byte 0's place, read from the report of the failed run", () => {
  const rows = [
    ['in P', 'abc\r\na\0b\r\n', { field: 'pattern', position: 2 }],
    ['in T', 'ab\0cd\r\nb\r\n', { field: 'text', position: 3 }],
    ['in neither', 'ab\r\nb\r\n', null],
  ];
  for (const [name, input, expected] of rows) {
    assert.deepEqual(readZeroByte(readReport(runConsole(latin1(input)).output)), expected, name);
  }
});

test('report: which trace step each line of the report is', () => {
  const report = readReport(abab);
  // The worked example's trace is its last four lines, steps 1 to 4.
  const first = report.lines.count - 4;
  const rows = [
    ['the heading', 0, 0],
    ['the line before the trace', first - 1, 0],
    ['the first trace line', first, 1],
    ['the last trace line', first + 3, 4],
    ['past the report', first + 4, 0],
  ];
  for (const [name, k, step] of rows) assert.equal(stepOfLine(report, k), step, name);
  assert.equal(stepOfLine(readReport(runConsole(latin1('abc\r\na\0b\r\n')).output), 0), 0, 'a report without a trace');
});
