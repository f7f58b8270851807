// The construction of a cell candidate by candidate, as the report
// describes it: for f[q, c] the candidates are the prefixes P[0..k] from
// k = min(m, q + 1) down; each is laid under the end of the string P[0..q]c
// and compared from its last byte leftwards (its k-th byte against c first,
// then the bytes before it), and the first that agrees in every byte is the
// cell's value; where none does, k reaches 0. The walk depends on P alone,
// not on T; a test checks that it ends at the report's cell, on every cell
// of many patterns.

// The walk of the cell f[q, byte] for the pattern P (bytes):
//   pattern, q, byte: what it was asked for;
//   string: the bytes of P[0..q]c;
//   first: the first candidate's k;
//   candidates: the ones tried, in order, { k, offset, mismatch }: offset the
//     column of P[0..q]c that P[0..k] starts under, mismatch the column of
//     the first byte that differs (from the right) or null for the one that
//     fits, which is the last tried;
//   k: the length found, 0 where no candidate fits.
export function candidateWalk(pattern, q, byte) {
  const string = [...pattern.subarray(0, q), byte];
  const first = Math.min(pattern.length, q + 1);
  const candidates = [];
  for (let k = first; k >= 1; k -= 1) {
    const offset = string.length - k;
    let mismatch = null;
    for (let i = string.length - 1; i >= offset && mismatch === null; i -= 1) {
      if (string[i] !== pattern[i - offset]) mismatch = i;
    }
    candidates.push({ k, offset, mismatch });
    if (mismatch === null) return { pattern, q, byte, string, first, candidates, k };
  }
  return { pattern, q, byte, string, first, candidates, k: 0 };
}

// The walk's stops, which a student steps through: each candidate, and, where
// none fits, the end at k = 0.
export const walkStops = (walk) => walk.candidates.length + (walk.k === 0 ? 1 : 0);

// A string longer than this shows each candidate compactly: only the columns
// near its first mismatch (for the one that fits, near its two ends).
export const CompactFrom = 24;
const Near = 3;

// The columns of P[0..q]c a candidate shows, as ranges [from, to] in order
// with gaps between them: all of them for a short string.
export function shownColumns(walk, candidate) {
  const last = walk.string.length - 1;
  if (walk.string.length <= CompactFrom) return [[0, last]];
  const around = (i) => [Math.max(0, i - Near), Math.min(last, i + Near)];
  if (candidate.mismatch !== null) return [around(candidate.mismatch)];
  const [start, end] = [around(candidate.offset), around(last)];
  return start[1] + 1 >= end[0] ? [[start[0], end[1]]] : [start, end];
}

// What a column of a candidate's comparison is: 'mismatch' for the first byte
// that differs, 'matched' for the bytes compared before it, which agree, and
// '' for the bytes not compared (left of the mismatch, or outside P[0..k]).
export function columnKind(candidate, i) {
  if (i < candidate.offset) return '';
  if (candidate.mismatch === null || i > candidate.mismatch) return 'matched';
  return i === candidate.mismatch ? 'mismatch' : '';
}

// The sentence of a candidate, a message: at its first mismatch, the
// position in P (from 1), P's byte there and the string's byte above it; or
// the fit. quoted writes a byte as the sentences quote it.
export function candidateMessage(walk, candidate, quoted) {
  if (candidate.mismatch === null) return ['walkFits', candidate.k, walk.q, quoted(walk.byte)];
  const j = candidate.mismatch - candidate.offset;
  return ['walkMismatch', candidate.k, j + 1, quoted(walk.pattern[j]), quoted(walk.string[candidate.mismatch])];
}

// The stops of a walk shown: null for all of them, else how many, from 1.
// A move ('step', 'next', 'previous', 'first', 'last', 'all') gives the next.
export function moveWalk(walk, at, move) {
  const stops = walkStops(walk);
  if (move === 'all') return null;
  if (move === 'step') return at ?? 1;
  if (move === 'first') return 1;
  if (move === 'last') return stops;
  const now = at === null ? stops : at;
  if (move === 'next') return Math.min(stops, now + 1);
  if (move === 'previous') return Math.max(1, now - 1);
  return at;
}

// The move a key makes in the walk's panel, or null.
export function walkKey(key) {
  return { ArrowRight: 'next', ArrowDown: 'next', ArrowLeft: 'previous', ArrowUp: 'previous', Home: 'first', End: 'last' }[key] ?? null;
}

// What the walk's panel shows: the candidates shown, whether the end at
// k = 0 is, and which controls can be used.
export function walkShown(walk, at) {
  const stops = walkStops(walk);
  const n = at === null ? stops : at;
  return {
    candidates: walk.candidates.slice(0, n),
    none: walk.k === 0 && n === stops,
    stepping: at !== null,
    previous: (at ?? 0) > 1,
    next: at !== null && at < stops,
  };
}
