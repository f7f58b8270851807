// The page's controller: each event of the document, which a view hands it,
// becomes a call of the pure modules that give the page's next state, and
// the new state goes to the views that show it. The state is one object,
// handed whole to every view; only this module changes it. web/README.md
// draws the modules and the way an event goes through them.

import { readReport, readTraceLine, startLineIndex, continueLineIndex } from './report.js';
import { runInWorker } from './run.js';
import { chooseLanguage, sayMessage } from './messages.js';
import { breakRun, cancelRun, editFields, finishRun, initialSession, isCurrent, isRunning, progressRun, refuseRun, startRun } from './session.js';
import { goTo, initialStepper, moveStep, playInterval, pressKey, tick, togglePlay } from './stepper.js';
import { exampleFields, failureExplanation, fieldsInput, fieldsOf, fileRun, runPlan, reportRefusal } from './input.js';
import { keptFields, restoredFields } from './input.js';
import { linkFor, linkRequest, pageAddress, practiceLink } from './links.js';
import { chooseCell, followStep, initialWhy, litOf, whyPanel } from './why.js';
import { exportFile } from './export.js';
import { compareReports } from './check.js';
import { answerAsked, openPractice } from './practice.js';
import { keepingFocus } from './dom.js';
import { candidateWalk, moveWalk } from './walk.js';
import { automatonFromPrefix, moveRow } from './prefix.js';
import * as languageView from './language_view.js';
import * as inputView from './input_view.js';
import * as statusView from './status_view.js';
import * as diagramView from './diagram_view.js';
import * as traceView from './trace_view.js';
import * as reportView from './report_view.js';
import * as whyView from './why_view.js';
import * as exportsView from './exports_view.js';
import * as checkView from './check_view.js';
import * as practiceView from './practice_view.js';
import * as prefixView from './prefix_view.js';
// A class: personal variants, and a class's reports checked at once.
import { decodeText, inputFile } from './encoding.js';
import { keyOf, makeVariants, setLink, setRequest, variantLinks, variantsCsv } from './variants.js';
import * as classView from './class_view.js';
import { checkCsv, classVerdict, reportInput } from './class_check.js';
import * as classCheckView from './class_check_view.js';

// How often the progress of a long run is said again, in ms.
const ProgressRefresh = 200;
// The bytes of the report indexed between two turns of the page's event loop.
const IndexSlice = 1 << 21;
// The panels of a run's results, which go when another run starts.
const ResultPanels = ['failure', 'automaton', 'stepping', 'report-section'];

// The page's state, which every view is handed:
//   lang            the page's language
//   session         the run and what its results belong to (session.js)
//   shown           the results on the page, { result, report, stepper, line }
//                   (line: the step's trace line, or null), or null
//   reading         whether the current run's report is being read
//   largest         the largest report the page takes (input.js)
//   texts           the messages of the moment, [key, ...values] or null:
//                   notice (on a loaded file), explanation (of a failure), link
//   pendingFile     a UTF-8 file offered its conversion, or null
//   zoom            the diagram's zoom
//   why, whyPanel, lit  what "Почему так" explains (why.js), what its panel
//                   shows, and the derivation lit in the grid and the diagram
//   walk, walkAt    the construction's walk of the cell explained (walk.js),
//                   or null, and how many of its stops are shown (null: all)
//   prefix          the automaton from the prefix function (prefix.js) for the
//                   report's grid, { automaton, bytes, q }: the row explained
//   practising      the practice going on (practice.js), or null
//   checked         a student's report compared (check.js), 'none', or null
//   variantSet      the class's variants (variants.js): { settings, variants,
//                   links, keys, status }, or null
//   classCheck      a class's reports checked (class_check.js): { rows, total,
//                   sort, failed }, each row { name, text, pattern, verdict, given,
//                   asked }; or null
const state = {
  lang: 'ru',
  session: initialSession(),
  shown: null,
  reading: false,
  largest: 0,
  texts: { notice: null, explanation: null, link: null },
  pendingFile: null,
  zoom: 1,
  why: initialWhy(),
  whyPanel: null,
  lit: null,
  walk: null,
  walkAt: null,
  prefix: null,
  practising: null,
  checked: null,
  variantSet: null,
  classCheck: null,
};

