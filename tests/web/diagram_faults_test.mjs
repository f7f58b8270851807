// Faults in the diagram's geometry that a drawing can have while its labels
// still meet nothing: arcs ending at the wrong points of a circle, labels
// that do not stack, boxes too small for their text, labels away from the
// state they stand under, a label against the top edge, a drawing deeper
// than what it draws. The tables are small ones made up here, each drawn
// for the fault it shows.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { drawDiagram } from '../../web/diagram.js';
import { pathMeets, polyline } from './diagram_geometry.mjs';

const FontSize = 13;
const Radius = 18;

// A table of m + 1 states whose rows are the given bytes' cells.
const tableOf = (m, rows) => ({ m, rows: rows.map(([byte, cells]) => ({ byte: byte.charCodeAt(0), cells })) });
// The same cells for each of the given bytes.
const sameCells = (bytes, cells) => [...bytes].map((byte) => [byte, cells]);

const numbers = (attributes, names) => names.map((name) => Number(attributes.match(new RegExp(` ${name}="([^"]+)"`))[1]));
const point = (text) => {
  const [x, y] = text.split(',').map(Number);
  return { x, y };
};

// What the SVG draws: the states' outer circles, each arrow with its path's
// points, its label's box and text, the legend's baseline and the size.
function drawn(svg) {
  const circles = [...svg.matchAll(/data-state="\d+"><circle([^>]*)\/>/g)].map(([, a]) => {
    const [x, y, r] = numbers(a, ['cx', 'cy', 'r']);
    return { x, y, r };
  });
  const labels = new Map(
    [...svg.matchAll(/<g class="transition-label" data-from="(\d+)" data-to="(\d+)"[^>]*><title>[^<]*<\/title><rect class="label-box"([^>]*)\/><text ([^>]*)>([^<]*)<\/text><\/g>/g)].map(
      ([, from, to, rect, text, label]) => {
        const [x, y, width, height] = numbers(rect, ['x', 'y', 'width', 'height']);
        const [textX] = numbers(` ${text}`, ['x']);
        return [`${from} ${to}`, { box: { x, y, width, height }, textX, label }];
      },
    ),
  );
  const arrows = [...svg.matchAll(/<g class="transition" data-from="(\d+)" data-to="(\d+)"[^>]*><title>[^<]*<\/title><path d="([^"]*)"/g)].map(
    ([, from, to, d]) => ({ from: Number(from), to: Number(to), points: d.match(/-?[\d.]+,-?[\d.]+/g).map(point), ...labels.get(`${from} ${to}`) }),
  );
  const [legendY] = numbers(svg.match(/<text class="legend"([^>]*)>/)[1], ['y']);
  const [width, height] = numbers(svg.match(/<svg([^>]*)>/)[1], ['width', 'height']);
  return { circles, arrows, legendY, width, height };
}

const arrowOf = (picture, from, to) => picture.arrows.find((a) => a.from === from && a.to === to);
const bottom = (box) => box.y + box.height;
const grownBy = (box, by) => ({ x: box.x - by, y: box.y - by, width: box.width + 2 * by, height: box.height + 2 * by });
const meets = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
function meetsCircle(box, c) {
  const dx = c.x - Math.min(Math.max(c.x, box.x), box.x + box.width);
  const dy = c.y - Math.min(Math.max(c.y, box.y), box.y + box.height);
  return Math.hypot(dx, dy) < c.r;
}

// The angle of a point on a state's circle in degrees, clockwise from the right.
const angleAt = (c, p) => (Math.atan2(p.y - c.y, p.x - c.x) * 180) / Math.PI;

