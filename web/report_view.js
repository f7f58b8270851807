// The report's panel: output.txt as the program wrote it, whole or a
// screenful at a time, with the step's line lit and its grid's numbers
// cells to choose (by click, or Tab and the arrow keys); its size, the
// download of its bytes, and the copy that printing shows, up to the step.

import { $, element } from './dom.js';
import { decodeText } from './encoding.js';
import { say } from './messages.js';
import { cellPlace, gridRowByte, isMatch, lineBytes, stepOfLine } from './report.js';
import { quotedByte } from './derivation.js';
import { areaWidth, printedLines, reportWindow, scrollToLine, shownLine, visibleLines, windowAt } from './report_window.js';
import { cellAfterKey } from './why.js';

// The state last shown (its results, the step, the cell lit), for what the
// panel draws of its own accord: the lines scrolled to, the print, the download.
let shownState = null;
// The window of a long report, or null while the report is shown whole.
let view = null;
let downloadUrl = null;
let printTimer = null;

// on: chooseCell(q, byte), for a cell clicked, focused, or Enter or Space on it.
export function bind(on) {
  const choose = (event) => {
    const cell = event.target.closest?.('#report .cell');
    if (cell) on.chooseCell(Number(cell.dataset.q), Number(cell.dataset.byte));
    return Boolean(cell);
  };
  $('report').addEventListener('click', choose);
  $('report').addEventListener('focusin', choose);
  $('report').addEventListener('keydown', (event) => {
    if ((event.key === 'Enter' || event.key === ' ') && choose(event)) event.preventDefault();
    else moveInGrid(event);
  });
  $('report').addEventListener('scroll', () => requestAnimationFrame(renderWindow));
  // The file to save is made when it is asked for, from the report's storage.
  $('download').addEventListener('click', () => {
    if (shownState === null || shownState.shown === null) return;
    if (downloadUrl === null) {
      downloadUrl = URL.createObjectURL(new Blob([shownState.shown.result.output], { type: 'application/octet-stream' }));
      $('download').href = downloadUrl;
    }
  });
  window.addEventListener('beforeprint', fillPrintCopy);
}

// ← → ↑ ↓ move between the grid's cells.
function moveInGrid(event) {
  const cell = event.target.closest?.('#report .cell');
  if (!cell) return;
  const to = cellAfterKey(shownState.shown.report, Number(cell.dataset.q), Number(cell.dataset.byte), event.key);
  const next = to === null ? null : $('report').querySelector(`.cell[data-q="${to.q}"][data-byte="${to.byte}"]`);
  if (next === null) return;
  event.preventDefault();
  cell.tabIndex = -1;
  next.tabIndex = 0;
  next.focus();
}

function lineText(state, k) {
  const { bytes, cut } = shownLine(lineBytes(state.shown.report, k));
  return cut === 0 ? decodeText(bytes) : decodeText(bytes) + say(state.lang, 'lineCut', cut);
}

// A data row of the grid, each number a cell that can be chosen.
function gridLine(state, k, text, byte) {
  const { report } = state.shown;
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
    if (state.lit !== null && state.lit.q === q && state.lit.byte === byte) cell.classList.add('explained');
    div.append(cell);
    at = place.end;
  }
  div.append(text.slice(at));
  return div;
}

function renderLine(state, k) {
  const { report, stepper } = state.shown;
  const byte = gridRowByte(report, k);
  const div = byte === null ? element('div', 'line', lineText(state, k)) : gridLine(state, k, lineText(state, k), byte);
  const step = stepOfLine(report, k);
  if (step !== 0 && isMatch(report, step)) div.classList.add('match');
  if (step !== 0 && step === stepper.step) div.classList.add('current');
  div.dataset.line = String(k);
  return div;
}

