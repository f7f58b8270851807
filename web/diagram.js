// Drawing the automaton from the report's table: the states 0..m as circles
// in a row, the accepting state m with a double circle, and one arrow for
// each pair of states that a cell f[q, c] other than 0 joins, labelled with
// all the bytes that take it ("a, b"). Arrows forward run along the row,
// arrows back and to the same state are arcs; the cells equal to 0 are the
// legend's "every other byte → 0". The result is SVG markup whose elements
// carry the states and transitions they draw (data-state, data-from,
// data-to, data-bytes), so that a page can light them and a test can read them.
//
// The arrows into one state end at points of their own on its circle. The
// labels are drawn over everything, each on a box of its own that meets no
// state, no other label and no line of another arrow: a label goes to the
// first such place on its arrow, or else under its source; away from its
// arrow, or on an arc too long to be seen whole, it names the state the
// arrow leads to.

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
// The longest arc back, in states, whose label is its bytes alone, on it
// anywhere; a longer one's label names its target, on it near its source.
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
  return { x: w[0] * p[0].x + w[1] * p[1].x + w[2] * p[2].x + w[3] * p[3].x, y: w[0] * p[0].y + w[1] * p[1].y + w[2] * p[2].y + w[3] * p[3].y };
}

// Each arrow's points, rounded as the SVG gives them: a line forward along
// the row, a loop above its state, an arc back below the row (a cubic curve
// straight down from its source, level at its lowest, straight up into its
// target).
function arrowPaths(transitions, rowY) {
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
    if (t.to === t.from + 1) return [{ x: a.x + Radius, y: rowY }, { x: b.x - Radius - 2, y: rowY }];
    if (t.to === t.from) {
      const top = rowY - Radius - LoopHeight + 8;
      return [
        { x: a.x - 7, y: rowY - Radius + 1 },
        { x: a.x - 30, y: top },
        { x: a.x + 30, y: top },
        { x: a.x + 8, y: rowY - Radius - 2 },
      ];
    }
    // Back: leave from under the source, arrive under the target.
    const into = arrivals.get(t.to);
    const outOf = departures.get(t.from);
    const start = onCircle(a, spread(outOf.length, outOf.indexOf(t), 160, 92));
    const end = onCircle(b, spread(into.length, into.indexOf(t), 20, 88), 2);
    const low = rowY + Radius + arcDepth(t.from - t.to);
    return [start, { x: start.x, y: low }, { x: end.x, y: low }, end].map((p) => ({ x: fine(p.x), y: fine(p.y) }));
  });
}

const pathOf = (points) =>
  `M${points[0].x},${points[0].y} ${points.length === 2 ? 'L' : 'C'}${points
    .slice(1)
    .map((p) => `${p.x},${p.y}`)
    .join(' ')}`;

// --- What covers what ------------------------------------------------------
//
// The labels are placed one after another, each where it meets no state, no
// label placed before it and no line of another arrow: the lines are the
// arrows' paths, each curve cut into short straight pieces, and the heads at
// their ends. The pieces are filed by the square cells of a grid they cross,
// so that a box is tried against the lines near it only.

const Cell = 32;
// The room a label keeps from any line: half the width of a lit line, and
// the one pixel a head's tip stands past its path's end (or more than the
// most a curve strays from its pieces).
const Clearance = 2.5;
// How far a curve may stray from the straight pieces it is cut into. The
// curves drawn bend one way only (an arc back or a loop has no point of
// inflection), so that a piece whose curve passes within Straying of the
// piece's middle keeps within it all along.
const Straying = 0.2;
// An arrow head, as the markers draw it (markerWidth in the units of the
// drawing, refX 9 of a viewBox 10 wide): the lit one, the largest, is as
// large as the viewBox, its base 9 back from the path's end and 5 to
// either side.
const HeadSize = 8;
const LitHeadSize = 10;

// The points of a curve from a at t0 to b at t1, b left out, in pieces
// that keep within Straying of it.
function piecesOf(points, t0, a, t1, b) {
  const middle = cubicAt(points, (t0 + t1) / 2);
  if (Math.hypot(middle.x - (a.x + b.x) / 2, middle.y - (a.y + b.y) / 2) <= Straying) return [a];
  return [...piecesOf(points, t0, a, (t0 + t1) / 2, middle), ...piecesOf(points, (t0 + t1) / 2, middle, t1, b)];
}

// The segments between the points of a polyline.
const segmentsOf = (points) => points.slice(1).map((p, i) => [points[i], p]);

