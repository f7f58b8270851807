// The exports for slides and papers: the SVG file is well-formed XML that
// stands alone; the LaTeX table says what the worked example's grid says;
// the TikZ picture is the page's drawing, point for point, with the legend
// in the page's language; and both, as the documents the page saves,
// compile with pdflatex, Russian letters and all. xmllint and pdflatex are
// Debian's (libxml2-utils; texlive-latex-base, texlive-pictures,
// texlive-lang-cyrillic, preview-latex-style); a test whose tool is absent
// is skipped and says so.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { readReport } from '../../web/report.js';
import { latexByte, latexDocument, latexTable, svgFile, tikzAutomaton } from '../../web/export.js';
import { drawDiagram } from '../../web/diagram.js';
import { encodeText } from '../../web/encoding.js';
import { readDrawing } from './diagram_geometry.mjs';
import { LineBytes, exampleInput, expectedOutput, inputOf, latin1, tableOf } from './support.mjs';


const has = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0;
const skipUnless = (tool, pkg) => (has(tool) ? false : `${tool} is absent: install ${pkg}`);
// The TeX files the documents need beyond LaTeX itself, with their packages.
const texFiles = [
  ['t2aenc.def', 'texlive-lang-cyrillic'],
  ['russianb.ldf', 'texlive-lang-cyrillic'],
  ['tikz.sty', 'texlive-pictures'],
  ['preview.sty', 'preview-latex-style'],
];
function skipUnlessTex() {
  if (!has('pdflatex') || !has('kpsewhich')) return 'pdflatex is absent: install texlive-latex-base';
  const missing = texFiles.filter(([file]) => spawnSync('kpsewhich', [file]).status !== 0);
  return missing.length === 0 ? false : `${missing.map(([file]) => file).join(', ')} absent: install ${[...new Set(missing.map(([, pkg]) => pkg))].join(' ')}`;
}

// The worked example: T = abab, P = ab, its grid by hand.
const abab = readReport(expectedOutput('abab')).table;

