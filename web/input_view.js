// The input panel: the fields of T and P with the pattern's count and the
// warnings on their traps, Run, the examples, the loaded file with its
// notice and the offer to convert it, and the link to the fields.

import { $ } from './dom.js';
import { sayMessage } from './messages.js';
import { fieldWarnings, patternCount } from './input.js';

// on: edit(), run(), example(name), file(file), convert(), copyLink().
export function bind(on) {
  $('text').addEventListener('input', on.edit);
  $('pattern').addEventListener('input', on.edit);
  $('input-form').addEventListener('submit', (event) => {
    event.preventDefault();
    on.run();
  });
  for (const button of document.querySelectorAll('[data-example]')) {
    button.addEventListener('click', () => on.example(button.dataset.example));
  }
  $('load-file').addEventListener('click', () => $('file').click());
  $('file').addEventListener('change', () => {
    const [file] = $('file').files;
    $('file').value = '';
    if (file !== undefined) on.file(file);
  });
  $('convert').addEventListener('click', on.convert);
  $('copy-link').addEventListener('click', on.copyLink);
}

// What the fields hold, as typed.
export const fields = () => ({ text: $('text').value, pattern: $('pattern').value });

export function fill(text, pattern) {
  $('text').value = text;
  $('pattern').value = pattern;
}

// The pattern's count and the warnings on what the fields hold.
export function showFields(state) {
  const { text, pattern } = fields();
  const count = patternCount(pattern);
  $('pattern-count').textContent = sayMessage(state.lang, count.message);
  $('pattern-count').className = count.over ? 'over' : '';
  const warnings = fieldWarnings(text, pattern);
  $('field-warning').textContent = warnings.map((warning) => sayMessage(state.lang, warning)).join(' ');
  $('field-warning').hidden = warnings.length === 0;
}

// The notice on a loaded file, the offer to convert it, and the note on the link.
export function showTexts(state) {
  const { notice, link } = state.texts;
  $('notice-text').textContent = sayMessage(state.lang, notice);
  $('notice').hidden = notice === null;
  $('convert').hidden = state.pendingFile === null;
  $('link-note').textContent = sayMessage(state.lang, link);
  $('link-note').hidden = link === null;
}

// The link in its field, selected to be copied; none for null.
export function showLink(link) {
  if (link === null) {
    $('link').hidden = true;
    return;
  }
  $('link').value = link;
  $('link').hidden = false;
  $('link').select();
}

export const focusRun = () => $('run').focus();
