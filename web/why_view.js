// "Почему так": what P[0..q] means, the construction's walk candidate by
// candidate (walk.js's, state.walk, stepped to state.walkAt), then the
// string P[0..q]c with the prefix P[0..k] under its end, the bytes that agree
// marked, and the sentence that says it, for the panel's content that why.js
// gives (state.whyPanel).

import { $, element } from './dom.js';
import { byteLabel } from './diagram.js';
import { say, sayMessage } from './messages.js';
import { quotedByte, whySentence } from './derivation.js';
import { walkKey, walkShown } from './walk.js';
import { walkList } from './walk_view.js';

function derivationTable(state, d) {
  const table = element('table', 'derivation');
  table.setAttribute('aria-label', say(state.lang, 'whyTableLabel', d.q, d.k));
  const top = element('tr');
  const bottom = element('tr');
  top.append(element('th', '', `P[0..${d.q}]c`));
  bottom.append(element('th', '', `P[0..${d.k}]`));
  for (const th of [top.firstChild, bottom.firstChild]) th.scope = 'row';
  d.columns.forEach((column, i) => {
    const last = i === d.columns.length - 1;
    top.append(element('td', [column.matched ? 'matched' : '', last ? 'byte-c' : ''].join(' ').trim(), column.label));
    bottom.append(element('td', column.matched ? 'matched' : '', column.under === null ? '' : byteLabel(column.under)));
  });
  table.append(top, bottom);
  return table;
}

// on: walk(move), a move of walk.js's moveWalk.
export function bind(on) {
  for (const move of ['step', 'previous', 'next', 'all']) {
    $(`walk-${move}`).addEventListener('click', () => {
      on.walk(move);
      // The button pressed may be hidden now: the candidates keep the focus.
      if ($(`walk-${move}`).hidden || $(`walk-${move}`).disabled) $('walk-list').focus();
    });
  }
  $('walk-list').addEventListener('keydown', (event) => {
    const move = walkKey(event.key);
    if (move === null || event.altKey || event.ctrlKey || event.metaKey) return;
    // The candidates' keys are not the trace's.
    event.preventDefault();
    event.stopPropagation();
    on.walk(move);
  });
}

function showWalk(state) {
  const { walk, walkAt } = state;
  $('why-walk').hidden = walk === null;
  $('why-meaning').textContent = walk === null ? '' : say(state.lang, 'walkMeaning', walk.q);
  if (walk === null) return;
  $('walk-intro').textContent = say(state.lang, 'walkIntro', walk.first, walk.q, quotedByte(walk.byte));
  const shown = walkShown(walk, walkAt);
  $('walk-step').hidden = shown.stepping;
  for (const id of ['walk-previous', 'walk-next', 'walk-all']) $(id).hidden = !shown.stepping;
  $('walk-previous').disabled = !shown.previous;
  $('walk-next').disabled = !shown.next;
  $('walk-list').replaceChildren(walkList(state.lang, walk, walkAt));
}

export function show(state) {
  const panel = state.whyPanel;
  $('why').hidden = panel === null;
  if (panel === null) return;
  if (panel.prompt) {
    $('why-caption').textContent = say(state.lang, 'whyPrompt');
    $('why-derivation').replaceChildren();
    $('why-sentence').textContent = '';
    showWalk({ ...state, walk: null });
    return;
  }
  $('why-caption').textContent = sayMessage(state.lang, panel.caption);
  showWalk(state);
  $('why-derivation').replaceChildren(derivationTable(state, panel.derivation));
  $('why-sentence').textContent = whySentence(panel.derivation, state.lang);
}
