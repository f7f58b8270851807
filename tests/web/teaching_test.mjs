// The page's teaching modules under node: the derivation of a cell, the
// check of a student's report and the practice. Each reads the report the
// console program wrote; the tests check what they show against P itself.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { readReport, readTraceLine } from '../../web/report.js';
import { deriveCell, deriveStep, whySentence } from '../../web/derivation.js';
import { byteName, cellAt, checkSentences, compareReports, lineEndMark, lineEndsOf } from '../../web/check.js';
import { answerQuestion, cellKey, practiceModeOf, practiceSummary, progressOf, questionOf, startPractice } from '../../web/practice.js';
import { practiceLink } from '../../web/links.js';
import { say } from '../../web/messages.js';
import { LineBytes, cp1251, exampleInput, expectedOutput, inputOf, latin1, runConsole } from './support.mjs';


// Reports of a few kinds, with the P each was made for.
const reports = [
  { name: 'abab', input: exampleInput('abab') },
  { name: 'ananas', input: exampleInput('ananas') },
  { name: 'ababaca', input: latin1('abababacaba\r\nababaca\r\n') },
  { name: 'a 400-byte periodic P', input: latin1(`aabaabaaabab\r\n${'aabaabaaab'.repeat(40)}\r\n`) },
  { name: 'all 252 bytes a pattern may hold', input: inputOf(Uint8Array.from([1, 2, 3, 255, 2]), LineBytes) },
].map((row) => {
  const pattern = row.input.subarray(row.input.indexOf(10) + 1, row.input.length - 2);
  return { ...row, pattern, report: readReport(runConsole(row.input).output) };
});

// Whether P[0..j] is a suffix of s.
const endsWithPrefix = (s, P, j) => {
  for (let i = 1; i <= j; i += 1) if (s[s.length - i] !== P[j - i]) return false;
  return true;
};

test('derivation: for every cell, P[0..k] is the longest prefix of P that ends P[0..q]c, aligned under it', () => {
  for (const { name, pattern: P, report } of reports) {
    const m = P.length;
    assert.equal(report.m, m, name);
    for (const { byte, cells } of report.table.rows) {
      for (let q = 0; q <= m; q += 1) {
        const where = `${name}, f[${q}, ${byte}]`;
        const d = deriveCell(report, q, byte);
        assert.equal(d.k, cells[q], `${where}: the report's cell`);
        const s = [...P.subarray(0, q), byte];
        assert.deepEqual(
          d.columns.map((column) => column.byte),
          s,
          `${where}: P[0..q]c written out`,
        );
        const { k } = d;
        assert.ok(endsWithPrefix(s, P, k), `${where}: P[0..${k}] ends P[0..q]c`);
        for (let j = k + 1; j <= Math.min(m, q + 1); j += 1) {
          assert.ok(!endsWithPrefix(s, P, j), `${where}: P[0..${j}], longer, ends it too`);
        }
        assert.equal(d.offset, s.length - k, where);
        d.columns.forEach((column, i) => {
          const under = i < s.length - k ? null : P[i - (s.length - k)];
          assert.equal(column.under, under, `${where}, column ${i}`);
          assert.equal(column.matched, under !== null, `${where}, column ${i} marked`);
        });
      }
    }
  }
});

test('derivation: the step of the trace is explained by the cell it takes', () => {
  for (const { name, report } of reports) {
    for (let n = 1; n <= report.steps; n += 1) {
      const line = readTraceLine(report, n);
      const d = deriveStep(report, n);
      assert.deepEqual([d.q, d.byte, d.k, d.step], [line.state, line.byte, line.next, n], `${name}, step ${n}`);
    }
    assert.equal(deriveStep(report, report.steps + 1), null, name);
  }
});

