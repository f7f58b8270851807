// The rules of the page's panels under node, each a pure function that a
// view or the controller calls: what the status says, the size of report
// the page takes, the links, the report's window and print, the text strip,
// the list of matches, the zoom, the step controls, what "Почему так"
// explains, and the practice's questions and verdicts.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { bytesFromHex, inputFile } from '../../web/encoding.js';
import { say, sayMessage } from '../../web/messages.js';
import { readReport, readTraceLine } from '../../web/report.js';
import { deriveCell, deriveStep } from '../../web/derivation.js';
import { exportFile, latexDocument, latexTable, svgFile, svgSize, tikzAutomaton } from '../../web/export.js';
import { answerAsked, nextQuestion, openPractice, questionLabel, startPractice, verdictMessage } from '../../web/practice.js';
import { cancelRun, breakRun, editFields, finishRun, initialSession, progressMessage, refuseRun, resultsNote, startRun, statusOf } from '../../web/session.js';
import { goTo, initialStepper, moveStep, playInterval } from '../../web/stepper.js';
import { areaWidth, printedLines, reportWindow, scrollToLine, shownLine, visibleLines, windowAt } from '../../web/report_window.js';
import { exampleFields, fieldWarnings, fieldsOf, largestReport, patternCount, reportRefusal, runPlan } from '../../web/input.js';
import { LongestKeptFields, keptFields, restoredFields } from '../../web/input.js';
import { fieldsLink, linkFor, linkRequest, pageAddress, practiceLink } from '../../web/links.js';
import { matchCount, matchList, stepSentence, stripWindow } from '../../web/trace.js';
import { fitZoom, scrollToState, wheelZoom, zoomIn, zoomLabel, zoomOut } from '../../web/viewport.js';
import { cellAfterKey, chooseCell, followStep, initialWhy, litOf, whyPanel } from '../../web/why.js';
import { expectedOutput, latin1, runConsole } from './support.mjs';

const nbsp = '\u00a0';
const reportOf = (text) => readReport(runConsole(latin1(text)).output);
const abab = readReport(expectedOutput('abab'));
const ababaca = reportOf('abababacaba\r\nababaca\r\n');

test('messages: a message said with the messages among its values said first; none is no text', () => {
  assert.equal(sayMessage('en', ['stale', ['staleFields', 'ab', 'a']]), say('en', 'stale', say('en', 'staleFields', 'ab', 'a')));
  assert.equal(sayMessage('ru', ['cancelled']), 'Запуск отменён; результатов нет.');
  assert.equal(sayMessage('ru', null), '');
});

const fields = (text, pattern) => ({ kind: 'fields', text, pattern });
const file = (fieldsShown, why = { key: 'whyLineEnds' }) => ({ kind: 'file', name: 'in.txt', size: 9, fields: fieldsShown, why });
// A run of source done, with the fields as it left them.
const ran = (source, exitCode = 0) => finishRun(startRun(initialSession(), source, 9, 0), 1, { exitCode }, 250, source.fields ?? source);

test('input: the fields kept across a reload, up to a length, and read back; anything else kept is none', () => {
  const rows = [
    ['plain fields', 'abab', 'ab'],
    ['empty fields', '', ''],
    ['quotes, a Ctrl-Z and Russian letters', 'а "б"\u001a', '<&>'],
    ['fields of the longest kept length', 'a'.repeat(LongestKeptFields - 1), 'b'],
  ];
  for (const [name, text, pattern] of rows) assert.deepEqual(restoredFields(keptFields(text, pattern)), { text, pattern }, name);
  assert.equal(keptFields('a'.repeat(LongestKeptFields), 'b'), null, 'a character more than the longest kept');
  const others = [
    ['nothing kept', null],
    ['not JSON', '{'],
    ['JSON of something else', '[1, 2]'],
    ['a text that is no string', '{"text": 1, "pattern": "a"}'],
    ['no pattern', '{"text": "a"}'],
  ];
  for (const [name, kept] of others) assert.equal(restoredFields(kept), null, name);
});