// What the page runs: the worker's address, the module's binary and the
// examples' input.txt by name.
let program = null;
// The run going on: its AbortController, which ends its worker; or null.
let running = null;
let player = null;

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));
const noTexts = () => ({ notice: null, explanation: null, link: null });

// --- The language -----------------------------------------------------------------

function rememberedLanguage() {
  try {
    return localStorage.getItem('fsm-explain.lang');
  } catch {
    return null;
  }
}

function setLanguage(lang) {
  state.lang = lang;
  try {
    localStorage.setItem('fsm-explain.lang', lang);
  } catch {
    // A page that may not keep anything still switches.
  }
  showLanguage();
}

function showLanguage() {
  languageView.show(state);
  inputView.showFields(state);
  statusView.show(state);
  showTexts();
  if (state.shown !== null) {
    reportView.showFacts(state);
    traceView.showMatches(state);
    showStep();
  }
  showPractice();
  checkView.show(state);
  classView.show(state);
  classCheckView.show(state);
}

function showTexts() {
  inputView.showTexts(state);
  statusView.showExplanation(state);
}

// --- The input ----------------------------------------------------------------------

// The fields as a run takes them, { text, pattern }.
function typedFields() {
  const { text, pattern } = inputView.fields();
  return fieldsOf(text, pattern);
}

function edited() {
  inputView.showFields(state);
  keepFields();
  const fields = typedFields();
  state.session = editFields(state.session, fields.text, fields.pattern);
  statusView.show(state);
}

function fill(text, pattern) {
  inputView.fill(text, pattern);
  inputView.showFields(state);
  keepFields();
}

// The fields kept in the page's entry of the history, so that a reload or
// Back finds them again; written a moment after the last edit (the browser
// takes only so many writes a second) and when the page is left.
const KeepDelay = 300;
let keeping = null;

function keepFields() {
  clearTimeout(keeping);
  keeping = setTimeout(writeKeptFields, KeepDelay);
}

function writeKeptFields() {
  clearTimeout(keeping);
  keeping = null;
  const { text, pattern } = inputView.fields();
  try {
    history.replaceState({ ...history.state, fields: keptFields(text, pattern) }, '');
  } catch {
    // A page whose history cannot be written still works; its fields go with it.
  }
}

const keptFieldsOfEntry = () => restoredFields(history.state?.fields ?? null);

// The page's link to the fields, or null for results of a file with none.
function fieldsLink(step = 0) {
  const { text, pattern } = inputView.fields();
  return linkFor(state.session, pageAddress(location.href), text, pattern, step);
}

async function copyLink() {
  const link = fieldsLink(state.shown === null ? 0 : state.shown.stepper.step);
  inputView.showLink(link);
  if (link === null) {
    state.texts.link = ['fileNoLink', state.session.shown.name];
  } else {
    try {
      await navigator.clipboard.writeText(link);
      state.texts.link = ['linkCopied'];
    } catch {
      state.texts.link = ['linkBelow'];
    }
  }
  showTexts();
}

function runFields() {
  const { text, pattern } = inputView.fields();
  const input = fieldsInput(text, pattern);
  state.texts = noTexts();
  state.pendingFile = null;
  if (input.refusal !== undefined) {
    stopRun();
    const { field, character, position } = input.refusal;
    refuse(['refusal', field, character, position]);
    return undefined;
  }
  return runInput(input.bytes, { kind: 'fields', text: input.text, pattern: input.pattern });
}

function runExample(name) {
  const { text, pattern } = exampleFields(program.examples[name]);
  fill(text, pattern);
  runFields();
}

// A loaded file runs as it is; the fields show it when they can give back
// its bytes, and a file in UTF-8 gets the offer of its Windows-1251 bytes.
async function runFile(file, converted = false) {
  stopRun();
  state.texts = noTexts();
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    refuse(['fileUnreadable', file.name]);
    return;
  }
  const run = fileRun(file.name, bytes, converted, state.largest);
  state.pendingFile = run.offer ? file : null;
  if (run.refusal !== undefined) {
    refuse(run.refusal);
    return;
  }
  state.texts.notice = run.notice;
  if (run.source.fields !== null) fill(run.source.fields.text, run.source.fields.pattern);
  runInput(run.bytes, run.source, run.plan);
}

