// Drawing the automaton from the report's table: the states 0..m as circles
// in a row, the accepting state m with a double circle, and one arrow for
// each pair of states that a cell f[q, c] other than 0 joins, labelled with
// all the bytes that take it ("a, b"). Arrows forward run along the row,
// arrows back and to the same state are arcs; the cells equal to 0 are the
// legend's "every other byte → 0". The result is SVG markup whose elements
// carry the states and transitions they draw (data-state, data-from,
// data-to, data-bytes), so that a page can light them and a test can read them.
//
// The arrows into one state end at points of their own on its circle, and
// every label sits on a box of its own that meets no other label and no
// state: a label goes to the first free place along its arrow, or else under
// its source with the state it leads to.

import { decodeText } from './encoding.js';
import { say } from './messages.js';

const Radius = 18;
const Spacing = 84; // between the centres of neighbouring states
const Margin = 36;
const LoopHeight = 46; // space above the row for the arcs to the same state
const LabelGap = 6;
const FontSize = 13;
// A state number of three digits is drawn smaller, to fit the inner circle.
const SmallFontSize = 11;
// The longest arc back, in states, that is named at its middle.
const LongestNamedArc = 6;
// A label's box: the advance of one character of the monospaced font, with
// room to spare, and the padding around the text.
const CharacterWidth = 0.62 * FontSize;
const LabelPadding = 2;
// Over this many states a view of the current state alone is offered.
export const LargeAutomaton = 30;

// How a byte is shown on an arrow or in the text: its Windows-1251 character;
// a space, a tab and any other byte that no font draws by a name every font
// shows: SP, TAB, or its code in the report's \x01 form.
export function byteLabel(byte) {
  if (byte === 0x20) return 'SP';
  if (byte === 0x09) return 'TAB';
  // Control bytes decode to control characters, which are none of these.
  const character = decodeText(Uint8Array.of(byte));
  if (/^[\p{L}\p{N}\p{P}\p{S}]$/u.test(character)) return character;
  return `\\x${byte.toString(16).toUpperCase().padStart(2, '0')}`;
}

// The transitions of the table, one per pair of states joined by a cell
// other than 0, in the order of their source state and then target state;
// bytes in the order of the table's rows.
export function transitionsOf(table) {
  const byPair = new Map();
  for (const { byte, cells } of table.rows) {
    cells.forEach((to, from) => {
      if (to === 0) return;
      const key = from * (table.m + 1) + to;
      if (!byPair.has(key)) byPair.set(key, { from, to, bytes: [] });
      byPair.get(key).bytes.push(byte);
    });
  }
  return [...byPair.entries()].sort((a, b) => a[0] - b[0]).map(([, transition]) => transition);
}