// The lines first..end-1 in place of those shown (the whole report, or the
// window top pixels down), their first cell the one Tab reaches.
function renderLines(state, first, end, top) {
  const lines = top === null ? document.createDocumentFragment() : element('div', 'window');
  if (top !== null) lines.style.setProperty('top', `${top}px`);
  for (let k = first; k < end; k += 1) lines.append(renderLine(state, k));
  const cell = lines.querySelector('.cell');
  if (cell !== null) cell.tabIndex = 0;
  $('report-lines').replaceChildren(lines);
}

// The report of the results shown: whole, or for a long one the box's window.
export function show(state) {
  shownState = state;
  const { report } = state.shown;
  const box = $('report');
  const area = $('report-lines');
  $('download').href = '#';
  $('report-section').hidden = false;
  showFacts(state);
  area.replaceChildren();
  const lineHeight = parseFloat(getComputedStyle(box).lineHeight) || 18;
  box.scrollTop = 0;
  box.scrollLeft = 0;
  // The box is as tall as its lines up to its largest height, which a
  // windowed report (of thousands of lines) always fills.
  view = reportWindow(report.lines.count, lineHeight, parseFloat(getComputedStyle(box).maxHeight) || box.clientHeight);
  area.classList.toggle('windowed', view !== null);
  if (view === null) {
    area.style.removeProperty('height');
    area.style.removeProperty('width');
    renderLines(state, 0, report.lines.count, null);
    return;
  }
  area.style.setProperty('width', `${areaWidth(report.lines.widest)}ch`);
  area.style.setProperty('height', `${view.height}px`);
  renderWindow();
}

// The size of the report, in the language chosen.
export function showFacts(state) {
  const { report } = state.shown;
  $('report-size').textContent = say(state.lang, 'reportSize', report.bytes.length, report.lines.count);
}

function renderWindow() {
  if (view === null || shownState.shown === null) return;
  const { first, end, top } = windowAt(view, $('report').scrollTop);
  renderLines(shownState, first, end, top);
}

// The trace line of the step lit and scrolled into view (none before the first byte).
export function showLine(state) {
  shownState = state;
  const { report, stepper } = state.shown;
  const k = stepper.step === 0 ? null : report.traceStart + stepper.step - 1;
  const box = $('report');
  if (view === null) {
    for (const old of box.querySelectorAll('.line.current')) old.classList.remove('current');
    const line = k === null ? null : box.querySelector(`[data-line="${k}"]`);
    if (line === null) return;
    line.classList.add('current');
    if (line.offsetTop < box.scrollTop || line.offsetTop + line.offsetHeight > box.scrollTop + box.clientHeight) {
      box.scrollTop = line.offsetTop - box.clientHeight / 2;
    }
    return;
  }
  if (k !== null && visibleLines(view) < view.count) box.scrollTop = scrollToLine(view, k);
  renderWindow();
}

// The cell explained lit in the grid.
export function lightCell(state) {
  shownState = state;
  const box = $('report');
  for (const lit of box.querySelectorAll('.cell.explained')) lit.classList.remove('explained');
  const d = state.lit;
  if (d !== null) box.querySelector(`.cell[data-q="${d.q}"][data-byte="${d.byte}"]`)?.classList.add('explained');
}

// The copy of the report that printing shows, brought up to the step a
// moment after it changes (not at each step of playing).
export function schedulePrint(state) {
  shownState = state;
  clearTimeout(printTimer);
  printTimer = setTimeout(fillPrintCopy, 300);
}

function fillPrintCopy() {
  clearTimeout(printTimer);
  const copy = $('print-report');
  copy.replaceChildren();
  if (shownState === null || shownState.shown === null) return;
  const lines = [];
  for (let k = 0, end = printedLines(shownState.shown.report, shownState.shown.stepper.step); k < end; k += 1) {
    lines.push(lineText(shownState, k));
  }
  copy.textContent = lines.join('\n');
}

export function clear() {
  $('report-section').hidden = true;
  $('report-lines').replaceChildren();
  $('print-report').replaceChildren();
  view = null;
  if (downloadUrl !== null) URL.revokeObjectURL(downloadUrl);
  downloadUrl = null;
}
