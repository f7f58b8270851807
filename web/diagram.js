// Drawing the automaton from the report's table: the states 0..m as circles
// in a row, the accepting state m with a double circle, and one arrow for
// each pair of states that a cell f[q, c] other than 0 joins, labelled with
// all the bytes that take it ("a, b"). Arrows forward run along the row,
// arrows back and to the same state are arcs; the cells equal to 0 are the
// legend's "every other byte → 0". The result is SVG markup whose elements
// carry the states and transitions they draw (data-state, data-from,
// data-to, data-bytes), so that a page can light them and a test can read them.

import { decodeText } from './encoding.js';

const Radius = 18;
const Spacing = 84; // between the centres of neighbouring states
const Margin = 36;
const LoopHeight = 46; // space above the row for the arcs to the same state
const LabelGap = 6;
const FontSize = 13;
// The longest arc back, in states, that is named at its middle.
const LongestNamedArc = 6;

// How a byte is shown on an arrow or in the text: its Windows-1251 character,
// a visible sign for a space or a control byte, or its code in hexadecimal.
export function byteLabel(byte) {
  if (byte === 0x20) return '␣';
  if (byte < 0x20) return String.fromCharCode(0x2400 + byte);
  if (byte === 0x7f) return '␡';
  const character = decodeText(Uint8Array.of(byte));
  return /^[\p{L}\p{N}\p{P}\p{S}]$/u.test(character) ? character : `0x${byte.toString(16).toUpperCase()}`;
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

function arrowPath(from, to, rowY) {
  const a = centre(from, rowY);
  const b = centre(to, rowY);
  if (to === from + 1) {
    return {
      d: `M${a.x + Radius},${rowY} L${b.x - Radius - 2},${rowY}`,
      labelX: (a.x + b.x) / 2,
      labelY: rowY - LabelGap,
    };
  }
  if (to === from) {
    const top = rowY - Radius - LoopHeight + 8;
    return {
      d: `M${a.x - 7},${rowY - Radius + 1} C${a.x - 30},${top} ${a.x + 30},${top} ${a.x + 8},${rowY - Radius - 2}`,
      labelX: a.x,
      labelY: top + 4,
    };
  }
  // Back: leave from the bottom of the source, arrive at the bottom of the target.
  const depth = arcDepth(from - to);
  const y = rowY + Radius;
  const d = `M${a.x - 5},${y - 1} C${a.x - 5},${y + depth} ${b.x + 5},${y + depth} ${b.x + 5},${y + 2}`;
  // A short arc is named at its lowest point; a long one, whose ends do not
  // fit on one screen, under its source, with the state it leads to.
  if (from - to <= LongestNamedArc) return { d, labelX: (a.x + b.x) / 2, labelY: y + depth * 0.75 + FontSize / 2 - 2 };
  return { d, labelX: a.x - 9, labelY: y + FontSize + 4, anchor: 'end', target: to };
}

// An arrow head; the page's style colours each of the two.
function marker(id) {
  return (
    `<marker id="${id}" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="7" markerHeight="7" orient="auto">` +
    '<path d="M0,0 L10,5 L0,10 z"/></marker>'
  );
}

// The SVG markup of the automaton for a table { m, rows: [{ byte, cells }] }.
export function drawDiagram(table) {
  const { m } = table;
  const transitions = transitionsOf(table);
  const rowY = Margin + LoopHeight + Radius;
  const deepest = Math.max(0, ...transitions.filter((t) => t.to < t.from).map((t) => arcDepth(t.from - t.to)));
  const legendY = rowY + Radius + deepest * 0.75 + 2 * FontSize + 12;
  const width = 2 * Margin + 2 * Radius + m * Spacing;
  const height = legendY + FontSize;
  const parts = [
    `<svg xmlns="http://www.w3.org/2000/svg" class="automaton" width="${width}" height="${height}" ` +
      `viewBox="0 0 ${width} ${height}" font-size="${FontSize}" data-states="${m + 1}">`,
    `<defs>${marker('arrow-head')}${marker('arrow-head-lit')}</defs>`,
  ];
  const start = centre(0, rowY);
  parts.push(
    `<path class="start" d="M${start.x - Radius - 26},${rowY} L${start.x - Radius - 2},${rowY}" marker-end="url(#arrow-head)"/>`,
  );
  const namedUnder = new Map(); // per source, the long arcs named under it so far
  for (const { from, to, bytes } of transitions) {
    const path = arrowPath(from, to, rowY);
    if (path.target !== undefined) {
      const above = namedUnder.get(from) ?? 0;
      namedUnder.set(from, above + 1);
      path.labelY += above * (FontSize + 3);
    }
    const shown = bytes.map(byteLabel).join(', ');
    const label = escape(path.target === undefined ? shown : `${shown} → ${path.target}`);
    const title = escape(bytes.map((byte) => `f[${from}, '${byteLabel(byte)}'] = ${to}`).join('\n'));
    parts.push(
      `<g class="transition" data-from="${from}" data-to="${to}" data-bytes="${bytes.join(' ')}">` +
        `<title>${title}</title><path d="${path.d}" marker-end="url(#arrow-head)"/>` +
        `<text x="${path.labelX}" y="${path.labelY}" text-anchor="${path.anchor ?? 'middle'}">${label}</text></g>`,
    );
  }
  for (let q = 0; q <= m; q += 1) {
    const { x, y } = centre(q, rowY);
    const accepting = q === m;
    parts.push(
      `<g class="state${accepting ? ' accepting' : ''}" data-state="${q}">` +
        `<circle cx="${x}" cy="${y}" r="${Radius}"/>` +
        (accepting ? `<circle class="inner" cx="${x}" cy="${y}" r="${Radius - 4}"/>` : '') +
        `<text x="${x}" y="${y + FontSize / 2 - 2}" text-anchor="middle">${q}</text></g>`,
    );
  }
  parts.push(`<text class="legend" x="${Margin}" y="${legendY}">every other byte → 0</text>`, '</svg>');
  return parts.join('\n');
}
