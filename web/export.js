// The automaton and its table for slides and papers, from the report's grid:
// the diagram as a standalone SVG file, the table as a LaTeX tabular and the
// automaton as a TikZ picture, drawn as the page draws it. Each is text that
// opens or compiles as it is: the LaTeX ones in a document of their own,
// whose PDF holds each tabular and the picture on a page its size.

import { byteLabel, drawDiagram, layoutDiagram } from './diagram.js';
import { say } from './messages.js';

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
// fonts draw as other signs; each is written by its code. (No byte above
// ASCII is shown as one of them.)
const LatexSpecials = new Set('#$%&~_^\\{}<>|"\'`-');

// A byte as LaTeX text in typewriter type: a letter or a digit as itself, a
// sign by its code (in decimal: the double quote is a command of Russian
// babel), and a byte with no sign of its own by its name (SP, TAB, \x01). A
// character above ASCII is written as itself (in UTF-8), which the
// document's fonts (fontenc T2A) hold.
export function latexByte(byte) {
  const label = byteLabel(byte);
  if (label.length > 1) return `\\texttt{${label.replace('\\', '\\textbackslash{}')}}`;
  if (LatexSpecials.has(label)) return `\\texttt{\\char${byte}}`;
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

// The picture's scale: a centimetre is this many of the page's pixels (two
// centimetres between neighbouring states), or more where the picture would
// pass 5 m, which TeX and PDF can hold.
const PixelsPerCm = 42;
const WidestPicture = 500;
// An arrow head's length and width, in the page's pixels, as it draws one.
const HeadLength = 8;

// The automaton as a TikZ picture, laid out as the page draws it: the states
// in a row, m accepting, an arrow for each pair of states a cell other than
// 0 joins, the arcs back below the row, and over all, each label on a white
// box of its own, where no other arrow or label meets it; then the legend
// (options.legend, in the page's language) for the cells 0. A picture too
// wide is drawn smaller, its nodes (states, labels, legend) with it.
export function tikzAutomaton(table, { legend = 'every other byte → 0' } = {}) {
  const { width, states, start, arrows, legend: legendAt } = layoutDiagram(table);
  const perCm = Math.max(PixelsPerCm, width / WidestPicture);
  const cm = (v, per = perCm) => String(Math.round((v / per) * 1000) / 1000);
  const at = ({ x, y }) => `(${cm(x)},${cm(-y)})`;
  // A node's size is given as at the full scale, and the node drawn smaller.
  const nodeSize = (v) => `${cm(v, PixelsPerCm)}cm`;
  const lines = [
    '% The automaton, as the page draws it: states 0..m in a row, m accepting.',
    '\\begin{tikzpicture}[',
    `  arrow/.style={draw=black!65, semithick, -{Stealth[length=${cm(HeadLength)}cm, width=${cm(HeadLength)}cm]}},`,
    `  state/.style={draw, fill=white, circle, inner sep=0pt, minimum size=${nodeSize(2 * states[0].r)}},`,
    '  bytes/.style={fill=white, inner sep=0pt},',
    `  every node/.style={font=\\ttfamily, scale=${cm(PixelsPerCm)}}]`,
    `  \\draw[arrow] ${at(start[0])} -- ${at(start[1])};`,
  ];
  for (const { points } of arrows) {
    const [p0, ...rest] = points.map(at);
    lines.push(`  \\draw[arrow] ${p0} ${rest.length === 1 ? `-- ${rest[0]}` : `.. controls ${rest[0]} and ${rest[1]} .. ${rest[2]}`};`);
  }
  for (const { q, x, y, inner } of states) {
    lines.push(`  \\node[state] at ${at({ x, y })} {${q}};`);
    if (inner !== undefined) lines.push(`  \\draw ${at({ x, y })} circle[radius=${cm(inner)}cm];`);
  }
  for (const { to, bytes, label } of arrows) {
    const { box } = label;
    // A label that names the target says more than the bytes.
    const named = label.text !== bytes.map(byteLabel).join(', ');
    const text = `${bytes.map(latexByte).join(', ')}${named ? ` $\\to$ ${to}` : ''}`;
    const middle = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    lines.push(`  \\node[bytes, minimum width=${nodeSize(box.width)}, minimum height=${nodeSize(box.height)}] at ${at(middle)} {${text}};`);
  }
  lines.push(`  \\node[anchor=base west] at ${at(legendAt)} {${legend.replace('→', '$\\to$')}};`, '\\end{tikzpicture}', '');
  return lines.join('\n');
}

// A LaTeX document that holds the given pieces, for a file that compiles
// with pdflatex on its own: Russian letters in T2A, and each tabular and
// TikZ picture on a PDF page of its size (the preview package, as the
// standalone class does), ready for a slide. For a document of one's own,
// the preamble's other packages are what a piece needs.
export function latexDocument(...pieces) {
  return [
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
    ...pieces,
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
// table, its texts in language: { name, type, text }; the LaTeX ones are
// documents of their own. The PNG is drawn from the SVG's file.
export function exportFile(kind, table, language) {
  if (kind === 'svg') return { name: 'automaton.svg', type: 'image/svg+xml', text: svgFile(table, { language }) };
  const piece = kind === 'latex' ? latexTable(table) : tikzAutomaton(table, { legend: say(language, 'legend') });
  return { name: kind === 'latex' ? 'table.tex' : 'automaton.tex', type: 'application/x-tex', text: latexDocument(piece) };
}
