// The exports for slides and papers: the SVG file is well-formed XML that
// stands alone, the LaTeX table and the TikZ picture say what the worked
// example's grid says and compile with pdflatex. xmllint and pdflatex are
// Debian's (libxml2-utils, texlive-latex-base, texlive-pictures); a test
// whose tool is absent is skipped and says so.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { readReport } from '../../web/report.js';
import { latexByte, latexDocument, latexTable, svgFile, tikzAutomaton } from '../../web/export.js';
import { decodeText } from '../../web/encoding.js';
import { LineBytes, exampleInput, expectedOutput, inputOf, latin1, tableOf } from './support.mjs';


const has = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0;
const skipUnless = (tool, pkg) => (has(tool) ? false : `${tool} is absent: install ${pkg}`);

// The worked example: T = abab, P = ab, its grid by hand.
const abab = readReport(expectedOutput('abab')).table;

const tables = [
  { name: 'abab', table: abab },
  { name: 'ananas', table: tableOf(exampleInput('ananas')) },
  { name: 'ababaca', table: tableOf(latin1('abababacaba\r\nababaca\r\n')) },
  { name: 'empty pattern', table: tableOf(latin1('ab\r\n\r\n')) },
  { name: 'signs LaTeX and XML give a meaning', table: tableOf(latin1('x\r\n#$%&~_^\\{}<>|"\'`-\r\n')) },
  { name: 'all 252 bytes a pattern may hold', table: tableOf(inputOf('ab', LineBytes)) },
  { name: 'a 400-byte periodic P', table: tableOf(latin1(`ab\r\n${'aabaabaaab'.repeat(40)}\r\n`)) },
];

function inTemporaryDirectory(run) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fsm-export-test-'));
  try {
    return run(dir);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('export: the TikZ picture and the table of the worked example', () => {
  assert.equal(
    tikzAutomaton(abab),
    [
      '% The automaton: states 0..m in a row, m accepting; a byte with no arrow leads to 0.',
      '% Needs \\usepackage{tikz} and \\usetikzlibrary{automata,positioning}.',
      '\\begin{tikzpicture}[->, >=stealth, shorten >=1pt, auto, node distance=2cm, on grid, semithick]',
      '  \\node[state, initial, initial text={}] (q0) {$0$};',
      '  \\node[state, right=of q0] (q1) {$1$};',
      '  \\node[state, accepting, right=of q1] (q2) {$2$};',
      '  \\path',
      '    (q0) edge node {\\texttt{a}} (q1)',
      '    (q1) edge [loop above] node {\\texttt{a}} ()',
      '    (q1) edge node {\\texttt{b}} (q2)',
      '  ;',
      '  \\draw (q2) .. controls +(-110:1.1cm) and +(-70:1.1cm) .. (q1) node [pos=0.5, below] {\\texttt{a}};',
      '\\end{tikzpicture}',
      '',
    ].join('\n'),
  );
  assert.equal(
    latexTable(abab),
    [
      '% The transition function f: a row for each byte of P, a column for each state q.',
      '\\begin{tabular}{c|rrr}',
      '$f$ & 0 & 1 & 2 \\\\',
      '\\hline',
      '\\texttt{a} & 1 & 1 & 1 \\\\',
      '\\texttt{b} & 0 & 2 & 0 \\\\',
      '\\end{tabular}',
      '',
    ].join('\n'),
  );
});

test('export: the TikZ picture of ababaca: states in a row, one accepting, every arc back bent below', () => {
  const tikz = tikzAutomaton(tables[2].table);
  assert.deepEqual([...tikz.matchAll(/\\node\[([^\]]*)\] \(q(\d)\)/g)].map(([, o, q]) => [q, o]), [
    ['0', 'state, initial, initial text={}'],
    ...[1, 2, 3, 4, 5, 6].map((q) => [String(q), `state, right=of q${q - 1}`]),
    ['7', 'state, accepting, right=of q6'],
  ]);
  // The arrows back of ababaca's table: 3→1, 5→1, 5→4, 7→1, 7→2.
  // Leaving downwards and arriving from below: the arc runs under the row.
  const back = [...tikz.matchAll(/\\draw \(q(\d)\) \.\. controls \+\(-110:[\d.]+cm\) and \+\(-70:[\d.]+cm\) \.\. \(q(\d)\)/g)];
  assert.deepEqual(
    back.map(([, f, t]) => `${f}→${t}`),
    ['3→1', '5→1', '5→4', '7→1', '7→2'],
  );
  assert.equal((tikz.match(/ edge /g) ?? []).length, 8, 'seven arrows forward and the loop at 1');
});