test('status: what the status line says, and of which kind, for each state of the run', () => {
  const running = startRun(initialSession(), file(null), 9, 0);
  const rows = [
    ['before any run', initialSession(), null, { message: null, kind: '' }],
    ['running the fields', startRun(initialSession(), fields('a', 'b'), 6, 0), null, { message: ['running', ['sourceFields'], 6], kind: 'running' }],
    ['running a file', running, null, { message: ['running', ['sourceFile', 'in.txt', 9], null], kind: 'running' }],
    ['done', ran(fields('a', 'b')), 2, { message: ['ran', ['sourceFields'], 0.25, 0, 2], kind: 'done' }],
    ['failed', ran(fields('a', 'b'), 1), null, { message: ['ran', ['sourceFields'], 0.25, 1, null], kind: 'failed' }],
    ['cancelled', cancelRun(running), null, { message: ['cancelled'], kind: 'failed' }],
    ['broken', breakRun(running, 1, 'workerFailed'), null, { message: ['runBroken', ['workerFailed']], kind: 'failed' }],
    ['refused', refuseRun(running, ['tooBig', 10, 5]), null, { message: ['tooBig', 10, 5], kind: 'refused' }],
  ];
  for (const [name, session, matches, expected] of rows) assert.deepEqual(statusOf(session, matches), expected, name);
  assert.equal(sayMessage('en', statusOf(rows[4][1], null).message).endsWith(' 1.'), true, 'a failed run names no matches');
});

test('status: the progress after half a second, then the report read; the note on what the results belong to', () => {
  const session = startRun(initialSession(), fields('a', 'b'), 6, 1000);
  const progress = [
    ['before half a second', false, 1499, null],
    ['at half a second', false, 1500, ['progress', 0.5, 0]],
    ['reading the report', true, 3000, ['reading', 0]],
  ];
  for (const [name, reading, now, expected] of progress) assert.deepEqual(progressMessage(session, reading, now), expected, name);
  assert.equal(progressMessage(ran(fields('a', 'b')), false, 10_000), null, 'a run ended shows none');
  const notes = [
    ['the fields as they were', ran(fields('ab', 'a')), null],
    ['the fields edited', editFields(ran(fields('ab', 'a')), 'ab', 'b'), ['stale', ['staleFields', 'ab', 'a']]],
    ['a file the fields show, edited', editFields(ran(file({ text: 'x', pattern: 'y' })), 'x', 'z'), ['stale', ['staleFields', 'x', 'y']]],
    ['a file the fields cannot show', ran(file(null)), ['fromFile', 'in.txt', 9, ['whyLineEnds']]],
    ['a file with a byte of its own', ran(file(null, { key: 'whyByte', code: 26, line: 1 })), ['fromFile', 'in.txt', 9, ['whyByte', 26, 1]]],
    ['a file too big for the fields', ran(file(null, { key: 'whyBig', limit: 131072 })), ['fromFile', 'in.txt', 9, ['whyBig', 131072]]],
    ['no results', initialSession(), null],
  ];
  for (const [name, session, expected] of notes) assert.deepEqual(resultsNote(session), expected, name);
});

test('size: the largest report the page takes, and the runs it refuses before and during the run', () => {
  const largest = [
    ['8 GiB and more, or untold: what a worker can hand over', undefined, 2 ** 31 - 2 ** 25],
    ['8 GiB', 8, 2 ** 31 - 2 ** 25],
    ['4 GiB: a quarter of it', 4, 2 ** 30],
    ['half a GiB', 0.5, 2 ** 27],
  ];
  for (const [name, memory, expected] of largest) assert.equal(largestReport(memory), expected, name);
  const input = latin1('abcdefgh\r\nab\r\n');
  const { expected: least, m } = runPlan(input, Infinity);
  assert.ok(least > 0 && least <= runConsole(input).output.length, `the least size ${least}`);
  assert.equal(m, 2);
  assert.deepEqual(runPlan(input, least), { expected: least, m: 2 }, 'a report of just the largest runs');
  assert.deepEqual(runPlan(input, least - 1), { refusal: ['tooBig', least, least - 1] }, 'one byte more is refused');
  assert.equal(runPlan(latin1('ab\x1acd\r\nabc\r\n'), Infinity).m, 0, 'P after a Ctrl-Z in line 1 is empty, as the program reads it');
  assert.equal(reportRefusal(1000, 1000), null, 'a report of just the largest goes on');
  assert.deepEqual(reportRefusal(1001, 1000), ['tooBigRun', 1000]);
});

