// "Проверить мой output.txt": the student's file chosen, and its comparison
// with the program's report (check.js) said, with the first differing line
// of both side by side and the byte marked.

import { $, element } from './dom.js';
import { decodeText } from './encoding.js';
import { say } from './messages.js';
import { checkSentences, lineEndMark } from './check.js';

// on: check(file), checkClass(files) for more than one file chosen.
export function bind(on) {
  $('check-report').addEventListener('click', () => $('check-file').click());
  $('check-file').addEventListener('change', () => {
    const files = [...$('check-file').files];
    const [file] = files;
    $('check-file').value = '';
    if (files.length > 1) on.checkClass(files);
    else if (file !== undefined) on.check(file);
  });
}

// A version of the differing line with its byte marked; past the line's
// text the mark names the line's end, CR LF or LF, or the file's.
function markedLine(version, column, lang) {
  const pre = element('pre', 'check-line');
  pre.lang = 'ru';
  if (version.line === null) {
    pre.textContent = '—';
    return pre;
  }
  const text = decodeText(version.line);
  pre.append(text.slice(0, column - 1));
  const byte = text.slice(column - 1, column);
  const end = byte === '' ? (lineEndMark(version.end) ?? say(lang, 'checkFileEnd')) : null;
  pre.append(element('mark', end === null ? '' : 'line-end', end ?? byte));
  pre.append(text.slice(column));
  return pre;
}

// The two versions of a differing line side by side.
function sideBySide(state, difference) {
  const t = (key) => say(state.lang, key);
  const table = element('table', 'side-by-side');
  for (const [label, version] of [
    [t('checkProgram'), difference.expected],
    [t('checkYours'), difference.given],
  ]) {
    const row = element('tr');
    const th = element('th', '', label);
    th.scope = 'row';
    const td = element('td');
    td.append(markedLine(version, difference.column, state.lang));
    row.append(th, td);
    table.append(row);
  }
  return table;
}

// The comparison (state.checked): none for null, a request to run first
// for 'none', else check.js's result.
export function show(state) {
  const box = $('check-result');
  const result = state.checked;
  box.hidden = result === null;
  if (result === null) return;
  const t = (key, ...values) => say(state.lang, key, ...values);
  box.replaceChildren(element('h3', '', t('checkHeading')));
  if (result === 'none') {
    box.append(element('p', '', t('checkNoReport')));
    return;
  }
  for (const sentence of checkSentences(result, state.lang)) box.append(element('p', result.identical ? 'identical' : '', sentence));
  if (result.identical) return;
  box.append(sideBySide(state, result));
  if (result.beyond !== null) box.append(sideBySide(state, result.beyond));
}