test('diagram: the arcs back leave the left of a state\'s bottom and arrive at the right, spread over the whole quarter', () => {
  const rows = [
    {
      // State 1 also has a loop and an arrow in from 0, state 2 a loop:
      // neither takes a place meant for an arc back.
      name: 'one arc back, between states that have loops, ends at the middle of each quarter',
      table: tableOf(2, [
        ['a', [1, 1, 1]],
        ['b', [0, 2, 2]],
      ]),
      arcs: [[2, 1, 126, 54]],
    },
    {
      name: 'two arcs into state 1 take the two ends of its quarter, the nearer source the right end',
      table: tableOf(3, [
        ['a', [1, 0, 0, 0]],
        ['b', [0, 2, 0, 0]],
        ['c', [0, 0, 3, 0]],
        ['d', [0, 0, 1, 1]],
        ['e', [0, 0, 0, 2]],
      ]),
      // From 3, the arc to the nearer target 2 leaves further left.
      arcs: [
        [2, 1, 126, 20],
        [3, 1, 92, 88],
        [3, 2, 160, 54],
      ],
    },
  ];
  for (const row of rows) {
    const picture = drawn(drawDiagram(row.table));
    for (const [from, to, leaves, arrives] of row.arcs) {
      const { points } = arrowOf(picture, from, to);
      const name = `${row.name}: ${from} → ${to}`;
      assert.ok(Math.abs(angleAt(picture.circles[from], points[0]) - leaves) < 0.5, `${name} leaves at ${leaves}°`);
      assert.ok(Math.abs(angleAt(picture.circles[to], points[points.length - 1]) - arrives) < 0.5, `${name} arrives at ${arrives}°`);
    }
  }
});

test('diagram: a label with no room takes the place one label higher, right on the label in its way', () => {
  const rows = [
    {
      // "a, b, c, d, e, f" is wider than the gap between two states and
      // narrower than two gaps: the middle label goes over both neighbours.
      name: 'three wide labels forward',
      table: tableOf(3, sameCells('abcdef', [1, 2, 3, 0])),
      upper: [1, 2],
      lower: [0, 1],
    },
    {
      name: 'two wide loops side by side',
      table: tableOf(2, sameCells('abcdefgh', [0, 1, 2])),
      upper: [2, 2],
      lower: [1, 1],
    },
  ];
  for (const row of rows) {
    const picture = drawn(drawDiagram(row.table));
    for (const [i, { box, label }] of picture.arrows.entries()) {
      assert.doesNotMatch(label, / → /, `${row.name}: label ${i} on its arrow`);
      assert.ok(!picture.circles.some((c) => meetsCircle(box, c)), `${row.name}: label ${i} meets no state`);
      for (const other of picture.arrows.slice(i + 1)) assert.ok(!meets(box, other.box), `${row.name}: label ${i} meets no label`);
    }
    const upper = arrowOf(picture, ...row.upper).box;
    const lower = arrowOf(picture, ...row.lower).box;
    assert.ok(Math.abs(bottom(upper) - lower.y) < 0.11, `${row.name}: ${bottom(upper)} on ${lower.y}`);
  }
});

test('diagram: a label\'s box holds its text, with room on either side', () => {
  // Each character of a monospaced font is 0.6 of its size wide.
  const rows = [
    ['one character', 'a'],
    ['a space, by its name', ' '],
    ['a control byte, by its code', '\x01'],
  ];
  for (const [name, byte] of rows) {
    const [arrow] = drawn(drawDiagram(tableOf(1, [[byte, [1, 0]]]))).arrows;
    const { box, label, textX } = arrow;
    assert.ok(box.width >= label.length * 0.6 * FontSize + 4, `${name}: "${label}" in a box ${box.width} wide`);
    assert.ok(Math.abs(box.x + box.width / 2 - textX) < 0.11, `${name}: the text in the middle of its box`);
  }
});

// From state m, arcs back to each of the given states, all too long to be
// named along; every state has its arrow forward.
function longArcsFrom(m, targets) {
  const forward = Array.from({ length: m + 1 }, (_, q) => (q < m ? q + 1 : 0));
  const back = (to) => Array.from({ length: m + 1 }, (_, q) => (q === m ? to : 0));
  return drawn(drawDiagram(tableOf(m, [['a', forward], ...targets.map((to, i) => [String.fromCharCode(0x62 + i), back(to)])])));
}