test('input: the count of the pattern, the warnings on the fields, an example in the fields', () => {
  const counts = [
    ['ASCII', 'abc', { message: ['patternCount', 3, 400], over: false }],
    ['a Cyrillic letter is one byte', 'ан', { message: ['patternCount', 2, 400], over: false }],
    ['400 bytes', 'a'.repeat(400), { message: ['patternCount', 400, 400], over: false }],
    ['401 bytes', 'a'.repeat(401), { message: ['patternCount', 401, 400], over: true }],
    ['a character Windows-1251 lacks', 'a→', { message: ['notInCp1251', '"→" (U+2192)'], over: true }],
  ];
  for (const [name, pattern, expected] of counts) assert.deepEqual(patternCount(pattern), expected, name);
  const warnings = [
    ['none', 'ab', 'a', []],
    ['the text first', 'a\u0000', 'b\u001a', [['warnZero', 'text'], ['warnSub', 'pattern']]],
    ['both traps in one field', 'a\u0000\u001a', '', [['warnSub', 'text'], ['warnZero', 'text']]],
    ['a byte 0 after the Ctrl-Z is never read', 'a\u001a\u0000', '', [['warnSub', 'text']]],
    ['a Ctrl-Z in T: P is never read, its byte 0 does nothing', 'ab\u001a', 'a\u0000', [['warnSub', 'text']]],
    ['a byte 0 in P after its own Ctrl-Z', 'ab', 'a\u001a\u0000', [['warnSub', 'pattern']]],
    ['a byte 0 in P before its own Ctrl-Z', 'ab', 'a\u0000\u001a', [['warnSub', 'pattern'], ['warnZero', 'pattern']]],
  ];
  for (const [name, text, pattern, expected] of warnings) assert.deepEqual(fieldWarnings(text, pattern), expected, name);
  assert.deepEqual(fieldsOf('и\u0306', 'й\u0306'), { text: 'й', pattern: 'й\u0306'.normalize('NFC') }, 'NFC');
  const examples = [
    ['CR LF', [0xe0, 0xed, 13, 10, 0xe0, 13, 10], { text: 'ан', pattern: 'а' }],
    ['LF', [0x61, 10, 0x62, 10], { text: 'a', pattern: 'b' }],
    ['one line', [0x61], { text: 'a', pattern: '' }],
  ];
  for (const [name, bytes, expected] of examples) assert.deepEqual(exampleFields(Uint8Array.from(bytes)), expected, name);
  assert.deepEqual([...bytesFromHex('00ff1A')], [0, 255, 26], 'the examples as the build puts them in the page');
});

