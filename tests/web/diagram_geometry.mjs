// The geometry of a drawn automaton, read back from its SVG, for the tests
// that check what covers what: each arrow's path as a polyline that follows
// its curve to within a twentieth of a pixel, the head drawn at its end, its
// label's box, and the states' circles.

// A lit arrow's head, the largest one drawn: its tip stands this far past
// the path's end, its base this far back, and it is this wide on either side.
const HeadTip = 1;
const HeadBack = 9;
const HeadHalfWidth = 5;
// Half the width of a lit arrow's line, by which it reaches past its path.
export const LitHalfWidth = 1.5;
// How far a flattened curve may stray from the true one.
const Flatness = 0.1;

const attributePatterns = new Map();
const attributePattern = (name) => {
  if (!attributePatterns.has(name)) attributePatterns.set(name, new RegExp(` ${name}="([^"]+)"`));
  return attributePatterns.get(name);
};
const numbers = (attributes, names) => names.map((name) => Number(attributes.match(attributePattern(name))[1]));
const point = (text) => {
  const [x, y] = text.split(',').map(Number);
  return { x, y };
};

// The points of a path "M x,y L x,y" or "M x,y C x,y x,y x,y".
const pathPoints = (d) => d.match(/-?[\d.]+,-?[\d.]+/g).map(point);

const middle = (a, b) => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });

// How far p lies from the line through a and b (from a, where they meet).
function offLine(p, a, b) {
  const length = Math.hypot(b.x - a.x, b.y - a.y);
  if (length === 0) return Math.hypot(p.x - a.x, p.y - a.y);
  return Math.abs((b.x - a.x) * (a.y - p.y) - (a.x - p.x) * (b.y - a.y)) / length;
}

// A cubic Bézier curve as a polyline, split in halves until each piece's
// control points lie within Flatness of its chord (then so does the piece).
function flattenCubic([p0, p1, p2, p3], out) {
  if (Math.max(offLine(p1, p0, p3), offLine(p2, p0, p3)) <= Flatness) {
    out.push(p3);
    return;
  }
  const [a, b, c] = [middle(p0, p1), middle(p1, p2), middle(p2, p3)];
  const [d, e] = [middle(a, b), middle(b, c)];
  const f = middle(d, e);
  flattenCubic([p0, a, d, f], out);
  flattenCubic([f, e, c, p3], out);
}

export function polyline(points) {
  if (points.length === 2) return points;
  const out = [points[0]];
  flattenCubic(points, out);
  return out;
}

// The outline of the head at the end of a path whose last two points are given.
function head(before, end) {
  const length = Math.hypot(end.x - before.x, end.y - before.y);
  const u = { x: (end.x - before.x) / length, y: (end.y - before.y) / length };
  const tip = { x: end.x + HeadTip * u.x, y: end.y + HeadTip * u.y };
  const base = { x: end.x - HeadBack * u.x, y: end.y - HeadBack * u.y };
  const side = { x: -u.y * HeadHalfWidth, y: u.x * HeadHalfWidth };
  const left = { x: base.x + side.x, y: base.y + side.y };
  const right = { x: base.x - side.x, y: base.y - side.y };
  return [tip, left, right, tip];
}

// What an SVG draws: its size, the states' outer circles, the start arrow,
// and for each arrow its states, path (its points and as a polyline) and
// label with its box; a label's parts may stand in the arrow's group or in
// a group of their own.
export function readDrawing(svg) {
  const [width, height] = numbers(svg.match(/<svg([^>]*)>/)[1], ['width', 'height']);
  const circles = [...svg.matchAll(/data-state="(\d+)"><circle([^>]*)\/>/g)].map(([, q, a]) => {
    const [x, y, r] = numbers(a, ['cx', 'cy', 'r']);
    return { q: Number(q), x, y, r };
  });
  const arrows = new Map();
  for (const [, from, to, inner] of svg.matchAll(/<g class="transition[^"]*" data-from="(\d+)" data-to="(\d+)"[^>]*>(.*?)<\/g>/gs)) {
    const key = `${from} ${to}`;
    if (!arrows.has(key)) arrows.set(key, { from: Number(from), to: Number(to) });
    const arrow = arrows.get(key);
    const path = inner.match(/<path d="([^"]*)"/);
    if (path) arrow.points = pathPoints(path[1]);
    const rect = inner.match(/<rect class="label-box"([^>]*)\/>/);
    if (rect) {
      const [x, y, w, h] = numbers(rect[1], ['x', 'y', 'width', 'height']);
      arrow.box = { x, y, width: w, height: h };
    }
    const text = inner.match(/<text [^>]*>([^<]*)<\/text>/);
    if (text) arrow.label = text[1];
  }
  for (const arrow of arrows.values()) arrow.line = polyline(arrow.points);
  const start = pathPoints(svg.match(/<path class="start" d="([^"]*)"/)[1]);
  return { width, height, circles, arrows: [...arrows.values()], start };
}

