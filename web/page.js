// The page: the document's events turned into calls of the state modules
// (the run in session.js, the step in stepper.js, the report's window in
// report_view.js, the words in messages.js), and their state shown in the
// document. What it shows of a run comes from the run's bytes through the
// reading and drawing modules, never from a computation of its own.

import { LongestPattern, decodeText } from './encoding.js';
import { continueLineIndex, gridRowByte, isMatch, lineBytes, readReport, readTraceLine, startLineIndex, stepOfLine } from './report.js';
import { LargeAutomaton, byteLabel, cellSelector, drawDiagram, stepView } from './diagram.js';
import { runInWorker } from './run.js';
import { practiceModeOf } from './practice.js';
import { chooseLanguage, say } from './messages.js';
import {
  breakRun,
  cancelRun,
  editFields,
  finishRun,
  initialSession,
  isCurrent,
  isRunning,
  linkFor,
  progressRun,
  refuseRun,
  showsProgress,
  sourceFields,
  startRun,
} from './session.js';
import { controls, goTo, initialStepper, pressKey, tick, toNextMatch, toPreviousMatch, togglePlay } from './stepper.js';
import { scrollToLine, visibleLines, windowAt } from './report_view.js';
import { failureExplanation, fieldTraps, fieldsInput, fileRun, leastReportSize, lineLengths } from './input.js';
import { beginPractice, explainStep, gridLine, practiceMode, readyForChoice, resetTeaching, sayTeachingAgain, setUpTeaching } from './teaching.js';

const $ = (id) => document.getElementById(id);

// Up to this many lines the report is shown whole; a longer one is shown a
// screenful at a time, whatever its length.
const WholeReportLines = 4000;
// A line longer than this is cut when shown (the heading holds all of T).
const LongestShownLine = 3000;
// The highest the scrolled area of a long report grows (browsers cap it).
const TallestReport = 8_000_000;
// The largest report the page takes: Chromium hands no buffer of about
// 2 GiB or more from a worker to the page (2 GiB less 16 MiB passes), and a
// tab needs some four times the report's size in memory, of which the
// browser says roughly how much the machine has (at most 8 GiB).
const LargestReport = Math.min(2 ** 31 - 2 ** 25, ((navigator.deviceMemory ?? 8) / 4) * 2 ** 30);
// How many matches are listed, and how many bytes of T either side of the step.
const ListedMatches = 50;
const TextAround = 24;
const LongestMatchShown = 120;
// The time between two steps of playing, in ms, for each mark of the speed control.
const PlayIntervals = [1200, 700, 450, 220, 90];
const ProgressRefresh = 200;
// The bytes of the report indexed between two turns of the page's event loop.
const IndexSlice = 1 << 21;

function bytesFromHex(hex) {
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; i += 1) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
  return bytes;
}

// The module's binary and the worker's source, which the build put in the page.
const wasm = bytesFromHex($('program-wasm').textContent.trim());
const workerUrl = URL.createObjectURL(new Blob([$('worker-source').textContent], { type: 'text/javascript' }));
const examples = JSON.parse($('examples').textContent);

// The entry for scripts: the bytes of input.txt in (left as they are),
// { output, stderr, exitCode } out.
window.fsmExplain = Object.freeze({
  run: (bytes) => runInWorker(workerUrl, wasm, Uint8Array.from(bytes)),
});

// The page's state: the language, the run (session.js), what is shown of
// the run's results (its report and stepper), and the texts of the moment,
// each kept as [key, ...values] so that a change of language says them again.
let lang = 'ru';
let session = initialSession();
let shown = null;
let view = null;
let texts = { notice: null, explanation: null, link: null };
let pendingFile = null;
let controller = null;
// Whether the current run's report is being read (after the worker ended).
let reading = false;
let player = null;
let downloadUrl = null;
let zoom = 1;

const t = (key, ...values) => say(lang, key, ...values);
const sayText = (entry) => (entry === null ? '' : t(...entry));

