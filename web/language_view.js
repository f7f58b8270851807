// The page's own words in the language chosen: every element that names its
// text (data-text) or its label (data-label), the document's language, and
// the language buttons.

import { say } from './messages.js';

export function bind(on) {
  for (const button of document.querySelectorAll('[data-language]')) {
    button.addEventListener('click', () => on.language(button.dataset.language));
  }
}

export function show(state) {
  const { lang } = state;
  document.documentElement.lang = lang;
  for (const element of document.querySelectorAll('[data-text]')) element.textContent = say(lang, element.dataset.text);
  for (const element of document.querySelectorAll('[data-label]')) element.setAttribute('aria-label', say(lang, element.dataset.label));
  for (const button of document.querySelectorAll('[data-language]')) {
    button.setAttribute('aria-pressed', String(button.dataset.language === lang));
  }
}