test('derivation: the sentence in the report’s words, in Russian and in English', () => {
  const abab = readReport(expectedOutput('abab'));
  const ananas = reports[1].report;
  const rows = [
    {
      name: 'a prefix found',
      derivation: deriveCell(abab, 1, 0x62),
      ru: "Максимальный суффикс строки P[0..1]'b', который является префиксом P, — это P[0..2], поэтому f[1, 'b'] = 2.",
      en: "The longest suffix of the string P[0..1]'b' that is a prefix of P is P[0..2], so f[1, 'b'] = 2.",
    },
    {
      name: 'no prefix: k = 0',
      derivation: deriveCell(abab, 2, 0x62),
      ru: "Ни один непустой префикс P не является суффиксом строки P[0..2]'b', поэтому f[2, 'b'] = 0.",
      en: "No non-empty prefix of P is a suffix of the string P[0..2]'b', so f[2, 'b'] = 0.",
    },
    {
      name: 'a space of T, outside the alphabet, at step 2',
      derivation: deriveStep(ananas, 2),
      ru: "Ни один непустой префикс P не является суффиксом строки P[0..0]'SP', поэтому f[0, 'SP'] = 0.",
      en: "No non-empty prefix of P is a suffix of the string P[0..0]'SP', so f[0, 'SP'] = 0.",
    },
    {
      name: 'a Cyrillic letter, back to the accepting state',
      derivation: deriveStep(ananas, 5),
      ru: "Максимальный суффикс строки P[0..2]'а', который является префиксом P, — это P[0..3], поэтому f[2, 'а'] = 3.",
      en: "The longest suffix of the string P[0..2]'а' that is a prefix of P is P[0..3], so f[2, 'а'] = 3.",
    },
  ];
  for (const row of rows) {
    assert.equal(whySentence(row.derivation, 'ru'), row.ru, `${row.name}, ru`);
    assert.equal(whySentence(row.derivation, 'en'), row.en, `${row.name}, en`);
  }
});

// --- A student's report checked ------------------------------------------------

const ababReport = expectedOutput('abab');
const cp1251Text = cp1251.decode(ababReport);
const utf8Of = (text) => new Uint8Array(Buffer.from(text, 'utf8'));
const lfOnly = (bytes) => Uint8Array.from(bytes.filter((b, i) => !(b === 13 && bytes[i + 1] === 10)));
// The worked example with f[1, 'a'] on line 14 (" a| 1| 1| 1", the cell at byte 8) made 2.
const oneByteOff = (() => {
  const bytes = ababReport.slice();
  const row = Buffer.from(ababReport).indexOf(Buffer.from('\r\n a| 1| 1| 1'));
  bytes[row + 2 + 7] = 0x32;
  return bytes;
})();