// --- Language ------------------------------------------------------------------

function rememberedLanguage() {
  try {
    return localStorage.getItem('fsm-explain.lang');
  } catch {
    return null;
  }
}

function setLanguage(next) {
  lang = next;
  try {
    localStorage.setItem('fsm-explain.lang', next);
  } catch {
    // A page that may not keep anything still switches.
  }
  showLanguage();
}

function showLanguage() {
  document.documentElement.lang = lang;
  for (const element of document.querySelectorAll('[data-text]')) element.textContent = t(element.dataset.text);
  for (const element of document.querySelectorAll('[data-label]')) element.setAttribute('aria-label', t(element.dataset.label));
  for (const button of document.querySelectorAll('[data-language]')) {
    button.setAttribute('aria-pressed', String(button.dataset.language === lang));
  }
  countPattern();
  warnFields();
  showSession();
  showTexts();
  if (shown !== null) {
    showReportFacts();
    showStep();
  }
  sayTeachingAgain();
}

// --- Input -------------------------------------------------------------------

function countPattern() {
  const encoded = fieldsInput('', $('pattern').value);
  const count = $('pattern-count');
  if (encoded.refusal !== undefined) {
    count.textContent = t('notInCp1251', encoded.refusal.character);
    count.className = 'over';
    return;
  }
  const length = encoded.bytes.length - 4;
  count.textContent = t('patternCount', length, LongestPattern);
  count.className = length > LongestPattern ? 'over' : '';
}

function warnFields() {
  const warnings = [];
  for (const field of ['text', 'pattern']) {
    for (const trap of fieldTraps($(field).value)) warnings.push(t(trap === 'sub' ? 'warnSub' : 'warnZero', field));
  }
  $('field-warning').textContent = warnings.join(' ');
  $('field-warning').hidden = warnings.length === 0;
}

function fieldsEdited() {
  countPattern();
  warnFields();
  session = editFields(session, $('text').value.normalize('NFC'), $('pattern').value.normalize('NFC'));
  showSession();
}

function fillFields(text, pattern) {
  $('text').value = text;
  $('pattern').value = pattern;
  countPattern();
  warnFields();
}

