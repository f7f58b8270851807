// The page's lessons on the construction under node: the walk of a cell
// candidate by candidate, checked against a slow, plain version and against
// the console program's table on every cell of many patterns; and the
// automaton built from the prefix function, checked against the same tables.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { readReport } from '../../web/report.js';
import { quotedByte } from '../../web/derivation.js';
import { sayMessage } from '../../web/messages.js';
import {
  CompactFrom,
  candidateMessage,
  candidateWalk,
  columnKind,
  moveWalk,
  shownColumns,
  walkKey,
  walkShown,
  walkStops,
} from '../../web/walk.js';
import { AllRowsUpTo, automatonFromPrefix, moveRow, prefixFunction, rowMessage, shownRows } from '../../web/prefix.js';
import { LineBytes, inputOf, latin1, runConsole } from './support.mjs';

// Patterns of many shapes: the worked example, periodic ones, a random set
// over two and three letters (a fixed LCG), the longest one and all bytes.
function patterns() {
  const list = ['a', 'ab', 'aab', 'ababaca', 'aaaa', 'abcabcab', 'ананас', 'aabaabaaab'.repeat(40), 'abacabadabacaba'];
  let seed = 12345;
  for (let n = 0; n < 40; n += 1) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    const letters = n % 2 === 0 ? 'ab' : 'abc';
    let p = '';
    for (let i = 0; i < 1 + (seed % 14); i += 1) {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      p += letters[(seed >> 16) % letters.length];
    }
    list.push(p);
  }
  return list.map((p) => latin1(p)).concat([Uint8Array.from([1, 2, 3, 255, 2]), Uint8Array.from(LineBytes.slice(0, 40))]);
}
const cases = patterns().map((P) => ({ P, report: readReport(runConsole(inputOf('ab', P)).output) }));

// The walk the plain way: each k from min(m, q + 1) down, P[0..k] set beside
// the last k bytes of P[0..q]c, the first mismatch looked for from the right.
function slowWalk(P, q, c) {
  const s = [...P.slice(0, q), c];
  const tried = [];
  for (let k = Math.min(P.length, q + 1); k > 0; k -= 1) {
    const tail = s.slice(s.length - k);
    const prefix = [...P.slice(0, k)];
    const fromRight = tail.reverse().findIndex((b, i) => b !== prefix[k - 1 - i]);
    tried.push({ k, offset: s.length - k, mismatch: fromRight === -1 ? null : s.length - 1 - fromRight });
    if (fromRight === -1) return { tried, k };
  }
  return { tried, k: 0 };
}

test('walk: on every cell of many patterns the candidates tried, their first mismatch, and the end at the report’s cell', () => {
  for (const { P, report } of cases) {
    const m = P.length;
    assert.equal(report.m, m);
    for (const { byte, cells } of report.table.rows) {
      for (let q = 0; q <= m; q += 1) {
        const where = `P of ${m} bytes, f[${q}, ${byte}]`;
        const walk = candidateWalk(P, q, byte);
        const slow = slowWalk(P, q, byte);
        assert.equal(walk.k, cells[q], `${where}: the report's cell`);
        assert.equal(walk.k, slow.k, where);
        assert.deepEqual(walk.candidates, slow.tried, `${where}: the candidates`);
        assert.deepEqual(walk.string, [...P.slice(0, q), byte], `${where}: P[0..q]c`);
        assert.equal(walk.first, Math.min(m, q + 1), where);
        assert.equal(walkStops(walk), slow.tried.length + (slow.k === 0 ? 1 : 0), where);
      }
    }
  }
});

const ababaca = latin1('ababaca');
const [a, b, c] = [0x61, 0x62, 0x63];