function escape(text) {
  return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

// The depth of an arc back over d states, below the row: growing with d,
// but slower, so that an automaton of 400 states stays a few screens deep.
function arcDepth(d) {
  return 26 + 30 * Math.sqrt(d);
}

function centre(q, rowY) {
  return { x: Margin + Radius + q * Spacing, y: rowY };
}

// The point of a state's circle (or just outside it, by out) at an angle in
// degrees, clockwise from the right, as the SVG's y axis points down.
function onCircle(c, degrees, out = 0) {
  const a = (degrees * Math.PI) / 180;
  return { x: c.x + (Radius + out) * Math.cos(a), y: c.y + (Radius + out) * Math.sin(a) };
}

// The angles, under the circle, of n ends of arcs back: a state's arrivals
// take the right of its bottom (from, the nearest source first), its
// departures the left (to, the nearest target first), so that no two ends
// of arrows at one state meet.
function spread(n, i, from, to) {
  return n === 1 ? (from + to) / 2 : from + ((to - from) * i) / (n - 1);
}

const round = (v) => Math.round(v * 10) / 10;
// The ends of arcs are kept finer: a state may take 250 arcs.
const fine = (v) => Math.round(v * 100) / 100;

function cubicAt(p, t) {
  const s = 1 - t;
  const w = [s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t];
  return { x: w.reduce((sum, wi, i) => sum + wi * p[i].x, 0), y: w.reduce((sum, wi, i) => sum + wi * p[i].y, 0) };
}

// Each arrow's path and the places its label may take, best first, as
// centres of the label's box.
function arrowShapes(transitions, rowY) {
  const arrivals = new Map();
  const departures = new Map();
  for (const t of transitions) {
    if (t.to >= t.from) continue;
    if (!arrivals.has(t.to)) arrivals.set(t.to, []);
    arrivals.get(t.to).push(t);
    if (!departures.has(t.from)) departures.set(t.from, []);
    departures.get(t.from).push(t);
  }
  // Arrivals are in the order of their sources already, as transitions are.
  for (const list of departures.values()) list.sort((a, b) => b.to - a.to);
  return transitions.map((t) => {
    const a = centre(t.from, rowY);
    const b = centre(t.to, rowY);
    if (t.to === t.from + 1) {
      const y = rowY - LabelGap - FontSize / 2;
      return {
        d: `M${a.x + Radius},${rowY} L${b.x - Radius - 2},${rowY}`,
        places: [0, 1, 2, 3].map((k) => ({ x: (a.x + b.x) / 2, y: y - k * (FontSize + 4) })),
      };
    }
    if (t.to === t.from) {
      const top = rowY - Radius - LoopHeight + 8;
      return {
        d: `M${a.x - 7},${rowY - Radius + 1} C${a.x - 30},${top} ${a.x + 30},${top} ${a.x + 8},${rowY - Radius - 2}`,
        places: [0, 1, 2].map((k) => ({ x: a.x, y: top - k * (FontSize + 4) })),
      };
    }
    // Back: leave from under the source, arrive under the target.
    const into = arrivals.get(t.to);
    const outOf = departures.get(t.from);
    const start = onCircle(a, spread(outOf.length, outOf.indexOf(t), 160, 92));
    const end = onCircle(b, spread(into.length, into.indexOf(t), 20, 88), 2);
    const depth = arcDepth(t.from - t.to);
    const curve = [start, { x: start.x, y: rowY + Radius + depth }, { x: end.x, y: rowY + Radius + depth }, end];
    const d = `M${fine(start.x)},${fine(start.y)} C${curve
      .slice(1)
      .map((p) => `${fine(p.x)},${fine(p.y)}`)
      .join(' ')}`;
    // A short arc is named along its lowest part; a long one, whose ends do
    // not fit on one screen, under its source, with the state it leads to.
    const along = [0.5, 0.42, 0.58, 0.34, 0.66, 0.26, 0.74].map((s) => cubicAt(curve, s));
    return { d, places: t.from - t.to <= LongestNamedArc ? along : [] };
  });
}

// The box of a label of the given text centred at place.
function labelBox(text, place) {
  const width = [...text].length * CharacterWidth + 2 * LabelPadding;
  const height = FontSize + 2 * LabelPadding;
  return { x: place.x - width / 2, y: place.y - height / 2, width, height };
}

// Whether two boxes { x, y, width, height } share more than an edge.
export function boxesMeet(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Whether a box and a circle { x, y, r } share a point.
export function boxMeetsCircle(box, circle) {
  const dx = circle.x - Math.max(box.x, Math.min(circle.x, box.x + box.width));
  const dy = circle.y - Math.max(box.y, Math.min(circle.y, box.y + box.height));
  return dx * dx + dy * dy < circle.r * circle.r;
}

// The places of the labels, one after another: the first free place of a
// label's own, or else a place under its source, as low as it must be.
function placeLabels(shapes, transitions, circles, rowY) {
  const placed = [];
  const free = (box) => box.y >= 2 && !placed.some((other) => boxesMeet(box, other)) && !circles.some((c) => boxMeetsCircle(box, c));
  return shapes.map((shape, i) => {
    const { from, to, bytes } = transitions[i];
    const shown = bytes.map(byteLabel).join(', ');
    for (const place of shape.places) {
      const box = labelBox(shown, place);
      if (free(box)) {
        placed.push(box);
        return { text: shown, box };
      }
    }
    const text = `${shown} → ${to}`;
    const width = labelBox(text, { x: 0, y: 0 }).width;
    const x = centre(from, rowY).x - 9 - width / 2;
    let box = labelBox(text, { x, y: rowY + Radius + FontSize });
    while (!free(box)) box = { ...box, y: box.y + FontSize / 2 };
    placed.push(box);
    return { text, box };
  });
}

// An arrow head; the page's style colours each of the two.
function marker(id) {
  return (
    `<marker id="${id}" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="7" markerHeight="7" orient="auto">` +
    '<path d="M0,0 L10,5 L0,10 z"/></marker>'
  );
}

// The transitions a view draws: all of them, or for the view of the current
// state alone, the row's arrows forward and the arrows of that state.
function shownTransitions(table, current) {
  const all = transitionsOf(table);
  if (current === undefined) return all;
  return all.filter((t) => t.to === t.from + 1 || t.from === current);
}

// The SVG markup of the automaton for a table { m, rows: [{ byte, cells }] };
// with options.current, a view of the row and the arrows of that state only;
// options.language ('ru' or 'en', English unless given) is the legend's.
export function drawDiagram(table, options = {}) {
  const { m } = table;
  const transitions = shownTransitions(table, options.current);
  const rowY = Margin + LoopHeight + Radius;
  const circles = Array.from({ length: m + 1 }, (_, q) => ({ ...centre(q, rowY), r: Radius }));
  const shapes = arrowShapes(transitions, rowY);
  const labels = placeLabels(shapes, transitions, circles, rowY);
  const deepest = Math.max(
    rowY + Radius,
    ...transitions.map((t) => (t.to < t.from ? rowY + Radius + arcDepth(t.from - t.to) * 0.75 : 0)),
    ...labels.map((label) => label.box.y + label.box.height),
  );
  const legendY = Math.ceil(deepest + 2 * FontSize);
  const width = Math.max(
    2 * Margin + 2 * Radius + m * Spacing,
    ...labels.map((label) => Math.ceil(label.box.x + label.box.width + Margin)),
  );
  const height = Math.ceil(legendY + FontSize);
  const parts = [
    `<svg xmlns="http://www.w3.org/2000/svg" class="automaton" width="${width}" height="${height}" ` +
      `viewBox="0 0 ${width} ${height}" font-size="${FontSize}" data-states="${m + 1}">`,
    `<defs>${marker('arrow-head')}${marker('arrow-head-lit')}</defs>`,
  ];
  const start = centre(0, rowY);
  parts.push(
    `<path class="start" d="M${start.x - Radius - 26},${rowY} L${start.x - Radius - 2},${rowY}" marker-end="url(#arrow-head)"/>`,
  );
  transitions.forEach(({ from, to, bytes }, i) => {
    const { d } = shapes[i];
    const { text, box } = labels[i];
    const title = escape(bytes.map((byte) => `f[${from}, '${byteLabel(byte)}'] = ${to}`).join('\n'));
    const middle = { x: round(box.x + box.width / 2), y: round(box.y + box.height / 2 + FontSize * 0.35) };
    parts.push(
      `<g class="transition" data-from="${from}" data-to="${to}" data-bytes="${bytes.join(' ')}">` +
        `<title>${title}</title><path d="${d}" marker-end="url(#arrow-head)"/>` +
        `<rect class="label-box" x="${round(box.x)}" y="${round(box.y)}" width="${round(box.width)}" ` +
        `height="${round(box.height)}" rx="2"/>` +
        `<text x="${middle.x}" y="${middle.y}" text-anchor="middle">${escape(text)}</text></g>`,
    );
  });
  for (let q = 0; q <= m; q += 1) {
    const { x, y } = centre(q, rowY);
    const accepting = q === m;
    const size = String(q).length >= 3 ? SmallFontSize : FontSize;
    parts.push(
      `<g class="state${accepting ? ' accepting' : ''}" data-state="${q}">` +
        `<circle cx="${x}" cy="${y}" r="${Radius}"/>` +
        (accepting ? `<circle class="inner" cx="${x}" cy="${y}" r="${Radius - 4}"/>` : '') +
        `<text x="${x}" y="${y + size / 2 - 2}" text-anchor="middle"` +
        `${size === FontSize ? '' : ` font-size="${size}"`}>${q}</text></g>`,
    );
  }
  const legend = escape(say(options.language ?? 'en', 'legend'));
  parts.push(`<text class="legend" x="${Margin}" y="${round(legendY)}">${legend}</text>`, '</svg>');
  return parts.join('\n');
}
