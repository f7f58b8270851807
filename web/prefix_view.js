// "Автомат из префикс-функции": π of P, and the table built from it row by
// row, the row explained lit with the cells of the earlier row it copies,
// for the lesson that prefix.js gives (state.prefix, or null).

import { $, element } from './dom.js';
import { byteLabel } from './diagram.js';
import { say, sayMessage } from './messages.js';
import { quotedByte } from './derivation.js';
import { rowMessage, shownRows } from './prefix.js';
import { walkKey } from './walk.js';

// on: row(move), a move of prefix.js's moveRow.
export function bind(on) {
  $('prefix-previous').addEventListener('click', () => on.row('previous'));
  $('prefix-next').addEventListener('click', () => on.row('next'));
  $('prefix-table').addEventListener('keydown', (event) => {
    const move = walkKey(event.key);
    if (move === null || event.altKey || event.ctrlKey || event.metaKey) return;
    // The rows' keys are not the trace's.
    event.preventDefault();
    event.stopPropagation();
    on.row(move);
  });
}

function piTable(state, automaton, q) {
  const table = element('table', 'derivation prefix-pi');
  table.setAttribute('aria-label', say(state.lang, 'prefixPiLabel'));
  const top = element('tr');
  const bottom = element('tr');
  top.append(element('th', '', 'q'));
  bottom.append(element('th', '', 'π(q)'));
  for (let i = 1; i < automaton.pi.length; i += 1) {
    const lit = i === q ? 'current' : '';
    top.append(element('td', lit, String(i)));
    bottom.append(element('td', lit, String(automaton.pi[i])));
  }
  table.append(top, bottom);
  return table;
}

function rowsTable(state, automaton, q, bytes) {
  const table = element('table', 'derivation prefix-rows');
  table.setAttribute('aria-label', say(state.lang, 'prefixTableLabel'));
  const head = element('tr');
  head.append(element('th', '', 'q \\ c'));
  for (const byte of bytes) head.append(element('th', '', byteLabel(byte)));
  table.append(head);
  const { from } = automaton.rows[q];
  let before = -1;
  for (const r of shownRows(automaton, q)) {
    if (r > before + 1) table.append(element('tr', 'gap'));
    before = r;
    const tr = element('tr', r === q ? 'current' : '');
    tr.dataset.q = String(r);
    tr.append(element('th', '', String(r)));
    automaton.rows[r].cells.forEach((cell, i) => {
      let kind = '';
      if (r === q) kind = cell.rule;
      else if (r === from && automaton.rows[q].cells[i].rule === 'copied') kind = 'source';
      tr.append(element('td', kind, String(cell.k)));
    });
    table.append(tr);
  }
  for (const gap of table.querySelectorAll('tr.gap')) gap.append(element('td', 'gap', '…'));
  return table;
}

export function show(state) {
  const lesson = state.prefix;
  $('prefix-lesson').hidden = lesson === null || state.practising !== null;
  if ($('prefix-lesson').hidden) return;
  const { automaton, q, bytes } = lesson;
  $('prefix-table').replaceChildren(piTable(state, automaton, q), rowsTable(state, automaton, q, bytes));
  $('prefix-previous').disabled = q === 0;
  $('prefix-next').disabled = q === automaton.rows.length - 1;
  $('prefix-sentence').textContent = sayMessage(state.lang, rowMessage(automaton, q, quotedByte));
}
