// The diagram reads at every size: no label meets another label or a state,
// and no arrow's line (its path or its head) crosses the label of another;
// the arrows into a state end at points of their own, every label is on its
// arrow or names the state it leads to, long automata have a view of one
// state with the arrow just taken, and every byte has a visible label. The
// tables come from the console program's reports, but for the 2047 patterns
// over {a, b}, whose tables are worked out here by the definition.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { readReport } from '../../web/report.js';
import { encodeText } from '../../web/encoding.js';
import {
  boxesMeet as diagramBoxesMeet,
  boxMeetsCircle as diagramBoxMeetsCircle,
  cellSelector,
  drawDiagram,
  LargeAutomaton,
  stepView,
  transitionsOf,
} from '../../web/diagram.js';
import { coveredLabels, pathMeets, readDrawing } from './diagram_geometry.mjs';
import { LineBytes, exampleInput, inputOf, latin1, tableOf } from './support.mjs';


// Whether two boxes share more than an edge; whether a box and a circle share a point.
const boxesMeet = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
function boxMeetsCircle(box, c) {
  const dx = c.x - Math.min(Math.max(c.x, box.x), box.x + box.width);
  const dy = c.y - Math.min(Math.max(c.y, box.y), box.y + box.height);
  return Math.hypot(dx, dy) < c.r;
}

// The first fault found in the drawing of a table, or null.
function layoutFault(svg) {
  const drawing = readDrawing(svg);
  const { width, height, circles, arrows } = drawing;
  // The boxes from left to right: each is tried against those that start
  // before it ends, and against the states in its stretch of the row.
  const boxes = arrows.map((arrow, i) => ({ ...arrow.box, i })).sort((a, b) => a.x - b.x);
  for (const [k, box] of boxes.entries()) {
    const { x, y, width: w, height: h, i } = box;
    if (!(x >= 0 && y >= 0 && x + w <= width && y + h <= height)) return `label ${i} outside the drawing`;
    for (let l = k + 1; l < boxes.length && boxes[l].x < x + w; l += 1) if (boxesMeet(box, boxes[l])) return `labels ${i} and ${boxes[l].i} meet`;
    const q = circles.findIndex((c) => c.x + c.r > x && c.x - c.r < x + w && boxMeetsCircle(box, c));
    if (q !== -1) return `label ${i} meets state ${q}`;
  }
  const [covered] = coveredLabels(drawing);
  if (covered !== undefined) return `the label of ${covered.arrow} is covered by ${covered.by.join(', ')}`;
  const ends = new Set();
  for (const { to, points } of arrows) {
    const end = `${to} ${points[points.length - 1].x},${points[points.length - 1].y}`;
    if (ends.has(end)) return `two arrows into state ${to} end at the same point`;
    ends.add(end);
  }
  // A label lies on its arrow: an arc back runs through its box, a line
  // forward or a loop runs under it, close; or else it names the target.
  // One that names the target stands under the row, nearer to its source
  // than to any other state, or (wider than that) reaching under it.
  const spacing = circles.length > 1 ? circles[1].x - circles[0].x : Infinity;
  for (const arrow of arrows) {
    const { box, from, to } = arrow;
    const lowest = Math.max(...arrow.line.map((p) => p.y));
    const over = to <= from + 1 && to >= from && box.y + box.height <= lowest && lowest - box.y <= 5 * box.height;
    const on = over || (to < from && pathMeets(arrow, box));
    const named = arrow.label.endsWith(` → ${to}`);
    if (!on && !named) return `the label of ${from} → ${to} is away from it`;
    const source = circles[from];
    const nearer = Math.abs(box.x + box.width / 2 - source.x) < spacing / 2 || (box.x < source.x && source.x < box.x + box.width);
    const under = box.y >= source.y && nearer;
    if (named && !under) return `the label of ${from} → ${to} names its target away from its source`;
  }
  // Arcs back nest: into a state, an arc from a nearer source ends further
  // right; out of one, an arc to a nearer target starts further left.
  const back = arrows.filter((a) => a.to < a.from);
  for (const a of back) {
    for (const b of back) {
      const [ea, eb] = [a.points[a.points.length - 1], b.points[b.points.length - 1]];
      if (a.to === b.to && a.from < b.from && !(ea.x > eb.x)) return `arcs into ${a.to} from ${a.from} and ${b.from} cross`;
      if (a.from === b.from && a.to > b.to && !(a.points[0].x < b.points[0].x)) return `arcs from ${a.from} to ${a.to} and ${b.to} cross`;
    }
  }
  return null;
}