// The lines an arrow draws, as segments: its path's pieces, and its head
// (as lit, from the path's end round the corners of its base).
function linesOf(points) {
  const along = points.length === 4 ? [...piecesOf(points, 0, points[0], 1, points[3]), points[3]] : points;
  const [before, end] = points.slice(-2);
  const length = Math.hypot(end.x - before.x, end.y - before.y);
  const u = { x: (end.x - before.x) / length, y: (end.y - before.y) / length };
  const base = { x: end.x - 9 * u.x, y: end.y - 9 * u.y };
  // The corners of the base, k = 1 and -1, one to either side.
  const corner = (k) => ({ x: base.x - k * 5 * u.y, y: base.y + k * 5 * u.x });
  return { path: segmentsOf(along), head: segmentsOf([end, corner(1), corner(-1), end]) };
}

// The keys of the grid's cells that a box { x, y, width, height } reaches into.
function cellsOf(box) {
  const keys = [];
  for (let i = Math.floor(box.x / Cell); i <= Math.floor((box.x + box.width) / Cell); i += 1) {
    for (let j = Math.floor(box.y / Cell); j <= Math.floor((box.y + box.height) / Cell); j += 1) keys.push(i * 65536 + j);
  }
  return keys;
}

const boundsOf = ([a, b]) => ({ x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(b.x - a.x), height: Math.abs(b.y - a.y) });

function file(grid, box, item) {
  for (const key of cellsOf(box)) {
    if (!grid.has(key)) grid.set(key, []);
    grid.get(key).push(item);
  }
}

// Whether any item filed in the cells a box reaches into passes the test.
const anyNear = (grid, box, test) => cellsOf(box).some((key) => (grid.get(key) ?? []).some(test));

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