// --- The run ------------------------------------------------------------------------

// Ends the worker of the run going on, if any; its results will not be shown.
function stopRun() {
  stopPlaying();
  if (running !== null) running.abort();
  running = null;
}

function refuse(refusal) {
  state.session = refuseRun(state.session, refusal);
  clearResults();
  statusView.show(state);
  showTexts();
}

const current = (id) => isCurrent(state.session, id);
const showProgress = () => statusView.showProgress(state, performance.now());

// The latest request wins: the run going on is ended and this one started.
// plan is runPlan's for the bytes, where it was made already.
async function runInput(bytes, source, plan = runPlan(bytes, state.largest)) {
  stopRun();
  if (plan.refusal !== undefined) {
    refuse(plan.refusal);
    return;
  }
  state.session = startRun(state.session, source, bytes.length, performance.now());
  state.reading = false;
  const { id } = state.session.run;
  const own = new AbortController();
  running = own;
  clearResults();
  statusView.show(state);
  showTexts();
  const ticker = setInterval(showProgress, ProgressRefresh);
  try {
    const result = await runInWorker(program.workerUrl, program.wasm, bytes, {
      signal: own.signal,
      expected: plan.expected,
      largest: state.largest,
      onProgress: (reportBytes) => {
        state.session = progressRun(state.session, id, reportBytes);
        const refusal = reportRefusal(reportBytes, state.largest);
        if (refusal !== null && current(id)) {
          stopRun();
          refuse(refusal);
        }
      },
    });
    if (!current(id)) return;
    state.session = progressRun(state.session, id, result.output.length);
    state.reading = true;
    showProgress();
    const index = startLineIndex(result.output);
    while (!continueLineIndex(index, IndexSlice)) {
      await nextTask();
      if (!current(id)) return;
    }
    await showResults(result, index, plan.m, () => current(id));
    if (!current(id)) return;
    state.session = finishRun(state.session, id, result, performance.now(), typedFields());
  } catch (error) {
    if (error.name === 'AbortError' || !current(id)) return;
    if (error.name === 'TooLarge') {
      refuse(reportRefusal(error.bytes, state.largest));
      return;
    }
    // The browser's own words go to its console; the page says them plainly.
    console.error(error);
    state.session = breakRun(state.session, id, 'workerFailed');
    clearResults();
  } finally {
    clearInterval(ticker);
    if (running === own) running = null;
    if (state.session.run?.id === id) {
      statusView.show(state);
      showTexts();
    }
  }
}

function cancel() {
  if (!isRunning(state.session)) return;
  stopRun();
  state.session = cancelRun(state.session);
  clearResults();
  statusView.show(state);
  inputView.focusRun();
}

// No results on the page: every panel of them goes, with the teaching's.
function clearResults() {
  keepingFocus(ResultPanels, 'run', () => {
    state.shown = null;
    statusView.clear();
    diagramView.clear();
    traceView.clear();
    reportView.clear();
    resetTeaching();
  });
}

// Shows the run: first the report, then, in a task of its own, the diagram
// and the stepping, so that neither long part holds up the page.
async function showResults(result, index, m, stillCurrent) {
  const report = readReport(result.output, index);
  state.shown = { result, report, stepper: initialStepper(report.steps), line: null };
  state.texts.explanation = failureExplanation(result.exitCode, report, m);
  statusView.showFailure(state);
  reportView.show(state);
  traceView.showMatches(state);
  await nextTask();
  if (!stillCurrent()) return;
  diagramView.showPanel(state);
  traceView.showPanel(state);
  showStep();
  showPrefix();
}

// --- Stepping -------------------------------------------------------------------------

function showStep() {
  const { shown } = state;
  shown.line = shown.stepper.step === 0 ? null : readTraceLine(shown.report, shown.stepper.step);
  diagramView.draw(state);
  diagramView.light(state);
  traceView.show(state);
  if (state.practising === null) {
    state.why = followStep(state.why, shown.report, shown.stepper.step);
    explain();
  }
  reportView.schedulePrint(state);
  reportView.showLine(state);
}

