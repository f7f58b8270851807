// The window of a long report's lines in view. A long report is shown in a
// box whose scrolled area stands for the whole report but is at most a
// browser's tallest; the lines in view are those at the scroll position's
// share of the report. A view is
//   { count, lineHeight, height, boxHeight }:
// the report's lines, the height of one, the scrolled area's height, and the
// box's. Both directions use the same arithmetic, so that scrolling to a
// line shows that line.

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

// The scroll position that puts line k (from 0) in the middle of the window.
export function scrollToLine(view, k) {
  const { visible, last, range } = geometry(view);
  const first = Math.max(0, Math.min(last, k - Math.floor(visible / 2)));
  return last === 0 ? 0 : (first / last) * range;
}
