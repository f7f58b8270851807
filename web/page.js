// The page: the two fields and the other ways to start a run, the report as
// the program wrote it, the automaton drawn from the report's table, and the
// trace stepped through on both. This is the one module that touches the
// document; what it shows comes from the run's bytes through the reading and
// drawing modules, never from a computation of its own.

import { LongestPattern, decodeText, encodeText, inputFile } from './encoding.js';
import { continueLineIndex, lineBytes, readReport, readTraceLine, startLineIndex } from './report.js';
import { byteLabel, drawDiagram } from './diagram.js';
import { runInWorker } from './run.js';

const $ = (id) => document.getElementById(id);

// Up to this many lines the report is shown whole; a longer one is shown a
// screenful at a time, whatever its length.
const WholeReportLines = 4000;
// A line longer than this is cut when shown (the heading holds all of T).
const LongestShownLine = 3000;
// The highest the scrolled area of a long report grows (browsers cap it).
const TallestReport = 8_000_000;
// How many matches are listed, and how many bytes of T either side of the step.
const ListedMatches = 50;
const TextAround = 24;
const PlayInterval = 450;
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

// The entry for scripts, and the one the page's own runs go through: the
// bytes of input.txt in, { output, stderr, exitCode } out.
window.fsmExplain = Object.freeze({
  run: (bytes) => runInWorker(workerUrl, wasm, bytes),
});

// What is shown: the run's report, read, and the step the trace stands at.
let shown = null;
let player = null;
let downloadUrl = null;
let zoom = 1;

function setStatus(text, kind = '') {
  $('status').textContent = text;
  $('status').className = kind;
}

// --- Input -------------------------------------------------------------------

function countPattern() {
  const encoded = encodeText($('pattern').value);
  const count = $('pattern-count');
  if (encoded.missing !== undefined) {
    count.textContent = `not in Windows-1251: ${encoded.missing}`;
    count.className = 'over';
    return;
  }
  count.textContent = `${encoded.bytes.length} / ${LongestPattern} bytes`;
  count.className = encoded.bytes.length > LongestPattern ? 'over' : '';
}