test('links: the fields with the step or the practice; none for a file the fields cannot show; read back', () => {
  const page = 'file:///d/index.html';
  assert.equal(pageAddress(`${page}?t=a&p=b#x`), page);
  assert.equal(pageAddress(`${page}#x`), page);
  assert.equal(pageAddress(page), page);
  const links = [
    ['the fields', fieldsLink(page, 'a b', 'б'), `${page}?t=a%20b&p=%D0%B1`],
    ['a step', fieldsLink(page, 'ab', 'b', { step: 3 }), `${page}?t=ab&p=b&step=3`],
    ['a practice', fieldsLink(page, 'ab', 'b', { practice: 'cells' }), `${page}?t=ab&p=b&practice=cells`],
    ['the practice link', practiceLink(page, 'a b', 'b', 'steps'), `${page}?t=a%20b&p=b&practice=steps`],
    ['the step of results shown', linkFor(ran(fields('ab', 'b')), page, 'ab', 'b', 2), `${page}?t=ab&p=b&step=2`],
    ['no step before the first byte', linkFor(ran(fields('ab', 'b')), page, 'ab', 'b', 0), `${page}?t=ab&p=b`],
    ['no step of results for other fields', linkFor(editFields(ran(fields('ab', 'b')), 'ab', 'a'), page, 'ab', 'a', 2), `${page}?t=ab&p=a`],
    ['a file the fields cannot show', linkFor(ran(file(null)), page, 'ab', 'b', 2), null],
  ];
  for (const [name, link, expected] of links) assert.equal(link, expected, name);
  const requests = [
    ['no fields', '?lang=en&step=2', null],
    ['the text alone', '?t=ab', { text: 'ab', pattern: '', step: 0, practice: null }],
    ['a step and a practice', '?t=a%20b&p=%D0%B1&step=7&practice=steps', { text: 'a b', pattern: 'б', step: 7, practice: 'steps' }],
    ['a step that is no step', '?p=b&step=2.5&practice=grid', { text: '', pattern: 'b', step: 0, practice: null }],
    ['step 0', '?p=b&step=0', { text: '', pattern: 'b', step: 0, practice: null }],
    ['a step before the first', '?p=b&step=-1', { text: '', pattern: 'b', step: 0, practice: null }],
  ];
  for (const [name, query, expected] of requests) assert.deepEqual(linkRequest(new URLSearchParams(query)), expected, name);
  const { text, pattern } = linkRequest(new URL(fieldsLink(page, 'в "а" <&>+%', 'а+б')).searchParams);
  assert.deepEqual([text, pattern], ['в "а" <&>+%', 'а+б'], 'a link gives back its fields');
});

test("report: shown whole up to 4000 lines, else by its window; lines cut at 3000 bytes; printed up to the step", () => {
  assert.equal(reportWindow(4000, 18, 448), null);
  assert.deepEqual(reportWindow(4001, 18, 448), { count: 4001, lineHeight: 18, height: 4001 * 18, boxHeight: 448 });
  assert.equal(reportWindow(1e7, 18, 448).height, 8_000_000, 'no higher than a browser lets an area be');
  assert.deepEqual([areaWidth(10), areaWidth(3060), areaWidth(50_000)], [12, 3062, 3062]);
  const line = new Uint8Array(3001);
  for (const [length, cut] of [[10, 0], [3000, 0], [3001, 1]]) {
    const shown = shownLine(line.subarray(0, length));
    assert.deepEqual([shown.bytes.length, shown.cut], [length - cut, cut], `a line of ${length} bytes`);
  }
  const report = (count, traceStart) => ({ lines: { count }, traceStart });
  const printed = [
    ['a short report, whole at any step', report(200, 30), 5, 200],
    ['a longer one, up to the step', report(201, 30), 5, 35],
    ['before the first step: up to the trace', report(5000, 30), 0, 30],
    ['a long one without a trace, whole', report(1000, null), 5, 1000],
    ['never more than 3000 lines', report(10_000, 30), 5000, 3000],
  ];
  for (const [name, shown, step, expected] of printed) assert.equal(printedLines(shown, step), expected, name);
});

test("report: the window's lines at a scroll position, worked out by hand", () => {
  // 448 px hold 24.9 lines of 18 px: 25, and one more at either edge.
  const tall = { count: 100_000, lineHeight: 18, height: 1_800_000, boxHeight: 448 };
  const range = 1_800_000 - 448;
  assert.equal(visibleLines(tall), 27);
  const windows = [
    ['the top', 0, { first: 0, end: 27, top: 0 }],
    ['the middle', range / 2, { first: 49_987, end: 50_014, top: range / 2 }],
    ['the bottom, the last 27 lines', range, { first: 99_973, end: 100_000, top: 1_800_000 - 27 * 18 }],
  ];
  for (const [name, scrollTop, expected] of windows) assert.deepEqual(windowAt(tall, scrollTop), expected, name);
  assert.equal(scrollToLine(tall, 13), 0, 'a line of the first window');
  assert.equal(scrollToLine(tall, 50_000), (49_987 / 99_973) * range, 'a line in the middle of it');
  assert.equal(scrollToLine({ count: 10, lineHeight: 18, height: 180, boxHeight: 448 }, 5), 0, 'all lines in the box');
});

