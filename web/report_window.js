// Which lines of the report are shown and printed. A report of up to
// WholeReportLines lines is shown whole; a longer one in a box whose
// scrolled area stands for the whole report but is at most a browser's
// tallest, the lines in view being those at the scroll position's share of
// the report. A view of it is
//   { count, lineHeight, height, boxHeight }:
// the report's lines, the height of one, the scrolled area's height, and the
// box's. Both directions use the same arithmetic, so that scrolling to a
// line shows that line.

// Up to this many lines the report is shown whole; a longer one is shown a
// screenful at a time, whatever its length.
export const WholeReportLines = 4000;
// A line longer than this is cut when shown (the heading holds all of T).
export const LongestShownLine = 3000;
// The highest the scrolled area of a long report grows (browsers cap it).
export const TallestReport = 8_000_000;
// Up to this many lines the report is printed whole; a longer one up to the
// step shown, and at most PrintedLines lines.
export const PrintWholeLines = 200;
export const PrintedLines = 3000;

// The view of a report of count lines, lines lineHeight pixels high, in a
// box boxHeight high: null for a report shown whole.
export function reportWindow(count, lineHeight, boxHeight) {
  if (count <= WholeReportLines) return null;
  return { count, lineHeight, height: Math.min(count * lineHeight, TallestReport), boxHeight };
}

// The width of the lines' area, in characters, for the widest line's bytes:
// a cut line's rest is said in a few words after it.
export function areaWidth(widest) {
  return Math.min(widest, LongestShownLine + 60) + 2;
}

// A line's bytes as shown: { bytes, cut }, the bytes shown and how many more
// the line has (0 for a line shown whole).
export function shownLine(bytes) {
  return { bytes: bytes.subarray(0, LongestShownLine), cut: Math.max(0, bytes.length - LongestShownLine) };
}

// How many lines, from the first, print: all of a short report, a longer
// one's up to the trace line of step (the lines before the trace, for a
// report without one: all), and never more than PrintedLines.
export function printedLines(report, step) {
  let end = report.lines.count;
  if (end > PrintWholeLines && report.traceStart !== null) end = report.traceStart + step;
  return Math.min(end, PrintedLines);
}

// Lines drawn at once: those the box holds and one more at either edge.
export function visibleLines(view) {
  return Math.ceil(view.boxHeight / view.lineHeight) + 2;
}

function geometry(view) {
  const visible = visibleLines(view);
  return { visible, last: Math.max(0, view.count - visible), range: Math.max(0, view.height - view.boxHeight) };
}

// The lines to draw at scroll position scrollTop: { first, end, top }, the
// lines first..end-1 placed top pixels down the scrolled area.
export function windowAt(view, scrollTop) {
  const { visible, last, range } = geometry(view);
  const scrolled = Math.max(0, Math.min(scrollTop, range));
  const first = range === 0 ? 0 : Math.min(last, Math.round((scrolled / range) * last));
  const top = Math.max(0, Math.min(scrolled, view.height - visible * view.lineHeight));
  return { first, end: Math.min(view.count, first + visible), top };
}

// The scroll position that puts line k (from 0) in the middle of the view.
export function scrollToLine(view, k) {
  const { visible, last, range } = geometry(view);
  const first = Math.max(0, Math.min(last, k - Math.floor(visible / 2)));
  return last === 0 ? 0 : (first / last) * range;
}