const tables = [
  { name: 'abab', table: abab },
  { name: 'ananas', table: tableOf(exampleInput('ananas')) },
  { name: 'Russian letters, spaces, quotes, < and &', table: tableOf(inputOf('x', encodeText('ан "а" <&').bytes)) },
  { name: 'ababaca', table: tableOf(latin1('abababacaba\r\nababaca\r\n')) },
  { name: 'empty pattern', table: tableOf(latin1('ab\r\n\r\n')) },
  // No pattern's automaton has two bytes on one arrow; a table may.
  { name: 'two bytes on one arrow', table: { m: 1, rows: [0x61, 0x62].map((byte) => ({ byte, cells: [1, 0] })) } },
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

test('export: the table of the worked example', () => {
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

test('export: a table of more than 16 states is split into tabulars of 16 states, one under another', () => {
  const table = { m: 17, rows: [{ byte: 0x61, cells: Array.from({ length: 18 }, (_, q) => Math.min(q + 1, 17)) }] };
  const first = Array.from({ length: 16 }, (_, q) => q);
  assert.equal(
    latexTable(table),
    [
      '% The transition function f: a row for each byte of P, a column for each state q.',
      `\\begin{tabular}{c|${'r'.repeat(16)}}`,
      `$f$ & ${first.join(' & ')} \\\\`,
      '\\hline',
      `\\texttt{a} & ${first.map((q) => q + 1).join(' & ')} \\\\`,
      '\\end{tabular}',
      '',
      '\\medskip',
      '',
      '\\begin{tabular}{c|rr}',
      '$f$ & 16 & 17 \\\\',
      '\\hline',
      '\\texttt{a} & 17 & 17 \\\\',
      '\\end{tabular}',
      '',
    ].join('\n'),
  );
});

test('export: the document: Russian letters in T2A, each tabular and picture on a page of its size', () => {
  assert.equal(
    latexDocument('% one', '% two'),
    [
      '% A document of its own: pdflatex makes of it a PDF with a page the size',
      '% of each table or picture, for a slide. In a document of yours, the',
      '% pieces need the packages below but preview.',
      '\\documentclass{article}',
      '\\usepackage[T2A]{fontenc}',
      '\\usepackage[utf8]{inputenc}',
      '\\usepackage[russian]{babel}',
      '\\usepackage{tikz}',
      '\\usetikzlibrary{arrows.meta}',
      '\\usepackage[active,tightpage]{preview}',
      '\\PreviewEnvironment{tabular}',
      '\\PreviewEnvironment{tikzpicture}',
      '\\setlength\\PreviewBorder{4pt}',
      '\\begin{document}',
      '% one',
      '% two',
      '\\end{document}',
      '',
    ].join('\n'),
  );
  // A picture is a piece of its own: what it is, the picture, a line end.
  const tikz = tikzAutomaton(abab);
  assert.match(tikz, /^% The automaton[^\n]*\n\\begin\{tikzpicture\}\[\n/);
  assert.ok(tikz.endsWith('\n\\end{tikzpicture}\n'), 'ends with the picture and a line end');
  assert.match(tikz, /\{every other byte \$\\to\$ 0\};/, 'the legend in English unless told');
});

// What a TikZ picture draws, in its centimetres: the arrows' points, the
// states' centres and the accepting one's inner circle, the labels' middles,
// sizes and texts, the legend's place and text, and the states' size and
// the nodes' scale from the picture's styles.
function tikzDrawing(tikz) {
  const pair = (text) => text.split(',').map(Number);
  const points = (text) => [...text.matchAll(/\((-?[\d.]+,-?[\d.]+)\)/g)].map(([, p]) => pair(p));
  return {
    arrows: [...tikz.matchAll(/^ {2}\\draw\[arrow\] (.*);$/gm)].map(([, path]) => points(path)),
    states: [...tikz.matchAll(/^ {2}\\node\[state\] at \((-?[\d.]+,-?[\d.]+)\) \{(\d+)\};$/gm)].map(([, c, q]) => [...pair(c), Number(q)]),
    inner: [...tikz.matchAll(/^ {2}\\draw \((-?[\d.]+,-?[\d.]+)\) circle\[radius=([\d.]+)cm\];$/gm)].map(([, c, r]) => [...pair(c), Number(r)]),
    labels: [...tikz.matchAll(/minimum width=([\d.]+)cm, minimum height=([\d.]+)cm\] at \((-?[\d.]+,-?[\d.]+)\) \{(.*)\};$/gm)].map(([, w, h, c, text]) => ({
      middle: pair(c),
      size: [Number(w), Number(h)],
      text,
    })),
    legend: tikz.match(/\\node\[anchor=base west\] at \((-?[\d.]+,-?[\d.]+)\) \{(.*)\};/).slice(1),
    stateSize: Number(tikz.match(/state\/\.style=\{[^}]*minimum size=([\d.]+)cm\}/)[1]),
    nodeScale: Number(tikz.match(/every node\/\.style=\{font=\\ttfamily(?:, scale=([\d.]+))?\}/)[1] ?? 1),
  };
}

test('export: the TikZ picture is the page\'s drawing, point for point, its labels over all, with the legend', () => {
  for (const { name, table } of tables) {
    const tikz = tikzAutomaton(table, { legend: 'любой другой байт → 0' });
    const page = readDrawing(drawDiagram(table));
    const picture = tikzDrawing(tikz);
    const { m } = table;
    // The scale: the page's pixels to a centimetre, from the row's length (or a state's size).
    const scale =
      m === 0
        ? (2 * page.circles[0].r) / (picture.stateSize * picture.nodeScale)
        : (page.circles[m].x - page.circles[0].x) / (picture.states[m][0] - picture.states[0][0]);
    const near = (cm, px, what) => assert.ok(Math.abs(cm * scale - px) <= 0.2, `${name}: ${what}, ${cm * scale} for ${px}`);
    assert.deepEqual(picture.arrows.length, page.arrows.length + 1, `${name}: the start arrow and every arrow`);
    [page.start, ...page.arrows.map((a) => a.points)].forEach((points, i) => {
      assert.equal(picture.arrows[i].length, points.length, `${name}: arrow ${i}'s points`);
      points.forEach((p, k) => {
        near(picture.arrows[i][k][0], p.x, `arrow ${i}, point ${k}, x`);
        near(-picture.arrows[i][k][1], p.y, `arrow ${i}, point ${k}, y`);
      });
    });
    // Each state a node of the page's size, numbered; the accepting one with a circle inside.
    assert.deepEqual(picture.states.map(([, , q]) => q), Array.from({ length: m + 1 }, (_, q) => q), name);
    near(picture.stateSize * picture.nodeScale, 2 * page.circles[0].r, 'the states\' size');
    picture.states.forEach(([x, y], q) => {
      near(x, page.circles[q].x, `state ${q}`);
      near(-y, page.circles[q].y, `state ${q}`);
    });
    assert.equal(picture.inner.length, 1, `${name}: one state accepting`);
    assert.deepEqual(picture.inner[0].slice(0, 2), picture.states[m].slice(0, 2), `${name}: state ${m} accepting`);
    assert.ok(picture.inner[0][2] * scale < page.circles[m].r - 2, `${name}: the inner circle inside`);
    assert.equal(picture.labels.length, page.arrows.length, name);
    page.arrows.forEach(({ from, to, box, label }, i) => {
      const { middle, size, text } = picture.labels[i];
      near(middle[0], box.x + box.width / 2, `the label of ${from} → ${to}`);
      near(-middle[1], box.y + box.height / 2, `the label of ${from} → ${to}`);
      near(size[0] * picture.nodeScale, box.width, `the label of ${from} → ${to}`);
      near(size[1] * picture.nodeScale, box.height, `the label of ${from} → ${to}`);
      // The page's label, its bytes in LaTeX: naming the target where the page's does.
      const bytes = page.arrows[i].label.endsWith(` → ${to}`) ? ` $\\to$ ${to}` : '';
      assert.equal(text, `${table.rows.filter((r) => r.cells[from] === to).map((r) => latexByte(r.byte)).join(', ')}${bytes}`, `${name}: the label of ${from} → ${to}`);
    });
    const lastArrow = tikz.lastIndexOf('\\draw[arrow]');
    if (page.arrows.length > 0) assert.ok(tikz.indexOf('minimum width') > Math.max(lastArrow, tikz.lastIndexOf('node[state]')), `${name}: the labels drawn last`);
    assert.equal(picture.legend[1], 'любой другой байт $\\to$ 0', name);
    near(Number(picture.legend[0].split(',')[0]), 36, `${name}: the legend`);
  }
});

test('export: bytes in LaTeX, escaped where LaTeX would read them', () => {
  const rows = [
    ['letter', 0x61, '\\texttt{a}'],
    ['digit', 0x37, '\\texttt{7}'],
    ['backslash', 0x5c, '\\texttt{\\char92}'],
    ['brace', 0x7b, '\\texttt{\\char123}'],
    ['double quote, a command of Russian babel', 0x22, '\\texttt{\\char34}'],
    ['less-than sign, a guillemet in T2A', 0x3c, '\\texttt{\\char60}'],
    ['percent', 0x25, '\\texttt{\\char37}'],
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
    // Its own look: a rule for each thing drawn, on white paper.
    const rules = new Map([...svg.match(/<style>([^<]*)<\/style>/)[1].matchAll(/([^{}]+)\{([^{}]+)\}/g)].map(([, selectors, rule]) => [selectors, rule]));
    for (const drawn of ['.paper', 'text', '.state circle', '.transition path', '.start', 'marker path', '.label-box']) {
      assert.ok([...rules.keys()].some((selectors) => selectors.split(',').includes(drawn)), `${name}: a rule for ${drawn}`);
    }
    assert.match(rules.get('.paper'), /fill:#fff/, `${name}: white paper`);
    assert.ok(svg.endsWith('</svg>\n'), `${name}: a line end after the drawing`);
    const lint = spawnSync('xmllint', ['--noout', '-'], { input: svg });
    assert.equal(lint.status, 0, `${name}: ${lint.stderr}`);
  }
});

// One document holds the pieces of every table, each after a comment that
// names it, so that an error's line says whose piece it is in: the same
// preamble as each file the page saves, compiled once.
test('export: the tables and the TikZ pictures, in the documents, compile with pdflatex', { skip: skipUnlessTex() }, () => {
  // The pictures of the patterns up to 16 bytes: the longer ones, drawn
  // smaller to be at most 5 m wide (which TeX and PDF hold), take TeX some
  // seconds, and their bytes are in the tables.
  const pictured = tables.filter(({ table }) => table.m <= 16);
  const pieces = tables.flatMap(({ name, table }) => [
    `% ${name}`,
    latexTable(table),
    ...(table.m <= 16 ? [tikzAutomaton(table, { legend: 'любой другой байт → 0' })] : []),
  ]);
  inTemporaryDirectory((dir) => {
    fs.writeFileSync(path.join(dir, 'automaton.tex'), latexDocument(...pieces));
    const run = spawnSync('pdflatex', ['-interaction=nonstopmode', '-halt-on-error', 'automaton.tex'], {
      cwd: dir,
      timeout: 120000,
      encoding: 'utf8',
    });
    assert.equal(run.status, 0, run.stdout.split('\n').filter((l) => /^(!|l\.\d)/.test(l)).join('\n'));
    // A page for each tabular of 16 states and one for each picture.
    const pages = tables.reduce((sum, { table }) => sum + Math.ceil((table.m + 1) / 16), pictured.length);
    assert.match(fs.readFileSync(path.join(dir, 'automaton.log'), 'latin1'), new RegExp(`Output written on automaton.pdf \\(${pages} pages,`));
  });
});

test('export: the SVG styles all it draws; the table has each state once, in tabulars of 16', () => {
  const svg = svgFile(tables.find(({ name }) => name === 'ababaca').table);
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
});
