// The diagram reads at every size: its labels meet neither one another nor
// a state, the arrows into a state end at points of their own, long
// automata have a view of one state, and every byte has a visible label.
// The tables come from the console program's reports, but for the 2047
// patterns over {a, b}, whose tables are worked out here by the definition.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { readReport } from '../../web/report.js';
import { boxesMeet as diagramBoxesMeet, boxMeetsCircle as diagramBoxMeetsCircle, drawDiagram, LargeAutomaton } from '../../web/diagram.js';
import { LineBytes, exampleInput, inputOf, latin1, runConsole, tableOf } from './support.mjs';


// Whether two boxes share more than an edge; whether a box and a circle share a point.
const boxesMeet = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
function boxMeetsCircle(box, c) {
  const dx = c.x - Math.min(Math.max(c.x, box.x), box.x + box.width);
  const dy = c.y - Math.min(Math.max(c.y, box.y), box.y + box.height);
  return Math.hypot(dx, dy) < c.r;
}

// Points along a path "M x,y L x,y" or "M x,y C x,y x,y x,y".
function along(points) {
  const [p0, ...rest] = points;
  if (rest.length === 1) return [p0, rest[0]];
  const [p1, p2, p3] = rest;
  return Array.from({ length: 101 }, (_, i) => {
    const t = i / 100;
    const w = [(1 - t) ** 3, 3 * t * (1 - t) ** 2, 3 * t * t * (1 - t), t ** 3];
    return { x: w[0] * p0.x + w[1] * p1.x + w[2] * p2.x + w[3] * p3.x, y: w[0] * p0.y + w[1] * p1.y + w[2] * p2.y + w[3] * p3.y };
  });
}

const numbers = (attributes, names) => names.map((name) => Number(attributes.match(new RegExp(` ${name}="([^"]+)"`))[1]));

// What the SVG draws: the label boxes, the outer circles of the states, and
// for each arrow its target and the point its path ends at.
function drawn(svg) {
  const boxes = [...svg.matchAll(/<rect class="label-box"([^>]*)\/>/g)].map(([, a]) => {
    const [x, y, width, height] = numbers(a, ['x', 'y', 'width', 'height']);
    return { x, y, width, height };
  });
  const circles = [...svg.matchAll(/<g class="state[^"]*" data-state="\d+"><circle([^>]*)\/>/g)].map(([, a]) => {
    const [x, y, r] = numbers(a, ['cx', 'cy', 'r']);
    return { x, y, r };
  });
  const arrows = [
    ...svg.matchAll(/data-from="(\d+)" data-to="(\d+)"[^>]*><title>[^<]*<\/title><path d="([^"]*)".*?<text [^>]*>([^<]*)<\/text>/g),
  ].map(([, from, to, d, label]) => {
    const points = d.match(/-?[\d.]+,-?[\d.]+/g);
    const point = (text) => {
      const [x, y] = text.split(',').map(Number);
      return { x, y };
    };
    return { from: Number(from), to: Number(to), end: points[points.length - 1], points: points.map(point), label };
  });
  const [, width, height] = svg.match(/ width="(\d+)" height="(\d+)"/).map(Number);
  return { boxes, circles, arrows, width, height };
}

