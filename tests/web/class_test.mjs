// A class's work under node: the personal variants (the generator, the
// constraints each variant holds, the links and the CSV of a set) and a
// class's reports checked at once (the verdict of each file, the sorting
// and the CSV of the table), each against the console program's reports.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { LongestPattern, encodeText, inputFile } from '../../web/encoding.js';
import { readReport } from '../../web/report.js';
import {
  DefaultSettings,
  generator,
  hashOf,
  keyOf,
  positionsMessage,
  makeVariants,
  occurrencesOf,
  reportPositions,
  setLink,
  setRequest,
  settingsRefusal,
  variantLinks,
  variantsCsv,
} from '../../web/variants.js';
import { linkRequest } from '../../web/links.js';
import { cellAt, cellByte, checkCsv, classVerdict, reportInput, sortRows, verdictMessages } from '../../web/class_check.js';
import { cellPlace } from '../../web/report.js';
import { sayMessage } from '../../web/messages.js';
import { cp1251, exampleInput, expectedOutput, latin1, runConsole } from './support.mjs';

const settings = (changes = {}) => ({ ...DefaultSettings, seed: 'ИВТ-21', ...changes });

// Sets of a few kinds: the defaults, no occurrence asked for, overlapping
// occurrences, Cyrillic letters and a sign, the longest pattern and text.
const sets = [
  { name: 'the defaults', settings: settings() },
  { name: 'no occurrence asked for', settings: settings({ occurs: false, n: 12, m: 3, alphabet: 'abc' }) },
  { name: 'overlapping occurrences', settings: settings({ overlapping: true, n: 20, m: 5, count: 40 }) },
  { name: 'Cyrillic letters and a sign', settings: settings({ alphabet: 'абвё"', n: 30, m: 6, count: 300 }) },
  { name: 'the longest P, overlapping in a T a little longer', settings: settings({ overlapping: true, n: 410, m: LongestPattern, count: 3 }) },
  { name: 'the longest T', settings: settings({ n: 1000, m: 1, count: 2 }) },
];

test('the generator: FNV-1a and xorshift32 give their published values, so every browser makes the same numbers', () => {
  assert.deepEqual(['', 'a', 'foobar'].map(hashOf), [0x811c9dc5, 0xe40c292c, 0xbf9cf968]);
  const one = generator(1);
  assert.deepEqual([one.next(), one.next(), one.next()], [270369, 67634689, 2647435461]);
  // A seed hashing to 0 would stay 0 for ever: it is taken as 1.
  assert.equal(generator(0).next(), 270369);
  assert.equal(generator(1).below(7), 270369 % 7);
});

test('variants: the sets the head comment of the generator gives, as a second implementation of its words made them', () => {
  // A link sent to a class must open the same set in every browser and in
  // every later version of the page: these are sets of that description.
  const rows = [
    {
      settings: { seed: 'ИВТ-21', count: 25, alphabet: 'ab', n: 16, m: 4, occurs: true, overlapping: false },
      first: [['bbbabbabaaabaaba', 'abaa'], ['bbabbbabbbbabbbb', 'bbba'], ['aabaababbabbbaba', 'baba']],
    },
    {
      settings: { seed: 'группа 7', count: 5, alphabet: 'абв', n: 20, m: 5, occurs: true, overlapping: true },
      first: [['вбавбвабаббвбвабвабв', 'бвабв'], ['ввбввббвбвбвбббаабва', 'бвбвб'], ['аввбавбабаавваавваав', 'вваав']],
    },
    { settings: { seed: '', count: 3, alphabet: 'xyz', n: 6, m: 2, occurs: false, overlapping: false }, first: [['zzxxyz', 'zz'], ['zzxxyy', 'xy'], ['xyzyzy', 'yz']] },
  ];
  for (const { settings: s, first } of rows) {
    assert.deepEqual(makeVariants(s).variants.slice(0, 3).map((v) => [v.text, v.pattern]), first, s.seed);
  }
  // The settings are hashed apart: a seed's end is never read as the count's start.
  assert.notDeepEqual(makeVariants(settings({ seed: 'a1', count: 2 })).variants, makeVariants(settings({ seed: 'a', count: 12 })).variants.slice(0, 2));
});

