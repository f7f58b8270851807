// Faults that a change to the page's pure modules could bring in, each
// caught by a test whose name says which one. The reports are the worked
// example T = abab, P = ab, or that report with one line altered.
import assert from 'node:assert/strict';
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
import { byteLabel, drawDiagram, transitionsOf } from '../../web/diagram.js';
import { expectedOutput, latin1, runConsole } from './support.mjs';

const abab = expectedOutput('abab');

// The report's lines as byte strings (one character a byte), without CR LF.
const ababLines = Buffer.from(abab).toString('latin1').split('\r\n').slice(0, -1);
const lineOf = (prefix) => ababLines.findIndex((line) => line.startsWith(prefix));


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
    { name: 'the last control byte, 0x1F', byte: 0x1f, label: '\\x1F' },
    { name: 'the space, 0x20', byte: 0x20, label: 'SP' },
    { name: 'the first printable byte, 0x21', byte: 0x21, label: '!' },
    { name: 'the tilde, 0x7E, is not DEL', byte: 0x7e, label: '~' },
    { name: 'DEL, 0x7F', byte: 0x7f, label: '\\x7F' },
    { name: 'the first byte above ASCII, 0x80, is not DEL', byte: 0x80, label: 'Ђ' },
  ];
  for (const row of rows) assert.equal(byteLabel(row.byte), row.label, row.name);
});

test('diagram: the automaton of an empty pattern has its one state accepting', () => {
  const svg = drawDiagram({ m: 0, rows: [] });
  assert.deepEqual([...svg.matchAll(/class="state accepting" data-state="(\d+)"/g)].map((match) => match[1]), ['0']);
  assert.equal((svg.match(/<circle /g) ?? []).length, 2, 'a double circle');
  assert.doesNotMatch(svg, /class="transition"/);
});

test('report: a grid whose rows or header differ in width is not read', () => {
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
      // A part of the next line: its first byte alone (a CR when it is
      // empty), all of it but its LF, or but its CR LF.
      for (const cut of new Set([complete + 1, lineEnds[n] - 1, Math.max(complete + 1, lineEnds[n] - 2)])) {
        const report = readReport(abab.subarray(0, cut));
        assert.deepEqual(summary(report), expected, `${n} lines and ${cut - complete} bytes`);
        const what = `${n} lines and ${cut - complete} bytes`;
        assert.equal(readTraceLine(report, report.steps + 1), null, `${what}: no step unfinished`);
      }
    }
  }
});