test('export: bytes in LaTeX, escaped where LaTeX would read them', () => {
  const rows = [
    ['letter', 0x61, '\\texttt{a}'],
    ['digit', 0x37, '\\texttt{7}'],
    ['backslash', 0x5c, '\\texttt{\\char"5C}'],
    ['brace', 0x7b, '\\texttt{\\char"7B}'],
    ['percent', 0x25, '\\texttt{\\char"25}'],
    ['space', 0x20, '\\texttt{SP}'],
    ['tab', 0x09, '\\texttt{TAB}'],
    ['control byte', 0x01, '\\texttt{\\textbackslash{}x01}'],
    ['Cyrillic letter', 0xe0, '\\texttt{а}'],
  ];
  for (const [name, byte, latex] of rows) assert.equal(latexByte(byte), latex, name);
});

test('export: the SVG file is well-formed XML that stands alone', { skip: skipUnless('xmllint', 'libxml2-utils') }, () => {
  for (const { name, table } of tables) {
    const svg = svgFile(table);
    assert.match(svg, /^<\?xml version="1.0" encoding="UTF-8"\?>\n<svg xmlns="http:\/\/www.w3.org\/2000\/svg"/, name);
    assert.match(svg, /<style>[^<]*\.state circle\{fill:#fff/, `${name}: carries its own look`);
    const lint = spawnSync('xmllint', ['--noout', '-'], { input: svg });
    assert.equal(lint.status, 0, `${name}: ${lint.stderr}`);
  }
});

// Non-ASCII letters need fonts that the test's TeX may lack: the test's
// document maps each to a sign, which is all that compiling it needs.
function compileable(table, name) {
  const letters = new Set([...decodeText(Uint8Array.from(table.rows.map((r) => r.byte)))].filter((c) => c > '\x7f'));
  const declared = [...letters].map((c) => `\\DeclareUnicodeCharacter{${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}}{?}`);
  const document = latexDocument(latexTable(table), tikzAutomaton(table));
  assert.match(document, /\\usetikzlibrary\{automata,positioning\}/, name);
  return document.replace('\\begin{document}', `${declared.join('\n')}\n\\begin{document}`);
}

test('export: the table and the TikZ picture compile with pdflatex', { skip: skipUnless('pdflatex', 'texlive-latex-base texlive-pictures') }, () => {
  for (const { name, table } of tables) {
    inTemporaryDirectory((dir) => {
      fs.writeFileSync(path.join(dir, 'automaton.tex'), compileable(table, name));
      const run = spawnSync('pdflatex', ['-interaction=nonstopmode', '-halt-on-error', 'automaton.tex'], {
        cwd: dir,
        timeout: 120000,
        encoding: 'utf8',
      });
      assert.equal(run.status, 0, `${name}: ${run.stdout.split('\n').filter((l) => l.startsWith('!')).join('\n')}`);
      assert.ok(fs.statSync(path.join(dir, 'automaton.pdf')).size > 0, name);
    });
  }
});

test('export: the SVG styles all it draws; the table has each state once, in tabulars of 16; the TikZ row and its arcs', () => {
  const svg = svgFile(tables[2].table);
  for (const drawn of ['.paper', 'text', '.state circle', '.transition path', '.start', 'marker path', '.label-box']) {
    assert.match(svg.match(/<style>([^<]*)<\/style>/)[1], new RegExp(`(^|[},])${drawn.replace('.', '\\.')}[,{]`), `${drawn} styled`);
  }
  assert.ok(svg.endsWith('</svg>\n'), 'the file ends with its line');
  for (const { name, table } of [...tables, { name: '16 states', table: tableOf(latin1(`a\r\n${'a'.repeat(15)}\r\n`)) }]) {
    const latex = latexTable(table);
    const states = [...latex.matchAll(/^\$f\$((?: & \d+)+) \\\\$/gm)].flatMap(([, header]) => header.split(' & ').slice(1).map(Number));
    assert.deepEqual(states, Array.from({ length: table.m + 1 }, (_, q) => q), `${name}: each state once, in order`);
    const tabulars = latex.split('\\end{tabular}').length - 1;
    assert.equal(tabulars, Math.ceil((table.m + 1) / 16), `${name}: tabulars of 16 states`);
    assert.equal(latex.split('\\end{tabular}\n\n\\medskip\n\n\\begin{tabular}').length, tabulars, `${name}: one under another`);
  }
  const row = (m) => tikzAutomaton(tableOf(latin1(`a\r\n${'a'.repeat(m)}\r\n`))).match(/node distance=([\d.]+)cm/)[1];
  assert.equal(row(225), '2', '225 states 2 cm apart');
  // ababaca's arc 3 → 1 goes back over 2 states: (30 + 25 √2) hundredths of the 2 cm between states.
  assert.match(tikzAutomaton(tables[2].table), /\\draw \(q3\) \.\. controls \+\(-110:1\.31cm\) and \+\(-70:1\.31cm\) \.\. \(q1\)/);
  assert.doesNotMatch(tikzAutomaton(tables[3].table), /\\path/, 'a single state without arrows has no path of them');
});