test('variants: the same settings give the same set, and any setting changed another', () => {
  for (const { name, settings: s } of sets) assert.deepEqual(makeVariants(s), makeVariants({ ...s }), name);
  const first = makeVariants(settings()).variants;
  for (const change of [{ seed: 'ИВТ-22' }, { alphabet: 'ba' }, { n: 17 }, { m: 5 }, { occurs: false }, { overlapping: true }]) {
    const other = makeVariants(settings(change)).variants;
    assert.notDeepEqual(other.slice(0, 5), first.slice(0, 5), JSON.stringify(change));
  }
  assert.equal(makeVariants(settings({ count: 300 })).variants.length, 300);
});

test('variants: distinct, numbered, every constraint held, and within the program\'s limits in bytes', () => {
  for (const { name, settings: s } of sets) {
    const { variants } = makeVariants(s);
    assert.equal(variants.length, s.count, name);
    assert.deepEqual(variants.map((v) => v.number), Array.from({ length: s.count }, (_, i) => i + 1), name);
    assert.equal(new Set(variants.map((v) => `${v.text}\n${v.pattern}`)).size, s.count, `${name}: distinct`);
    const letters = new Set(s.alphabet);
    for (const v of variants) {
      const where = `${name}, variant ${v.number}`;
      for (const letter of v.text + v.pattern) assert.ok(letters.has(letter), `${where}: ${letter} of the alphabet`);
      const T = encodeText(v.text).bytes;
      const P = encodeText(v.pattern).bytes;
      assert.equal(T.length, s.n, `${where}: n bytes`);
      assert.equal(P.length, s.m, `${where}: m bytes`);
      assert.ok(P.length <= LongestPattern, where);
      for (const byte of [...T, ...P]) assert.ok(![0, 10, 13, 26].includes(byte), `${where}: byte ${byte}`);
      // The slow, plain search: every start s where T[s..s+m−1] is P.
      const starts = [];
      for (let i = 0; i + s.m <= s.n; i += 1) if (v.text.slice(i, i + s.m) === v.pattern) starts.push(i + 1);
      assert.deepEqual(occurrencesOf(v.text, v.pattern), starts, where);
      if (s.occurs || s.overlapping) assert.ok(starts.length >= 1, `${where}: an occurrence`);
      if (s.overlapping) assert.ok(starts.some((a, i) => starts[i + 1] - a < s.m), `${where}: two overlapping ones`);
    }
  }
  // Where no occurrence is asked for, none is written: some variants have none.
  assert.ok(makeVariants(sets[1].settings).variants.some((v) => occurrencesOf(v.text, v.pattern).length === 0));
  // P is written from any start, the last one too: in a T one byte longer
  // than P, some variants have P from position 2 and not from 1.
  assert.ok(makeVariants(settings({ n: 5, m: 4, count: 20 })).variants.some((v) => occurrencesOf(v.text, v.pattern)[0] === 2));
});

