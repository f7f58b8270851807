// Practice: the page hides what the student is to work out, the cells of
// the grid or the next state of each step of the trace, and checks each
// answer against the report. A wrong answer is met with the derivation of
// the cell. A link can open a practice on a given T and P.

import { cellOf, deriveCell } from './derivation.js';
import { readTraceLine } from './report.js';

export const PracticeModes = ['cells', 'steps'];

// A practice of a mode on a report with a grid (and, for steps, a trace);
// null where the report has not what the mode asks.
export function startPractice(report, mode) {
  if (!PracticeModes.includes(mode) || report.table === null) return null;
  if (mode === 'steps' && report.steps === 0) return null;
  const total = mode === 'cells' ? report.table.rows.length * (report.m + 1) : report.steps;
  return { mode, total, answers: new Map() };
}

// The questions are named by a key: 'q,byte' for a cell, the step's number
// (from 1) for a step.
export const cellKey = (q, byte) => `${q},${byte}`;

// The question of a key: { key, q, byte, step } (step null for a cell), or
// null for a key that names nothing of the report.
export function questionOf(report, practice, key) {
  if (practice.mode === 'cells') {
    const match = /^(\d+),(\d+)$/.exec(String(key));
    if (match === null) return null;
    const [q, byte] = [Number(match[1]), Number(match[2])];
    if (q > report.m || !report.table.rows.some((row) => row.byte === byte)) return null;
    return { key: cellKey(q, byte), q, byte, step: null };
  }
  const step = Number(key);
  const line = Number.isInteger(step) ? readTraceLine(report, step) : null;
  return line === null ? null : { key: String(step), q: line.state, byte: line.byte, step };
}

// The value the report gives for a question: its cell, or the step's next state.
export function expectedAnswer(report, question) {
  return question.step === null ? cellOf(report.table, question.q, question.byte) : readTraceLine(report, question.step).next;
}

// An answer given to a question, checked: the next practice and the
// verdict { correct, given, expected, derivation }, derivation only for a
// wrong answer; an answer that is no state number (0..m) is { valid: false }
// and leaves the practice as it was.
export function answerQuestion(report, practice, key, text) {
  const question = questionOf(report, practice, key);
  const trimmed = String(text).trim();
  if (question === null || !/^\d{1,3}$/.test(trimmed) || Number(trimmed) > report.m) {
    return { practice, verdict: { valid: false } };
  }
  const given = Number(trimmed);
  const expected = expectedAnswer(report, question);
  const correct = given === expected;
  const answers = new Map(practice.answers);
  answers.set(question.key, { given, correct });
  const verdict = { valid: true, correct, given, expected };
  if (!correct) verdict.derivation = deriveCell(report, question.q, question.byte);
  return { practice: { ...practice, answers }, verdict };
}

// How far the practice has come: { answered, correct, total }.
export function progressOf(practice) {
  let correct = 0;
  for (const answer of practice.answers.values()) if (answer.correct) correct += 1;
  return { answered: practice.answers.size, correct, total: practice.total };
}

// A link that opens a practice of a mode on T and P (the fields' texts).
export function practiceLink(base, text, pattern, mode) {
  const params = new URLSearchParams({ t: text, p: pattern, practice: mode });
  return `${base}?${params}`;
}

// The practice mode a link asks for, or null.
export function practiceModeOf(params) {
  const mode = params.get('practice');
  return PracticeModes.includes(mode) ? mode : null;
}
