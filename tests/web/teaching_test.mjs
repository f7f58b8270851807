// The page's teaching modules under node: the derivation of a cell, the
// check of a student's report and the practice. Each reads the report the
// console program wrote; the tests check what they show against P itself.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { readReport, readTraceLine } from '../../web/report.js';
import { deriveCell, deriveStep, whySentence } from '../../web/derivation.js';
import { exampleInput, runConsole, sourceDir } from './support.mjs';

const ascii = (text) => Uint8Array.from(text, (c) => c.charCodeAt(0));
const inputOf = (text, pattern) => Uint8Array.from([...text, 13, 10, ...pattern, 13, 10]);
const everyByte = Array.from({ length: 255 }, (_, i) => i + 1).filter((b) => ![10, 13, 26].includes(b));

// Reports of a few kinds, with the P each was made for.
const reports = [
  { name: 'abab', input: exampleInput('abab') },
  { name: 'ananas', input: exampleInput('ananas') },
  { name: 'ababaca', input: ascii('abababacaba\r\nababaca\r\n') },
  { name: 'a 400-byte periodic P', input: ascii(`aabaabaaabab\r\n${'aabaabaaab'.repeat(40)}\r\n`) },
  { name: 'all 252 bytes a pattern may hold', input: inputOf(Uint8Array.from([1, 2, 3, 255, 2]), everyByte) },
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
  const abab = readReport(new Uint8Array(fs.readFileSync(path.join(sourceDir, 'examples/abab/expected-output.txt'))));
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
