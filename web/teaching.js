// The page's teaching panels in the document: why a cell holds its value
// (for the current step, a grid cell or a diagram arrow), the exports, the
// check of a student's output.txt and the practice. What they show comes
// from the report through the pure modules (derivation, export, check,
// practice); this module turns it into the document and the user's events
// into their calls. The page hands it what it needs through a host:
//   t(key, ...values), lang(), shown() ({ result, report, stepper } or null),
//   moveToStep(n), linkBase() (the page's link to the fields, or null),
//   showLink(link).

import { decodeText } from './encoding.js';
import { byteLabel, cellSelector } from './diagram.js';
import { cellPlace, readTraceLine } from './report.js';
import { deriveCell, quotedByte, whySentence } from './derivation.js';
import { latexDocument, latexTable, svgFile, tikzAutomaton } from './export.js';
import { checkSentences, compareReports } from './check.js';
import { answerQuestion, cellKey, practiceLink, progressOf, questionOf, startPractice } from './practice.js';

const $ = (id) => document.getElementById(id);
// The PNG's pixels per unit of the SVG.
const PngScale = 2;

let host = null;
// What the why panel shows: { kind: 'step' | 'cell', q, byte, step }, or null.
let explained = null;
let practice = null;
let question = null;
let lastVerdict = null;

const t = (...args) => host.t(...args);

function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// --- Why f[q, c] = k ---------------------------------------------------------------

function derivationTable(d) {
  const table = element('table', 'derivation');
  table.setAttribute('aria-label', t('whyTableLabel', d.q, d.k));
  const top = element('tr');
  const bottom = element('tr');
  top.append(element('th', '', `P[0..${d.q}]c`));
  bottom.append(element('th', '', `P[0..${d.k}]`));
  for (const th of [top.firstChild, bottom.firstChild]) th.scope = 'row';
  d.columns.forEach((column, i) => {
    const last = i === d.columns.length - 1;
    const cell = element('td', [column.matched ? 'matched' : '', last ? 'byte-c' : ''].join(' ').trim(), column.label);
    top.append(cell);
    bottom.append(element('td', column.matched ? 'matched' : '', column.under === null ? '' : byteLabel(column.under)));
  });
  table.append(top, bottom);
  return table;
}

function lightExplained(d) {
  for (const lit of document.querySelectorAll('.explained')) lit.classList.remove('explained');
  if (d === null) return;
  const cell = document.querySelector(`#report .cell[data-q="${d.q}"][data-byte="${d.byte}"]`);
  cell?.classList.add('explained');
  for (const arrow of $('diagram').querySelectorAll(cellSelector(d.q, d.k))) arrow.classList.add('explained');
}

// Shows the derivation of what explained names, or the prompt.
function showWhy() {
  const shown = host.shown();
  const section = $('why');
  if (shown === null || shown.report.table === null || practice !== null) {
    section.hidden = practice === null || lastVerdict === null || lastVerdict.derivation === undefined;
    if (!section.hidden) renderDerivation(lastVerdict.derivation, t('whyOfCell', lastVerdict.derivation.q, quotedByte(lastVerdict.derivation.byte)));
    return;
  }
  section.hidden = false;
  if (explained === null) {
    $('why-caption').textContent = t('whyPrompt');
    $('why-derivation').replaceChildren();
    $('why-sentence').textContent = '';
    lightExplained(null);
    return;
  }
  const d = deriveCell(shown.report, explained.q, explained.byte);
  const caption = explained.kind === 'step' ? t('whyOfStep', explained.step) : t('whyOfCell', d.q, quotedByte(d.byte));
  renderDerivation(d, caption);
  lightExplained(d);
}

function renderDerivation(d, caption) {
  $('why-caption').textContent = caption;
  $('why-derivation').replaceChildren(derivationTable(d));
  $('why-sentence').textContent = whySentence(d, host.lang());
}

// The why panel follows the trace: the step's cell (none before the first
// byte); a cell chosen stays until the step moves.
let lastStep = null;

export function explainStep(report, step) {
  if (explained !== null && explained.kind === 'cell' && step === lastStep) {
    showWhy();
    return;
  }
  lastStep = step;
  const line = step === 0 ? null : readTraceLine(report, step);
  explained = line === null ? null : { kind: 'step', q: line.state, byte: line.byte, step };
  showWhy();
}

function explainCell(q, byte) {
  explained = { kind: 'cell', q, byte, step: null };
  showWhy();
}

// The grid's data rows as the page draws them: each number a cell that can be chosen.
export function gridLine(report, k, text, byte) {
  const div = element('div', 'line grid-row');
  let at = 0;
  for (let q = 0; q <= report.m; q += 1) {
    const place = cellPlace(report, q, byte);
    div.append(text.slice(at, place.start));
    const cell = element('span', 'cell', text.slice(place.start, place.end));
    cell.dataset.q = String(q);
    cell.dataset.byte = String(byte);
    cell.tabIndex = -1;
    cell.setAttribute('role', 'button');
    cell.setAttribute('aria-label', `f[${q}, ${quotedByte(byte)}] = ${cell.textContent.trim()}`);
    div.append(cell);
    at = place.end;
  }
  div.append(text.slice(at));
  return div;
}