test('trace: the strip around the step, at a match from the occurrence’s start', () => {
  const at = (position, match = null) => ({ position, match });
  const rows = [
    ['before the first byte', 100, null, { at: 0, from: 1, to: 25, matchFrom: null }],
    ['near the start', 100, at(3), { at: 3, from: 1, to: 27, matchFrom: null }],
    ['in the middle', 100, at(50), { at: 50, from: 26, to: 74, matchFrom: null }],
    ['at the end', 100, at(100), { at: 100, from: 76, to: 100, matchFrom: null }],
    ['a short match: as far back as ever', 100, at(60, 55), { at: 60, from: 36, to: 84, matchFrom: 55 }],
    ['a match from its start', 100, at(100, 31), { at: 100, from: 31, to: 100, matchFrom: 31 }],
    ['a long match: 120 bytes back at most', 400, at(400, 1), { at: 400, from: 280, to: 400, matchFrom: 1 }],
    ['a text of 1 byte', 1, at(1), { at: 1, from: 1, to: 1, matchFrom: null }],
    ['an empty text', 0, null, { at: 0, from: 1, to: 0, matchFrom: null }],
  ];
  for (const [name, n, line, expected] of rows) assert.deepEqual(stripWindow(n, line), expected, name);
});

test("trace: the step's sentence, and the list of matches, 50 at most", () => {
  const ananas = readReport(runConsole(inputFile('в ананасе', 'ан').bytes).output);
  const sentences = [
    ['before the first byte', 0, { messages: [['stepBefore', 9]], match: false }],
    ['a letter', 1, { messages: [['step', 1, 9, 1, 'в', 0, 0]], match: false }],
    ['a match', 4, { messages: [['step', 4, 9, 4, 'н', 1, 2], ['stepMatch', 2, 3]], match: true }],
  ];
  for (const [name, step, expected] of sentences) {
    assert.deepEqual(stepSentence(ananas, step, step === 0 ? null : readTraceLine(ananas, step)), expected, name);
  }
  assert.deepEqual(stepSentence(ananas, 2, readTraceLine(ananas, 2)).messages[0][4], 'SP', 'a space named');
  assert.deepEqual(matchList(abab), { heading: ['matchesFrom', 2], items: [{ step: 2, position: 1, number: 1 }, { step: 4, position: 3, number: 2 }], more: null });
  assert.deepEqual(matchList(reportOf('b\r\na\r\n')), { heading: ['noMatch'], items: [], more: null });
  assert.equal(matchList(reportOf(`${'a'.repeat(50)}\r\na\r\n`)).more, null, '50 matches, all listed');
  const many = matchList(reportOf(`${'a'.repeat(60)}\r\na\r\n`));
  assert.deepEqual([many.heading, many.items.length, many.items.at(-1), many.more], [['matchesFrom', 60], 50, { step: 50, position: 50, number: 50 }, ['moreMatches', 10]]);
  assert.deepEqual([matchCount(abab), matchCount(reportOf('abc\r\na\0\r\n'))], [2, null], 'a report without a trace has no count');
});

test('zoom: by steps, by the wheel, to the width, within 10% and 400%; the current state kept in view', () => {
  const zooms = [
    ['in', zoomIn(1), 1.25],
    ['out', zoomOut(1), 0.8],
    ['in at the largest', zoomIn(3.5), 4],
    ['out at the smallest', zoomOut(0.11), 0.1],
    ['the wheel towards the user', wheelZoom(1, 300), Math.exp(-1)],
    ['the wheel away, far', wheelZoom(1, -3000), 4],
    ['to the width', fitZoom(1004, 500), 2],
    ['to the width of a very wide drawing', fitZoom(104, 10_000), 0.1],
  ];
  for (const [name, zoom, expected] of zooms) assert.ok(Math.abs(zoom - expected) < 1e-9, `${name}: ${zoom}`);
  assert.deepEqual([zoomLabel(1.25), zoomLabel(1 / 3), zoomLabel(4)], ['125%', '33%', '400%']);
  const scrolls = [
    ['in view', 500, 1, 0, 1000, null],
    ['just in view on the left', 40, 1, 0, 1000, null],
    ['just in view on the right', 960, 1, 0, 1000, null],
    ['too near the left edge', 39, 1, 0, 1000, -461],
    ['past the right edge', 961, 1, 0, 1000, 461],
    ['out of view at the zoom', 600, 2, 0, 1000, 700],
    ['scrolled past it', 100, 1, 500, 1000, -400],
  ];
  for (const [name, x, zoom, scrollLeft, width, expected] of scrolls) assert.equal(scrollToState(x, zoom, scrollLeft, width), expected, name);
});