// The page's address without its query, and the link to the fields (with
// the step shown, from 1), or null for a file run.
const pageAddress = () => location.href.replace(/[?#].*$/, '');

function fieldsLink() {
  const link = linkFor(session, pageAddress(), $('text').value, $('pattern').value);
  if (link === null || shown === null || shown.stepper.step === 0 || session.stale) return link;
  return `${link}&step=${shown.stepper.step}`;
}

function showLink(link) {
  $('link').value = link;
  $('link').hidden = false;
  $('link').select();
}

async function copyLink() {
  const link = fieldsLink();
  if (link === null) {
    $('link').hidden = true;
    texts.link = ['fileNoLink', session.shown.name];
    showTexts();
    return;
  }
  showLink(link);
  try {
    await navigator.clipboard.writeText(link);
    texts.link = ['linkCopied'];
  } catch {
    texts.link = ['linkBelow'];
  }
  showTexts();
}

function runFields() {
  const input = fieldsInput($('text').value, $('pattern').value);
  texts = { notice: null, explanation: null, link: null };
  pendingFile = null;
  if (input.refusal !== undefined) {
    stopRun();
    const { field, character, position } = input.refusal;
    refuse(['refusal', field, character, position]);
    return;
  }
  return runInput(input.bytes, { kind: 'fields', text: input.text, pattern: input.pattern });
}

function runExample(name) {
  const [text = '', pattern = ''] = decodeText(bytesFromHex(examples[name])).split(/\r?\n/);
  fillFields(text, pattern);
  runFields();
}

// A loaded file runs as it is; the fields show it when they can give back
// its bytes, and a file in UTF-8 gets the offer of its Windows-1251 bytes.
async function runFile(file, converted = false) {
  stopRun();
  texts = { notice: null, explanation: null, link: null };
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    refuse(['fileUnreadable', file.name]);
    return;
  }
  const run = fileRun(file.name, bytes, converted);
  pendingFile = run.offer ? file : null;
  if (run.refusal !== undefined) {
    refuse(run.refusal);
    return;
  }
  texts.notice = run.notice;
  if (run.source.fields !== null) fillFields(run.source.fields.text, run.source.fields.pattern);
  runInput(run.bytes, run.source);
}

// --- The run -------------------------------------------------------------------

// Ends the worker of the run going on, if any; its results will not be shown.
function stopRun() {
  stopPlaying();
  if (controller !== null) controller.abort();
  controller = null;
}

function refuse(refusal) {
  session = refuseRun(session, refusal);
  clearResults();
  showSession();
  showTexts();
}

const current = (id) => isCurrent(session, id);

// The latest request wins: the run going on is ended and this one started.
async function runInput(bytes, source) {
  stopRun();
  const { n, m } = lineLengths(bytes);
  const least = leastReportSize(n, m);
  if (least > LargestReport) {
    refuse(['tooBig', least, LargestReport]);
    return;
  }
  session = startRun(session, source, bytes.length, performance.now());
  reading = false;
  const { id } = session.run;
  const ownController = new AbortController();
  controller = ownController;
  clearResults();
  showSession();
  showTexts();
  const ticker = setInterval(showProgress, ProgressRefresh);
  try {
    const result = await runInWorker(workerUrl, wasm, bytes, {
      signal: ownController.signal,
      expected: least,
      largest: LargestReport,
      onProgress: (reportBytes) => {
        session = progressRun(session, id, reportBytes);
        if (reportBytes > LargestReport && current(id)) {
          stopRun();
          refuse(['tooBigRun', LargestReport]);
        }
      },
    });
    if (!current(id)) return;
    session = progressRun(session, id, result.output.length);
    reading = true;
    showProgress();
    const index = startLineIndex(result.output);
    while (!continueLineIndex(index, IndexSlice)) {
      await nextTask();
      if (!current(id)) return;
    }
    await show(result, index, m, () => current(id));
    if (!current(id)) return;
    session = finishRun(session, id, result, performance.now());
  } catch (error) {
    if (error.name === 'AbortError' || !current(id)) return;
    if (error.name === 'TooLarge') {
      refuse(['tooBigRun', LargestReport]);
      return;
    }
    // The browser's own words go to its console; the page says them plainly.
    console.error(error);
    session = breakRun(session, id, 'workerFailed');
    clearResults();
  } finally {
    clearInterval(ticker);
    if (controller === ownController) controller = null;
    if (session.run?.id === id) {
      showSession();
      showTexts();
    }
  }
}

function cancel() {
  if (!isRunning(session)) return;
  stopRun();
  session = cancelRun(session);
  clearResults();
  showSession();
  $('run').focus();
}

function sourceName(source) {
  return source.kind === 'file' ? t('sourceFile', source.name, source.size) : t('sourceFields');
}

function showProgress() {
  const now = performance.now();
  const visible = showsProgress(session, now);
  $('progress').hidden = !visible;
  if (!visible) return;
  const { started, reportBytes } = session.run;
  $('progress-text').textContent = reading ? t('reading', reportBytes) : t('progress', (now - started) / 1000, reportBytes);
}

// The status line, the progress and the note on what the results belong to.
function showSession() {
  const { run } = session;
  let text = '';
  let kind = '';
  if (run !== null) {
    if (run.status === 'running') [text, kind] = [t('running', sourceName(run.source), run.inputBytes), 'running'];
    if (run.status === 'done') {
      const matches = shown === null || shown.report.traceStart === null ? null : shown.report.matches.length;
      text = t('ran', sourceName(run.source), run.seconds, run.exitCode, matches);
      kind = run.exitCode === 0 ? 'done' : 'failed';
    }
    if (run.status === 'cancelled') [text, kind] = [t('cancelled'), 'failed'];
    if (run.status === 'broken') [text, kind] = [t('runBroken', t(run.detail)), 'failed'];
    if (run.status === 'refused') [text, kind] = [t(...run.refusal), 'refused'];
  }
  $('status').textContent = text;
  $('status').className = kind;
  document.body.classList.toggle('running', isRunning(session));
  showProgress();
  const note = $('results-note');
  const from = session.shown;
  note.hidden = true;
  const fields = from === null ? null : sourceFields(from);
  if (from !== null && fields === null) {
    const why = from.why.key === 'whyByte' ? t('whyByte', from.why.code, from.why.line) : t(from.why.key);
    note.textContent = t('fromFile', from.name, from.size, why);
    note.hidden = false;
  } else if (from !== null && session.stale) {
    note.textContent = t('stale', t('staleFields', fields.text, fields.pattern));
    note.hidden = false;
  }
}

function showTexts() {
  $('notice-text').textContent = sayText(texts.notice);
  $('notice').hidden = texts.notice === null;
  $('convert').hidden = pendingFile === null;
  $('explanation').textContent = sayText(texts.explanation);
  $('link-note').textContent = sayText(texts.link);
  $('link-note').hidden = texts.link === null;
}

// --- The run's results ---------------------------------------------------------

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

function clearResults() {
  const focusInside = document.activeElement?.closest('#failure, #automaton, #stepping, #report-section');
  shown = null;
  view = null;
  for (const id of ['failure', 'automaton', 'stepping', 'report-section']) $(id).hidden = true;
  resetTeaching();
  $('report-lines').replaceChildren();
  $('print-report').replaceChildren();
  $('diagram').replaceChildren();
  $('stderr').textContent = '';
  if (downloadUrl !== null) URL.revokeObjectURL(downloadUrl);
  downloadUrl = null;
  if (focusInside) $('run').focus();
}

// Shows the run: first the report, then, in a task of its own, the diagram
// and the stepping, so that neither long part holds up the page.
async function show(result, index, m, stillCurrent) {
  const report = readReport(result.output, index);
  shown = { result, report, stepper: initialStepper(report.steps) };
  texts.explanation = failureExplanation(result.exitCode, report, m);

  $('failure').hidden = result.exitCode === 0 && result.stderr.length === 0;
  $('exit-code').textContent = String(result.exitCode);
  $('stderr').textContent = decodeText(result.stderr);
  $('download').href = '#';
  $('report-section').hidden = false;
  setUpReportView(report);
  showReportFacts();
  await nextTask();
  if (!stillCurrent()) return;

  $('automaton').hidden = report.table === null;
  $('current-only-label').hidden = report.table === null || report.m <= LargeAutomaton;
  drawnCurrent = null;
  drawAutomaton(report, null);
  showReportFacts();
  $('stepping').hidden = report.traceStart === null;
  showStep();
}

// The diagram: the whole automaton, or, for a long pattern while the view
// of the current state is chosen, the row, that state's arrows and the
// arrow the step took.
let drawnCurrent = null;

function drawAutomaton(report, line) {
  if (report.table === null) {
    $('diagram').replaceChildren();
    return;
  }
  const view = stepView(report.m, $('current-only').checked, line);
  if (drawnCurrent !== null && drawnCurrent.view === JSON.stringify(view)) return;
  drawnCurrent = { view: JSON.stringify(view) };
  const { scrollLeft } = $('diagram');
  $('diagram').innerHTML = drawDiagram(report.table, view);
  $('diagram').querySelector('svg')?.setAttribute('role', 'img');
  const legend = $('diagram').querySelector('.legend');
  if (legend !== null) legend.textContent = t('legend');
  applyZoom();
  $('diagram').scrollLeft = scrollLeft;
  readyForChoice();
}

// The texts about the report: its size, the matches, the diagram's legend.
function showReportFacts() {
  const { report } = shown;
  $('report-size').textContent = t('reportSize', report.bytes.length, report.lines.count);
  const legend = $('diagram').querySelector('.legend');
  if (legend !== null) legend.textContent = t('legend');
  const list = $('matches');
  list.replaceChildren();
  if (report.traceStart === null) return;
  const total = report.matches.length;
  list.append(total === 0 ? t('noMatch') : t('matchesFrom', total));
  for (const step of report.matches.subarray(0, ListedMatches)) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = String(readTraceLine(report, step).match);
    button.title = t('matchTitle', step);
    button.addEventListener('click', () => moveTo(goTo(shown.stepper, step)));
    list.append(' ', button);
  }
  if (total > ListedMatches) list.append(t('moreMatches', total - ListedMatches));
}