function linkFor(text, pattern) {
  const page = location.href.replace(/[?#].*$/, '');
  return `${page}?t=${encodeURIComponent(text)}&p=${encodeURIComponent(pattern)}`;
}

async function copyLink() {
  const link = linkFor($('text').value, $('pattern').value);
  $('link').value = link;
  $('link').hidden = false;
  $('link').select();
  try {
    await navigator.clipboard.writeText(link);
    setStatus('The link to these fields is copied.');
  } catch {
    setStatus('The link to these fields is below; copy it from there.');
  }
}

function runFields() {
  const input = inputFile($('text').value, $('pattern').value);
  if (input.refusal !== undefined) {
    setStatus(input.refusal, 'refused');
    return;
  }
  runInput(input.bytes, 'the two fields');
}

function fillFields(text, pattern) {
  $('text').value = text;
  $('pattern').value = pattern;
  countPattern();
}

function runExample(name) {
  const [text = '', pattern = ''] = decodeText(bytesFromHex(examples[name])).split(/\r?\n/);
  fillFields(text, pattern);
  runFields();
}

async function runFile(file) {
  runInput(new Uint8Array(await file.arrayBuffer()), file.name);
}

// One run of the page's at a time: a run asked for meanwhile is not started.
let running = false;

async function runInput(bytes, source) {
  if (running) return;
  running = true;
  stopPlaying();
  document.body.classList.add('running');
  $('run').disabled = true;
  setStatus(`Running on ${source} (${bytes.length} bytes of input.txt)…`, 'running');
  const started = performance.now();
  try {
    const result = await window.fsmExplain.run(bytes);
    const seconds = ((performance.now() - started) / 1000).toFixed(2);
    setStatus(`Reading the report (${result.output.length} bytes)…`, 'running');
    await show(result, await indexInSlices(result.output));
    const found = shown.report.matches.length;
    const matches = shown.report.traceStart === null ? '' : `, ${found} ${found === 1 ? 'match' : 'matches'}`;
    setStatus(
      `Ran on ${source} in ${seconds} s: exit code ${result.exitCode}${matches}.`,
      result.exitCode === 0 ? 'done' : 'failed',
    );
  } catch (error) {
    setStatus(`The run did not finish: ${error.message}`, 'failed');
  } finally {
    running = false;
    document.body.classList.remove('running');
    $('run').disabled = false;
  }
}

// --- The run's results ---------------------------------------------------------

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

// The index of the report's lines, built a slice at a time so that the page
// goes on answering while a long report is read.
async function indexInSlices(bytes) {
  const index = startLineIndex(bytes);
  while (!continueLineIndex(index, IndexSlice)) await nextTask();
  return index;
}

// Shows the run: first the report, then, in a task of its own, the diagram
// and the stepping, so that neither long part holds up the page.
async function show(result, index) {
  const report = readReport(result.output, index);
  shown = { result, report, step: 0 };

  $('failure').hidden = result.exitCode === 0 && result.stderr.length === 0;
  $('exit-code').textContent = String(result.exitCode);
  $('stderr').textContent = decodeText(result.stderr);

  if (downloadUrl !== null) URL.revokeObjectURL(downloadUrl);
  downloadUrl = null;
  $('download').href = '#';
  $('report-size').textContent = `${result.output.length} bytes, ${report.lines.count} lines`;
  $('report-section').hidden = false;
  setUpReportView(report);
  await nextTask();

  listMatches(report);
  $('automaton').hidden = report.table === null;
  $('diagram').innerHTML = report.table === null ? '' : drawDiagram(report.table);
  applyZoom();
  $('stepping').hidden = report.traceStart === null;
  goTo(0);
}

function listMatches(report) {
  const list = $('matches');
  list.replaceChildren();
  if (report.traceStart === null) return;
  const total = report.matches.length;
  list.append(total === 0 ? 'No match.' : `${total} ${total === 1 ? 'match' : 'matches'}, from position:`);
  for (const step of report.matches.subarray(0, ListedMatches)) {
    const button = document.createElement('button');
    button.textContent = String(readTraceLine(report, step).match);
    button.title = `trace step ${step}`;
    button.addEventListener('click', () => goTo(step));
    list.append(' ', button);
  }
  if (total > ListedMatches) list.append(` … and ${total - ListedMatches} more.`);
}

// --- The report, a screenful at a time when it is long --------------------------

function lineText(report, k) {
  const bytes = lineBytes(report, k);
  if (bytes.length <= LongestShownLine) return decodeText(bytes);
  const rest = bytes.length - LongestShownLine;
  return `${decodeText(bytes.subarray(0, LongestShownLine))} … (${rest} more bytes; the whole line is in output.txt)`;
}

function lineClass(report, k) {
  const step = report.traceStart === null ? 0 : k - report.traceStart + 1;
  let name = 'line';
  if (step >= 1 && step <= report.steps) {
    const bytes = lineBytes(report, k);
    if (bytes[bytes.length - 1] === 0x2e) name += ' match';
    if (step === shown.step) name += ' current';
  }
  return name;
}

function renderLine(report, k) {
  const div = document.createElement('div');
  div.className = lineClass(report, k);
  div.dataset.line = String(k);
  div.textContent = lineText(report, k);
  return div;
}

let view = null;

function setUpReportView(report) {
  const box = $('report');
  const area = $('report-lines');
  area.replaceChildren();
  const whole = report.lines.count <= WholeReportLines;
  const lineHeight = parseFloat(getComputedStyle(box).lineHeight) || 18;
  view = { whole, lineHeight, height: 0, boxHeight: box.clientHeight };
  box.scrollTop = 0;
  box.scrollLeft = 0;
  if (whole) {
    area.style.height = '';
    area.style.width = '';
    const lines = document.createDocumentFragment();
    for (let k = 0; k < report.lines.count; k += 1) lines.append(renderLine(report, k));
    area.append(lines);
    return;
  }
  area.style.width = `${Math.min(report.lines.widest, LongestShownLine + 60) + 2}ch`;
  view.height = Math.min(report.lines.count * lineHeight, TallestReport);
  area.style.height = `${view.height}px`;
  renderWindow();
}

// The lines in view of a long report: at the scroll position's share of the
// report, so that the scrolled area need not be as tall as the report.
function renderWindow() {
  if (view === null || view.whole || shown === null) return;
  const { report } = shown;
  const box = $('report');
  const visible = Math.ceil(view.boxHeight / view.lineHeight) + 2;
  const last = Math.max(0, report.lines.count - visible);
  const scrolled = box.scrollTop;
  const first = Math.min(last, Math.round((scrolled / Math.max(1, view.height - view.boxHeight)) * last));
  const windowDiv = document.createElement('div');
  windowDiv.className = 'window';
  windowDiv.style.top = `${Math.max(0, Math.min(scrolled, view.height - visible * view.lineHeight))}px`;
  for (let k = first; k < Math.min(report.lines.count, first + visible); k += 1)
    windowDiv.append(renderLine(report, k));
  $('report-lines').replaceChildren(windowDiv);
}

// Lights line k of the report (none for null) and scrolls it into view.
function showLine(k) {
  const box = $('report');
  if (view.whole) {
    for (const old of box.querySelectorAll('.line.current')) old.classList.remove('current');
    const line = k === null ? null : box.querySelector(`[data-line="${k}"]`);
    if (line === null) return;
    line.classList.add('current');
    if (line.offsetTop < box.scrollTop || line.offsetTop + view.lineHeight > box.scrollTop + box.clientHeight) {
      box.scrollTop = line.offsetTop - box.clientHeight / 2;
    }
    return;
  }
  if (k !== null) {
    const visible = Math.ceil(view.boxHeight / view.lineHeight) + 2;
    const last = Math.max(1, shown.report.lines.count - visible);
    const first = Math.max(0, k - Math.floor(visible / 2));
    box.scrollTop = (Math.min(first, last) / last) * Math.max(1, view.height - view.boxHeight);
  }
  renderWindow();
}

// --- Stepping ----------------------------------------------------------------

function goTo(step) {
  const { report } = shown;
  shown.step = Math.max(0, Math.min(step, report.steps));
  const line = shown.step === 0 ? null : readTraceLine(report, shown.step);
  lightDiagram(report, line);
  showText(report, line);
  describeStep(report, line);
  showLine(shown.step === 0 ? null : report.traceStart + shown.step - 1);
  for (const [id, disabled] of [
    ['first', shown.step === 0],
    ['previous', shown.step === 0],
    ['next', shown.step === report.steps],
    ['play', shown.step === report.steps && player === null],
    ['next-match', nextMatch(report, shown.step) === null],
  ]) {
    $(id).disabled = disabled;
  }
}

function nextMatch(report, step) {
  const { matches } = report;
  let low = 0;
  let high = matches.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (matches[middle] <= step) low = middle + 1;
    else high = middle;
  }
  return low < matches.length ? matches[low] : null;
}

function lightDiagram(report, line) {
  const diagram = $('diagram');
  for (const lit of diagram.querySelectorAll('.current, .taken, .match'))
    lit.classList.remove('current', 'taken', 'match');
  if (report.table === null) return;
  const state = line === null ? 0 : line.next;
  const circle = diagram.querySelector(`.state[data-state="${state}"]`);
  if (circle !== null) {
    circle.classList.add('current');
    if (line !== null && line.match !== null) circle.classList.add('match');
    scrollDiagramTo(circle);
  }
  if (line === null) return;
  const arrow = diagram.querySelector(`.transition[data-from="${line.state}"][data-to="${line.next}"]`);
  (arrow ?? diagram.querySelector('.legend'))?.classList.add('taken');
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
  const from = Math.max(1, at - TextAround);
  const to = Math.min(n, Math.max(at, 1) + TextAround);
  strip.append(Object.assign(document.createElement('span'), { className: 'caption', textContent: 'T: ' }));
  if (from > 1) strip.append('… ');
  for (let i = from; i <= to; i += 1) {
    const span = document.createElement('span');
    span.className = i === at ? 'byte current' : 'byte';
    span.dataset.position = String(i);
    span.title = `T[${i}]`;
    span.textContent = byteLabel(report.text[i - 1]);
    strip.append(span);
  }
  if (to < n) strip.append(' …');
  if (n === 0) strip.append('(empty)');
}

function describeStep(report, line) {
  const { steps } = report;
  let text;
  if (line === null) {
    text = `Before the first byte the automaton is in state 0. ${steps} ${steps === 1 ? 'step' : 'steps'} in all.`;
  } else {
    text =
      `Step ${shown.step} of ${steps}: T[${line.position}] = '${byteLabel(line.byte)}' takes the automaton ` +
      `from state ${line.state} to state f[${line.state}, '${byteLabel(line.byte)}'] = ${line.next}.`;
    if (line.match !== null) {
      text += ` That is the accepting state ${report.m}: the pattern occurs in the text from position ${line.match}.`;
    }
  }
  $('step').textContent = text;
  $('step').className = line !== null && line.match !== null ? 'match' : '';
}

function stopPlaying() {
  if (player === null) return;
  clearInterval(player);
  player = null;
  $('play').textContent = 'Play';
}

function togglePlay() {
  if (player !== null) {
    stopPlaying();
    return;
  }
  if (shown.step === shown.report.steps) goTo(0);
  $('play').textContent = 'Pause';
  player = setInterval(() => {
    goTo(shown.step + 1);
    if (shown.step === shown.report.steps) stopPlaying();
  }, PlayInterval);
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

// --- Events ------------------------------------------------------------------

$('pattern').addEventListener('input', countPattern);
$('input-form').addEventListener('submit', (event) => {
  event.preventDefault();
  runFields();
});
$('file').addEventListener('change', () => {
  const [file] = $('file').files;
  $('file').value = '';
  if (file !== undefined) runFile(file);
});
for (const button of document.querySelectorAll('[data-example]')) {
  button.addEventListener('click', () => runExample(button.dataset.example));
}
$('copy-link').addEventListener('click', copyLink);
// The file to save is made when it is asked for: it is a copy of the whole report.
$('download').addEventListener('click', () => {
  if (downloadUrl === null) {
    downloadUrl = URL.createObjectURL(new Blob([shown.result.output], { type: 'application/octet-stream' }));
    $('download').href = downloadUrl;
  }
});
$('report').addEventListener('scroll', () => requestAnimationFrame(renderWindow));
$('first').addEventListener('click', () => goTo(0));
$('previous').addEventListener('click', () => goTo(shown.step - 1));
$('next').addEventListener('click', () => goTo(shown.step + 1));
$('next-match').addEventListener('click', () => goTo(nextMatch(shown.report, shown.step) ?? shown.step));
$('play').addEventListener('click', togglePlay);
$('zoom-in').addEventListener('click', () => setZoom(zoom * 1.25));
$('zoom-out').addEventListener('click', () => setZoom(zoom / 1.25));
$('zoom-reset').addEventListener('click', () => setZoom(1));
document.addEventListener('keydown', (event) => {
  if (shown === null || shown.report.traceStart === null || event.target.closest('input, textarea, select')) return;
  const moves = { ArrowRight: 1, ArrowLeft: -1 };
  if (!(event.key in moves) || event.altKey || event.ctrlKey || event.metaKey) return;
  event.preventDefault();
  stopPlaying();
  goTo(shown.step + moves[event.key]);
});

countPattern();
const params = new URLSearchParams(location.search);
if (params.has('t') || params.has('p')) {
  fillFields(params.get('t') ?? '', params.get('p') ?? '');
  runFields();
}