test('check: a student’s report beside the program’s', () => {
  // Line 1, the heading of the worked example, is 42 bytes long.
  const rows = [
    { name: 'identical', given: ababReport, result: { identical: true } },
    {
      name: 'one byte different',
      given: oneByteOff,
      result: { line: 14, column: 8, bytes: [0x31, 0x32], cause: 'byte', encoding: 'windows-1251', lineEnds: 'crlf' },
      ru: ["Первое различие — в строке 14, в позиции 8: в отчёте программы 0x31 '1', у вас 0x32 '2'.", "Это ячейка f[1, 'a'] таблицы переходов."],
    },
    {
      name: 'a wrong cell in a file with LF line ends',
      given: lfOnly(oneByteOff),
      result: { line: 1, column: 43, bytes: [0x0d, 0x0a], cause: 'line-end', lineEnds: 'lf', identicalWithCrLf: false },
      ru: [
        'Первое различие — в строке 1, в позиции 43: в отчёте программы 0x0D (CR), у вас 0x0A (LF).',
        'Строки вашего файла кончаются одним LF, а в отчёте программы — CR LF.',
        'Если поправить концы строк и кодировку, различие всё равно останется.',
        "Первое различие — в строке 14, в позиции 8: в отчёте программы 0x31 '1', у вас 0x32 '2'.",
        "Это ячейка f[1, 'a'] таблицы переходов.",
      ],
    },
    {
      name: 'a wrong cell in a UTF-8 file',
      given: utf8Of(cp1251.decode(oneByteOff)),
      result: { line: 1, column: 1, cause: 'encoding', identicalInWindows1251: false },
      en: [
        'They first differ on line 1, at byte 1: the program’s report has 0xC8 \'И\', yours 0xD0 \'Р\'.',
        'Your file is UTF-8; the program writes its report in Windows-1251.',
        'With the line ends and the encoding mended, a difference is still left.',
        "They first differ on line 14, at byte 8: the program’s report has 0x31 '1', yours 0x32 '2'.",
        "That is the cell f[1, 'a'] of the transition table.",
      ],
    },
    {
      name: 'lines ending with LF alone',
      given: lfOnly(ababReport),
      result: { line: 1, column: 43, bytes: [0x0d, 0x0a], cause: 'line-end', lineEnds: 'lf', identicalWithCrLf: true },
      ru: [
        'Первое различие — в строке 1, в позиции 43: в отчёте программы 0x0D (CR), у вас 0x0A (LF).',
        'Строки вашего файла кончаются одним LF, а в отчёте программы — CR LF.',
        'С концами строк CR LF он совпал бы с отчётом.',
      ],
    },
    {
      name: 'saved as UTF-8',
      given: utf8Of(cp1251Text),
      // "И" is 0xC8 in Windows-1251, 0xD0 0x98 in UTF-8.
      result: { line: 1, column: 1, bytes: [0xc8, 0xd0], cause: 'encoding', encoding: 'utf-8', identicalInWindows1251: true },
      en: [
        'They first differ on line 1, at byte 1: the program’s report has 0xC8 \'И\', yours 0xD0 \'Р\'.',
        'Your file is UTF-8; the program writes its report in Windows-1251.',
        'In Windows-1251 it would be the report.',
      ],
    },
    {
      name: 'UTF-8 with a byte-order mark and LF line ends',
      given: lfOnly(utf8Of(`\uFEFF${cp1251Text}`)),
      result: { line: 1, column: 1, cause: 'encoding', encoding: 'utf-8', lineEnds: 'lf', identicalInWindows1251: true },
    },
    {
      name: 'the last line missing',
      given: ababReport.subarray(0, ababReport.length - 103),
      result: { line: 24, column: 1, bytes: [0x54, null], cause: 'shorter' },
      ru: ["Ваш файл кончается раньше: в строке 24 отчёта программы дальше идёт 0x54 'T'."],
    },
    {
      name: 'an empty line more',
      given: Uint8Array.from([...ababReport, 13, 10]),
      result: { line: 25, column: 1, bytes: [null, 0x0d], cause: 'longer', identicalWithCrLf: false },
    },
  ];
  for (const row of rows) {
    const result = compareReports(ababReport, row.given);
    const { bytes, ...fields } = row.result;
    for (const [field, value] of Object.entries(fields)) assert.equal(result[field], value, `${row.name}: ${field}`);
    if (bytes) assert.deepEqual([result.expected.byte, result.given.byte], bytes, `${row.name}: the bytes named`);
    if (row.ru) assert.deepEqual(checkSentences(result, 'ru'), row.ru, `${row.name}, ru`);
    if (row.en) assert.deepEqual(checkSentences(result, 'en'), row.en, `${row.name}, en`);
  }
});

test('check: the differing line is given from both reports, side by side, with how each ends', () => {
  const result = compareReports(ababReport, oneByteOff);
  const text = (bytes) => Buffer.from(bytes).toString('latin1');
  assert.deepEqual([text(result.expected.line), text(result.given.line)], [' a| 1| 1| 1', ' a| 1| 2| 1']);
  const lf = compareReports(ababReport, lfOnly(oneByteOff));
  assert.deepEqual([lf.expected.end, lf.given.end], ['crlf', 'lf'], 'the line ends of line 1');
  assert.deepEqual([lf.beyond.expected.end, lf.beyond.given.end], ['crlf', 'crlf'], 'the mended line 14 ends with CR LF');
  assert.deepEqual([text(lf.beyond.given.line), lf.beyond.cause], [' a| 1| 2| 1', 'byte'], 'the difference left, in the mended file');
  assert.equal(compareReports(ababReport, ababReport.subarray(0, 50)).given.end, 'none', 'a file that ends within line 2');
  assert.deepEqual(['crlf', 'lf', 'none'].map(lineEndMark), ['CR LF', 'LF', null]);
  assert.equal(compareReports(ababReport, lfOnly(ababReport)).beyond, null, 'nothing left once the line ends are mended');
  assert.equal(compareReports(ababReport, oneByteOff).beyond, null, 'a plain difference has nothing beyond it');
});

