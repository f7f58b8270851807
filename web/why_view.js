// "Почему так": the string P[0..q]c with the prefix P[0..k] under its end,
// the bytes that agree marked, and the sentence that says it, for the
// panel's content that why.js gives (state.whyPanel).

import { $, element } from './dom.js';
import { byteLabel } from './diagram.js';
import { say, sayMessage } from './messages.js';
import { whySentence } from './derivation.js';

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

export function show(state) {
  const panel = state.whyPanel;
  $('why').hidden = panel === null;
  if (panel === null) return;
  if (panel.prompt) {
    $('why-caption').textContent = say(state.lang, 'whyPrompt');
    $('why-derivation').replaceChildren();
    $('why-sentence').textContent = '';
    return;
  }
  $('why-caption').textContent = sayMessage(state.lang, panel.caption);
  $('why-derivation').replaceChildren(derivationTable(state, panel.derivation));
  $('why-sentence').textContent = whySentence(panel.derivation, state.lang);
}