test('report: a damaged line is not read, and nothing after it that depends on it', () => {
  const noGrid = { ...whole, table: false, traceStart: null, steps: 0, matches: [] };
  const noHeading = { ...noGrid, m: null, pattern: null, text: null };
  const heading = ababLines[0];
  const length = ababLines[2];
  const rows = [
    { name: 'a length line in other words', report: ababWith(length, `X${length.slice(1)}`), expected: noHeading },
    {
      name: 'a length line without its number',
      report: ababWith(length, length.replace(/\d.*/, ',')),
      expected: noHeading,
    },
    { name: 'a heading in other words', report: ababWith(heading, `X${heading.slice(1)}`), expected: noHeading },
    {
      name: 'a heading whose P is longer than |P|',
      report: ababWith(heading, heading.replace('"ab"', '"abc"')),
      expected: noHeading,
    },
    {
      name: 'a heading whose P ends otherwise',
      report: ababWith(heading, heading.replace('"ab"', '"ab!')),
      expected: noHeading,
    },
    {
      name: 'a heading with another ending',
      report: ababWith(heading, heading.replace('(T).', '(T)!')),
      expected: noHeading,
    },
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
  const emptyText = readReport(runConsole(latin1('\r\nab\r\n')).output);
  assert.deepEqual(summary(emptyText), { ...whole, text: '', steps: 0, matches: [] }, 'an empty T is read');
  // Without m no heading is read, not even that of an empty P, which would
  // fit a length of 0.
  const emptyPattern = Buffer.from(runConsole(latin1('ab\r\n\r\n')).output).toString('latin1').split('\r\n');
  emptyPattern[2] = `X${emptyPattern[2].slice(1)}`;
  const damaged = readReport(latin1(emptyPattern.join('\r\n')));
  assert.deepEqual(
    [damaged.m, damaged.pattern, damaged.text],
    [null, null, null],
    'an empty P with a length line in other words',
  );
});

test('report: a trace line whose second byte is not its first, or otherwise damaged, is not read; those around it are', () => {
  const third = "T[3] = 'a', f[2, 'a'] = 1";
  const fourth = ababLines[23];
  const tail = fourth.slice("T[4] = 'b', f[1, 'b'] = 2".length);
  const rows = [
    { name: 'a second byte that is not the first', line: third.replace("f[2, 'a']", "f[2, 'b']") },
    { name: 'a byte not closed by its quote before the state', line: third.replace("'a', f", "'a!, f") },
    { name: 'a tail that is no match', line: `${third}, ` },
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
    {
      name: 'an unfinished last line, the widest, with a point',
      bytes: 'ab\r\nabcde.',
      starts: [0, 4],
      finished: false,
      widest: 6,
      dotted: [1],
    },
    { name: 'a finished last line', bytes: 'a.\r\nbbb\r\n', starts: [0, 4], finished: true, widest: 3, dotted: [0] },
    { name: 'an empty line after a point', bytes: 'a.\r\n\r\nb\r\n', starts: [0, 4, 6], finished: true, widest: 2, dotted: [0] },
    {
      name: 'a line of a bare LF takes no point from the line before',
      bytes: 'a.\n\n',
      starts: [0, 3],
      finished: true,
      widest: 1,
      dotted: [],
    },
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
  const dotted = ababLines.flatMap((line, k) => (line.endsWith('.') ? [k] : []));
  assert.deepEqual(indexLines(abab).dotted, dotted, 'the worked example');
  assert.equal(indexLines(abab).widest, Math.max(...ababLines.map((line) => line.length)), 'the worked example');
  assert.equal(indexLines(abab).count, lines);
});

test('report: a long report is indexed whole, at once or a slice at a time', () => {
  // More lines than the index first has room for.
  const many = latin1('x.\r\n'.repeat(5000));
  const index = indexLines(many);
  assert.equal(index.count, 5000);
  assert.deepEqual([...index.starts.subarray(0, index.count)], Array.from({ length: 5000 }, (_, k) => 4 * k));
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
      {
        starts: [...once.starts.subarray(0, once.count)],
        finished: once.finished,
        widest: once.widest,
        dotted: once.dotted,
      },
      `budget ${budget}`,
    );
  }
  const report = readReport(latin1('ab\r\ncd'));
  const shown = [0, 1].map((k) => Buffer.from(lineBytes(report, k)).toString('latin1'));
  assert.deepEqual(shown, ['ab', 'cd'], 'an unfinished last line is kept whole');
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

// Each transition drawn: its arrow (the path's points: M, then L or C) and,
// in a group of its own after all arrows and states, its label; both groups
// name the transition and hold its title.
function transitionsDrawn(svg, points, text) {
  const arrows = [
    ...svg.matchAll(
      /<g class="transition" data-from="(\d+)" data-to="(\d+)" data-bytes="([^"]*)"><title>([^<]*)<\/title><path d="([^"]*)" marker-end="url\(#([^)]*)\)"\/><\/g>/g,
    ),
  ];
  const labels = [
    ...svg.matchAll(
      /<g class="transition-label" data-from="(\d+)" data-to="(\d+)" data-bytes="([^"]*)"><title>([^<]*)<\/title><rect class="label-box" x="([^"]*)" y="([^"]*)" width="([^"]*)" height="([^"]*)" rx="2"\/>(<text[^>]*>[^<]*<\/text>)<\/g>/g,
    ),
  ];
  assert.deepEqual(labels.map((l) => l.slice(1, 5)), arrows.map((a) => a.slice(1, 5)), 'a label for each arrow, in the same order');
  assert.ok(svg.indexOf('class="transition-label"') === -1 || svg.indexOf('class="transition-label"') > svg.lastIndexOf('class="state'), 'the labels over the states');
  // A line is "M x,y L x,y"; a curve "M x,y C x,y x,y x,y".
  const pair = '-?[\\d.]+,-?[\\d.]+';
  for (const [, from, to, , , d] of arrows) {
    assert.match(d, new RegExp(`^M${pair} (L${pair}|C${pair} ${pair} ${pair})$`), `${from} → ${to}: the path "${d}"`);
    assert.equal(d.includes('L'), Number(to) === Number(from) + 1, `${from} → ${to}: a line forward, else a curve`);
  }
  return arrows.map(([, from, to, , title, d, marker], i) => {
    const [x, y, width, height, label] = labels[i].slice(5).map((v, k) => (k < 4 ? Number(v) : v));
    return {
      from: Number(from),
      to: Number(to),
      title,
      points: points(d),
      marker,
      label: text(label),
      // The box the label lies on, which hides what it covers.
      box: { left: x, right: x + width, top: y, bottom: y + height },
    };
  });
}