// Whether the segment [a, b] passes through a box: their bounds meet, and the
// box's corners are not all on one side of the segment's line.
function segmentMeetsBox([a, b], box) {
  if (!boxesMeet(boundsOf([a, b]), box)) return false;
  const side = (x, y) => (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
  const corners = [
    side(box.x, box.y),
    side(box.x + box.width, box.y),
    side(box.x, box.y + box.height),
    side(box.x + box.width, box.y + box.height),
  ];
  return Math.min(...corners) < 0 && Math.max(...corners) > 0;
}

const grown = (box, by) => ({ x: box.x - by, y: box.y - by, width: box.width + 2 * by, height: box.height + 2 * by });

// The box of a label of the given text centred at place.
function labelBox(text, place) {
  const width = [...text].length * CharacterWidth + 2 * LabelPadding;
  const height = FontSize + 2 * LabelPadding;
  return { x: place.x - width / 2, y: place.y - height / 2, width, height };
}

// What the labels are placed among: the lines of the arrows (each piece of
// a path with the arrow it belongs to, a head and the start arrow with
// none: a label may lie on its own arrow's path, never on a head) and the
// states and labels placed.
function sceneOf(paths, start, circles) {
  const lines = new Map();
  const solids = new Map();
  let lowest = 0;
  const fileLines = (points, owner) => {
    const { path, head } = linesOf(points);
    for (const segment of path) {
      file(lines, boundsOf(segment), { segment, owner });
      lowest = Math.max(lowest, segment[1].y);
    }
    for (const segment of head) file(lines, boundsOf(segment), { segment });
  };
  paths.forEach((points, i) => fileLines(points, i));
  fileLines(start);
  for (const c of circles) file(solids, grown({ x: c.x, y: c.y, width: 0, height: 0 }, c.r), c);
  return { lines, solids, lowest };
}

// Whether a label's box is free for the label of the given arrow: inside
// the drawing, clear of every state and every other arrow's line, and
// meeting no label placed (labels may touch).
function isFree(scene, box, owner) {
  if (box.x < 2 || box.y < 2) return false;
  const room = grown(box, Clearance);
  const solid = (item) => (item.r === undefined ? boxesMeet(box, item) : boxMeetsCircle(room, item));
  const line = ({ segment, owner: other }) => other !== owner && segmentMeetsBox(segment, room);
  return !anyNear(scene.solids, room, solid) && !anyNear(scene.lines, room, line);
}

// The places along an arc back where its label is tried, from the middle out.
const AlongArc = [0.5, 0.46, 0.54, 0.42, 0.58, 0.38, 0.62, 0.34, 0.66, 0.3, 0.7, 0.26, 0.74, 0.22, 0.78, 0.18, 0.82, 0.14, 0.86];

// The places along an arc back from near its source, where a label that
// names its target is tried.
const NearSource = [0.04, 0.06, 0.08, 0.1, 0.12, 0.14, 0.16, 0.18, 0.2, 0.22, 0.24, 0.26, 0.28, 0.3, 0.32, 0.34, 0.36, 0.38, 0.4, 0.42, 0.44, 0.46, 0.48, 0.5];

// The places a label is tried at first, best first, as centres with the
// label's text: on its arrow (over a line forward, over a loop, on an arc
// back not too long to be seen whole), stacked up where the nearest is
// taken; on a longer arc back, near its source, naming its target. On an
// arc, the label's box is centred on a point of the arc, or holds the point
// near its left or right end.
function placesOf(points, t, rowY, shown) {
  const a = centre(t.from, rowY);
  const stacked = (n, y) => Array.from({ length: n }, (_, k) => y - k * (FontSize + 4));
  if (t.to === t.from + 1) return stacked(4, rowY - LabelGap - FontSize / 2).map((y) => ({ text: shown, x: a.x + Spacing / 2, y }));
  // A label over a loop clears the tops of the loops beside it.
  if (t.to === t.from) return stacked(3, points[1].y - 3).map((y) => ({ text: shown, x: a.x, y }));
  const short = t.from - t.to <= LongestNamedArc;
  const text = short ? shown : `${shown} → ${t.to}`;
  const reach = labelBox(text, a).width / 2 - 4;
  const places = (short ? AlongArc : NearSource).flatMap((s) => {
    const p = cubicAt(points, s);
    return [0, -reach, reach].map((dx) => ({ text, x: p.x + dx, y: p.y }));
  });
  // Near its source is under it, nearer to it than to any other state.
  return short ? places : places.filter((p) => Math.abs(p.x - a.x) < Spacing / 2);
}

// The label's place under its source when none of its own is free: the
// label names the target too, and goes down under the middle of its
// source, as close under the row as it is free (inside the drawing).
function placeUnder(scene, text, t, rowY, owner) {
  const a = centre(t.from, rowY);
  const { width, height } = labelBox(text, a);
  const x = Math.max(2, a.x - width / 2);
  for (let y = rowY; ; y += 2) {
    const box = { x, y, width, height };
    if (isFree(scene, box, owner)) return box;
  }
}

// The labels' texts and boxes, placed in the order of the transitions.
function placeLabels(scene, paths, transitions, rowY) {
  return transitions.map((t, i) => {
    const shown = t.bytes.map(byteLabel).join(', ');
    const place = placesOf(paths[i], t, rowY, shown).find((p) => isFree(scene, labelBox(p.text, p), i));
    const text = place === undefined ? `${shown} → ${t.to}` : place.text;
    const box = place === undefined ? placeUnder(scene, text, t, rowY, i) : labelBox(text, place);
    file(scene.solids, box, box);
    return { text, box };
  });
}

// An arrow head; the page's style colours each of the two. Its size is in
// the drawing's units, so that a lit line, which is wider, has a head only
// a little larger.
function marker(id, size) {
  return (
    `<marker id="${id}" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="${size}" markerHeight="${size}" ` +
    'markerUnits="userSpaceOnUse" orient="auto"><path d="M0,0 L10,5 L0,10 z"/></marker>'
  );
}

// The transitions a view draws: all of them, or for the view of the current
// state alone, the row's arrows forward, the arrows of that state, and the
// arrow just taken.
function shownTransitions(table, { current, taken }) {
  const all = transitionsOf(table);
  if (current === undefined) return all;
  const isTaken = (t) => taken !== undefined && t.from === taken.from && t.to === taken.to;
  return all.filter((t) => t.to === t.from + 1 || t.from === current || isTaken(t));
}

// The drawn elements that stand for a cell f[q, c] = k: the arrow q → k
// and its label, or for k = 0 the legend, which stands for every cell 0.
export function cellSelector(q, k) {
  return k === 0 ? '.legend' : `[data-from="${q}"][data-to="${k}"]`;
}

// The options of the view a step is drawn in: over LargeAutomaton states,
// where the view of the current state alone is chosen, that state's, with
// the arrow the step took into it; else the whole automaton. The step is a
// trace line { state, next }, or null before the first byte.
export function stepView(m, currentOnly, line) {
  if (m <= LargeAutomaton || !currentOnly) return {};
  if (line === null || line.next === 0) return { current: 0 };
  return { current: line.next, taken: { from: line.state, to: line.next } };
}

// The automaton laid out for a table { m, rows: [{ byte, cells }] }: the
// drawing's size; the states (centre, radius, the accepting one's inner
// radius); the start arrow's two points; each arrow drawn, with its points
// (a line's two, a cubic curve's four) and label { text, box }; and the
// legend's baseline. With
// options.current, the view of that state (options.taken, the arrow just
// taken into it).
export function layoutDiagram(table, options = {}) {
  const { m } = table;
  const transitions = shownTransitions(table, options);
  const rowY = Margin + LoopHeight + Radius;
  // The accepting state's inner circle, of radius inner.
  const states = Array.from({ length: m + 1 }, (_, q) => ({ q, ...centre(q, rowY), r: Radius, ...(q === m ? { inner: Radius - 4 } : {}) }));
  const paths = arrowPaths(transitions, rowY);
  const start = [
    { x: states[0].x - Radius - 26, y: rowY },
    { x: states[0].x - Radius - 2, y: rowY },
  ];
  const scene = sceneOf(paths, start, states);
  const labels = placeLabels(scene, paths, transitions, rowY);
  const deepest = Math.max(rowY + Radius, scene.lowest, ...labels.map((label) => label.box.y + label.box.height));
  const legendY = Math.ceil(deepest + 2 * FontSize);
  const width = Math.max(
    2 * Margin + 2 * Radius + m * Spacing,
    ...labels.map((label) => Math.ceil(label.box.x + label.box.width + LabelGap)),
  );
  const arrows = transitions.map((t, i) => ({ ...t, points: paths[i], label: labels[i] }));
  return { m, width, height: Math.ceil(legendY + FontSize), states, start, arrows, legend: { x: Margin, y: legendY } };
}

// The SVG markup of the automaton for a table { m, rows: [{ byte, cells }] };
// with options.current, a view of the row and the arrows of that state only
// (and of options.taken, the arrow just taken). The arrows come first, then
// the states, then the labels, each on a box of its own over everything;
// options.language ('ru' or 'en', English unless given) is the legend's.
export function drawDiagram(table, options = {}) {
  const { m, width, height, states, start, arrows, legend } = layoutDiagram(table, options);
  const parts = [
    `<svg xmlns="http://www.w3.org/2000/svg" class="automaton" width="${width}" height="${height}" ` +
      `viewBox="0 0 ${width} ${height}" font-size="${FontSize}" data-states="${m + 1}">`,
    `<defs>${marker('arrow-head', HeadSize)}${marker('arrow-head-lit', LitHeadSize)}</defs>`,
    `<path class="start" d="${pathOf(start)}" marker-end="url(#arrow-head)"/>`,
  ];
  const data = ({ from, to, bytes }) => `data-from="${from}" data-to="${to}" data-bytes="${bytes.join(' ')}"`;
  const title = ({ from, to, bytes }) => `<title>${escape(bytes.map((byte) => `f[${from}, '${byteLabel(byte)}'] = ${to}`).join('\n'))}</title>`;
  for (const arrow of arrows) {
    parts.push(`<g class="transition" ${data(arrow)}>${title(arrow)}<path d="${pathOf(arrow.points)}" marker-end="url(#arrow-head)"/></g>`);
  }
  for (const { q, x, y, r, inner } of states) {
    const accepting = inner !== undefined;
    const size = String(q).length >= 3 ? SmallFontSize : FontSize;
    parts.push(
      `<g class="state${accepting ? ' accepting' : ''}" data-state="${q}">` +
        `<circle cx="${x}" cy="${y}" r="${r}"/>` +
        (accepting ? `<circle class="inner" cx="${x}" cy="${y}" r="${inner}"/>` : '') +
        `<text x="${x}" y="${y + size / 2 - 2}" text-anchor="middle"` +
        `${size === FontSize ? '' : ` font-size="${size}"`}>${q}</text></g>`,
    );
  }
  for (const arrow of arrows) {
    const { text, box } = arrow.label;
    const middle = { x: round(box.x + box.width / 2), y: round(box.y + box.height / 2 + FontSize * 0.35) };
    parts.push(
      `<g class="transition-label" ${data(arrow)}>${title(arrow)}` +
        `<rect class="label-box" x="${round(box.x)}" y="${round(box.y)}" width="${round(box.width)}" ` +
        `height="${round(box.height)}" rx="2"/>` +
        `<text x="${middle.x}" y="${middle.y}" text-anchor="middle">${escape(text)}</text></g>`,
    );
  }
  parts.push(`<text class="legend" x="${legend.x}" y="${round(legend.y)}">${escape(say(options.language ?? 'en', 'legend'))}</text>`, '</svg>');
  return parts.join('\n');
}