// The table of P by the definition of f, the slow way: f[q, c] is the
// length of the longest prefix of P that ends P[0..q]c; rows in byte order.
function tableByDefinition(P) {
  const m = P.length;
  const bytes = [...new Set(P)].sort();
  const rows = bytes.map((c) => {
    const cells = [];
    for (let q = 0; q <= m; q += 1) {
      const s = P.slice(0, q) + c;
      let k = Math.min(m, q + 1);
      while (k > 0 && !s.endsWith(P.slice(0, k))) k -= 1;
      cells.push(k);
    }
    return { byte: c.charCodeAt(0), cells };
  });
  return { m, rows };
}

// Every string over {a, b} of length 0..n.
function patternsOver(n) {
  const all = [''];
  for (let i = 0; i < all.length; i += 1) if (all[i].length < n) all.push(`${all[i]}a`, `${all[i]}b`);
  return all;
}

// The prefix of the Fibonacci word, whose automaton has arcs back to many states.
function fibonacciWord(length) {
  let [a, b] = ['a', 'ab'];
  while (b.length < length) [a, b] = [b, b + a];
  return b.slice(0, length);
}

// Up to 10; the mutation run, which runs this test once for each mutant, goes to 7.
const LongestPattern = Number(process.env.FSM_LAYOUT_LONGEST ?? 10);

test(`diagram: no label covered or meeting a state, arrows into a state end apart, for every P up to ${LongestPattern} over {a, b}`, () => {
  for (const pattern of patternsOver(LongestPattern)) {
    const svg = drawDiagram(tableByDefinition(pattern));
    assert.equal(layoutFault(svg), null, `P = "${pattern}"`);
  }
});

// Tables that no pattern makes, of random cells (each f[q, c] at most q + 1,
// as in every automaton), with labels of up to four bytes (TAB, SP and \x01
// among them, wider than a letter): their labels stand close to arrows and
// heads of every kind.
test('diagram: the same holds for 400 tables of random cells', () => {
  let seed = 11;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (let i = 0; i < 400; i += 1) {
    const m = 2 + Math.floor(random() * 6);
    const bytes = [0x61, 0x62, 0x09, 0x20, 0x01, 0x63].slice(0, 1 + Math.floor(random() * 4));
    const cell = (q) => (random() < 0.5 ? 0 : Math.min(m, Math.floor(random() * (q + 2))));
    const rows = bytes.map((byte) => ({ byte, cells: Array.from({ length: m + 1 }, (_, q) => cell(q)) }));
    assert.equal(layoutFault(drawDiagram({ m, rows })), null, JSON.stringify({ m, rows }));
  }
});

test('diagram: the tables worked out here are the program\'s', () => {
  for (const pattern of ['', 'a', 'ab', 'abba', 'ababaab', 'bbabbbab']) {
    assert.deepEqual(tableByDefinition(pattern), tableOf(latin1(`ab\r\n${pattern}\r\n`)), `P = "${pattern}"`);
  }
});

// The views of a long automaton that a step can show: the view of a state
// with each arrow that leads into it, as the step just taken; of every
// state, or of the given number of states with the most arrows in and out.
function stepViews(table, busiest = table.m + 1) {
  const transitions = transitionsOf(table);
  const arrows = (q) => transitions.filter((t) => t.from === q || t.to === q).length;
  const states = Array.from({ length: table.m + 1 }, (_, q) => q).sort((p, q) => arrows(q) - arrows(p) || p - q);
  return states.slice(0, busiest).flatMap((current) => [
    { current },
    ...transitions.filter((t) => t.to === current && t.to !== t.from + 1).map((t) => ({ current, taken: { from: t.from, to: t.to } })),
  ]);
}

// Automata of 12, 31 and 121 states, with Russian letters, spaces, quotes,
// < and &, and with arcs back to many states; each drawn whole, and the
// long ones in every view a step can show (of 121 states, the views of the
// ten states with the most arrows).
test('diagram: no arrow crosses the label of another, and no two labels meet, at 12, 31 and 121 states', () => {
  const cp1251 = (text) => encodeText(text).bytes;
  const rows = [
    { name: 'abcabdabcabe, 12 states', pattern: latin1('abcabdabcabe') },
    { name: 'Russian letters, spaces, quotes, < and &', pattern: cp1251('ан "а" <&') },
    { name: 'the same signs, 31 states', pattern: cp1251('ан "а" <&ан "ан" <&&ан "а" <&ан') },
    { name: 'a Russian phrase, 31 states', pattern: cp1251('на дворе трава, на траве дрова.') },
    { name: 'the Fibonacci word, 31 states', pattern: latin1(fibonacciWord(31)) },
    {
      name: 'Russian phrases with the signs, 121 states',
      pattern: cp1251('на дворе "трава", на траве <дрова> & шла саша по шоссе и сосала сушку; карл у клары украл кораллы, а клара у карла украла'),
    },
    { name: 'the Fibonacci word, 121 states', pattern: latin1(fibonacciWord(121)) },
  ];
  for (const { name, pattern } of rows) {
    const table = tableOf(inputOf('x', pattern));
    assert.equal(table.m, pattern.length, name);
    const views = [{}, ...(table.m > LargeAutomaton ? stepViews(table, table.m > 100 ? 10 : table.m + 1) : [])];
    for (const view of views) assert.equal(layoutFault(drawDiagram(table, view)), null, `${name}, view ${JSON.stringify(view)}`);
  }
});