function moveTo(stepper) {
  state.shown.stepper = stepper;
  if (!stepper.playing) stopPlaying();
  showStep();
}

function stopPlaying() {
  if (player === null) return;
  clearInterval(player);
  player = null;
  if (state.shown !== null && state.shown.stepper.playing) {
    state.shown.stepper = { ...state.shown.stepper, playing: false };
    showStep();
  }
}

function playOrPause() {
  const stepper = togglePlay(state.shown.stepper);
  if (!stepper.playing) {
    moveTo(stepper);
    return;
  }
  state.shown.stepper = stepper;
  showStep();
  startTicking();
}

function startTicking() {
  clearInterval(player);
  player = setInterval(() => {
    state.shown.stepper = tick(state.shown.stepper);
    if (!state.shown.stepper.playing) stopPlaying();
    showStep();
  }, playInterval(traceView.speed()));
}

// A trace key: true when it moved the step.
function pressed(key) {
  if (state.shown === null || state.shown.report.traceStart === null) return false;
  const stepper = pressKey(state.shown.stepper, key);
  if (stepper === null) return false;
  stopPlaying();
  moveTo(stepper);
  return true;
}

// --- Why, the exports, the check and the practice ----------------------------------------

// The why panel shown, and its cell lit in the grid and the diagram.
function explain() {
  const report = state.shown === null ? null : state.shown.report;
  state.whyPanel = whyPanel(state.why, report, state.practising !== null, state.practising?.verdict ?? null);
  state.lit = litOf(state.whyPanel);
  followWalk();
  whyView.show(state);
  reportView.lightCell(state);
  diagramView.lightExplained(state);
}

// The walk of the cell the why panel explains; a new cell's walk shows all its stops.
function followWalk() {
  const d = state.whyPanel?.derivation;
  const walk = d === undefined || state.shown === null ? null : candidateWalk(state.shown.report.pattern, d.q, d.byte);
  if (walk === null || state.walk === null || walk.q !== state.walk.q || walk.byte !== state.walk.byte) state.walkAt = null;
  state.walk = walk;
}

function stepWalk(move) {
  if (state.walk === null) return;
  state.walkAt = moveWalk(state.walk, state.walkAt, move);
  whyView.show(state);
}

// The lesson from the prefix function, for a report with a grid.
function showPrefix() {
  const report = state.shown?.report;
  const bytes = report?.table?.rows.map((row) => row.byte);
  state.prefix = bytes === undefined ? null : { automaton: automatonFromPrefix(report.pattern, bytes), bytes, q: 0 };
  prefixView.show(state);
}

function moveInPrefix(move) {
  if (state.prefix === null) return;
  state.prefix = { ...state.prefix, q: moveRow(state.prefix.automaton, state.prefix.q, move) };
  prefixView.show(state);
}

function choose(q, byte) {
  if (state.shown === null) return;
  state.why = chooseCell(state.why, state.shown.report, q, byte);
  explain();
}

function save(kind) {
  if (state.shown === null || state.shown.report.table === null) return;
  const { table } = state.shown.report;
  if (kind === 'png') exportsView.savePng(exportFile('svg', table, state.lang).text);
  else exportsView.save(exportFile(kind, table, state.lang));
}

async function check(file) {
  const { shown } = state;
  state.checked = shown === null ? 'none' : compareReports(shown.result.output, new Uint8Array(await file.arrayBuffer()), shown.report);
  // The focus stays on the button, so that Enter checks another file; the result is announced.
  checkView.show(state);
}

function showPractice() {
  practiceView.show(state);
  prefixView.show(state);
  if (state.practising !== null && state.shown !== null) explain();
}

// Starts a practice of a mode on the report shown; false where it has not what the mode needs.
function beginPractice(mode) {
  const opened = state.shown === null ? null : openPractice(state.shown.report, mode);
  if (opened === null) {
    practiceView.showUnavailable(state);
    return false;
  }
  state.practising = opened;
  followQuestion();
  showPractice();
  practiceView.clearAnswer();
  practiceView.focusAnswer();
  return true;
}