// The drawing read back from its SVG: the states' circles and numbers, each
// transition's path (its points: M, then L or C) and label, the start arrow,
// the legend and the arrow heads defined.
function drawing(svg) {
  assert.ok(svg.endsWith('</svg>'), 'the SVG is closed');
  const number = (text) => Number(text);
  const points = (d) => [...d.matchAll(/(-?[\d.]+),(-?[\d.]+)/g)].map(([, x, y]) => ({ x: number(x), y: number(y) }));
  const [, width, height, viewBox, fontSize, states] = svg.match(
    /^<svg [^>]*width="([^"]*)" height="([^"]*)" viewBox="([^"]*)" font-size="([^"]*)" data-states="([^"]*)">/,
  );
  const text = (markup) => {
    const [, x, y, anchor, content] = markup.match(/<text x="([^"]*)" y="([^"]*)" text-anchor="([^"]*)">([^<]*)<\/text>/);
    return { x: number(x), y: number(y), anchor, content };
  };
  return {
    width: number(width),
    height: number(height),
    viewBox,
    fontSize: number(fontSize),
    states: number(states),
    markers: [...svg.matchAll(/<marker id="([^"]*)"[^>]*><path d="([^"]+)"\/><\/marker>/g)].map(([, id]) => id),
    start: [...svg.matchAll(/<path class="start" d="([^"]*)" marker-end="url\(#([^)]*)\)"\/>/g)].map(([, d, marker]) => ({
      points: points(d),
      marker,
    })),
    circles: [...svg.matchAll(/<g class="([^"]*)" data-state="(\d+)">(.*?)<\/g>/g)].map(([, kind, q, inner]) => ({
      kind,
      rest: inner.replace(/<circle [^>]*\/>/g, '').replace(/<text [^>]*>[^<]*<\/text>/, ''),
      q: number(q),
      rings: [...inner.matchAll(/<circle (?:class="inner" )?cx="([^"]*)" cy="([^"]*)" r="([^"]*)"\/>/g)].map(([, x, y, r]) => ({
        x: number(x),
        y: number(y),
        r: number(r),
      })),
      number: text(inner),
    })),
    transitions: transitionsDrawn(svg, points, text),
    legend: [...svg.matchAll(/<text class="legend" x="([^"]*)" y="([^"]*)">([^<]+)<\/text>/g)].map(([, x, y, content]) => ({
      x: number(x),
      y: number(y),
      content,
    })),
  };
}

// The box a label takes, for a font of size s: characters about 0.6 s wide,
// 0.75 s above the baseline and 0.25 s below it.
function labelBox({ x, y, anchor, content }, s) {
  const width = 0.6 * s * content.replace(/&[a-z]+;/g, '&').length;
  const left = anchor === 'end' ? x - width : anchor === 'middle' ? x - width / 2 : x;
  return { left, right: left + width, top: y - 0.75 * s, bottom: y + 0.25 * s };
}