test('stepping: each control moves the step; the speeds of playing', () => {
  const matches = Uint32Array.from([1, 5]);
  const from = goTo(initialStepper(6), 3);
  const moves = [
    ['first', 0],
    ['previous', 2],
    ['next', 4],
    ['last', 6],
    ['nextMatch', 5],
    ['previousMatch', 1],
  ];
  for (const [kind, step] of moves) assert.equal(moveStep(from, kind, matches).step, step, kind);
  assert.deepEqual([1, 2, 3, 4, 5, '5', 0, 6, 'x'].map(playInterval), [1200, 700, 450, 220, 90, 90, 450, 450, 450]);
});

test('why: the step’s cell, a chosen cell kept until the step moves, and what the panel shows', () => {
  assert.deepEqual(whyPanel(initialWhy(), ababaca, false, null), { prompt: true }, 'nothing explained yet');
  let why = followStep(initialWhy(), ababaca, 0);
  assert.deepEqual(whyPanel(why, ababaca, false, null), { prompt: true }, 'before the first byte: the prompt');
  why = followStep(why, ababaca, 6);
  assert.deepEqual(why.derivation, deriveStep(ababaca, 6));
  assert.deepEqual(whyPanel(why, ababaca, false, null), { caption: ['whyOfStep', 6], derivation: deriveStep(ababaca, 6), lit: true });
  why = chooseCell(why, ababaca, 5, 0x62);
  const cell = { caption: ['whyOfCell', 5, "'b'"], derivation: deriveCell(ababaca, 5, 0x62), lit: true };
  assert.deepEqual(whyPanel(why, ababaca, false, null), cell, 'a chosen cell');
  assert.deepEqual(whyPanel(followStep(why, ababaca, 6), ababaca, false, null), cell, 'kept while the step stays');
  assert.deepEqual(followStep(why, ababaca, 7).derivation, deriveStep(ababaca, 7), 'the step moved: its cell');
  assert.equal(followStep(followStep(why, ababaca, 7), ababaca, 7).chosen, false);
  const verdict = { valid: true, correct: false, derivation: deriveCell(ababaca, 7, 0x61) };
  const panels = [
    ['no results', whyPanel(why, null, false, null), null],
    ['a report without a grid', whyPanel(why, reportOf('ab\r\na\0\r\n'), false, null), null],
    ['practising, before a wrong answer', whyPanel(why, ababaca, true, null), null],
    ['practising, after a right one', whyPanel(why, ababaca, true, { valid: true, correct: true }), null],
    ['practising, a wrong answer derived, nothing lit', whyPanel(why, ababaca, true, verdict), { caption: ['whyOfCell', 7, "'a'"], derivation: verdict.derivation, lit: false }],
  ];
  for (const [name, panel, expected] of panels) assert.deepEqual(panel, expected, name);
  assert.deepEqual([litOf(null), litOf({ prompt: true }), litOf(panels[4][1]), litOf(cell)], [null, null, null, cell.derivation]);
});

test("why: the arrow keys move between the grid's cells and stop at its edges", () => {
  const [a, b, c] = [0x61, 0x62, 0x63];
  const rows = [
    ['→', 0, a, 'ArrowRight', { q: 1, byte: a }],
    ['← at the first state', 0, a, 'ArrowLeft', { q: 0, byte: a }],
    ['→ at the last state', 7, b, 'ArrowRight', { q: 7, byte: b }],
    ['←', 7, b, 'ArrowLeft', { q: 6, byte: b }],
    ['↓', 3, a, 'ArrowDown', { q: 3, byte: b }],
    ['↓ at the last row', 3, c, 'ArrowDown', { q: 3, byte: c }],
    ['↑', 3, c, 'ArrowUp', { q: 3, byte: b }],
    ['↑ at the first row', 3, a, 'ArrowUp', { q: 3, byte: a }],
  ];
  for (const [name, q, byte, key, expected] of rows) assert.deepEqual(cellAfterKey(ababaca, q, byte, key), expected, name);
  assert.equal(cellAfterKey(ababaca, 3, a, 'Enter'), null, 'another key');
});