// In a practice of steps the trace stands at the step asked: the text strip
// shows its byte (and nothing of the states).
function followQuestion() {
  const { practice, question } = state.practising;
  if (practice.mode === 'steps' && question !== null) moveTo(goTo(state.shown.stepper, question.step));
}

function endPractice() {
  state.practising = null;
  showPractice();
  explain();
  practiceView.focusCells();
}

function answer(text) {
  const asked = state.practising;
  if (asked === null || asked.question === null || state.shown === null) return;
  state.practising = answerAsked(state.shown.report, asked, text);
  followQuestion();
  if (state.practising.verdict.valid) practiceView.clearAnswer();
  showPractice();
  if (state.practising.question === null) practiceView.focusOff();
}

function linkPractice() {
  const { text, pattern } = inputView.fields();
  if (state.practising === null || fieldsLink() === null) return;
  inputView.showLink(practiceLink(pageAddress(location.href), text, pattern, state.practising.practice.mode));
}

// A new report, or none: everything the teaching showed of the last one goes.
function resetTeaching() {
  state.why = initialWhy();
  state.prefix = null;
  state.practising = null;
  state.checked = null;
  explain();
  showPractice();
  checkView.show(state);
}

// --- A class ------------------------------------------------------------------------------

// The set being keyed: a new set ends the keying of the last.
let keying = 0;

// The set of the class panel's settings, shown at once; then each variant
// run in turn for the answer key, which the program's report gives.
async function makeSet() {
  const settings = classView.settings();
  const made = makeVariants(settings);
  keying += 1;
  const own = keying;
  if (made.refusal !== undefined) {
    state.variantSet = { settings, variants: null, links: [], keys: [], status: made.refusal };
    classView.show(state);
    return;
  }
  const page = pageAddress(location.href);
  const { variants } = made;
  const keys = [];
  state.variantSet = { settings, variants, links: variants.map((v) => variantLinks(page, v)), keys, status: ['classMade', variants.length] };
  classView.show(state);
  for (const variant of variants) {
    let result;
    try {
      result = await runInWorker(program.workerUrl, program.wasm, inputFile(variant.text, variant.pattern).bytes, { largest: state.largest });
    } catch (error) {
      console.error(error);
      if (own !== keying) return;
      state.variantSet.status = ['classRunFailed'];
      classView.showStatus(state);
      return;
    }
    if (own !== keying) return;
    keys.push(keyOf(readReport(result.output)));
    state.variantSet.status = keys.length < variants.length ? ['classKeyProgress', keys.length, variants.length] : ['classKeyDone', variants.length];
    if (keys.length === variants.length) classView.show(state);
    else classView.showStatus(state);
  }
}

function saveVariantsCsv() {
  const set = state.variantSet;
  if (set === null || set.variants === null) return;
  const columns = classView.columnTitles(state.lang, classView.VariantColumns);
  classView.saveCsv(`variants-${set.settings.seed || 'class'}.csv`, variantsCsv(pageAddress(location.href), set.variants, columns));
}

function linkSet() {
  if (state.variantSet === null || state.variantSet.variants === null) return;
  classView.showLink(setLink(pageAddress(location.href), state.variantSet.settings));
}

// A link's set (?seed=…&variants=N…): its settings in the fields, and made.
function openSet(params) {
  const request = setRequest(params);
  if (request === null) return;
  classView.fill(request);
  makeSet();
}

// The check going on: a new one ends the last.
let classChecking = 0;