test('diagram: labels of long arcs name their targets under their source, on their arcs where there is room, else close one under another', () => {
  const rows = [
    { name: 'two arcs from 9, over 8 and 7 states', picture: longArcsFrom(9, [1, 2]), source: 9, onArcs: true },
    { name: 'five arcs from 12, too close together near it', picture: longArcsFrom(12, [1, 2, 3, 4, 5]), source: 12, onArcs: false },
  ];
  for (const { name, picture, source, onArcs } of rows) {
    const c = picture.circles[source];
    const spacing = picture.circles[1].x - picture.circles[0].x;
    const labels = picture.arrows.filter((a) => a.from === source && a.to < a.from);
    for (const { box, label, to, points } of labels) {
      const what = `${name}: "${label}"`;
      assert.match(label, new RegExp(` → ${to}$`), `${what} names its target`);
      assert.ok(Math.abs(box.x + box.width / 2 - c.x) < spacing / 2 && box.y >= c.y, `${what} under state ${source}`);
      assert.ok(!meetsCircle(grownBy(box, 2), c), `${what} clear of state ${source}`);
      assert.equal(pathMeets({ line: polyline(points) }, box), onArcs, `${what} on its arc: ${onArcs}`);
    }
    if (onArcs) continue;
    // Under the middle of the source, each label as close under the one above as it is free.
    for (const { box, label } of labels) assert.ok(Math.abs(box.x + box.width / 2 - c.x) < 0.5, `${name}: "${label}" under the middle of state ${source}`);
    const boxes = labels.map(({ box }) => box).sort((a, b) => a.y - b.y);
    for (let i = 1; i < boxes.length; i += 1) {
      const gap = boxes[i].y - bottom(boxes[i - 1]);
      assert.ok(gap >= 0 && gap < FontSize / 2, `${name}: label ${i} ${gap} under the one above`);
    }
  }
});

test('diagram: no label rises into the drawing\'s top margin; one with no room left goes under its source', () => {
  // Three loops whose labels are each wider than two gaps between states.
  const picture = drawn(drawDiagram(tableOf(3, sameCells('abcdefgh', [0, 1, 2, 3]))));
  for (const { box, label } of picture.arrows) assert.ok(box.y >= 2, `"${label}" at ${box.y}`);
  assert.match(arrowOf(picture, 3, 3).label, / → 3$/);
});

test('diagram: the legend stands a line under the lowest arc or label, and the drawing ends under it', () => {
  const rows = [
    ['an arc back over one state, named at its bottom', tableOf(2, [['a', [1, 1, 1]], ['b', [0, 2, 0]]])],
    ['arcs back over one and two states', tableOf(3, [['a', [1, 1, 1, 1]], ['b', [0, 2, 0, 0]], ['c', [0, 0, 3, 0]]])],
  ];
  for (const [name, table] of rows) {
    const picture = drawn(drawDiagram(table));
    const curveBottom = ({ points }) => {
      if (points.length < 4) return Math.max(...points.map((p) => p.y));
      const [p0, p1, p2, p3] = points;
      return Math.max(
        ...Array.from({ length: 101 }, (_, i) => {
          const t = i / 100;
          return (1 - t) ** 3 * p0.y + 3 * t * (1 - t) ** 2 * p1.y + 3 * t * t * (1 - t) * p2.y + t ** 3 * p3.y;
        }),
      );
    };
    const lowest = Math.max(
      ...picture.circles.map((c) => c.y + c.r),
      ...picture.arrows.map(curveBottom),
      ...picture.arrows.map(({ box }) => bottom(box)),
    );
    assert.ok(picture.legendY - FontSize >= lowest, `${name}: the legend at ${picture.legendY} under ${lowest}`);
    assert.ok(picture.height - lowest <= 3 * FontSize + 2, `${name}: the drawing ${picture.height} deep for ${lowest}`);
  }
});