test('variants: settings that make no set say why', () => {
  const rows = [
    { name: 'no students', change: { count: 0 }, says: ['variantsCount', 300] },
    { name: '301 students', change: { count: 301 }, says: ['variantsCount', 300] },
    { name: 'a count not whole', change: { count: 2.5 }, says: ['variantsCount', 300] },
    { name: 'an empty alphabet', change: { alphabet: '' }, says: ['variantsAlphabet', 64] },
    { name: 'a letter Windows-1251 lacks', change: { alphabet: 'aΩ' }, says: ['variantsLetter', 'Ω'] },
    { name: 'a tab', change: { alphabet: 'a\t' }, says: ['variantsLetter', '\t'] },
    { name: 'DEL', change: { alphabet: 'a\u007f' }, says: ['variantsLetter', '\u007f'] },
    { name: 'an empty T', change: { n: 0 }, says: ['variantsTextLength', 1000] },
    { name: 'T of 1001', change: { n: 1001 }, says: ['variantsTextLength', 1000] },
    { name: 'an empty P', change: { m: 0 }, says: ['variantsPatternLength', 400] },
    { name: 'P of 401', change: { m: 401, n: 1000 }, says: ['variantsPatternLength', 400] },
    { name: 'P longer than T with an occurrence', change: { m: 5, n: 4 }, says: ['variantsPatternLonger'] },
    { name: 'overlap in a P of 1', change: { m: 1, overlapping: true }, says: ['variantsOverlapTooShort'] },
    { name: 'overlap with T no longer than P', change: { m: 4, n: 4, overlapping: true }, says: ['variantsOverlapTooShort'] },
    { name: 'fewer distinct variants than students', change: { alphabet: 'a', n: 3, m: 1, count: 2 }, says: ['variantsTooFew', 1] },
  ];
  for (const row of rows) assert.deepEqual(makeVariants(settings(row.change)).refusal, row.says, row.name);
  // The edges that do make a set.
  for (const change of [{ count: 1 }, { count: 300 }, { alphabet: 'a', n: 3, m: 1, count: 1 }, { m: 4, n: 4, count: 1 }, { m: 4, n: 5, count: 1, overlapping: true }, { m: 5, n: 4, occurs: false }]) {
    assert.equal(settingsRefusal(settings(change)), null, JSON.stringify(change));
    assert.equal(makeVariants(settings(change)).refusal, undefined, JSON.stringify(change));
  }
  assert.equal(settingsRefusal(settings({ alphabet: 'ab'.repeat(40) })), null, 'letters repeated count once');
  for (const change of [{ alphabet: Array.from({ length: 64 }, (_, i) => String.fromCharCode(0x30 + i)).join('') }, { alphabet: 'a b' }, { m: 2, n: 3, overlapping: true }]) {
    assert.equal(settingsRefusal(settings(change)), null, JSON.stringify(change));
  }
  assert.deepEqual(settingsRefusal(settings({ alphabet: Array.from({ length: 65 }, (_, i) => String.fromCharCode(0x30 + i)).join('') })), ['variantsAlphabet', 64]);
});

test('variants: the set\'s link opens the same settings; each variant\'s links open its T and P', () => {
  const page = 'file:///page/index.html';
  for (const { name, settings: s } of [...sets, { name: 'a seed of signs', settings: settings({ seed: 'a&b=c d+e?#%', alphabet: '&= +' }) }]) {
    const link = setLink(page, s);
    assert.ok(link.startsWith(`${page}?seed=`), name);
    assert.deepEqual(setRequest(new URL(link).searchParams), s, name);
    assert.equal(linkRequest(new URL(link).searchParams), null, `${name}: no T and P to run`);
  }
  assert.equal(setRequest(new URLSearchParams('t=a&p=b')), null);
  // A link that names only the number takes the settings the page's fields start with.
  assert.deepEqual(setRequest(new URLSearchParams('variants=3')), { seed: '', count: 3, alphabet: 'ab', n: 16, m: 4, occurs: true, overlapping: false });
  assert.deepEqual(setRequest(new URLSearchParams('variants=3&occurs=0&overlap=1')), { ...DefaultSettings, count: 3, occurs: false, overlapping: true });
  const variant = { number: 1, text: 'a b&c', pattern: 'б"' };
  const links = variantLinks(page, variant);
  for (const [link, practice] of [
    [links.run, null],
    [links.practice, 'cells'],
  ]) {
    const request = linkRequest(new URL(link).searchParams);
    assert.deepEqual(request, { text: 'a b&c', pattern: 'б"', step: 0, practice });
  }
});

test('variants: the CSV holds a line per variant, quoted, with both links, in UTF-8 with CR LF', () => {
  const page = 'file:///p/index.html';
  const variants = [
    { number: 1, text: 'ab"a', pattern: 'a,b' },
    { number: 2, text: 'абв', pattern: 'б' },
  ];
  const csv = variantsCsv(page, variants, ['№', 'T', 'P', 'link', 'practice']);
  const links = variants.map((v) => variantLinks(page, v));
  assert.equal(
    csv,
    '\ufeff"№","T","P","link","practice"\r\n' +
      `"1","ab""a","a,b","${links[0].run}","${links[0].practice}"\r\n` +
      `"2","абв","б","${links[1].run}","${links[1].practice}"\r\n`,
  );
});

