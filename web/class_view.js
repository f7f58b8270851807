// The class panel's variants: the settings' fields, the table of the set with
// each variant's links, and the sheets and the answer key that print, one
// sheet per page (variants.js makes the set).

import { $, element, download } from './dom.js';
import { say, sayMessage } from './messages.js';
import { positionsMessage } from './variants.js';

// The titles of a table's columns in a language: T and P as they are, the
// others the messages of their keys.
export const columnTitles = (lang, keys) => keys.map((key) => (key === 'T' || key === 'P' ? key : say(lang, key)));

// The columns of the variants' table and CSV.
export const VariantColumns = ['classNumber', 'T', 'P', 'classRunLink', 'classPracticeLink'];

// The settings as the fields hold them (variants.js checks them).
export function settings() {
  return {
    seed: $('class-seed').value,
    count: Number($('class-count').value),
    alphabet: $('class-alphabet').value,
    n: Number($('class-n').value),
    m: Number($('class-m').value),
    occurs: $('class-occurs').checked,
    overlapping: $('class-overlap').checked,
  };
}

export function fill(values) {
  $('class-seed').value = values.seed;
  $('class-count').value = String(values.count);
  $('class-alphabet').value = values.alphabet;
  $('class-n').value = String(values.n);
  $('class-m').value = String(values.m);
  $('class-occurs').checked = values.occurs;
  $('class-overlap').checked = values.overlapping;
}

// on: make(), csv(), print(), link().
export function bind(on) {
  $('class-form').addEventListener('submit', (event) => {
    event.preventDefault();
    on.make();
  });
  $('class-csv').addEventListener('click', () => on.csv());
  $('class-print').addEventListener('click', () => on.print());
  $('class-link').addEventListener('click', () => on.link());
  window.addEventListener('afterprint', () => delete document.body.dataset.print);
}

function linkCell(href, text) {
  const td = element('td');
  const a = element('a', '', text);
  a.href = href;
  td.append(a);
  return td;
}

function sheet(t, variant) {
  const page = element('section', 'class-sheet');
  page.append(element('h3', '', t('classSheetHeading', variant.number)), element('p', '', t('classSheetName')));
  for (const [label, value] of [
    ['T = ', variant.text],
    ['P = ', variant.pattern],
  ]) {
    const line = element('p', 'class-string');
    line.append(label, element('code', '', value));
    page.append(line);
  }
  page.append(element('p', '', t('classTaskTable')), element('p', '', t('classTaskMatches')));
  return page;
}

function keyEntry(t, lang, variant, key) {
  const entry = element('div', 'class-key-entry');
  entry.append(element('h4', '', `${t('classSheetHeading', variant.number)}: T = ${variant.text}, P = ${variant.pattern}`));
  if (key === undefined) return entry;
  entry.append(element('pre', '', key.grid.join('\n')), element('p', '', sayMessage(lang, positionsMessage(key.positions))));
  return entry;
}

// The set (state.variantSet: { settings, variants, links, keys, refusal }, or
// null): the status, the table, the sheets and the key.
export function show(state) {
  const set = state.variantSet;
  const t = (key, ...values) => say(state.lang, key, ...values);
  const status = $('class-status');
  const table = $('class-variants');
  const sheets = $('class-sheets');
  $('class-actions').hidden = set === null || set.variants === null;
  table.hidden = $('class-actions').hidden;
  if (set === null) {
    status.textContent = '';
    sheets.replaceChildren();
    return;
  }
  status.textContent = sayMessage(state.lang, set.status);
  if (set.variants === null) {
    table.replaceChildren();
    sheets.replaceChildren();
    return;
  }
  const head = element('tr');
  for (const title of columnTitles(state.lang, VariantColumns)) {
    const th = element('th', '', title);
    th.scope = 'col';
    head.append(th);
  }
  const rows = set.variants.map((variant, i) => {
    const row = element('tr');
    row.append(element('td', '', String(variant.number)), element('td', 'class-string', variant.text), element('td', 'class-string', variant.pattern));
    row.append(linkCell(set.links[i].run, t('classOpen')), linkCell(set.links[i].practice, t('classOpen')));
    return row;
  });
  table.replaceChildren(head, ...rows);
  const key = element('section', 'class-key');
  key.append(element('h3', '', t('classKeyHeading')), ...set.variants.map((variant, i) => keyEntry(t, state.lang, variant, set.keys[i])));
  sheets.replaceChildren(...set.variants.map((variant) => sheet(t, variant)), key);
}

// The set's status alone, while its key is worked out.
export function showStatus(state) {
  $('class-status').textContent = sayMessage(state.lang, state.variantSet.status);
}

export function showLink(link) {
  const field = $('class-link-field');
  field.hidden = false;
  field.value = link;
  field.select();
}

export function saveCsv(name, text) {
  download(name, new Blob([text], { type: 'text/csv;charset=utf-8' }));
}

// Prints the sheets and the key alone, as the print style shows them.
export function print() {
  document.body.dataset.print = 'class';
  window.print();
}