// --- The report, a screenful at a time when it is long --------------------------

function lineText(report, k) {
  const bytes = lineBytes(report, k);
  if (bytes.length <= LongestShownLine) return decodeText(bytes);
  return decodeText(bytes.subarray(0, LongestShownLine)) + t('lineCut', bytes.length - LongestShownLine);
}

function renderLine(report, k) {
  const div = document.createElement('div');
  const step = stepOfLine(report, k);
  div.className = 'line';
  if (step !== 0 && isMatch(report, step)) div.classList.add('match');
  if (step !== 0 && step === shown.stepper.step) div.classList.add('current');
  const byte = gridRowByte(report, k);
  if (byte !== null) {
    const row = gridLine(report, k, lineText(report, k), byte);
    row.dataset.line = String(k);
    return row;
  }
  div.dataset.line = String(k);
  div.textContent = lineText(report, k);
  return div;
}

function setUpReportView(report) {
  const box = $('report');
  const area = $('report-lines');
  area.replaceChildren();
  const whole = report.lines.count <= WholeReportLines;
  const lineHeight = parseFloat(getComputedStyle(box).lineHeight) || 18;
  box.scrollTop = 0;
  box.scrollLeft = 0;
  area.classList.toggle('windowed', !whole);
  if (whole) {
    view = null;
    area.style.removeProperty('height');
    area.style.removeProperty('width');
    const lines = document.createDocumentFragment();
    for (let k = 0; k < report.lines.count; k += 1) lines.append(renderLine(report, k));
    area.append(lines);
    readyForChoice();
    return;
  }
  const height = Math.min(report.lines.count * lineHeight, TallestReport);
  view = { count: report.lines.count, lineHeight, height, boxHeight: box.clientHeight };
  area.style.setProperty('width', `${Math.min(report.lines.widest, LongestShownLine + 60) + 2}ch`);
  area.style.setProperty('height', `${height}px`);
  renderWindow();
}