// After the report is drawn: the first cell takes the Tab, and the cell explained is lit.
// (The diagram's arrows answer a click; by keyboard their cells stand for them,
// as the diagram is one image to a screen reader.)
export function readyForChoice() {
  const first = document.querySelector('#report .cell');
  if (first !== null && document.querySelector('#report .cell[tabindex="0"]') === null) first.tabIndex = 0;
  const shown = host.shown();
  if (shown !== null && explained !== null) lightExplained(deriveCell(shown.report, explained.q, explained.byte));
}

function chooseFromEvent(event) {
  const cell = event.target.closest?.('#report .cell');
  if (cell) {
    explainCell(Number(cell.dataset.q), Number(cell.dataset.byte));
    return true;
  }
  const arrow = event.target.closest?.('#diagram .transition, #diagram .transition-label');
  if (arrow) {
    explainCell(Number(arrow.dataset.from), Number(arrow.dataset.bytes.split(' ')[0]));
    return true;
  }
  return false;
}

// ← → ↑ ↓ move between the grid's cells.
function moveInGrid(event) {
  const cell = event.target.closest?.('#report .cell');
  if (!cell || !['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'].includes(event.key)) return;
  const { report } = host.shown();
  const rows = report.table.rows.map((r) => r.byte);
  let q = Number(cell.dataset.q);
  let row = rows.indexOf(Number(cell.dataset.byte));
  if (event.key === 'ArrowLeft') q = Math.max(0, q - 1);
  if (event.key === 'ArrowRight') q = Math.min(report.m, q + 1);
  if (event.key === 'ArrowUp') row = Math.max(0, row - 1);
  if (event.key === 'ArrowDown') row = Math.min(rows.length - 1, row + 1);
  const next = document.querySelector(`#report .cell[data-q="${q}"][data-byte="${rows[row]}"]`);
  if (next === null) return;
  event.preventDefault();
  cell.tabIndex = -1;
  next.tabIndex = 0;
  next.focus();
}

// --- Exports -------------------------------------------------------------------------