// The first fault found in the drawing of a table, or null.
function layoutFault(svg) {
  const { boxes, circles, arrows, width, height } = drawn(svg);
  for (let i = 0; i < boxes.length; i += 1) {
    const { x, y, width: w, height: h } = boxes[i];
    if (!(x >= 0 && y >= 0 && x + w <= width && y + h <= height)) return `label ${i} outside the drawing`;
    for (let j = i + 1; j < boxes.length; j += 1) if (boxesMeet(boxes[i], boxes[j])) return `labels ${i} and ${j} meet`;
    const q = circles.findIndex((c) => boxMeetsCircle(boxes[i], c));
    if (q !== -1) return `label ${i} meets state ${q}`;
  }
  const ends = new Set();
  for (const { to, end } of arrows) {
    if (ends.has(`${to} ${end}`)) return `two arrows into state ${to} end at ${end}`;
    ends.add(`${to} ${end}`);
  }
  // A label lies on its arrow, or else names the state the arrow leads to.
  for (const [i, arrow] of arrows.entries()) {
    const box = boxes[i];
    const centre = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    const near = Math.min(...along(arrow.points).map((p) => Math.hypot(p.x - centre.x, p.y - centre.y)));
    const onTop = arrow.to <= arrow.from + 1 && arrow.to >= arrow.from && near <= 4 * box.height + 1;
    if (near > 2 && !onTop && !arrow.label.endsWith(` → ${arrow.to}`)) return `the label of ${arrow.from} → ${arrow.to} is away from it`;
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

// Up to 10; the mutation run, which runs this test once for each mutant, goes to 7.
const LongestPattern = Number(process.env.FSM_LAYOUT_LONGEST ?? 10);

test(`diagram: labels meet no label and no state, arrows into a state end apart, for every P up to ${LongestPattern} over {a, b}`, () => {
  for (const pattern of patternsOver(LongestPattern)) {
    const svg = drawDiagram(tableByDefinition(pattern));
    assert.equal(layoutFault(svg), null, `P = "${pattern}"`);
  }
});

test('diagram: the tables worked out here are the program\'s', () => {
  for (const pattern of ['', 'a', 'ab', 'abba', 'ababaab', 'bbabbbab']) {
    assert.deepEqual(tableByDefinition(pattern), tableOf(latin1(`ab\r\n${pattern}\r\n`)), `P = "${pattern}"`);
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

test('diagram: the view of the current state draws the row and that state’s arrows only', () => {
  const table = tableOf(latin1(`ab\r\n${'ab'.repeat(20)}\r\n`));
  const svg = drawDiagram(table, { current: 7 });
  const pairs = [...svg.matchAll(/data-from="(\d+)" data-to="(\d+)"/g)].map(([, from, to]) => [Number(from), Number(to)]);
  assert.equal(pairs.filter(([from, to]) => to === from + 1).length, 40, 'every arrow forward along the row');
  assert.deepEqual(
    pairs.filter(([from, to]) => to !== from + 1),
    [[7, 1]],
    'besides, only the arrow back from state 7: f[7, a] = 1',
  );
  assert.equal((svg.match(/class="state[ "]/g) ?? []).length, 41, 'all 41 states');
});

test('diagram: a three-digit state number fits inside the inner circle of the accepting state', () => {
  const svg = drawDiagram(tableOf(latin1(`a\r\n${'a'.repeat(400)}\r\n`)), { current: 400 });
  const [, attributes] = svg.match(/data-state="400"><circle[^>]*\/><circle class="inner"[^>]*r="(\d+)"/);
  const [, size] = svg.match(/data-state="400">.*?<text[^>]*font-size="(\d+)">400<\/text>/);
  // Three characters of a monospaced font are 0.6 of its size each.
  assert.ok(3 * 0.6 * Number(size) < 2 * Number(attributes) - 4, `size ${size} in a circle of radius ${attributes}`);
});

test('diagram: a label with no room at its first place takes the next one up, still on its arrow', () => {
  const bytes = [...'abcdefgh'].map((c) => c.charCodeAt(0));
  const rows = [
    {
      // "a, b, …, h" is wider than the gap between two states.
      name: 'a forward label wider than the gap rises above the states',
      table: { m: 1, rows: bytes.map((byte) => ({ byte, cells: [1, 0] })) },
      arrow: [0, 1],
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
    const { arrows, boxes, circles } = drawn(svg);
    const at = ([from, to]) => arrows.findIndex((a) => a.from === from && a.to === to);
    const box = boxes[at(row.arrow)];
    assert.doesNotMatch(arrows[at(row.arrow)].label, / → /, `${row.name}: on its arrow`);
    assert.ok(box.y + box.height <= circles[0].y - circles[0].r, `${row.name}: above the states`);
    if (row.over) assert.ok(box.y + box.height <= boxes[at(row.over)].y, `${row.name}: over the other`);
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