const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
const distance = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);

// Points along a path of a line or a cubic Bézier curve.
function along(points) {
  const [p0, ...rest] = points;
  if (rest.length === 1) {
    return Array.from({ length: 21 }, (_, i) => ({ x: p0.x + ((rest[0].x - p0.x) * i) / 20, y: p0.y }));
  }
  const [p1, p2, p3] = rest;
  return Array.from({ length: 41 }, (_, i) => {
    const t = i / 40;
    const [a, b, c, d] = [(1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3];
    return { x: a * p0.x + b * p1.x + c * p2.x + d * p3.x, y: a * p0.y + b * p1.y + c * p2.y + d * p3.y };
  });
}

const inBox = (point, box) =>
  point.x >= box.left && point.x <= box.right && point.y >= box.top && point.y <= box.bottom;

// The automata drawn: each P's table from the console program's report.
const tableOf = (pattern) => readReport(runConsole(latin1(`${pattern}\r\n${pattern}\r\n`)).output).table;
const automata = [
  { name: 'one state forward and a loop', pattern: 'a' },
  { name: 'the worked example', pattern: 'ab' },
  { name: 'an arc back over 6 states, named at its middle', pattern: 'aaaaaab' },
  { name: 'an arc back over 7 states, named under its source', pattern: 'aaaaaaab' },
  { name: 'two long arcs back from one state', pattern: 'abxxxxxxxa' },
].map((row) => {
  const table = tableOf(row.pattern);
  return { ...row, table, svg: drawDiagram(table) };
});

test('diagram: the states stand in a row inside the drawing, the accepting one doubled, numbers centred', () => {
  for (const { name, pattern, svg } of automata) {
    const d = drawing(svg);
    const m = pattern.length;
    assert.equal(d.states, m + 1, `${name}: the states counted`);
    assert.equal(d.viewBox, `0 0 ${d.width} ${d.height}`, name);
    assert.deepEqual(d.circles.map((c) => c.q), Array.from({ length: m + 1 }, (_, q) => q), name);
    const kinds = d.circles.map((c) => (c.q === m ? 'state accepting' : 'state'));
    assert.deepEqual(d.circles.map((c) => c.kind), kinds, name);
    const [first] = d.circles[0].rings;
    const spacing = m === 0 ? 0 : d.circles[1].rings[0].x - first.x;
    for (const { q, rings, number, rest } of d.circles) {
      assert.equal(rest, '', `${name}: state ${q} is its circles and number`);
      const [outer, inner] = rings;
      assert.deepEqual([outer.y, outer.r], [first.y, first.r], `${name}: state ${q} in the row`);
      const placed = Math.abs(outer.x - (first.x + q * spacing)) < 1e-9 && spacing > 2 * outer.r;
      assert.ok(placed, `${name}: state ${q} in its place`);
      assert.equal(rings.length, q === m ? 2 : 1, `${name}: state ${q}'s circles`);
      if (inner) {
        const ring = inner.x === outer.x && inner.y === outer.y && inner.r < outer.r && inner.r > outer.r / 2;
        assert.ok(ring, `${name}: a ring inside`);
      }
      assert.equal(number.content, String(q), name);
      assert.equal(number.anchor, 'middle', name);
      assert.equal(number.x, outer.x, `${name}: state ${q}'s number centred across`);
      assert.ok(Math.abs(number.y - 0.35 * d.fontSize - outer.y) <= 1, `${name}: state ${q}'s number centred down`);
    }
    const last = d.circles[m].rings[0];
    const margins = [first.x - first.r, d.width - (last.x + last.r)];
    assert.ok(Math.abs(margins[1] - margins[0]) <= 1, `${name}: as wide as the row and a margin each side`);
  }
});

test('diagram: every arrow runs between its circles, forward along the row, back below it, loops above', () => {
  for (const { name, table, svg } of automata) {
    const d = drawing(svg);
    const centre = (q) => d.circles[q].rings[0];
    const r = centre(0).r;
    assert.deepEqual(d.markers, ['arrow-head', 'arrow-head-lit'], `${name}: the arrow heads`);
    assert.equal(d.transitions.length, transitionsOf(table).length, `${name}: every transition read`);
    const [start] = d.start;
    assert.equal(d.start.length, 1, `${name}: one start arrow`);
    const [tail, tip] = start.points;
    const level = tail.y === centre(0).y && tip.y === centre(0).y && tail.x < tip.x;
    assert.ok(level, `${name}: the start arrow points right along the row`);
    assert.ok(tip.x < centre(0).x - r && tip.x >= centre(0).x - r - 4, `${name}: the start arrow ends at state 0`);
    assert.ok(tip.x - tail.x >= r, `${name}: the start arrow is long enough to see`);
    assert.equal(start.marker, 'arrow-head', name);
    const backs = [];
    for (const t of d.transitions) {
      const what = `${name}: ${t.from} → ${t.to}`;
      const a = centre(t.from);
      const b = centre(t.to);
      const first = t.points[0];
      const last = t.points[t.points.length - 1];
      assert.equal(t.marker, 'arrow-head', what);
      assert.ok(Math.abs(distance(first, a) - r) <= 1, `${what}: leaves from its source's circle`);
      assert.ok(distance(last, b) >= r && distance(last, b) <= r + 4, `${what}: ends at its target's circle`);
      if (t.to === t.from + 1) {
        assert.equal(t.points.length, 2, `${what}: a straight line`);
        assert.ok(first.y === a.y && last.y === a.y && first.x > a.x && last.x < b.x, `${what}: along the row`);
      } else if (t.to === t.from) {
        const [, c1, c2] = t.points;
        assert.ok(first.x < a.x && last.x > a.x, `${what}: out on the left, back on the right`);
        assert.ok(c1.y < a.y - r && c2.y < a.y - r, `${what}: above its state`);
        assert.ok(Math.abs(c1.x - a.x + (c2.x - a.x)) <= 1, `${what}: even on both sides`);
        const apex = Math.min(...along(t.points).map((point) => point.y));
        assert.ok(apex <= a.y - 1.5 * r && apex >= a.y - 3 * r, `${what}: about as tall as its state`);
      } else {
        assert.ok(t.to < t.from, `${what}: no other arrow forward`);
        const [, c1, c2] = t.points;
        assert.ok(first.x < a.x && last.x > b.x, `${what}: leaves towards its target, arrives from its source`);
        assert.ok(first.y > a.y && last.y > b.y && c1.y > a.y + r && c2.y > a.y + r, `${what}: below the row`);
        assert.ok(c1.x === first.x && c2.x === last.x, `${what}: straight down from its source, straight up into its target`);
        assert.ok(c1.y === c2.y, `${what}: level at its lowest`);
        backs.push({ span: t.from - t.to, depth: c1.y, what });
      }
    }
    // An arc over more states runs below one over fewer, so that arcs nest.
    for (const arc of backs) {
      for (const other of backs) {
        if (other.span > arc.span) assert.ok(other.depth > arc.depth, `${other.what} below ${arc.what}`);
      }
    }
  }
});

test('diagram: every label is beside its arrow, off the states and the other labels, and the legend below all', () => {
  for (const { name, svg } of automata) {
    const d = drawing(svg);
    const s = d.fontSize;
    const centre = (q) => d.circles[q].rings[0];
    const r = centre(0).r;
    const boxes = [];
    let lowest = centre(0).y + r;
    for (const t of d.transitions) {
      const what = `${name}: ${t.from} → ${t.to}`;
      const box = t.box;
      const text = labelBox(t.label, s);
      const covered = box.left <= text.left && text.right <= box.right && box.top <= text.top && text.bottom <= box.bottom;
      assert.ok(covered, `${what}: the label's text on its box`);
      const path = along(t.points);
      lowest = Math.max(lowest, box.bottom, ...path.map((point) => point.y));
      const a = centre(t.from);
      const b = centre(t.to);
      // A label away from its arc names the target; an arc too long for one screen always is.
      const long = t.label.content.endsWith(` → ${t.to}`);
      if (t.from - t.to > 6) assert.ok(long, `${what}: names its target when it is far`);
      assert.equal(t.label.anchor, 'middle', what);
      assert.ok(box.left >= 0 && box.right <= d.width && box.top >= 8, `${what}: the label inside the drawing`);
      for (const { q, rings } of d.circles) {
        const [c] = rings;
        const square = { left: c.x - c.r, right: c.x + c.r, top: c.y - c.r, bottom: c.y + c.r };
        assert.ok(!overlap(box, square), `${what}: the label off state ${q}`);
      }
      for (const other of boxes) assert.ok(!overlap(box, other.box), `${what}: the label off that of ${other.what}`);
      boxes.push({ box, what });
      if (long) {
        // Under the row, nearer to its source than to any other state.
        const spacing = centre(1).x - centre(0).x;
        const under = Math.abs((box.left + box.right) / 2 - a.x) < spacing / 2 && box.top >= a.y;
        assert.ok(under, `${what}: named under its source`);
      } else if (t.to < t.from) {
        assert.ok(t.label.x > b.x && t.label.x < a.x, `${what}: named between its states`);
        const middle = { x: (box.left + box.right) / 2, y: (box.top + box.bottom) / 2 };
        const lowPart = along(t.points).slice(8, 33);
        const near = Math.min(...lowPart.map((point) => distance(point, middle)));
        assert.ok(near <= 4, `${what}: named on the low part of its arc (${near} away)`);
      } else {
        assert.ok(!path.some((point) => inBox(point, box)), `${what}: the label off its own line`);
        const gap = Math.min(...path.map((point) => Math.max(box.top - point.y, point.y - box.bottom, 0)));
        assert.ok(gap <= s / 2, `${what}: the label close to its line`);
        const over = t.label.x >= Math.min(a.x, b.x) && t.label.x <= Math.max(a.x, b.x) + 1;
        assert.ok(over, `${what}: the label over its line`);
        assert.ok(box.bottom <= a.y, `${what}: the label above`);
      }
      const lines = t.title.split('\n');
      const cell = (line) => line.startsWith(`f[${t.from}, '`) && line.endsWith(`'] = ${t.to}`);
      assert.ok(lines.length >= 1 && lines.every(cell), `${what}: the title, a cell a line`);
    }
    const [legend] = d.legend;
    assert.equal(d.legend.length, 1, name);
    const gap = legend.y - lowest;
    assert.ok(gap - 0.75 * s >= s && gap <= 3 * s + 1, `${name}: the legend just below all else`);
    assert.ok(legend.y + 0.25 * s <= d.height && d.height - legend.y <= s, `${name}: the drawing ends with the legend`);
  }
});

test('diagram: the labels of bytes the SVG gives a meaning are escaped, as is each byte of the title', () => {
  const table = { m: 1, rows: [0x26, 0x3c, 0x3e, 0x22].map((byte) => ({ byte, cells: [1, 0] })) };
  const [transition] = drawing(drawDiagram(table)).transitions;
  assert.equal(transition.label.content, '&amp;, &lt;, &gt;, &quot;');
  assert.deepEqual(transition.title.split('\n'), ['&amp;', '&lt;', '&gt;', '&quot;'].map((c) => `f[0, '${c}'] = 1`));
  const rows = [
    ['the no-break space, shown by its code', 0xa0, '\\xA0'],
    ['the soft hyphen, shown by its code', 0xad, '\\xAD'],
  ];
  for (const [name, byte, label] of rows) assert.equal(byteLabel(byte), label, name);
});