function renderWindow() {
  if (view === null || shown === null) return;
  const { first, end, top } = windowAt(view, $('report').scrollTop);
  const windowDiv = document.createElement('div');
  windowDiv.className = 'window';
  windowDiv.style.setProperty('top', `${top}px`);
  for (let k = first; k < end; k += 1) windowDiv.append(renderLine(shown.report, k));
  $('report-lines').replaceChildren(windowDiv);
  readyForChoice();
}

// Lights line k of the report (none for null) and scrolls it into view.
function showLine(k) {
  const box = $('report');
  if (view === null) {
    for (const old of box.querySelectorAll('.line.current')) old.classList.remove('current');
    const line = k === null ? null : box.querySelector(`[data-line="${k}"]`);
    if (line === null) return;
    line.classList.add('current');
    const lineHeight = line.offsetHeight;
    if (line.offsetTop < box.scrollTop || line.offsetTop + lineHeight > box.scrollTop + box.clientHeight) {
      box.scrollTop = line.offsetTop - box.clientHeight / 2;
    }
    return;
  }
  if (k !== null && visibleLines(view) < view.count) box.scrollTop = scrollToLine(view, k);
  renderWindow();
}

// --- Print -------------------------------------------------------------------

// Up to this many lines the report is printed whole; a longer one up to the
// step shown, and at most PrintedLines lines.
const PrintWholeLines = 200;
const PrintedLines = 3000;
let printTimer = null;