test('check: the cell of the grid a difference stands in, and none outside the data rows\' cells', () => {
  // The worked example's grid, lines 12-16: "  | 0| 1| 2", "--+--+--+--", " a| 1| 1| 1", "--+--+--+--", " b| 0| 2| 0".
  const report = readReport(ababReport);
  const rows = [
    ['the bar before f[0, a]', 14, 3, { q: 0, byte: 0x61 }],
    ['the number of f[0, a]', 14, 5, { q: 0, byte: 0x61 }],
    ['the bar before f[1, a]', 14, 6, { q: 1, byte: 0x61 }],
    ['the number of f[2, b]', 16, 11, { q: 2, byte: 0x62 }],
    ['the row label', 14, 2, null],
    ['the space before the label', 14, 1, null],
    ['past the last cell', 14, 12, null],
    ['the header row', 12, 5, null],
    ['a separator', 15, 5, null],
    ['the heading', 1, 5, null],
  ];
  for (const [name, line, column, expected] of rows) assert.deepEqual(cellAt(report, line, column), expected, name);
  // Ten states and more: cells of two digits, " a|  1|  2|…|  0" (46 bytes).
  const wide = readReport(runConsole(latin1('ab\r\naaaaaaaaaa\r\n')).output);
  const wideRows = [
    ['the first digit of f[0, a]', 5, 0],
    ['the bar before f[1, a]', 7, 1],
    ['the last byte of f[10, a]', 46, 10],
  ];
  for (const [name, column, q] of wideRows) assert.deepEqual(cellAt(wide, 14, column), { q, byte: 0x61 }, name);
  assert.equal(cellAt(wide, 14, 47), null, 'past the last of eleven cells');
});

// The worked example with the bytes from at on, skip of them, replaced by what.
const changed = (at, skip, what) => Uint8Array.from([...ababReport.subarray(0, at), ...what, ...ababReport.subarray(at + skip)]);
// Line 1 of the worked example is 42 bytes, its CR at 42 and its LF at 43 (from 0).
const [Cr1, Lf1] = [42, 43];

test('check: where a report first differs, and why, at line ends, at its ends and in its encoding', () => {
  const last = 'T[4] = \'b\', f[1, \'b\'] = 2, мы попали в состояние 2, следовательно образец входит в текст с позиции 3.';
  const rows = [
    {
      name: "a CR without its LF: the LF's place",
      given: changed(Lf1, 1, latin1('X')),
      result: { line: 1, column: 44, bytes: [0x0a, 0x58], cause: 'byte', lineEnds: 'crlf', identicalWithCrLf: false },
    },
    {
      name: 'another byte in place of a CR',
      given: changed(Cr1, 1, latin1('X')),
      result: { line: 1, column: 43, bytes: [0x0d, 0x58], cause: 'byte', lineEnds: 'mixed', identicalWithCrLf: false },
      ru: ["Первое различие — в строке 1, в позиции 43: в отчёте программы 0x0D (CR), у вас 0x58 'X'.", say('ru', 'checkLineEnd')],
    },
    {
      name: 'a line ended early by an LF',
      given: changed(Cr1 - 1, 3, [0x0a]),
      result: { line: 1, column: 42, bytes: [0x2e, 0x0a], cause: 'byte', lineEnds: 'mixed', identicalWithCrLf: false },
    },
    {
      name: "one line's CR missing, which CR LF ends mend",
      given: changed(Cr1, 1, []),
      result: { line: 1, column: 43, bytes: [0x0d, 0x0a], cause: 'line-end', lineEnds: 'mixed', identicalWithCrLf: true },
      ru: [
        'Первое различие — в строке 1, в позиции 43: в отчёте программы 0x0D (CR), у вас 0x0A (LF).',
        say('ru', 'checkLineEnd'),
        say('ru', 'checkSameWithCrLf'),
      ],
    },
    {
      name: 'the last line without its CR LF',
      given: ababReport.subarray(0, ababReport.length - 2),
      result: { line: 24, column: 102, bytes: [0x0d, null], cause: 'shorter', lines: [last, last] },
      ru: [say('ru', 'checkShorter', 24, '0x0D (CR)')],
    },
    {
      name: 'an empty file',
      given: new Uint8Array(0),
      result: { line: 1, column: 1, bytes: [0xc8, null], cause: 'shorter', lineEnds: 'none', identicalWithCrLf: false },
    },
    {
      name: 'a line more',
      given: Uint8Array.from([...ababReport, 0x61, 13, 10]),
      result: { line: 25, column: 1, bytes: [null, 0x61], cause: 'longer', lines: [null, 'a'] },
      ru: [say('ru', 'checkLonger', "0x61 'a'")],
    },
    {
      name: 'UTF-8 that would not be the report in Windows-1251 either',
      given: utf8Of(cp1251Text.replace('abab', 'abba')),
      result: { line: 1, column: 1, bytes: [0xc8, 0xd0], cause: 'encoding', encoding: 'utf-8', identicalInWindows1251: false },
    },
  ];
  for (const row of rows) {
    const result = compareReports(ababReport, row.given);
    const { bytes, lines, ...fields } = row.result;
    for (const [field, value] of Object.entries(fields)) assert.equal(result[field], value, `${row.name}: ${field}`);
    assert.deepEqual([result.expected.byte, result.given.byte], bytes, `${row.name}: the bytes named`);
    const text = (line) => (line === null ? null : cp1251.decode(line));
    if (lines) assert.deepEqual([text(result.expected.line), text(result.given.line)], lines, `${row.name}: the lines`);
    if (row.ru) assert.deepEqual(checkSentences(result, 'ru'), row.ru, `${row.name}, ru`);
  }
  assert.deepEqual(compareReports(ababReport, new Uint8Array(0)).given.line, new Uint8Array(0), 'an empty file has an empty line 1');
  assert.deepEqual(checkSentences({ identical: true }, 'ru'), ['Ваш output.txt совпадает с отчётом программы байт в байт.']);
  // Small reports for the first differing byte's cause.
  const causes = [
    ['an ASCII byte of a UTF-8 file', latin1('ab'), utf8Of('aXя'), 'byte'],
    ['a byte 0x80 of a UTF-8 file', Uint8Array.of(0xd0, 0x41), utf8Of('\u0400'), 'encoding'],
    ['a letter of a Windows-1251 file', Uint8Array.of(0xe0), Uint8Array.of(0xe1), 'byte'],
    ['a UTF-8 file that ends early', Uint8Array.of(0x61, 0xd1, 0x8f, 0x62), utf8Of('aя'), 'shorter'],
  ];
  for (const [name, expected, given, cause] of causes) assert.equal(compareReports(expected, given).cause, cause, name);
});