test('diagram: the same holds for the examples and for long and wide patterns', () => {
  const periodic = 'aabaabaaab'.repeat(40);
  const rows = [
    { name: 'abab', input: exampleInput('abab'), roomy: true },
    { name: 'ananas', input: exampleInput('ananas'), roomy: true },
    { name: 'ababaca', input: latin1('abababacaba\r\nababaca\r\n'), roomy: true },
    { name: 'a 400-byte periodic P', input: latin1(`ab\r\n${periodic}\r\n`) },
    { name: 'all 252 bytes a pattern may hold', input: inputOf('ab', LineBytes) },
  ];
  for (const row of rows) {
    const table = tableOf(row.input);
    const svg = drawDiagram(table);
    assert.equal(layoutFault(svg), null, row.name);
    // Where there is room, every label lies on its own arrow.
    if (row.roomy) assert.doesNotMatch(svg, /text-anchor="middle">[^<]* → \d+<\/text>/, `${row.name}: no label away from its arrow`);
    if (table.m > LargeAutomaton) {
      for (const current of [0, 1, table.m >> 1, table.m]) {
        assert.equal(layoutFault(drawDiagram(table, { current })), null, `${row.name}, state ${current} alone`);
      }
    }
  }
});

test('diagram: the view of the current state draws the row, that state’s arrows and the arrow just taken', () => {
  const table = tableOf(latin1(`ab\r\n${'ab'.repeat(20)}\r\n`));
  const pairs = (view) =>
    [...drawDiagram(table, view).matchAll(/<g class="transition" data-from="(\d+)" data-to="(\d+)"/g)].map(([, from, to]) => [Number(from), Number(to)]);
  const rows = [
    // f[7, a] = 1 is the one arrow back from 7.
    { name: 'state 7 alone', view: { current: 7 }, others: [[7, 1]] },
    { name: 'state 1, reached from 7', view: { current: 1, taken: { from: 7, to: 1 } }, others: [[1, 1], [7, 1]] },
    { name: 'state 1, reached by a step along the row', view: { current: 1, taken: { from: 0, to: 1 } }, others: [[1, 1]] },
    { name: 'a step no arrow draws', view: { current: 1, taken: { from: 7, to: 2 } }, others: [[1, 1]] },
  ];
  for (const { name, view, others } of rows) {
    const drawn = pairs(view);
    assert.equal(drawn.filter(([from, to]) => to === from + 1).length, 40, `${name}: every arrow forward along the row`);
    assert.deepEqual(drawn.filter(([from, to]) => to !== from + 1), others, `${name}: besides, the arrows of the state and the one taken`);
  }
  assert.equal((drawDiagram(table, { current: 7 }).match(/class="state[ "]/g) ?? []).length, 41, 'all 41 states');
});

test('diagram: a step is drawn in the view of the state it reaches with the arrow it took, and lights that arrow and its label, or the legend for a step to 0', () => {
  const f20b6 = { state: 20, next: 6 };
  const rows = [
    ['up to 30 states, the whole automaton', 30, true, f20b6, {}],
    ['the whole automaton chosen', 31, false, f20b6, {}],
    ['before the first byte, state 0 alone', 31, true, null, { current: 0 }],
    ['a step to 0, state 0 alone', 31, true, { state: 20, next: 0 }, { current: 0 }],
    ["f[20, 'b'] = 6, state 6 with the arrow from 20", 31, true, f20b6, { current: 6, taken: { from: 20, to: 6 } }],
  ];
  for (const [name, m, currentOnly, line, view] of rows) assert.deepEqual(stepView(m, currentOnly, line), view, name);
  // The elements a selector names, in the drawing of ababaca: the arrow 7 → 2 and its label; the legend.
  const svg = drawDiagram(tableOf(latin1('abababacaba\r\nababaca\r\n')));
  const named = (selector) => {
    const pair = selector.match(/^\[data-from="(\d+)"\]\[data-to="(\d+)"\]$/);
    if (pair === null) return selector === '.legend' ? (svg.match(/<text class="legend"/g) ?? []).map(() => 'legend') : [];
    return [...svg.matchAll(new RegExp(`<g class="([^"]+)" data-from="${pair[1]}" data-to="${pair[2]}"`, 'g'))].map(([, kind]) => kind);
  };
  assert.deepEqual(named(cellSelector(7, 2)), ['transition', 'transition-label'], "f[7, 'b'] = 2");
  assert.deepEqual(named(cellSelector(6, 0)), ['legend'], "f[6, 'b'] = 0");
  assert.deepEqual(named(cellSelector(0, 0)), ['legend'], "f[0, 'b'] = 0");
});