// The copy of the report that printing shows, brought up to the step a
// moment after it changes (not at each step of playing).
function schedulePrintCopy() {
  clearTimeout(printTimer);
  printTimer = setTimeout(fillPrintCopy, 300);
}

function fillPrintCopy() {
  clearTimeout(printTimer);
  const copy = $('print-report');
  copy.replaceChildren();
  if (shown === null) return;
  const { report, stepper } = shown;
  let end = report.lines.count;
  if (end > PrintWholeLines && report.traceStart !== null) end = report.traceStart + stepper.step;
  end = Math.min(end, PrintedLines);
  const lines = [];
  for (let k = 0; k < end; k += 1) lines.push(lineText(report, k));
  copy.textContent = lines.join('\n');
}

// --- Stepping ----------------------------------------------------------------

function moveTo(stepper) {
  shown.stepper = stepper;
  if (!stepper.playing) stopPlaying();
  showStep();
}

// A button about to be disabled hands the focus to a neighbour that is not.
function setEnabled(id, enabled) {
  const button = $(id);
  if (!enabled && document.activeElement === button) {
    const buttons = [...$('step-controls').querySelectorAll('button')];
    const at = buttons.indexOf(button);
    const others = [...buttons.slice(at + 1), ...buttons.slice(0, at).reverse()];
    const ready = others.find((other) => !other.disabled && other.id !== id);
    (ready ?? $('diagram')).focus();
  }
  button.disabled = !enabled;
}

function showStep() {
  const { report, stepper } = shown;
  const line = stepper.step === 0 ? null : readTraceLine(report, stepper.step);
  drawAutomaton(report, line);
  lightDiagram(report, line);
  showText(report, line);
  describeStep(report, line);
  if (practiceMode() === null) explainStep(report, stepper.step);
  schedulePrintCopy();
  showLine(stepper.step === 0 ? null : report.traceStart + stepper.step - 1);
  const usable = controls(stepper, report.matches);
  for (const [id, key] of [
    ['first', 'first'],
    ['previous', 'previous'],
    ['next', 'next'],
    ['last', 'last'],
    ['play', 'play'],
    ['next-match', 'nextMatch'],
    ['previous-match', 'previousMatch'],
  ]) {
    setEnabled(id, usable[key]);
  }
  $('play').textContent = t(stepper.playing ? 'pause' : 'play');
}

function lightDiagram(report, line) {
  const diagram = $('diagram');
  for (const lit of diagram.querySelectorAll('.current, .taken, .match')) lit.classList.remove('current', 'taken', 'match');
  if (report.table === null) return;
  const state = line === null ? 0 : line.next;
  diagram.querySelector('svg')?.setAttribute('aria-label', t('diagramName', report.m + 1, report.m, state));
  const circle = diagram.querySelector(`.state[data-state="${state}"]`);
  if (circle !== null) {
    circle.classList.add('current');
    if (line !== null && line.match !== null) circle.classList.add('match');
    scrollDiagramTo(circle);
  }
  if (line === null) return;
  for (const taken of diagram.querySelectorAll(cellSelector(line.state, line.next))) taken.classList.add('taken');
}

function scrollDiagramTo(circle) {
  const box = $('diagram');
  const x = Number(circle.querySelector('circle').getAttribute('cx')) * zoom;
  if (x < box.scrollLeft + 40 || x > box.scrollLeft + box.clientWidth - 40) box.scrollLeft = x - box.clientWidth / 2;
}