test('variants: the key of a report is its table as drawn and the positions of its occurrences', () => {
  // The worked example abab / ab: its table's lines and its matches at 1 and 3.
  assert.deepEqual(keyOf(readReport(expectedOutput('abab'))), {
    grid: ['  | 0| 1| 2', '--+--+--+--', ' a| 1| 1| 1', '--+--+--+--', ' b| 0| 2| 0'],
    positions: [1, 3],
  });
  const threeRows = keyOf(readReport(runConsole(latin1('abcabc\r\nabc\r\n')).output));
  assert.equal(threeRows.grid.length, 7);
  assert.deepEqual(threeRows.positions, [1, 4]);
  assert.deepEqual(positionsMessage([1, 3]), ['classKeyPositions', '1, 3']);
  assert.deepEqual(positionsMessage([]), ['classKeyNone']);
  assert.equal(sayMessage('ru', positionsMessage([1, 3])), 'Вхождения с позиций: 1, 3.');
  // A report without a table (P too long) has no key's table.
  assert.deepEqual(keyOf(readReport(runConsole(latin1(`a\r\n${'a'.repeat(401)}\r\n`)).output)), { grid: [], positions: [] });
});

test('variants: the positions the key gives from each report are the occurrences of P in T', () => {
  for (const { name, settings: s } of sets.slice(0, 3)) {
    for (const v of makeVariants({ ...s, count: 10 }).variants) {
      const report = readReport(runConsole(inputFile(v.text, v.pattern).bytes).output);
      assert.deepEqual(reportPositions(report), occurrencesOf(v.text, v.pattern), `${name}, variant ${v.number}`);
    }
  }
});

// --- A class's reports checked at once ---------------------------------------------------

const abab = expectedOutput('abab');
const lfOf = (bytes) => Uint8Array.from(bytes.filter((b, i) => !(b === 13 && bytes[i + 1] === 10)));
const utf8Of = (bytes) => new Uint8Array(Buffer.from(cp1251.decode(bytes), 'utf8'));
// abab's report with the cell f[1, 'a'] of its grid (line 14: " a| 1| 1| 1") made 2.
const wrongCell = (bytes) => {
  const copy = bytes.slice();
  copy[Buffer.from(bytes).indexOf(Buffer.from(' a| 1| 1| 1')) + 7] = 0x32;
  return copy;
};
// The bytes with the CR of their first line end dropped.
const mixedOf = (bytes) => Uint8Array.from(bytes.filter((_, i) => i !== bytes.indexOf(13)));
const verdictOf = (given) => {
  const asked = reportInput(given);
  return classVerdict(asked === null ? null : runConsole(asked.input).output, given);
};

test('a class check: each file\'s heading names the T and P it is checked against', () => {
  for (const [name, bytes] of [
    ['the report', abab],
    ['LF line ends', lfOf(abab)],
    ['UTF-8', utf8Of(abab)],
    ['UTF-8 with LF', lfOf(utf8Of(abab))],
    ['a wrong cell', wrongCell(abab)],
  ]) {
    const asked = reportInput(bytes);
    assert.deepEqual([asked.text, asked.pattern].map((b) => latin1Text(b)), ['abab', 'ab'], name);
    assert.deepEqual(asked.input, exampleInput('abab'), name);
  }
  // A P with a quote and the heading's own words in it still names itself, by its length.
  const tricky = latin1('x" (P) в тексте "y\r\n" (P) \r\n');
  const asked = reportInput(runConsole(tricky).output);
  assert.deepEqual(asked.input, tricky);
  for (const [name, bytes] of [
    ['empty', new Uint8Array(0)],
    ['a stranger\'s file', latin1('Lab 3, Ivanov\r\nthe answer is 42\r\n')],
    ['a heading alone', abab.subarray(0, abab.indexOf(10) + 1)],
  ]) {
    assert.equal(reportInput(bytes), null, name);
  }
});