test('diagram: a three-digit state number fits inside the inner circle of the accepting state', () => {
  const svg = drawDiagram(tableOf(latin1(`a\r\n${'a'.repeat(400)}\r\n`)), { current: 400 });
  const [, attributes] = svg.match(/data-state="400"><circle[^>]*\/><circle class="inner"[^>]*r="(\d+)"/);
  const [, size] = svg.match(/data-state="400">.*?<text[^>]*font-size="(\d+)">400<\/text>/);
  // Three characters of a monospaced font are 0.6 of its size each.
  assert.ok(3 * 0.6 * Number(size) < 2 * Number(attributes) - 4, `size ${size} in a circle of radius ${attributes}`);
});

test('diagram: a label with no room at its first place takes the next one up, still on its arrow, or else goes under its source', () => {
  const bytes = [...'abcdefgh'].map((c) => c.charCodeAt(0));
  const rows = [
    {
      // "a, b, …, h" is wider than the gap between two states.
      name: 'a forward label wider than the gap rises above the states',
      table: { m: 1, rows: bytes.map((byte) => ({ byte, cells: [1, 0] })) },
      arrow: [0, 1],
    },
    {
      // Twelve bytes, too wide for the room left of the row: under state 0, inside the drawing.
      name: 'a label wider than the room left of the row goes under its source',
      table: { m: 1, rows: [...'abcdefghijkl'].map((c) => ({ byte: c.charCodeAt(0), cells: [1, 0] })) },
      arrow: [0, 1],
      named: true,
    },
    {
      // Two neighbours' loops, their labels too wide to stand side by side.
      name: 'the second of two wide loop labels goes over the first',
      table: { m: 2, rows: bytes.map((byte) => ({ byte, cells: [0, 1, 2] })) },
      arrow: [2, 2],
      over: [1, 1],
    },
  ];
  for (const row of rows) {
    const svg = drawDiagram(row.table);
    assert.equal(layoutFault(svg), null, row.name);
    const { arrows, circles } = readDrawing(svg);
    const at = ([from, to]) => arrows.find((a) => a.from === from && a.to === to);
    const { box, label } = at(row.arrow);
    if (row.named) {
      assert.match(label, / → 1$/, `${row.name}: names its target`);
      continue;
    }
    assert.doesNotMatch(label, / → /, `${row.name}: on its arrow`);
    assert.ok(box.y + box.height <= circles[0].y - circles[0].r, `${row.name}: above the states`);
    if (row.over) assert.ok(box.y + box.height <= at(row.over).box.y, `${row.name}: over the other`);
  }
});

test('diagram: boxes meet where they overlap, not where they only touch; a box meets a circle it reaches into', () => {
  const box = { x: 10, y: 10, width: 20, height: 10 };
  const boxRows = [
    ['the same box', box, true],
    ['overlapping on the right', { x: 29, y: 12, width: 5, height: 5 }, true],
    ['touching on the right', { x: 30, y: 10, width: 5, height: 10 }, false],
    ['touching on the left', { x: 5, y: 10, width: 5, height: 10 }, false],
    ['touching above', { x: 10, y: 5, width: 20, height: 5 }, false],
    ['touching below', { x: 10, y: 20, width: 20, height: 5 }, false],
    ['overlapping below', { x: 12, y: 19, width: 2, height: 5 }, true],
    ['overlapping above', { x: 12, y: 6, width: 2, height: 5 }, true],
    ['overlapping on the left', { x: 6, y: 12, width: 5, height: 2 }, true],
  ];
  for (const [name, other, meet] of boxRows) {
    assert.equal(diagramBoxesMeet(box, other), meet, name);
    assert.equal(diagramBoxesMeet(other, box), meet, `${name}, the other way`);
  }
  const circleRows = [
    ['centre inside the box', { x: 20, y: 15, r: 1 }, true],
    ['to the right, reaching in', { x: 33, y: 15, r: 4 }, true],
    ['to the right, just short', { x: 34, y: 15, r: 4 }, false],
    ['to the left, reaching in', { x: 7, y: 15, r: 4 }, true],
    ['below, reaching in', { x: 20, y: 23, r: 4 }, true],
    ['below, just short', { x: 20, y: 24, r: 4 }, false],
    ['above, reaching in', { x: 20, y: 7, r: 4 }, true],
    ['off the corner, within r of each side but not of the corner', { x: 33, y: 23, r: 4 }, false],
    ['off the corner, reaching it', { x: 32, y: 22, r: 3 }, true],
  ];
  for (const [name, circle, meet] of circleRows) assert.equal(diagramBoxMeetsCircle(box, circle), meet, name);
});