function showText(report, line) {
  const strip = $('text-strip');
  strip.replaceChildren();
  if (report.text === null) return;
  const n = report.text.length;
  const at = line === null ? 0 : line.position;
  // At a match, the occurrence T[s..s+m-1] that ends at the step, shown
  // from its start where that is not too far back.
  const matchFrom = line !== null && line.match !== null ? line.match : null;
  const back = matchFrom === null ? TextAround : Math.max(TextAround, Math.min(at - matchFrom, LongestMatchShown));
  const from = Math.max(1, at - back);
  const to = Math.min(n, Math.max(at, 1) + TextAround);
  if (matchFrom !== null) {
    strip.append(Object.assign(document.createElement('span'), { className: 'match-span', textContent: t('matchSpan', matchFrom, at) }));
  }
  strip.append(Object.assign(document.createElement('span'), { className: 'caption', textContent: 'T: ' }));
  if (from > 1) strip.append('… ');
  for (let i = from; i <= to; i += 1) {
    const span = document.createElement('span');
    span.className = i === at ? 'byte current' : 'byte';
    if (matchFrom !== null && i >= matchFrom && i <= at) span.classList.add('in-match');
    if (i === matchFrom) span.classList.add('match-start');
    span.dataset.position = String(i);
    span.title = `T[${i}]`;
    span.textContent = byteLabel(report.text[i - 1]);
    strip.append(span);
  }
  if (to < n) strip.append(' …');
  if (n === 0) strip.append(t('stripEmpty'));
}

function describeStep(report, line) {
  const { stepper } = shown;
  let text;
  if (line === null) {
    text = t('stepBefore', report.steps);
  } else {
    const byte = byteLabel(line.byte);
    text = t('step', stepper.step, report.steps, line.position, byte, line.state, line.next);
    if (line.match !== null) text += t('stepMatch', report.m, line.match);
  }
  $('step').textContent = text;
  $('step').className = line !== null && line.match !== null ? 'match' : '';
}

function stopPlaying() {
  if (player === null) return;
  clearInterval(player);
  player = null;
  if (shown !== null && shown.stepper.playing) {
    shown.stepper = { ...shown.stepper, playing: false };
    showStep();
  }
}

function playOrPause() {
  const stepper = togglePlay(shown.stepper);
  if (!stepper.playing) {
    moveTo(stepper);
    return;
  }
  shown.stepper = stepper;
  showStep();
  startTicking();
}

function startTicking() {
  clearInterval(player);
  player = setInterval(() => {
    shown.stepper = tick(shown.stepper);
    if (!shown.stepper.playing) stopPlaying();
    showStep();
  }, PlayIntervals[Number($('speed').value) - 1] ?? PlayIntervals[2]);
}

function applyZoom() {
  const svg = $('diagram').querySelector('svg');
  $('zoom-reset').textContent = `${Math.round(zoom * 100)}%`;
  if (svg === null) return;
  const [, , width, height] = svg.getAttribute('viewBox').split(' ').map(Number);
  svg.setAttribute('width', String(width * zoom));
  svg.setAttribute('height', String(height * zoom));
}

function setZoom(value) {
  zoom = Math.max(0.1, Math.min(4, value));
  applyZoom();
}

function fitToWidth() {
  const svg = $('diagram').querySelector('svg');
  if (svg === null) return;
  const [, , width] = svg.getAttribute('viewBox').split(' ').map(Number);
  setZoom(($('diagram').clientWidth - 4) / width);
}

// --- Events ------------------------------------------------------------------

