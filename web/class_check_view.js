// The class panel's check: a class's reports chosen (files or a folder),
// the table of their verdicts, sortable by each column, and its CSV; a row
// clicked opens its file's comparison (class_check.js gives the verdicts).

import { $, element, download } from './dom.js';
import { say, sayMessage } from './messages.js';
import { sortRows, verdictMessages } from './class_check.js';
import { columnTitles } from './class_view.js';

// The table's columns: the rows' field each sorts by, and its title's key.
const Columns = [
  ['name', 'classFile'],
  ['text', 'T'],
  ['pattern', 'P'],
  ['verdict', 'classVerdict'],
];
export const CheckColumns = Columns.map(([, key]) => key);

// on: check(files), sort(column), open(row), csv().
export function bind(on) {
  for (const [button, input] of [
    ['class-check-files', 'class-check-input'],
    ['class-check-folder', 'class-check-dir'],
  ]) {
    $(button).addEventListener('click', () => $(input).click());
    $(input).addEventListener('change', () => {
      const files = [...$(input).files];
      $(input).value = '';
      if (files.length > 0) on.check(files);
    });
  }
  $('class-check-csv').addEventListener('click', () => on.csv());
  $('class-check-table').addEventListener('click', (event) => {
    const sort = event.target.closest('[data-sort]');
    if (sort !== null) {
      on.sort(sort.dataset.sort);
      return;
    }
    const row = event.target.closest('tr[data-row]');
    if (row !== null) on.open(Number(row.dataset.row));
  });
}

const columnTitle = (lang, key) => columnTitles(lang, [key])[0];

// The check (state.classCheck: { rows, total, sort: { column, ascending },
// failed }, or null): its status and the table, sorted.
export function show(state) {
  const checked = state.classCheck;
  const table = $('class-check-table');
  const status = $('class-check-status');
  table.hidden = checked === null || checked.rows.length === 0;
  $('class-check-csv').hidden = checked === null || checked.rows.length < checked.total;
  if (checked === null) {
    status.textContent = '';
    table.replaceChildren();
    return;
  }
  const { rows, total, sort } = checked;
  const identical = rows.filter((row) => row.verdict.kind === 'identical').length;
  if (checked.failed) status.textContent = say(state.lang, 'classRunFailed');
  else if (rows.length < total) status.textContent = say(state.lang, 'classCheckProgress', rows.length, total);
  else status.textContent = say(state.lang, 'classCheckDone', total, identical);
  const head = element('tr');
  for (const [column, key] of Columns) {
    const th = element('th');
    th.scope = 'col';
    if (sort.column === column) th.setAttribute('aria-sort', sort.ascending ? 'ascending' : 'descending');
    const button = element('button', '', columnTitle(state.lang, key));
    button.type = 'button';
    button.dataset.sort = column;
    button.title = say(state.lang, 'classSortBy', columnTitle(state.lang, key));
    th.append(button);
    head.append(th);
  }
  const body = element('tbody');
  for (const row of sortRows(rows, sort.column, sort.ascending)) {
    const tr = element('tr', row.verdict.kind);
    tr.dataset.row = String(rows.indexOf(row));
    const name = element('td');
    const open = element('button', 'link', row.name);
    open.type = 'button';
    open.disabled = row.verdict.kind === 'not-report';
    name.append(open);
    const verdict = verdictMessages(row.verdict).map((message) => sayMessage(state.lang, message)).join('; ');
    tr.append(name, element('td', 'class-string', row.text), element('td', 'class-string', row.pattern), element('td', 'verdict', verdict));
    body.append(tr);
  }
  const thead = element('thead');
  thead.append(head);
  table.replaceChildren(thead, body);
}

export function saveCsv(text) {
  download('class-check.csv', new Blob([text], { type: 'text/csv;charset=utf-8' }));
}