test('walk: f[5, ‘b’] of ababaca tries 6, 5 and 4, each sentence in the report’s words', () => {
  const walk = candidateWalk(ababaca, 5, b);
  assert.deepEqual(walk.candidates, [
    { k: 6, offset: 0, mismatch: 5 },
    { k: 5, offset: 1, mismatch: 5 },
    { k: 4, offset: 2, mismatch: null },
  ]);
  const say = (lang) => walk.candidates.map((candidate) => sayMessage(lang, candidateMessage(walk, candidate, quotedByte)));
  assert.deepEqual(say('ru'), [
    "k = 6: 6-й байт префикса P[0..6] — 'c', а над ним в строке — 'b': не подходит.",
    "k = 5: 5-й байт префикса P[0..5] — 'a', а над ним в строке — 'b': не подходит.",
    "k = 4: префикс P[0..4] совпадает с концом строки P[0..5]'b' — подходит, поэтому f[5, 'b'] = 4.",
  ]);
  assert.deepEqual(say('en'), [
    "k = 6: byte 6 of the prefix P[0..6] is 'c', but above it the string has 'b': no.",
    "k = 5: byte 5 of the prefix P[0..5] is 'a', but above it the string has 'b': no.",
    "k = 4: the prefix P[0..4] agrees with the end of the string P[0..5]'b': it fits, so f[5, 'b'] = 4.",
  ]);
  // f[2, 'b']: 3 misses at its last byte, 2 at its first (a pair), 1 at its only one; then k = 0.
  const none = candidateWalk(ababaca, 2, b);
  assert.deepEqual(none.candidates.map((x) => [x.k, x.mismatch]), [[3, 2], [2, 1], [1, 2]]);
  assert.equal(none.k, 0);
  assert.equal(sayMessage('ru', candidateMessage(none, none.candidates[1], quotedByte)), "k = 2: 1-й байт префикса P[0..2] — 'a', а над ним в строке — 'b': не подходит.");
  // The accepting state's row starts at m, never m + 1; state 0 at 1.
  assert.equal(candidateWalk(ababaca, 7, a).first, 7);
  assert.deepEqual(candidateWalk(ababaca, 0, c).candidates, [{ k: 1, offset: 0, mismatch: 0 }]);
});

test('walk: which bytes a candidate marks, and a long string shown near its mismatch and its ends', () => {
  const walk = candidateWalk(ababaca, 5, b);
  const kinds = (candidate) => walk.string.map((_, i) => columnKind(candidate, i));
  assert.deepEqual(kinds(walk.candidates[0]), ['', '', '', '', '', 'mismatch'], 'the last byte differs first');
  assert.deepEqual(kinds(walk.candidates[2]), ['', '', 'matched', 'matched', 'matched', 'matched'], 'the one that fits');
  const pair = candidateWalk(ababaca, 2, b).candidates[1];
  assert.deepEqual([0, 1, 2].map((i) => columnKind(pair, i)), ['', 'mismatch', 'matched'], 'bytes compared before the mismatch agree');
  assert.deepEqual(shownColumns(walk, walk.candidates[0]), [[0, 5]], 'a short string is shown whole');
  assert.equal(columnKind(candidateWalk(ababaca, 0, a).candidates[0], 0), 'matched', 'a fit from the first column');
  const atLimit = candidateWalk(latin1('a'.repeat(CompactFrom)), CompactFrom - 1, b);
  assert.deepEqual(shownColumns(atLimit, atLimit.candidates[0]), [[0, CompactFrom - 1]], `${CompactFrom} bytes are still shown whole`);

  const P = latin1(`${'a'.repeat(40)}b`);
  const long = candidateWalk(P, 40, a);
  assert.ok(long.string.length > CompactFrom);
  // 41 is P[0..41], which ends in b: it differs at its last byte, column 40.
  assert.deepEqual(shownColumns(long, long.candidates[0]), [[37, 40]]);
  assert.deepEqual(long.candidates[1], { k: 40, offset: 1, mismatch: null });
  assert.deepEqual(shownColumns(long, long.candidates[1]), [[0, 4], [37, 40]], 'the fit near its start and its end');
  // P = a{20} b a{10}, f[30, 'b']: P[0..21] ends in b, and agrees from the right up to column 20.
  const middle = candidateWalk(latin1(`${'a'.repeat(20)}b${'a'.repeat(10)}`), 30, b);
  assert.deepEqual(middle.candidates[10], { k: 21, offset: 10, mismatch: 20 });
  assert.deepEqual(shownColumns(middle, middle.candidates[10]), [[17, 23]], 'a mismatch inside: its neighbours both sides');
  // A fit of 8 bytes at the end of 36: its two ends' neighbourhoods touch, one piece.
  const touching = candidateWalk(latin1(`abcdefgh${'z'.repeat(20)}abcdefgX`), 35, 0x68);
  assert.deepEqual(touching.candidates.at(-1), { k: 8, offset: 28, mismatch: null });
  assert.deepEqual(shownColumns(touching, touching.candidates.at(-1)), [[25, 35]]);
  const whole = candidateWalk(latin1('a'.repeat(30)), 29, a);
  assert.deepEqual(shownColumns(whole, whole.candidates[0]), [[0, 3], [26, 29]], 'P[0..30] fits, shown at its two ends');
  const short = candidateWalk(latin1(`ab${'c'.repeat(23)}`), 25, a);
  assert.deepEqual(short.candidates.at(-1), { k: 1, offset: 25, mismatch: null });
  assert.deepEqual(shownColumns(short, short.candidates.at(-1)), [[22, 25]], 'a short fit: its two ends in one piece');
});