test('practice: the questions in the page’s order, each answer moving on, and what the page says of it', () => {
  const cells = startPractice(abab, 'cells');
  const order = [];
  for (let question = nextQuestion(abab, cells, null); question !== null; question = nextQuestion(abab, cells, question)) order.push(question.key);
  assert.deepEqual(order, ['0,97', '0,98', '1,97', '1,98', '2,97', '2,98'], 'state by state, row by row');
  const steps = startPractice(abab, 'steps');
  assert.deepEqual([nextQuestion(abab, steps, null).step, nextQuestion(abab, steps, nextQuestion(abab, steps, null)).step], [1, 2]);
  assert.equal(nextQuestion(abab, steps, { step: 4 }), null, 'after the last step');
  assert.equal(openPractice(reportOf('ab\r\na\0\r\n'), 'cells'), null, 'no grid, no practice');
  let asked = openPractice(abab, 'cells');
  assert.deepEqual([asked.question.key, asked.verdict], ['0,97', null]);
  asked = answerAsked(abab, asked, 'x');
  assert.deepEqual([asked.question.key, asked.verdict.valid], ['0,97', false], 'no state number: the same question');
  asked = answerAsked(abab, asked, '2');
  assert.deepEqual([asked.question.key, asked.verdict.correct, asked.practice.answers.size], ['0,98', false, 1], 'a wrong answer moves on');
  const labels = [
    ['a cell', { q: 1, byte: 0x62, step: null }, ['practiceCellLabel', 1, "'b'"]],
    ['a step', { q: 1, byte: 0x62, step: 2 }, ['practiceStepLabel', 2, 2, "'b'", 1]],
  ];
  for (const [name, question, expected] of labels) assert.deepEqual(questionLabel(abab, question), expected, name);
  const verdicts = [
    ['none yet', null, { message: null, kind: '' }],
    ['no state number', { valid: false }, { message: ['practiceInvalid', 2], kind: '' }],
    ['right', { valid: true, correct: true, given: 1, expected: 1 }, { message: ['practiceRight'], kind: 'right' }],
    ['wrong', { valid: true, correct: false, given: 2, expected: 0 }, { message: ['practiceWrong', 2, 0], kind: 'wrong' }],
  ];
  for (const [name, verdict, expected] of verdicts) assert.deepEqual(verdictMessage(verdict, abab.m), expected, name);
});

test('exports: the files that "Save" gives, the SVG with the legend in the page’s language', () => {
  const { table } = abab;
  const files = [
    ['svg', 'automaton.svg', 'image/svg+xml', svgFile(table, { language: 'ru' })],
    ['latex', 'table.tex', 'application/x-tex', null],
    ['tikz', 'automaton.tex', 'application/x-tex', null],
  ];
  for (const [kind, name, type, text] of files) {
    const saved = exportFile(kind, table, 'ru');
    assert.deepEqual([saved.name, saved.type], [name, type], kind);
    if (text !== null) assert.equal(saved.text, text, kind);
  }
  assert.match(exportFile('svg', table, 'ru').text, />любой другой байт → 0</);
  assert.match(exportFile('svg', table, 'en').text, />every other byte → 0</);
  assert.equal(exportFile('latex', table, 'ru').text, latexDocument(latexTable(table)));
  assert.equal(exportFile('tikz', table, 'ru').text, latexDocument(tikzAutomaton(table, { legend: 'любой другой байт → 0' })));
  assert.match(exportFile('tikz', table, 'en').text, /every other byte/);
  const svg = svgFile(table);
  const [, width, height] = svg.match(/ width="(\d+)" height="(\d+)"/).map(Number);
  assert.deepEqual(svgSize(svg), { width, height });
  assert.ok(width > 100 && height > 50, `${width} × ${height}`);
});