function download(name, blob) {
  const url = URL.createObjectURL(blob);
  const link = element('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

const textBlob = (text, type) => new Blob([text], { type: `${type};charset=utf-8` });

async function exportPng(table) {
  const svg = svgFile(table);
  const [, width, height] = svg.match(/ width="(\d+)" height="(\d+)"/).map(Number);
  const url = URL.createObjectURL(textBlob(svg, 'image/svg+xml'));
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = element('canvas');
    canvas.width = width * PngScale;
    canvas.height = height * PngScale;
    const context = canvas.getContext('2d');
    context.scale(PngScale, PngScale);
    context.drawImage(image, 0, 0, width, height);
    const png = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
    if (png !== null) download('automaton.png', png);
  } finally {
    URL.revokeObjectURL(url);
  }
}

function exportAs(kind) {
  const shown = host.shown();
  if (shown === null || shown.report.table === null) return;
  const { table } = shown.report;
  if (kind === 'svg') download('automaton.svg', textBlob(svgFile(table), 'image/svg+xml'));
  if (kind === 'png') exportPng(table);
  if (kind === 'latex') download('table.tex', textBlob(latexDocument(latexTable(table)), 'application/x-tex'));
  if (kind === 'tikz') download('automaton.tex', textBlob(latexDocument(tikzAutomaton(table, { legend: t('legend') })), 'application/x-tex'));
}

// --- Check my output.txt ---------------------------------------------------------------

let checked = null;

function markedLine(bytes, column) {
  const pre = element('pre', 'check-line');
  pre.lang = 'ru';
  if (bytes === null) {
    pre.textContent = '—';
    return pre;
  }
  const text = decodeText(bytes);
  pre.append(text.slice(0, column - 1));
  pre.append(element('mark', '', text.slice(column - 1, column) || '⏎'));
  pre.append(text.slice(column));
  return pre;
}

function showCheck() {
  const box = $('check-result');
  box.hidden = checked === null;
  if (checked === null) return;
  box.replaceChildren(element('h3', '', t('checkHeading')));
  if (checked === 'none') {
    box.append(element('p', '', t('checkNoReport')));
    return;
  }
  const result = checked;
  for (const sentence of checkSentences(result, host.lang())) box.append(element('p', result.identical ? 'identical' : '', sentence));
  if (result.identical) return;
  const table = element('table', 'side-by-side');
  const head = element('tr');
  head.append(element('th', '', t('checkLine', result.line)), element('th', '', ''));
  for (const [label, version] of [
    [t('checkProgram'), result.expected],
    [t('checkYours'), result.given],
  ]) {
    const row = element('tr');
    const th = element('th', '', label);
    th.scope = 'row';
    const td = element('td');
    td.append(markedLine(version.line, result.column));
    row.append(th, td);
    table.append(row);
  }
  box.append(table);
}

async function checkFile(file) {
  const shown = host.shown();
  if (shown === null) {
    checked = 'none';
  } else {
    const bytes = new Uint8Array(await file.arrayBuffer());
    checked = compareReports(shown.result.output, bytes);
  }
  showCheck();
  $('check-result').focus();
}

// --- Practice ------------------------------------------------------------------------

function nextQuestion(report) {
  if (practice.mode === 'steps') {
    const from = question === null ? 1 : question.step + 1;
    return questionOf(report, practice, String(from));
  }
  const rows = report.table.rows.map((r) => r.byte);
  let [q, row] = question === null ? [0, 0] : [question.q, rows.indexOf(question.byte) + 1];
  if (row >= rows.length) [q, row] = [q + 1, 0];
  return q > report.m ? null : questionOf(report, practice, cellKey(q, rows[row]));
}

function showPractice() {
  const shown = host.shown();
  document.body.classList.toggle('practising', practice !== null);
  $('practice-off').hidden = practice === null;
  $('practice-link').hidden = practice === null;
  $('practice-form').hidden = practice === null || question === null;
  $('practice-task').hidden = practice === null;
  if (practice === null || shown === null) {
    $('practice-verdict').textContent = '';
    $('practice-progress').textContent = '';
    return;
  }
  const { report } = shown;
  $('practice-task').textContent = t(practice.mode === 'cells' ? 'practiceCellsTask' : 'practiceStepsTask');
  if (question !== null) {
    const c = quotedByte(question.byte);
    $('practice-label').textContent =
      question.step === null
        ? t('practiceCellLabel', question.q, c)
        : t('practiceStepLabel', question.step, readTraceLine(report, question.step).position, c, question.q);
  }
  const verdict = lastVerdict;
  $('practice-verdict').textContent =
    verdict === null ? '' : !verdict.valid ? t('practiceInvalid', report.m) : verdict.correct ? t('practiceRight') : t('practiceWrong', verdict.given, verdict.expected);
  $('practice-verdict').className = verdict === null || !verdict.valid ? '' : verdict.correct ? 'right' : 'wrong';
  const { answered, correct, total } = progressOf(practice);
  $('practice-progress').textContent = t('practiceProgress', answered, correct, total);
  showWhy();
}

// Starts a practice of a mode on the report shown; false where it has not what the mode needs.
export function beginPractice(mode) {
  const shown = host.shown();
  const started = shown === null ? null : startPractice(shown.report, mode);
  if (started === null) {
    $('practice-task').hidden = false;
    $('practice-task').textContent = t('practiceUnavailable');
    return false;
  }
  practice = started;
  question = null;
  lastVerdict = null;
  question = nextQuestion(shown.report);
  showPractice();
  $('practice-answer').value = '';
  $('practice-answer').focus();
  return true;
}

function endPractice() {
  practice = null;
  question = null;
  lastVerdict = null;
  showPractice();
  showWhy();
  $('practice-cells').focus();
}

function answer() {
  const shown = host.shown();
  if (practice === null || question === null || shown === null) return;
  const { report } = shown;
  const checkedAnswer = answerQuestion(report, practice, question.key, $('practice-answer').value);
  practice = checkedAnswer.practice;
  lastVerdict = checkedAnswer.verdict;
  if (lastVerdict.valid) {
    question = nextQuestion(report);
    $('practice-answer').value = '';
  }
  showPractice();
  if (question === null) $('practice-off').focus();
}

// --- The page's calls ------------------------------------------------------------------

// A new report, or none: everything of the last one goes.
export function resetTeaching() {
  explained = null;
  lastStep = null;
  practice = null;
  question = null;
  lastVerdict = null;
  checked = null;
  $('why').hidden = true;
  showPractice();
  showCheck();
}

// The texts again, in the language now chosen.
export function sayTeachingAgain() {
  if (host.shown() !== null) showWhy();
  showPractice();
  showCheck();
}

export function practiceMode() {
  return practice === null ? null : practice.mode;
}

export function setUpTeaching(pageHost) {
  host = pageHost;
  $('report').addEventListener('click', chooseFromEvent);
  $('report').addEventListener('focusin', chooseFromEvent);
  $('report').addEventListener('keydown', (event) => {
    if ((event.key === 'Enter' || event.key === ' ') && chooseFromEvent(event)) event.preventDefault();
    else moveInGrid(event);
  });
  $('diagram').addEventListener('click', chooseFromEvent);
  for (const button of document.querySelectorAll('[data-export]')) {
    button.addEventListener('click', () => exportAs(button.dataset.export));
  }
  $('check-report').addEventListener('click', () => $('check-file').click());
  $('check-file').addEventListener('change', () => {
    const [file] = $('check-file').files;
    $('check-file').value = '';
    if (file !== undefined) checkFile(file);
  });
  $('practice-cells').addEventListener('click', () => beginPractice('cells'));
  $('practice-steps').addEventListener('click', () => beginPractice('steps'));
  $('practice-off').addEventListener('click', endPractice);
  $('practice-form').addEventListener('submit', (event) => {
    event.preventDefault();
    answer();
  });
  $('practice-link').addEventListener('click', () => {
    const base = host.linkBase();
    if (base === null || practice === null) return;
    host.showLink(practiceLink(base.page, base.text, base.pattern, practice.mode));
  });
}