test('walk: stepped through stop by stop, or all at once; the keys that step', () => {
  const walk = candidateWalk(ababaca, 5, b); // three stops: 6, 5, 4
  const none = candidateWalk(ababaca, 2, b); // four: 3, 2, 1, then k = 0
  const rows = [
    { walk, at: null, move: 'step', next: 1 },
    { walk, at: 2, move: 'step', next: 2 },
    { walk, at: 1, move: 'next', next: 2 },
    { walk, at: 3, move: 'next', next: 3 },
    { walk, at: null, move: 'next', next: 3 },
    { walk, at: 2, move: 'previous', next: 1 },
    { walk, at: 1, move: 'previous', next: 1 },
    { walk, at: null, move: 'previous', next: 2 },
    { walk, at: 3, move: 'first', next: 1 },
    { walk, at: 1, move: 'last', next: 3 },
    { walk: none, at: 1, move: 'last', next: 4 },
    { walk, at: 2, move: 'all', next: null },
    { walk, at: 2, move: 'sideways', next: 2 },
  ];
  for (const row of rows) assert.equal(moveWalk(row.walk, row.at, row.move), row.next, `${row.move} from ${row.at}`);
  const ks = (shown) => shown.candidates.map((x) => x.k);
  assert.deepEqual(walkShown(walk, null), { candidates: walk.candidates, none: false, stepping: false, previous: false, next: false });
  assert.deepEqual([ks(walkShown(walk, 1)), walkShown(walk, 1).stepping, walkShown(walk, 1).previous, walkShown(walk, 1).next], [[6], true, false, true]);
  assert.deepEqual([ks(walkShown(walk, 3)), walkShown(walk, 3).previous, walkShown(walk, 3).next], [[6, 5, 4], true, false]);
  assert.deepEqual([ks(walkShown(none, 3)), walkShown(none, 3).none], [[3, 2, 1], false], 'k = 0 is a stop of its own');
  assert.deepEqual([walkShown(none, 4).none, walkShown(none, null).none, walkShown(walk, null).none], [true, true, false]);
  const keys = ['ArrowRight', 'ArrowDown', 'ArrowLeft', 'ArrowUp', 'Home', 'End', 'Enter'];
  assert.deepEqual(keys.map(walkKey), ['next', 'next', 'previous', 'previous', 'first', 'last', null]);
});

test('walk: what P[0..q] means and where the candidates start, said once above them', () => {
  const rows = [
    [['walkMeaning', 0], 'P[0..0] — пустой префикс образца P, и строка P[0..0]c — это один байт c. Значение f[q, c] зависит только от образца P, а не от текста T.'],
    [['walkMeaning', 1], 'P[0..1] — префикс образца P длины 1, то есть его первый байт; P[0..1]c — они и за ними байт c. Значение f[q, c] зависит только от образца P, а не от текста T.'],
    [['walkMeaning', 5], 'P[0..5] — префикс образца P длины 5, то есть его первые 5\u00a0байт; P[0..5]c — они и за ними байт c. Значение f[q, c] зависит только от образца P, а не от текста T.'],
    [['walkMeaning', 3], 'P[0..3] — префикс образца P длины 3, то есть его первые 3\u00a0байта; P[0..3]c — они и за ними байт c. Значение f[q, c] зависит только от образца P, а не от текста T.'],
    [['walkMeaning', 21], 'P[0..21] — префикс образца P длины 21, то есть его первый 21\u00a0байт; P[0..21]c — они и за ними байт c. Значение f[q, c] зависит только от образца P, а не от текста T.'],
    [['walkNone', 2, "'b'"], "k = 0: ни один префикс не подошёл, поэтому f[2, 'b'] = 0."],
  ];
  for (const [message, text] of rows) assert.equal(sayMessage('ru', message), text, message.join(' '));
  assert.equal(
    sayMessage('en', ['walkMeaning', 0]),
    'P[0..0] is the empty prefix of the pattern P, and the string P[0..0]c is the byte c alone. The value f[q, c] depends only on the pattern P, not on the text T.',
  );
  assert.match(sayMessage('en', ['walkMeaning', 1]), /^P\[0\.\.1\] is the prefix of the pattern P of length 1, its first byte;/);
  assert.match(sayMessage('en', ['walkMeaning', 5]), /^P\[0\.\.5\] is the prefix of the pattern P of length 5, its first 5\u00a0bytes;/);
});

