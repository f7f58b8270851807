// "Практика": the practice's buttons, its task, the question with the
// answer's field, the verdict and how far the practice has come. While it
// goes on, the page hides what gives the answers away (body.practising; in
// a practice of steps the text strip stays, without the states). At its end,
// the summary: each answer that was wrong, with the walk of its cell.

import { $, element } from './dom.js';
import { say, sayMessage } from './messages.js';
import { practiceSummary, progressOf, questionLabel, verdictMessage } from './practice.js';
import { walkList } from './walk_view.js';

// on: practice(mode), end(), answer(text), link().
export function bind(on) {
  $('practice-cells').addEventListener('click', () => on.practice('cells'));
  $('practice-steps').addEventListener('click', () => on.practice('steps'));
  $('practice-off').addEventListener('click', on.end);
  $('practice-form').addEventListener('submit', (event) => {
    event.preventDefault();
    on.answer($('practice-answer').value);
  });
  $('practice-link').addEventListener('click', on.link);
}

// The practice on the page (state.practising, practice.js's), or none.
export function show(state) {
  const asked = state.practising;
  const going = asked !== null && asked.question !== null;
  document.body.classList.toggle('practising', going);
  document.body.classList.toggle('practising-steps', going && asked.practice.mode === 'steps');
  $('practice-summary').hidden = asked === null || asked.question !== null || state.shown === null;
  $('practice-off').hidden = asked === null;
  $('practice-link').hidden = asked === null;
  $('practice-form').hidden = asked === null || asked.question === null;
  $('practice-task').hidden = asked === null;
  if (asked === null || state.shown === null) {
    $('practice-verdict').textContent = '';
    $('practice-progress').textContent = '';
    return;
  }
  const { report } = state.shown;
  $('practice-task').textContent = say(state.lang, asked.practice.mode === 'cells' ? 'practiceCellsTask' : 'practiceStepsTask');
  if (asked.question !== null) $('practice-label').textContent = sayMessage(state.lang, questionLabel(report, asked.question));
  const verdict = verdictMessage(asked.verdict, report.m);
  $('practice-verdict').textContent = sayMessage(state.lang, verdict.message);
  $('practice-verdict').className = verdict.kind;
  const { answered, correct, total } = progressOf(asked.practice);
  $('practice-progress').textContent = say(state.lang, 'practiceProgress', answered, correct, total);
  if (!$('practice-summary').hidden) showSummary(state, report, asked.practice);
}

function showSummary(state, report, practice) {
  const summary = practiceSummary(report, practice);
  const parts = [element('p', 'done', say(state.lang, 'practiceDone', summary.correct, summary.total))];
  if (summary.wrong.length === 0) parts.push(element('p', '', say(state.lang, 'practiceAllRight')));
  else parts.push(element('p', '', say(state.lang, 'practiceMistakes')));
  const list = element('ol', 'mistakes');
  for (const { question, given, expected, walk } of summary.wrong) {
    const item = element('li');
    item.dataset.key = question.key;
    item.append(element('p', '', sayMessage(state.lang, ['practiceMistake', questionLabel(report, question), given, expected])), walkList(state.lang, walk, null));
    list.append(item);
  }
  if (summary.wrong.length > 0) parts.push(list);
  $('practice-summary').replaceChildren(...parts);
}

// Said where a practice cannot start: the report has not what it needs.
export function showUnavailable(state) {
  $('practice-task').hidden = false;
  $('practice-task').textContent = say(state.lang, 'practiceUnavailable');
}

// A new question: its field empty.
export const clearAnswer = () => {
  $('practice-answer').value = '';
};
export const focusAnswer = () => $('practice-answer').focus();
export const focusOff = () => $('practice-off').focus();
export const focusCells = () => $('practice-cells').focus();
