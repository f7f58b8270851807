// The page's links: index.html?t=…&p=… fills the fields with T and P
// (percent-encoded UTF-8) and runs them; &step=N then opens step N, and
// &practice=cells|steps a practice. Results of a file that the fields cannot
// show have no link.

import { sourceFields } from './session.js';
import { practiceModeOf } from './practice.js';

// The page's address without its query and fragment.
export function pageAddress(href) {
  return href.split(/[?#]/)[0];
}

// The link to the page with T and P in the fields, and the step to open
// (none for 0) or the practice (a mode, or none for null).
export function fieldsLink(page, text, pattern, { step = 0, practice = null } = {}) {
  let link = `${page}?t=${encodeURIComponent(text)}&p=${encodeURIComponent(pattern)}`;
  if (step > 0) link += `&step=${step}`;
  if (practice !== null) link += `&practice=${practice}`;
  return link;
}

// The link that "Copy link" gives for the fields' text and pattern, with the
// step shown unless the results are stale; null when the results shown are
// of a file that the fields cannot show, which has no link.
export function linkFor(session, page, text, pattern, step = 0) {
  const { shown } = session;
  if (shown !== null && sourceFields(shown) === null) return null;
  return fieldsLink(page, text, pattern, { step: session.stale ? 0 : step });
}

// A link that opens a practice of a mode on T and P (the fields' texts).
export function practiceLink(base, text, pattern, mode) {
  return fieldsLink(base, text, pattern, { practice: mode });
}

// What a link's query asks for: null when it names neither T nor P, else
// { text, pattern, step, practice }: the step to open (0 for none) and the
// practice mode (null for none).
export function linkRequest(params) {
  if (!params.has('t') && !params.has('p')) return null;
  const step = Number(params.get('step'));
  return {
    text: params.get('t') ?? '',
    pattern: params.get('p') ?? '',
    step: Number.isInteger(step) ? Math.max(0, step) : 0,
    practice: practiceModeOf(params),
  };
}
