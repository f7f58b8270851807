// Practice: the page hides what the student is to work out, the cells of
// the grid or the next state of each step of the trace, and checks each
// answer against the report. A wrong answer is met with the derivation of
// the cell. A link can open a practice on a given T and P (links.js).

import { cellOf, deriveCell, quotedByte } from './derivation.js';
import { readTraceLine } from './report.js';
import { candidateWalk } from './walk.js';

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

// The value the report gives for a question: its cell, which is also the
// next state of a step, whose trace line takes that cell.
export function expectedAnswer(report, question) {
  return cellOf(report.table, question.q, question.byte);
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

// The practice mode a link asks for, or null.
export function practiceModeOf(params) {
  const mode = params.get('practice');
  return PracticeModes.includes(mode) ? mode : null;
}

// The question the page asks after question (null: the first one): the
// cells state by state and, within a state, in the order of the grid's
// rows; the steps from the first. null once every one was asked (past the
// last state or step, questionOf names nothing).
export function nextQuestion(report, practice, question) {
  if (practice.mode === 'steps') return questionOf(report, practice, String(question === null ? 1 : question.step + 1));
  const rows = report.table.rows.map((r) => r.byte);
  let [q, row] = question === null ? [0, 0] : [question.q, rows.indexOf(question.byte) + 1];
  if (row >= rows.length) [q, row] = [q + 1, 0];
  return questionOf(report, practice, cellKey(q, rows[row]));
}

// A practice on the page: { practice, question, verdict }, the question
// asked (null once all are answered) and the verdict on the last answer
// (null before any); null where the report has not what the mode asks.
export function openPractice(report, mode) {
  const practice = startPractice(report, mode);
  return practice === null ? null : { practice, question: nextQuestion(report, practice, null), verdict: null };
}

// The practice on the page once text is answered to the question asked: an
// answer that is a state number moves on to the next question.
export function answerAsked(report, asked, text) {
  const { practice, verdict } = answerQuestion(report, asked.practice, asked.question.key, text);
  return { practice, verdict, question: verdict.valid ? nextQuestion(report, practice, asked.question) : asked.question };
}

// What the answer's field is labelled with for a question: a message.
export function questionLabel(report, question) {
  const c = quotedByte(question.byte);
  if (question.step === null) return ['practiceCellLabel', question.q, c];
  return ['practiceStepLabel', question.step, readTraceLine(report, question.step).position, c, question.q];
}

// A verdict as the page says it, for a pattern of m bytes: { message, kind },
// the kind 'right' or 'wrong', or '' for no verdict (null) and an answer
// that is no state number.
export function verdictMessage(verdict, m) {
  if (verdict === null) return { message: null, kind: '' };
  if (!verdict.valid) return { message: ['practiceInvalid', m], kind: '' };
  if (verdict.correct) return { message: ['practiceRight'], kind: 'right' };
  return { message: ['practiceWrong', verdict.given, verdict.expected], kind: 'wrong' };
}

// The summary of a practice: { correct, total, wrong }, wrong the questions
// answered wrong in the order they were asked, each { question, given,
// expected, walk }: the construction's walk of its cell (walk.js).
export function practiceSummary(report, practice) {
  const wrong = [];
  for (const [key, answer] of practice.answers) {
    if (answer.correct) continue;
    const question = questionOf(report, practice, key);
    const walk = candidateWalk(report.pattern, question.q, question.byte);
    wrong.push({ question, given: answer.given, expected: expectedAnswer(report, question), walk });
  }
  const { correct, total } = progressOf(practice);
  return { correct, total, wrong };
}