const latin1Text = (bytes) => Buffer.from(bytes).toString('latin1');

test('a class check: the verdict of each kind of file, said in the messages', () => {
  const truncated = abab.subarray(0, abab.length - 30);
  const rows = [
    { name: 'identical', bytes: abab, kind: 'identical', says: ['совпадает байт в байт'] },
    { name: 'one wrong cell', bytes: wrongCell(abab), kind: 'differs', cell: { q: 1, byte: 0x61 }, says: ["отличается: ячейка f[1, 'a'] (строка 14)"] },
    { name: 'LF line ends', bytes: lfOf(abab), kind: 'lf', otherwise: true, says: ['концы строк LF вместо CR LF', 'в остальном совпадает'] },
    { name: 'UTF-8', bytes: utf8Of(abab), kind: 'utf-8', otherwise: true, says: ['записан в UTF-8, а не в Windows-1251', 'в остальном совпадает'] },
    {
      name: 'UTF-8 with LF',
      bytes: lfOf(utf8Of(abab)),
      kind: 'utf-8',
      otherwise: true,
      says: ['записан в UTF-8, а не в Windows-1251', 'концы строк LF вместо CR LF', 'в остальном совпадает'],
    },
    {
      name: 'LF and a wrong cell',
      bytes: lfOf(wrongCell(abab)),
      kind: 'lf',
      otherwise: false,
      cell: { q: 1, byte: 0x61 },
      says: ['концы строк LF вместо CR LF', "и отличается: ячейка f[1, 'a'] (строка 14)"],
    },
    { name: 'cut short', bytes: truncated, kind: 'differs', says: ['отличается: обрывается в строке 24'] },
    { name: 'cut inside a cell', bytes: abab.subarray(0, Buffer.from(abab).indexOf(Buffer.from(' a| 1| 1| 1')) + 7), kind: 'differs', says: ['отличается: обрывается в строке 14'] },
    { name: 'one line ended by LF alone', bytes: mixedOf(abab), kind: 'lf', otherwise: true, says: ['концы строк LF вместо CR LF', 'в остальном совпадает'] },
    {
      name: 'UTF-8 with one line ended by LF alone',
      bytes: mixedOf(utf8Of(abab)),
      kind: 'utf-8',
      otherwise: true,
      says: ['записан в UTF-8, а не в Windows-1251', 'концы строк LF вместо CR LF', 'в остальном совпадает'],
    },
    { name: 'longer', bytes: Uint8Array.from([...abab, 0x41]), kind: 'differs', says: ['отличается: длиннее отчёта'] },
    { name: 'a trace line', bytes: Uint8Array.from(abab.map((b, i) => (i === abab.length - 3 ? 0x39 : b))), kind: 'differs', says: [] },
    { name: 'a stranger\'s file', bytes: latin1('hello\r\n'), kind: 'not-report', says: ['не отчёт программы: в начале нет заголовка с P и T'] },
  ];
  for (const row of rows) {
    const verdict = verdictOf(row.bytes);
    assert.equal(verdict.kind, row.kind, row.name);
    if (row.otherwise !== undefined) assert.equal(verdict.otherwise, row.otherwise, row.name);
    if (row.cell) assert.deepEqual(verdict.where.cell, row.cell, row.name);
    if (row.says.length > 0) assert.deepEqual(verdictMessages(verdict).map((m) => sayMessage('ru', m)), row.says, row.name);
  }
  const trace = verdictOf(Uint8Array.from(abab.map((b, i) => (i === abab.length - 3 ? 0x39 : b))));
  assert.deepEqual(trace.where, { cause: 'byte', line: 24, column: trace.where.column, cell: null });
  assert.match(sayMessage('ru', verdictMessages(trace)[0]), /^отличается: строка 24, позиция \d+$/);
  assert.deepEqual(verdictMessages(verdictOf(wrongCell(abab))).map((m) => sayMessage('en', m)), ["differs: the cell f[1, 'a'] (line 14)"]);
});