test('check: the line ends of a file, and the bytes named by code and character', () => {
  const ends = [
    ['no bytes', '', 'none'],
    ['no line end', 'a\r', 'none'],
    ['CR LF', 'a\r\nb\r\n', 'crlf'],
    ['CR CR LF', 'a\r\r\n', 'crlf'],
    ['LF', 'a\nb\n', 'lf'],
    ['an LF first', '\n', 'lf'],
    ['both', 'a\r\nb\n', 'mixed'],
    ['both, LF first', 'a\nb\r\n', 'mixed'],
  ];
  for (const [name, text, expected] of ends) assert.equal(lineEndsOf(latin1(text)), expected, name);
  const names = [
    [0x0d, '0x0D (CR)'],
    [0x0a, '0x0A (LF)'],
    [0x09, '0x09 (TAB)'],
    [0x20, '0x20 (SP)'],
    [0x01, '0x01'],
    [0x1f, '0x1F'],
    [0x7f, '0x7F'],
    [0x21, "0x21 '!'"],
    [0xe0, "0xE0 'а'"],
    [0xff, "0xFF 'я'"],
  ];
  for (const [byte, expected] of names) assert.equal(byteName(byte), expected, expected);
});

// --- Practice -------------------------------------------------------------------

test('practice: each answer checked against the report, a wrong one met with its derivation', () => {
  const report = reports[2].report; // ababaca
  const a = 0x61;
  const c = 0x63;
  let practice = startPractice(report, 'cells');
  assert.equal(practice.total, 3 * 8, 'the cells of rows a, b, c');
  const rows = [
    { name: 'right: f[5, c] = 6', key: cellKey(5, c), answer: '6', verdict: { valid: true, correct: true } },
    { name: 'wrong: f[7, a] is 1', key: cellKey(7, a), answer: ' 3 ', verdict: { valid: true, correct: false, expected: 1 } },
    { name: 'not a state', key: cellKey(1, a), answer: '8', verdict: { valid: false } },
    { name: 'not a number', key: cellKey(1, a), answer: 'a', verdict: { valid: false } },
    { name: 'no such cell', key: cellKey(8, a), answer: '1', verdict: { valid: false } },
  ];
  for (const row of rows) {
    const { practice: next, verdict } = answerQuestion(report, practice, row.key, row.answer);
    for (const [field, value] of Object.entries(row.verdict)) assert.equal(verdict[field], value, `${row.name}: ${field}`);
    assert.equal(verdict.derivation !== undefined, row.verdict.correct === false, `${row.name}: derivation`);
    if (verdict.derivation) assert.deepEqual([verdict.derivation.q, verdict.derivation.k], [7, 1], row.name);
    practice = next;
  }
  assert.deepEqual(progressOf(practice), { answered: 2, correct: 1, total: 24 });
});

