// What "Почему так" explains: the cell the trace's step takes, or a cell
// the user chose (in the grid, or by an arrow of the diagram), which stays
// until the step moves; and the moves between the grid's cells by the arrow
// keys. A why is { derivation, chosen, step }: the derivation to show
// (derivation.js) or null, whether it is of a chosen cell, and the step it
// stood at last.

import { deriveCell, deriveStep, quotedByte } from './derivation.js';

export const initialWhy = () => ({ derivation: null, chosen: false, step: null });

// The why once the trace stands at step (0 before the first byte, which
// takes no cell).
export function followStep(why, report, step) {
  if (why.chosen && step === why.step) return why;
  return { derivation: deriveStep(report, step), chosen: false, step };
}

// The why once the cell f[q, byte] is chosen.
export function chooseCell(why, report, q, byte) {
  return { ...why, derivation: deriveCell(report, q, byte), chosen: true };
}

// What the panel shows: null to hide it, { prompt: true } for a report
// with nothing explained yet, or { caption, derivation, lit }: the caption's
// message, and whether the cell is lit in the grid and the diagram. While
// practising it shows only the derivation of a wrong answer (verdict,
// practice.js's, or null), which lights nothing: the answers are hidden.
export function whyPanel(why, report, practising, verdict) {
  if (report === null || report.table === null || practising) {
    const derivation = practising ? verdict?.derivation : undefined;
    if (derivation === undefined) return null;
    return { caption: ['whyOfCell', derivation.q, quotedByte(derivation.byte)], derivation, lit: false };
  }
  const { derivation } = why;
  if (derivation === null) return { prompt: true };
  const caption = why.chosen ? ['whyOfCell', derivation.q, quotedByte(derivation.byte)] : ['whyOfStep', derivation.step];
  return { caption, derivation, lit: true };
}

// What the page lights for the panel: the derivation's cell and its arrow
// (the legend's "→ 0" for a cell of 0), or null.
export function litOf(panel) {
  return panel !== null && panel.lit === true ? panel.derivation : null;
}

// The grid's cell an arrow key moves to from f[q, byte]: ← → the states,
// ↑ ↓ the rows, kept within the grid; null for another key.
export function cellAfterKey(report, q, byte, key) {
  const rows = report.table.rows.map((r) => r.byte);
  let row = rows.indexOf(byte);
  let state = q;
  if (key === 'ArrowLeft') state = Math.max(0, q - 1);
  else if (key === 'ArrowRight') state = Math.min(report.m, q + 1);
  else if (key === 'ArrowUp') row = Math.max(0, row - 1);
  else if (key === 'ArrowDown') row = Math.min(rows.length - 1, row + 1);
  else return null;
  return { q: state, byte: rows[row] };
}