// π the plain way: for each q the longest k < q with P[0..k] a suffix of P[0..q].
function slowPi(P) {
  const pi = [0];
  for (let q = 1; q <= P.length; q += 1) {
    let k = q - 1;
    while (k > 0 && !P.slice(0, k).every((b, i) => b === P[q - k + i])) k -= 1;
    pi.push(k);
  }
  return pi;
}

test('prefix function: π of many patterns, and the table built from it row by row equals the report’s, cell by cell', () => {
  for (const { P, report } of cases) {
    const m = P.length;
    const pi = slowPi(P);
    assert.deepEqual(prefixFunction(P), pi, `π of a P of ${m} bytes`);
    const bytes = report.table.rows.map((row) => row.byte);
    const automaton = automatonFromPrefix(P, bytes);
    assert.equal(automaton.rows.length, m + 1);
    report.table.rows.forEach(({ byte, cells }, i) => {
      for (let q = 0; q <= m; q += 1) {
        const cell = automaton.rows[q].cells[i];
        const where = `P of ${m} bytes, f[${q}, ${byte}]`;
        assert.equal(cell.k, cells[q], `${where}: the report's cell`);
        const rule = q < m && P[q] === byte ? 'next' : q === 0 ? 'zero' : 'copied';
        assert.equal(cell.rule, rule, where);
        if (rule === 'copied') assert.equal(cell.k, automaton.rows[pi[q]].cells[i].k, `${where}: the cell of row π(q)`);
      }
    });
  }
  assert.deepEqual(prefixFunction(latin1('')), [0]);
  assert.deepEqual(prefixFunction(latin1('ababaca')), [0, 0, 0, 1, 2, 3, 0, 1]);
});

test('prefix function: each row said in the report’s words, the rows shown, and the moves between rows', () => {
  const P = latin1('ababaca');
  const automaton = automatonFromPrefix(P, [0x61, 0x62, 0x63]);
  assert.deepEqual(automaton.rows[5], {
    q: 5,
    from: 3,
    next: 0x63,
    cells: [{ k: 1, rule: 'copied' }, { k: 4, rule: 'copied' }, { k: 6, rule: 'next' }],
  });
  const said = (q, lang = 'ru') => sayMessage(lang, rowMessage(automaton, q, quotedByte));
  assert.equal(said(0), "Строка 0: f[0, 'a'] = 1 для первого байта P, остальные ячейки — 0.");
  assert.equal(said(5), "Строка 5: f[5, 'c'] = 6, потому что 6-й байт P — это 'c'; остальные ячейки взяты из строки π(5) = 3: f[5, c] = f[3, c].");
  assert.equal(
    said(7),
    'Строка 7 — допускающее состояние, следующего байта у P нет: все ячейки взяты из строки π(7) = 1: f[7, c] = f[1, c].',
  );
  assert.equal(said(5, 'en'), "Row 5: f[5, 'c'] = 6, since byte 6 of P is 'c'; the other cells come from the row π(5) = 3: f[5, c] = f[3, c].");
  assert.equal(sayMessage('ru', rowMessage(automatonFromPrefix(latin1(''), []), 0, quotedByte)), 'Строка 0: образец пуст, ячеек нет.');
  assert.deepEqual(shownRows(automaton, 5), [0, 1, 2, 3, 4, 5], 'a short P: every row so far');
  const long = automatonFromPrefix(latin1('ab'.repeat(AllRowsUpTo / 2 + 1).slice(0, AllRowsUpTo + 1)), [0x61, 0x62]);
  assert.equal(long.rows.length, AllRowsUpTo + 2);
  assert.deepEqual(shownRows(long, 9), [7, 9], 'a longer one: the row and the one it copies');
  assert.deepEqual(shownRows(long, 0), [0]);
  const edge = automatonFromPrefix(latin1('a'.repeat(AllRowsUpTo)), [0x61]);
  assert.deepEqual(shownRows(edge, 3), [0, 1, 2, 3], `${AllRowsUpTo} bytes still show every row`);
  const moves = [[3, 'next', 4], [7, 'next', 7], [3, 'previous', 2], [0, 'previous', 0], [5, 'first', 0], [2, 'last', 7], [4, 'sideways', 4]];
  for (const [q, move, to] of moves) assert.equal(moveRow(automaton, q, move), to, `${move} from ${q}`);
});
