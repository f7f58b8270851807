// The trace's panel: the step controls, the text strip around the step's
// byte (at a match, the occurrence from its start), the step's sentence,
// the list of matches, and the trace's keys.

import { $, element } from './dom.js';
import { byteLabel } from './diagram.js';
import { say, sayMessage } from './messages.js';
import { controls } from './stepper.js';
import { matchList, stepSentence, stripWindow } from './trace.js';

// The step controls, each with its name in stepper.js's controls (and, but
// for Play, the move it makes: moveStep's), in the order they are enabled in.
const Controls = [
  ['first', 'first'],
  ['previous', 'previous'],
  ['next', 'next'],
  ['last', 'last'],
  ['play', 'play'],
  ['next-match', 'nextMatch'],
  ['previous-match', 'previousMatch'],
];

// on: move(kind), play(), speed(), goTo(step) for a match of the list,
// key(key) for a trace key pressed outside the fields, the report and the
// diagram, whose own keys move the caret or scroll: true when it moved.
export function bind(on) {
  for (const [id, kind] of Controls) {
    const button = $(id);
    button.addEventListener('click', () => {
      if (button.getAttribute('aria-disabled') === 'true') return;
      if (kind === 'play') on.play();
      else on.move(kind);
    });
    // A control that can do nothing now is disabled once the focus leaves it.
    button.addEventListener('blur', () => {
      if (button.getAttribute('aria-disabled') === 'true') setEnabled(id, false);
    });
  }
  $('speed').addEventListener('input', on.speed);
  $('matches').addEventListener('click', (event) => {
    const button = event.target.closest?.('button[data-step]');
    if (button) on.goTo(Number(button.dataset.step));
  });
  document.addEventListener('keydown', (event) => {
    if ($('stepping').hidden || event.target.closest?.('input, textarea, select, #report, #diagram')) return;
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    if (on.key(event.key)) event.preventDefault();
  });
}

// The speed control's mark.
export const speed = () => $('speed').value;

// The panel for the results shown: hidden without a trace.
export function showPanel(state) {
  $('stepping').hidden = state.shown.report.traceStart === null;
}

// A control that can do nothing now is disabled; the one that holds the
// focus keeps it, marked aria-disabled until the focus leaves it.
function setEnabled(id, enabled) {
  const button = $(id);
  const focused = !enabled && document.activeElement === button;
  button.disabled = !enabled && !focused;
  if (focused) button.setAttribute('aria-disabled', 'true');
  else button.removeAttribute('aria-disabled');
}

// The step shown: the text strip, the sentence and the controls.
export function show(state) {
  const { report, stepper, line } = state.shown;
  showStrip(state, report, line);
  const sentence = stepSentence(report, stepper.step, line);
  $('step').textContent = sentence.messages.map((message) => sayMessage(state.lang, message)).join('');
  $('step').className = sentence.match ? 'match' : '';
  const usable = controls(stepper, report.matches);
  for (const [id, kind] of Controls) setEnabled(id, usable[kind]);
  $('play').textContent = say(state.lang, stepper.playing ? 'pause' : 'play');
}

function showStrip(state, report, line) {
  const strip = $('text-strip');
  strip.replaceChildren();
  if (report.text === null) return;
  const n = report.text.length;
  const { at, from, to, matchFrom } = stripWindow(n, line);
  if (matchFrom !== null) strip.append(element('span', 'match-span', say(state.lang, 'matchSpan', matchFrom, at)));
  strip.append(element('span', 'caption', 'T: '));
  if (from > 1) strip.append('… ');
  for (let i = from; i <= to; i += 1) {
    const span = element('span', i === at ? 'byte current' : 'byte', byteLabel(report.text[i - 1]));
    if (matchFrom !== null && i >= matchFrom && i <= at) span.classList.add('in-match');
    if (i === matchFrom) span.classList.add('match-start');
    span.dataset.position = String(i);
    span.title = `T[${i}]`;
    strip.append(span);
  }
  if (to < n) strip.append(' …');
  if (n === 0) strip.append(say(state.lang, 'stripEmpty'));
}

// The list of the report's matches, each a button to its step.
export function showMatches(state) {
  const { report } = state.shown;
  const list = $('matches');
  list.replaceChildren();
  if (report.traceStart === null) return;
  const { heading, items, more } = matchList(report);
  list.append(sayMessage(state.lang, heading));
  for (const { step, position, number } of items) {
    const button = element('button', '', String(position));
    button.type = 'button';
    button.title = say(state.lang, 'matchTitle', step);
    button.setAttribute('aria-label', say(state.lang, 'matchButton', number, position, step));
    button.dataset.step = String(step);
    list.append(' ', button);
  }
  if (more !== null) list.append(sayMessage(state.lang, more));
}

export function clear() {
  $('stepping').hidden = true;
  $('matches').replaceChildren();
}