test('a class check: every place of a grid\'s cells names its cell, and no other place does', () => {
  for (const input of [exampleInput('abab'), exampleInput('ananas'), latin1(`ab\r\n${'ab'.repeat(6)}\r\n`)]) {
    const output = runConsole(input).output;
    const report = readReport(output);
    const named = new Map();
    for (const { byte } of report.table.rows) {
      for (let q = 0; q <= report.m; q += 1) {
        const place = cellPlace(report, q, byte);
        for (let column = place.start + 1; column <= place.end; column += 1) named.set(`${place.line + 1},${column}`, { q, byte });
      }
    }
    for (let line = 1; line <= report.lines.count; line += 1) {
      const width = report.lines.starts[line] - report.lines.starts[line - 1] || 60;
      for (let column = 1; column <= width; column += 1) {
        assert.deepEqual(cellAt(report, line, column), named.get(`${line},${column}`) ?? null, `line ${line}, column ${column}`);
      }
    }
  }
  assert.equal(cellByte(0x61), "'a'");
});

test('a class check: the table sorts by each column both ways, ties in their order; its CSV says each verdict', () => {
  const kinds = ['differs', 'identical', 'not-report', 'lf', 'utf-8', 'identical'];
  const rows = kinds.map((kind, i) => ({ name: `${'fedcba'[i]}.txt`, text: `t${i % 3}`, pattern: `p${5 - i}`, verdict: { kind } }));
  const names = (sorted) => sorted.map((row) => row.name);
  assert.deepEqual(names(sortRows(rows, 'name')), ['a.txt', 'b.txt', 'c.txt', 'd.txt', 'e.txt', 'f.txt']);
  assert.deepEqual(names(sortRows(rows, 'name', false)), ['f.txt', 'e.txt', 'd.txt', 'c.txt', 'b.txt', 'a.txt']);
  assert.deepEqual(names(sortRows(rows, 'verdict')), ['e.txt', 'a.txt', 'c.txt', 'b.txt', 'f.txt', 'd.txt']);
  assert.deepEqual(names(sortRows(rows, 'verdict', false)), ['d.txt', 'f.txt', 'b.txt', 'c.txt', 'e.txt', 'a.txt']);
  assert.deepEqual(names(sortRows(rows, 'text')), ['f.txt', 'c.txt', 'e.txt', 'b.txt', 'd.txt', 'a.txt']);
  assert.deepEqual(names(sortRows(rows, 'pattern')), ['a.txt', 'b.txt', 'c.txt', 'd.txt', 'e.txt', 'f.txt']);
  assert.deepEqual(names(rows), ['f.txt', 'e.txt', 'd.txt', 'c.txt', 'b.txt', 'a.txt'], 'the rows themselves stay');
  const checked = [
    { name: 'ivanov.txt', text: 'abab', pattern: 'ab', verdict: verdictOf(abab) },
    { name: 'petrov, "b".txt', text: 'abab', pattern: 'ab', verdict: verdictOf(lfOf(wrongCell(abab))) },
    { name: '=HYPERLINK("x").txt', text: '-ab', pattern: '+a', verdict: verdictOf(abab) },
    { name: '@sum.txt', text: '\tab', pattern: 'a=b', verdict: verdictOf(abab) },
  ];
  assert.equal(
    checkCsv(checked, ['Файл', 'T', 'P', 'Вердикт'], (m) => sayMessage('ru', m)),
    '\ufeff"Файл","T","P","Вердикт"\r\n"ivanov.txt","abab","ab","совпадает байт в байт"\r\n' +
      '"petrov, ""b"".txt","abab","ab","концы строк LF вместо CR LF; и отличается: ячейка f[1, \'a\'] (строка 14)"\r\n' +
      // What a spreadsheet would take for a formula is text there.
      '"\'=HYPERLINK(""x"").txt","\'-ab","\'+a","совпадает байт в байт"\r\n"\'@sum.txt","\'\tab","a=b","совпадает байт в байт"\r\n',
  );
});
