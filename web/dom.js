// What the views share: an element of the page by its id, a new element,
// and a file saved from the page.

export const $ = (id) => document.getElementById(id);

export function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// Saves a blob as the file name, as a link to it clicked would.
export function download(name, blob) {
  const url = URL.createObjectURL(blob);
  const link = element('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

// Runs clear, which hides the panels of ids, and gives the focus to the
// element of focusId if it was inside one of them: never to the page.
export function keepingFocus(ids, focusId, clear) {
  const inside = document.activeElement?.closest(ids.map((id) => `#${id}`).join(', '));
  clear();
  if (inside) $(focusId).focus();
}
