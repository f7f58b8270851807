// What the trace's panel says of a step: the sentence of the step, the
// window of the text T around its byte (at a match, the occurrence from
// its start), and the list of matches to jump to. A line is the step's
// trace line as readTraceLine gives it, or null before the first byte.

import { readTraceLine } from './report.js';
import { byteLabel } from './diagram.js';

// How many bytes of T stand either side of the step's byte, and how far back
// at most a match is shown from its start.
export const TextAround = 24;
export const LongestMatchShown = 120;
// How many matches are listed.
export const ListedMatches = 50;

// The sentence of step (from 0) as messages to say one after another, and
// whether it is a match.
export function stepSentence(report, step, line) {
  if (line === null) return { messages: [['stepBefore', report.steps]], match: false };
  const messages = [['step', step, report.steps, line.position, byteLabel(line.byte), line.state, line.next]];
  if (line.match !== null) messages.push(['stepMatch', report.m, line.match]);
  return { messages, match: line.match !== null };
}

// The bytes of a text of n bytes shown around the step: { at, from, to,
// matchFrom }, the step's position (0 before the first byte), the first and
// last position shown, and where the occurrence that ends at the step
// starts (null at no match). The occurrence T[s..at] is shown from s where
// that is not too far back.
export function stripWindow(n, line) {
  const at = line === null ? 0 : line.position;
  const matchFrom = line === null ? null : line.match;
  const back = matchFrom === null ? TextAround : Math.max(TextAround, Math.min(at - matchFrom, LongestMatchShown));
  return { at, from: Math.max(1, at - back), to: Math.min(n, Math.max(at, 1) + TextAround), matchFrom };
}

// The list of matches: { heading, items, more }, the heading's message, the
// first ListedMatches matches as { step, position } (where the occurrence
// starts), and the message on the rest, or null.
export function matchList(report) {
  const total = report.matches.length;
  const items = [...report.matches.subarray(0, ListedMatches)].map((step, i) => ({ step, position: readTraceLine(report, step).match, number: i + 1 }));
  return {
    heading: total === 0 ? ['noMatch'] : ['matchesFrom', total],
    items,
    more: total > ListedMatches ? ['moreMatches', total - ListedMatches] : null,
  };
}

// How many matches a report's trace shows, or null for a report without one.
export function matchCount(report) {
  return report.traceStart === null ? null : report.matches.length;
}
