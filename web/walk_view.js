// The construction's walk drawn (walk.js's): each candidate P[0..k] under
// the end of P[0..q]c, its first mismatch marked, with its sentence; the
// why panel and the practice's summary both show it.

import { element } from './dom.js';
import { byteLabel } from './diagram.js';
import { say, sayMessage } from './messages.js';
import { quotedByte } from './derivation.js';
import { candidateMessage, columnKind, shownColumns, walkShown } from './walk.js';

function candidateTable(walk, candidate) {
  const table = element('table', 'derivation candidate');
  const top = element('tr');
  const bottom = element('tr');
  top.append(element('th', '', `P[0..${walk.q}]c`));
  bottom.append(element('th', '', `P[0..${candidate.k}]`));
  for (const th of [top.firstChild, bottom.firstChild]) th.scope = 'row';
  const last = walk.string.length - 1;
  const gap = () => [top, bottom].forEach((row) => row.append(element('td', 'gap', '…')));
  const ranges = shownColumns(walk, candidate);
  ranges.forEach(([from, to], r) => {
    if (from > (r === 0 ? 0 : ranges[r - 1][1] + 1)) gap();
    for (let i = from; i <= to; i += 1) {
      const kind = columnKind(candidate, i);
      top.append(element('td', [kind, i === last ? 'byte-c' : ''].join(' ').trim(), byteLabel(walk.string[i])));
      bottom.append(element('td', kind, i < candidate.offset ? '' : byteLabel(walk.pattern[i - candidate.offset])));
    }
  });
  if (ranges.at(-1)[1] < last) gap();
  table.append(top, bottom);
  return table;
}

// The walk as a list, the stops up to at (null: all of them), in lang.
export function walkList(lang, walk, at) {
  const shown = walkShown(walk, at);
  const list = element('ol', 'walk');
  for (const candidate of shown.candidates) {
    const item = element('li', candidate.mismatch === null ? 'fits' : 'misses');
    item.dataset.k = String(candidate.k);
    item.append(candidateTable(walk, candidate), element('p', '', sayMessage(lang, candidateMessage(walk, candidate, quotedByte))));
    list.append(item);
  }
  if (shown.none) {
    const item = element('li', 'none', say(lang, 'walkNone', walk.q, quotedByte(walk.byte)));
    item.dataset.k = '0';
    list.append(item);
  }
  return list;
}
