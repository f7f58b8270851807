// The run's status: the status line, the progress of a long run with its
// Cancel, the note on what the results shown belong to, and the failure
// report with its explanation.

import { $ } from './dom.js';
import { decodeText } from './encoding.js';
import { sayMessage } from './messages.js';
import { isRunning, progressMessage, resultsNote, statusOf } from './session.js';
import { matchCount } from './trace.js';

// on: cancel().
export function bind(on) {
  $('cancel').addEventListener('click', on.cancel);
}

// The status line, the progress and the note on what the results belong to.
export function show(state) {
  const { session, shown } = state;
  const status = statusOf(session, shown === null ? null : matchCount(shown.report));
  $('status').textContent = sayMessage(state.lang, status.message);
  $('status').className = status.kind;
  document.body.classList.toggle('running', isRunning(session));
  showProgress(state, performance.now());
  const note = resultsNote(session);
  $('results-note').textContent = sayMessage(state.lang, note);
  $('results-note').hidden = note === null;
}

// The progress of the run at time now, shown only once it has gone on a while.
export function showProgress(state, now) {
  const progress = progressMessage(state.session, state.reading, now);
  $('progress').hidden = progress === null;
  if (progress !== null) $('progress-text').textContent = sayMessage(state.lang, progress);
}

// The failure report of the results shown, when the run failed or wrote to
// standard error.
export function showFailure(state) {
  const { result } = state.shown;
  $('failure').hidden = result.exitCode === 0 && result.stderr.length === 0;
  $('exit-code').textContent = String(result.exitCode);
  $('stderr').textContent = decodeText(result.stderr);
}

export function showExplanation(state) {
  $('explanation').textContent = sayMessage(state.lang, state.texts.explanation);
}

export function clear() {
  $('failure').hidden = true;
  $('stderr').textContent = '';
}
