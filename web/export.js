// The automaton and its table for slides and papers, from the report's grid:
// the diagram as a standalone SVG file, the table as a LaTeX tabular and the
// automaton as a TikZ picture. Each is text that compiles or opens as it is.

import { byteLabel, drawDiagram, transitionsOf } from './diagram.js';

// The page's look of the diagram, for an SVG file that has no page around it.
const SvgStyle =
  '.paper{fill:#fff}text{font-family:"DejaVu Sans Mono",monospace;fill:#1f2328}' +
  '.state circle{fill:#fff;stroke:#1f2328;stroke-width:1.5}' +
  '.transition path,.start{fill:none;stroke:#5b6475;stroke-width:1.2}' +
  'marker path{fill:#5b6475}.label-box{fill:#fff}';

// The diagram as the text of an SVG file of its own.
export function svgFile(table, options = {}) {
  const svg = drawDiagram(table, options);
  return (
    '<?xml version="1.0" encoding="UTF-8"?>\n' +
    svg.replace(/<svg[^>]*>/, (open) => `${open}\n<style>${SvgStyle}</style>\n<rect class="paper" width="100%" height="100%"/>`) +
    '\n'
  );
}

// The printable ASCII signs LaTeX gives a meaning of its own, or that its
// default fonts draw as other signs; each is written by its code. (No byte
// above ASCII is one of them in Windows-1251.)
const LatexSpecials = new Set('#$%&~_^\\{}<>|"\'`-');

// A byte as LaTeX text in typewriter type: a letter or a digit as itself, a
// sign by its code, and a byte with no sign of its own by its name (SP, TAB,
// \x01). A letter above ASCII is written as the character (in UTF-8): a
// document with Cyrillic letters needs their fonts (fontenc T2A).
export function latexByte(byte) {
  const label = byteLabel(byte);
  if (label.length > 1) return `\\texttt{${label.replace('\\', '\\textbackslash{}')}}`;
  if (LatexSpecials.has(label)) return `\\texttt{\\char"${byte.toString(16).toUpperCase()}}`;
  return `\\texttt{${label}}`;
}

// The most states in one tabular: a wider table is split into tabulars of
// that many columns, one under another, which a page can hold and TeX too.
const StatesPerTabular = 16;

// The table f as a tabular: a row for each byte of the pattern's alphabet,
// a column for each state, as the report draws it.
export function latexTable(table) {
  const { m, rows } = table;
  const lines = ['% The transition function f: a row for each byte of P, a column for each state q.'];
  for (let first = 0; first <= m; first += StatesPerTabular) {
    const states = Array.from({ length: Math.min(StatesPerTabular, m + 1 - first) }, (_, i) => first + i);
    if (first > 0) lines.push('', '\\medskip', '');
    lines.push(
      `\\begin{tabular}{c|${'r'.repeat(states.length)}}`,
      `${['$f$', ...states.map(String)].join(' & ')} \\\\`,
      '\\hline',
      ...rows.map(({ byte, cells }) => `${[latexByte(byte), ...states.map((q) => String(cells[q]))].join(' & ')} \\\\`),
      '\\end{tabular}',
    );
  }
  lines.push('');
  return lines.join('\n');
}

// The distance between neighbouring states, in cm: a row of up to 225
// states 2 cm apart, a longer one closer, within the 5.75 m that TeX can
// measure.
const rowStep = (m) => (m <= 225 ? 2 : Math.floor(4500 / m) / 100);

// How far below the row the control points of an arc back over d states
// lie, in cm: deeper for a longer arc, but slower, as in the page's diagram.
const depthOf = (d, step) => Math.round(step * (30 + 25 * Math.sqrt(d))) / 100;

// The automaton as a TikZ picture: the states in a row, the accepting state
// m, an edge for each pair of states that a cell other than 0 joins, the
// arcs back bent below the row. The arcs back are drawn through control
// points of their own: TikZ's bend measures the distance between the ends,
// which passes what TeX can hold for an arc over a long row.
export function tikzAutomaton(table) {
  const { m } = table;
  const step = rowStep(m);
  const lines = [
    '% The automaton: states 0..m in a row, m accepting; a byte with no arrow leads to 0.',
    '% Needs \\usepackage{tikz} and \\usetikzlibrary{automata,positioning}.',
    `\\begin{tikzpicture}[->, >=stealth, shorten >=1pt, auto, node distance=${step}cm, on grid, semithick]`,
  ];
  for (let q = 0; q <= m; q += 1) {
    const options = ['state', ...(q === 0 ? ['initial', 'initial text={}'] : []), ...(q === m ? ['accepting'] : [])];
    if (q > 0) options.push(`right=of q${q - 1}`);
    lines.push(`  \\node[${options.join(', ')}] (q${q}) {$${q}$};`);
  }
  const edges = [];
  const arcs = [];
  for (const { from, to, bytes } of transitionsOf(table)) {
    const label = `{${bytes.map(latexByte).join(', ')}}`;
    if (to === from) edges.push(`    (q${from}) edge [loop above] node ${label} ()`);
    else if (to === from + 1) edges.push(`    (q${from}) edge node ${label} (q${to})`);
    else {
      const depth = depthOf(from - to, step);
      arcs.push(
        `  \\draw (q${from}) .. controls +(-110:${depth}cm) and +(-70:${depth}cm) .. (q${to}) ` +
          `node [pos=0.5, below] ${label};`,
      );
    }
  }
  if (edges.length > 0) lines.push('  \\path', ...edges, '  ;');
  lines.push(...arcs, '\\end{tikzpicture}', '');
  return lines.join('\n');
}

// A LaTeX document that holds the given pieces, for a file that compiles on
// its own.
export function latexDocument(...pieces) {
  return [
    '\\documentclass{article}',
    '\\usepackage[utf8]{inputenc}',
    '\\usepackage{tikz}',
    '\\usetikzlibrary{automata,positioning}',
    '\\begin{document}',
    ...pieces.map((piece) => `${piece}\n\\bigskip\n`),
    '\\end{document}',
    '',
  ].join('\n');
}

// The PNG's pixels per unit of the SVG.
export const PngScale = 2;

// The size of an SVG drawing, in its units: { width, height }.
export function svgSize(svg) {
  const [, width, height] = svg.match(/ width="(\d+)" height="(\d+)"/).map(Number);
  return { width, height };
}

// The file that "Save" gives of a kind ('svg', 'latex' or 'tikz') for the
// table, its texts in language: { name, type, text }. The PNG is drawn from
// the SVG's file.
export function exportFile(kind, table, language) {
  if (kind === 'svg') return { name: 'automaton.svg', type: 'image/svg+xml', text: svgFile(table, { language }) };
  if (kind === 'latex') return { name: 'table.tex', type: 'application/x-tex', text: latexTable(table) };
  return { name: 'automaton.tex', type: 'application/x-tex', text: tikzAutomaton(table) };
}