$('text').addEventListener('input', fieldsEdited);
$('pattern').addEventListener('input', fieldsEdited);
$('input-form').addEventListener('submit', (event) => {
  event.preventDefault();
  runFields();
});
$('load-file').addEventListener('click', () => $('file').click());
$('file').addEventListener('change', () => {
  const [file] = $('file').files;
  $('file').value = '';
  if (file !== undefined) runFile(file);
});
$('convert').addEventListener('click', () => {
  if (pendingFile !== null) runFile(pendingFile, true);
});
$('cancel').addEventListener('click', cancel);
for (const button of document.querySelectorAll('[data-example]')) {
  button.addEventListener('click', () => runExample(button.dataset.example));
}
for (const button of document.querySelectorAll('[data-language]')) {
  button.addEventListener('click', () => setLanguage(button.dataset.language));
}
$('copy-link').addEventListener('click', copyLink);
// The file to save is made when it is asked for, from the report's storage.
$('download').addEventListener('click', () => {
  if (shown === null) return;
  if (downloadUrl === null) {
    downloadUrl = URL.createObjectURL(new Blob([shown.result.output], { type: 'application/octet-stream' }));
    $('download').href = downloadUrl;
  }
});
$('report').addEventListener('scroll', () => requestAnimationFrame(renderWindow));
$('first').addEventListener('click', () => moveTo(goTo(shown.stepper, 0)));
$('previous').addEventListener('click', () => moveTo(goTo(shown.stepper, shown.stepper.step - 1)));
$('next').addEventListener('click', () => moveTo(goTo(shown.stepper, shown.stepper.step + 1)));
$('last').addEventListener('click', () => moveTo(goTo(shown.stepper, shown.stepper.steps)));
$('next-match').addEventListener('click', () => moveTo(toNextMatch(shown.stepper, shown.report.matches)));
$('previous-match').addEventListener('click', () => moveTo(toPreviousMatch(shown.stepper, shown.report.matches)));
$('speed').addEventListener('input', () => {
  if (player !== null) startTicking();
});
$('fit-width').addEventListener('click', fitToWidth);
window.addEventListener('beforeprint', fillPrintCopy);
$('current-only').addEventListener('change', () => {
  if (shown === null) return;
  drawnCurrent = null;
  showStep();
});
// Ctrl and the wheel, or a pinch (which the browser gives as one), zoom the diagram.
$('diagram').addEventListener(
  'wheel',
  (event) => {
    if (!event.ctrlKey) return;
    event.preventDefault();
    setZoom(zoom * Math.exp(-event.deltaY / 300));
  },
  { passive: false },
);
$('play').addEventListener('click', playOrPause);
$('zoom-in').addEventListener('click', () => setZoom(zoom * 1.25));
$('zoom-out').addEventListener('click', () => setZoom(zoom / 1.25));
$('zoom-reset').addEventListener('click', () => setZoom(1));
// The trace's keys, wherever focus is but in a field, the report or the
// diagram, whose own keys move the caret or scroll.
document.addEventListener('keydown', (event) => {
  if (shown === null || shown.report.traceStart === null || $('stepping').hidden) return;
  if (event.target.closest?.('input, textarea, select, #report, #diagram')) return;
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
  const stepper = pressKey(shown.stepper, event.key);
  if (stepper === null) return;
  event.preventDefault();
  stopPlaying();
  moveTo(stepper);
});

const params = new URLSearchParams(location.search);
lang = chooseLanguage(params.get('lang'), rememberedLanguage());
setUpTeaching({
  t,
  lang: () => lang,
  shown: () => shown,
  linkBase: () => (linkFor(session, pageAddress(), $('text').value, $('pattern').value) === null ? null : { page: pageAddress(), text: $('text').value, pattern: $('pattern').value }),
  showLink,
});
showLanguage();
// A link may name the step to show (&step=N) and a practice to open (&practice=).
if (params.has('t') || params.has('p')) {
  fillFields(params.get('t') ?? '', params.get('p') ?? '');
  Promise.resolve(runFields()).then(() => {
    if (shown === null) return;
    const step = Number(params.get('step'));
    if (Number.isInteger(step) && step > 0) moveTo(goTo(shown.stepper, step));
    const practice = practiceModeOf(params);
    if (practice !== null) beginPractice(practice);
  });
}