// Each file read, run by its heading's T and P (the same input once), and
// compared; the table shown as the rows come.
async function checkClass(files) {
  classChecking += 1;
  const own = classChecking;
  const rows = [];
  state.classCheck = { rows, total: files.length, sort: { column: 'name', ascending: true }, failed: false };
  classCheckView.show(state);
  const reports = new Map();
  for (const file of files) {
    let given;
    try {
      given = new Uint8Array(await file.arrayBuffer());
    } catch {
      given = new Uint8Array(0);
    }
    const asked = reportInput(given);
    let expected = null;
    if (asked !== null) {
      // A run takes its input's buffer away from the page: it is given a copy.
      const key = decodeText(asked.input);
      try {
        if (!reports.has(key)) reports.set(key, (await runInWorker(program.workerUrl, program.wasm, asked.input.slice(), { largest: state.largest })).output);
      } catch (error) {
        // A run that breaks gives no verdict: the check stops and says so.
        console.error(error);
        if (own !== classChecking) return;
        state.classCheck.failed = true;
        classCheckView.show(state);
        return;
      }
      expected = reports.get(key);
    }
    if (own !== classChecking) return;
    const [text, pattern] = asked === null ? ['', ''] : [decodeText(asked.text), decodeText(asked.pattern)];
    rows.push({ name: file.webkitRelativePath || file.name, text, pattern, verdict: classVerdict(expected, given), given, asked });
    classCheckView.show(state);
  }
}

function sortClassCheck(column) {
  const { sort } = state.classCheck;
  state.classCheck.sort = { column, ascending: sort.column === column ? !sort.ascending : true };
  classCheckView.show(state);
}

// A row's file compared with the program's report, side by side: its T and
// P run on the page, and the check of its bytes shown.
async function openChecked(index) {
  const row = state.classCheck.rows[index];
  if (row.asked === null) return;
  fill(row.text, row.pattern);
  state.texts = noTexts();
  await runInput(row.asked.input.slice(), { kind: 'fields', text: row.text, pattern: row.pattern });
  if (state.shown === null) return;
  state.checked = compareReports(state.shown.result.output, row.given);
  checkView.show(state);
}

function saveClassCheckCsv() {
  const columns = classView.columnTitles(state.lang, classCheckView.CheckColumns);
  classCheckView.saveCsv(checkCsv(state.classCheck.rows, columns, (message) => sayMessage(state.lang, message)));
}

// --- Start ----------------------------------------------------------------------------------

// The page starts: program is { workerUrl, wasm, examples } (each example's
// input.txt bytes by name), params the page's query, largest the largest
// report it takes. A link's fields run at once, then open its step and practice.
export function start(page, params, largest) {
  program = page;
  state.largest = largest;
  state.lang = chooseLanguage(params.get('lang'), rememberedLanguage());
  languageView.bind({ language: setLanguage });
  inputView.bind({
    edit: edited,
    run: runFields,
    example: runExample,
    file: (file) => runFile(file),
    convert: () => {
      if (state.pendingFile !== null) runFile(state.pendingFile, true);
    },
    copyLink,
  });
  statusView.bind({ cancel });
  diagramView.bind({
    zoom: (change) => {
      state.zoom = change(state.zoom);
      diagramView.showZoom(state);
    },
    redraw: () => {
      if (state.shown !== null) showStep();
    },
    chooseCell: choose,
  });
  traceView.bind({
    move: (kind) => moveTo(moveStep(state.shown.stepper, kind, state.shown.report.matches)),
    play: playOrPause,
    speed: () => {
      if (player !== null) startTicking();
    },
    goTo: (step) => moveTo(goTo(state.shown.stepper, step)),
    key: pressed,
  });
  reportView.bind({ chooseCell: choose });
  whyView.bind({ walk: stepWalk });
  prefixView.bind({ row: moveInPrefix });
  exportsView.bind({ save });
  checkView.bind({ check, checkClass });
  practiceView.bind({ practice: beginPractice, end: endPractice, answer, link: linkPractice });
  classView.bind({ make: makeSet, csv: saveVariantsCsv, print: classView.print, link: linkSet });
  classCheckView.bind({ check: checkClass, sort: sortClassCheck, open: openChecked, csv: saveClassCheckCsv });
  const request = linkRequest(params);
  addEventListener('beforeunload', () => {
    if (keeping !== null) writeKeptFields();
  });
  const kept = request === null ? keptFieldsOfEntry() : null;
  if (kept !== null) inputView.fill(kept.text, kept.pattern);
  showLanguage();
  openSet(params);
  if (request === null) return;
  fill(request.text, request.pattern);
  Promise.resolve(runFields()).then(() => {
    if (state.shown === null) return;
    if (request.step > 0) moveTo(goTo(state.shown.stepper, request.step));
    if (request.practice !== null) beginPractice(request.practice);
  });
}