test('practice: the next state of each step, from the trace', () => {
  const report = reports[1].report; // ananas
  const practice = startPractice(report, 'steps');
  assert.equal(practice.total, 21);
  // T[5] = 'а' takes state 2 to 3, the match at 3.
  assert.equal(answerQuestion(report, practice, '5', '3').verdict.correct, true);
  const wrong = answerQuestion(report, practice, '5', '1').verdict;
  assert.deepEqual([wrong.correct, wrong.expected, wrong.derivation.q, wrong.derivation.k], [false, 3, 2, 3]);
  assert.equal(answerQuestion(report, practice, '22', '0').verdict.valid, false, 'past the last step');
});

test('practice: a link opens a practice on the given T and P', () => {
  const link = practiceLink('https://example.org/fsm/', 'в ананасе', 'ана', 'steps');
  const params = new URL(link).searchParams;
  assert.deepEqual([params.get('t'), params.get('p'), practiceModeOf(params)], ['в ананасе', 'ана', 'steps']);
  assert.equal(practiceModeOf(new URLSearchParams('t=a&practice=grid')), null, 'no such mode');
});


test('practice: the questions a key names, the answers that are state numbers, a practice of steps needs a trace', () => {
  const report = readReport(runConsole(latin1('ab\r\naabaabaaabab\r\n')).output); // m = 12, bytes a and b
  const practice = startPractice(report, 'cells');
  const keys = [
    ['a cell', '10,97', { key: '10,97', q: 10, byte: 97, step: null }],
    ['the last state', '12,98', { key: '12,98', q: 12, byte: 98, step: null }],
    ['past the last state', '13,97', null],
    ['a byte of no row', '1,120', null],
    ['something before', 'x1,97', null],
    ['something after', '1,97x', null],
    ['no cell', 'abc', null],
  ];
  for (const [name, key, expected] of keys) assert.deepEqual(questionOf(report, practice, key), expected, name);
  const answers = [
    ['two digits', '12', true],
    ['three', '012', true],
    ['a sign after', '1x', false],
    ['a sign before', 'x1', false],
    ['past the last state', '13', false],
  ];
  for (const [name, answer, valid] of answers) assert.equal(answerQuestion(report, practice, '10,97', answer).verdict.valid, valid, name);
  const empty = readReport(runConsole(latin1('\r\nab\r\n')).output);
  assert.deepEqual([startPractice(empty, 'steps'), startPractice(empty, 'cells')?.total], [null, 6], 'no text: cells, but no steps');
});

test('practice: the summary lists the answers that were wrong, in the order asked, each with the walk of its cell', () => {
  const report = reports[2].report; // ababaca
  const [a, b] = [0x61, 0x62];
  let practice = startPractice(report, 'cells');
  for (const [key, answer] of [[cellKey(5, b), '6'], [cellKey(0, a), '1'], [cellKey(2, b), '2'], [cellKey(7, a), '1']]) {
    practice = answerQuestion(report, practice, key, answer).practice;
  }
  const summary = practiceSummary(report, practice);
  assert.deepEqual([summary.correct, summary.total], [2, 24]);
  assert.deepEqual(
    summary.wrong.map(({ question, given, expected, walk }) => [question.key, given, expected, walk.q, walk.byte, walk.candidates.map((x) => x.k), walk.k]),
    [
      [cellKey(5, b), 6, 4, 5, b, [6, 5, 4], 4],
      [cellKey(2, b), 2, 0, 2, b, [3, 2, 1], 0],
    ],
  );
  const steps = reports[1].report; // ananas: step 5 takes f[2, 'а'] = 3
  const wrong = practiceSummary(steps, answerQuestion(steps, startPractice(steps, 'steps'), '5', '1').practice).wrong[0];
  assert.deepEqual([wrong.question.step, wrong.question.q, wrong.expected, wrong.walk.k], [5, 2, 3, 3]);
  assert.deepEqual(practiceSummary(report, startPractice(report, 'cells')), { correct: 0, total: 24, wrong: [] });
});
