// The diagram reads at every size: its labels meet neither one another nor
// a state, the arrows into a state end at points of their own, long
// automata have a view of one state, and every byte has a visible label.
// The tables come from the console program's reports, but for the 2047
// patterns over {a, b}, whose tables are worked out here by the definition.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { readReport } from '../../web/report.js';
import { boxMeetsCircle, boxesMeet, drawDiagram, LargeAutomaton } from '../../web/diagram.js';
import { exampleInput, runConsole } from './support.mjs';

const ascii = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const inputOf = (text, pattern) => Uint8Array.from([...text, 13, 10, ...pattern, 13, 10]);
const tableOf = (input) => readReport(runConsole(input).output).table;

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
  const arrows = [...svg.matchAll(/data-to="(\d+)"[^>]*><title>[^<]*<\/title><path d="([^"]*)"/g)].map(([, to, d]) => {
    const points = d.match(/-?[\d.]+,-?[\d.]+/g);
    return { to: Number(to), end: points[points.length - 1] };
  });
  return { boxes, circles, arrows };
}

// The first fault found in the drawing of a table, or null.
function layoutFault(svg) {
  const { boxes, circles, arrows } = drawn(svg);
  for (let i = 0; i < boxes.length; i += 1) {
    for (let j = i + 1; j < boxes.length; j += 1) if (boxesMeet(boxes[i], boxes[j])) return `labels ${i} and ${j} meet`;
    const q = circles.findIndex((c) => boxMeetsCircle(boxes[i], c));
    if (q !== -1) return `label ${i} meets state ${q}`;
  }
  const ends = new Set();
  for (const { to, end } of arrows) {
    if (ends.has(`${to} ${end}`)) return `two arrows into state ${to} end at ${end}`;
    ends.add(`${to} ${end}`);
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

test('diagram: labels meet no label and no state, arrows into a state end apart, for every P up to 10 over {a, b}', () => {
  for (const pattern of patternsOver(10)) {
    const svg = drawDiagram(tableByDefinition(pattern));
    assert.equal(layoutFault(svg), null, `P = "${pattern}"`);
  }
});

test('diagram: the tables worked out here are the program\'s', () => {
  for (const pattern of ['', 'a', 'ab', 'abba', 'ababaab', 'bbabbbab']) {
    assert.deepEqual(tableByDefinition(pattern), tableOf(ascii(`ab\r\n${pattern}\r\n`)), `P = "${pattern}"`);
  }
});

test('diagram: the same holds for the examples and for long and wide patterns', () => {
  const periodic = 'aabaabaaab'.repeat(40);
  const everyByte = Array.from({ length: 255 }, (_, i) => i + 1).filter((b) => ![10, 13, 26].includes(b));
  const rows = [
    { name: 'abab', input: exampleInput('abab') },
    { name: 'ananas', input: exampleInput('ananas') },
    { name: 'ababaca', input: ascii('abababacaba\r\nababaca\r\n') },
    { name: 'a 400-byte periodic P', input: ascii(`ab\r\n${periodic}\r\n`) },
    { name: 'all 252 bytes a pattern may hold', input: inputOf(ascii('ab'), everyByte) },
  ];
  for (const row of rows) {
    const table = tableOf(row.input);
    assert.equal(layoutFault(drawDiagram(table)), null, row.name);
    if (table.m > LargeAutomaton) {
      for (const current of [0, 1, table.m >> 1, table.m]) {
        assert.equal(layoutFault(drawDiagram(table, { current })), null, `${row.name}, state ${current} alone`);
      }
    }
  }
});

test('diagram: the view of the current state draws the row and that state’s arrows only', () => {
  const table = tableOf(ascii(`ab\r\n${'ab'.repeat(20)}\r\n`));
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
  const svg = drawDiagram(tableOf(ascii(`a\r\n${'a'.repeat(400)}\r\n`)), { current: 400 });
  const [, attributes] = svg.match(/data-state="400"><circle[^>]*\/><circle class="inner"[^>]*r="(\d+)"/);
  const [, size] = svg.match(/data-state="400">.*?<text[^>]*font-size="(\d+)">400<\/text>/);
  // Three characters of a monospaced font are 0.6 of its size each.
  assert.ok(3 * 0.6 * Number(size) < 2 * Number(attributes) - 4, `size ${size} in a circle of radius ${attributes}`);
});