// Whether the segment a-b passes through the inside of box.
export function segmentMeetsBox(a, b, box) {
  let [t0, t1] = [0, 1];
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const sides = [
    [-dx, a.x - box.x],
    [dx, box.x + box.width - a.x],
    [-dy, a.y - box.y],
    [dy, box.y + box.height - a.y],
  ];
  for (const [p, q] of sides) {
    if (p === 0) {
      if (q <= 0) return false;
    } else {
      const t = q / p;
      if (p < 0) t0 = Math.max(t0, t);
      else t1 = Math.min(t1, t);
    }
  }
  return t0 < t1;
}

const grown = (box, by) => ({ x: box.x - by, y: box.y - by, width: box.width + 2 * by, height: box.height + 2 * by });
const boxesOverlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
const boundsOf = (points) => {
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  return { x: Math.min(...xs), y: Math.min(...ys), width: Math.max(...xs) - Math.min(...xs), height: Math.max(...ys) - Math.min(...ys) };
};
const boundsMeet = (a, b) => a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;

// A polyline in runs of a few segments, each with its bounds, so that a box
// is tried against the segments of the runs it reaches only.
function runsOf(line) {
  const runs = [];
  for (let i = 0; i + 1 < line.length; i += 16) {
    const points = line.slice(i, i + 17);
    runs.push({ points, bounds: boundsOf(points) });
  }
  return runs;
}

// A line as runs, with the bounds of the whole line.
function linesWithBounds(lines) {
  return lines.map((line) => ({ runs: runsOf(line), bounds: boundsOf(line) }));
}

// Whether a line passes through the inside of box.
const lineMeets = ({ runs, bounds }, box) =>
  boundsMeet(bounds, box) &&
  runs.some((run) => boundsMeet(run.bounds, box) && run.points.some((p, i) => i > 0 && segmentMeetsBox(run.points[i - 1], p, box)));

// The lines an arrow drawn draws: its path and its head.
function arrowLines({ points, line }) {
  return [line, head(points[points.length - 2], points[points.length - 1])];
}

// Whether an arrow's path passes through the inside of box.
export const pathMeets = (arrow, box) => arrow.line.some((p, i) => i > 0 && segmentMeetsBox(arrow.line[i - 1], p, box));

// For each arrow of a drawing read whose label is covered, what covers it:
// another arrow's path, any arrow's head, its own too (as wide as a lit
// one), the start arrow, or another label.
export function coveredLabels(drawing) {
  const { arrows, start } = drawing;
  const lines = arrows.map((arrow) => linesWithBounds(arrowLines(arrow)));
  const startLines = linesWithBounds([start, head(start[0], start[1])]);
  const covered = [];
  arrows.forEach((arrow, i) => {
    const box = grown(arrow.box, LitHalfWidth);
    const by = [];
    arrows.forEach((other, j) => {
      const [path, head] = lines[j];
      if (j !== i && lineMeets(path, box)) by.push(`the arrow ${other.from} → ${other.to}`);
      if (lineMeets(head, box)) by.push(`the head of ${other.from} → ${other.to}`);
      if (j !== i && boxesOverlap(arrow.box, other.box)) by.push(`the label of ${other.from} → ${other.to}`);
    });
    if (startLines.some((line) => lineMeets(line, box))) by.push('the start arrow');
    if (by.length > 0) covered.push({ arrow: `${arrow.from} → ${arrow.to}`, by });
  });
  return covered;
}
