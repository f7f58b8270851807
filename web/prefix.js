// The automaton from the prefix function, the lesson after the direct
// construction: π(q), for q = 1..m, is the length of the longest prefix of P
// shorter than q that is a suffix of P[0..q]. With it the table is built row
// by row, each from an earlier one: f[q, c] = q + 1 where P's next byte (its
// (q + 1)-th) is c, and otherwise f[π(q), c], a cell of the row π(q) < q
// (row 0: 1 for P's first byte, 0 for the others). It is computed from P
// alone, apart from the report's table; a test checks that the two agree on
// many patterns.

// π of P (bytes) as an array of m + 1 numbers, π(0) = 0 standing for none.
export function prefixFunction(pattern) {
  const pi = new Array(pattern.length + 1).fill(0);
  let k = 0;
  for (let q = 1; q < pattern.length; q += 1) {
    while (k > 0 && pattern[k] !== pattern[q]) k = pi[k];
    if (pattern[k] === pattern[q]) k += 1;
    pi[q + 1] = k;
  }
  return pi;
}

// The table from π for the bytes of the report's grid (in its order):
// { pi, rows }, rows[q] = { q, from, next, cells }: from the row it copies
// (π(q), null for row 0), next P's next byte (null for the accepting state),
// cells[i] = { k, rule } for bytes[i], the rule 'next' (q + 1), 'copied'
// (from the row from) or 'zero' (row 0).
export function automatonFromPrefix(pattern, bytes) {
  const m = pattern.length;
  const pi = prefixFunction(pattern);
  const rows = [];
  for (let q = 0; q <= m; q += 1) {
    const next = q < m ? pattern[q] : null;
    const from = q === 0 ? null : pi[q];
    const cells = bytes.map((byte, i) => {
      if (byte === next) return { k: q + 1, rule: 'next' };
      if (from === null) return { k: 0, rule: 'zero' };
      return { k: rows[from].cells[i].k, rule: 'copied' };
    });
    rows.push({ q, from, next, cells });
  }
  return { pi, rows };
}

// Patterns up to this long show every row built so far; longer ones the row
// and the earlier row it copies from.
export const AllRowsUpTo = 15;

// The rows shown while row q is explained, in order.
export function shownRows(automaton, q) {
  const { from } = automaton.rows[q];
  if (automaton.rows.length <= AllRowsUpTo + 1) return Array.from({ length: q + 1 }, (_, i) => i);
  return from === null ? [q] : [from, q];
}

// The sentence of row q, a message; quoted writes a byte as the sentences do.
export function rowMessage(automaton, q, quoted) {
  const { from, next } = automaton.rows[q];
  if (from === null) return next === null ? ['prefixRowEmpty'] : ['prefixRowZero', quoted(next)];
  if (next === null) return ['prefixRowLast', q, from];
  return ['prefixRow', q, quoted(next), from];
}

// The row explained after a move ('next', 'previous', 'first', 'last') from q.
export function moveRow(automaton, q, move) {
  const last = automaton.rows.length - 1;
  if (move === 'first') return 0;
  if (move === 'last') return last;
  if (move === 'next') return Math.min(last, q + 1);
  if (move === 'previous') return Math.max(0, q - 1);
  return q;
}
