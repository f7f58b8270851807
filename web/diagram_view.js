// The automaton's panel: the diagram drawn from the report's grid in the
// page's language (the whole automaton, or for a long one the view of the
// current state alone), the state and the arrow of the step lit, the cell
// explained lit by its arrow, the zoom and the scroll that keeps the
// current state in view.

import { $ } from './dom.js';
import { LargeAutomaton, cellSelector, drawDiagram, stepView } from './diagram.js';
import { say } from './messages.js';
import { fitZoom, scrollToState, wheelZoom, zoomIn, zoomLabel, zoomOut } from './viewport.js';

// What the diagram now shows: { table, view, lang }, the view as JSON; or null for nothing.
let drawn = null;

const svgOf = () => $('diagram').querySelector('svg');
const drawingWidth = (svg) => Number(svg.getAttribute('viewBox').split(' ')[2]);

// on: zoom(change), change giving the new zoom from the old; redraw(), when
// the view of the current state alone is chosen or left; chooseCell(q, byte)
// for a click on an arrow, whose first byte stands for it.
export function bind(on) {
  $('zoom-in').addEventListener('click', () => on.zoom(zoomIn));
  $('zoom-out').addEventListener('click', () => on.zoom(zoomOut));
  $('zoom-reset').addEventListener('click', () => on.zoom(() => 1));
  $('fit-width').addEventListener('click', () => {
    const svg = svgOf();
    if (svg !== null) on.zoom(() => fitZoom($('diagram').clientWidth, drawingWidth(svg)));
  });
  // Ctrl and the wheel, or a pinch (which the browser gives as one), zoom the diagram.
  $('diagram').addEventListener(
    'wheel',
    (event) => {
      if (!event.ctrlKey) return;
      event.preventDefault();
      on.zoom((zoom) => wheelZoom(zoom, event.deltaY));
    },
    { passive: false },
  );
  $('current-only').addEventListener('change', on.redraw);
  $('diagram').addEventListener('click', (event) => {
    const arrow = event.target.closest?.('#diagram .transition, #diagram .transition-label');
    if (arrow) on.chooseCell(Number(arrow.dataset.from), Number(arrow.dataset.bytes.split(' ')[0]));
  });
}

// The panel for the results shown: hidden without a grid; the choice of
// the current state's view offered for a long automaton.
export function showPanel(state) {
  const { report } = state.shown;
  $('automaton').hidden = report.table === null;
  $('current-only-label').hidden = report.table === null || report.m <= LargeAutomaton;
  drawn = null;
}

// The diagram for the step shown, drawn anew only when what it shows changes.
export function draw(state) {
  const { report, line } = state.shown;
  if (report.table === null) {
    $('diagram').replaceChildren();
    drawn = null;
    return;
  }
  const view = stepView(report.m, $('current-only').checked, line);
  const key = JSON.stringify(view);
  if (drawn !== null && drawn.table === report.table && drawn.view === key && drawn.lang === state.lang) return;
  drawn = { table: report.table, view: key, lang: state.lang };
  const { scrollLeft } = $('diagram');
  $('diagram').innerHTML = drawDiagram(report.table, { ...view, language: state.lang });
  svgOf()?.setAttribute('role', 'img');
  showZoom(state);
  $('diagram').scrollLeft = scrollLeft;
  lightExplained(state);
}

// The zoom: the drawing's size and the zoom's button.
export function showZoom(state) {
  $('zoom-reset').textContent = zoomLabel(state.zoom);
  const svg = svgOf();
  if (svg === null) return;
  const [, , width, height] = svg.getAttribute('viewBox').split(' ').map(Number);
  svg.setAttribute('width', String(width * state.zoom));
  svg.setAttribute('height', String(height * state.zoom));
}

// The state the step leads to, and the arrow it takes with its label (the
// legend for a byte that leads to 0), lit; the state scrolled into view.
export function light(state) {
  const { report, line } = state.shown;
  const diagram = $('diagram');
  for (const lit of diagram.querySelectorAll('.current, .taken, .match')) lit.classList.remove('current', 'taken', 'match');
  if (report.table === null) return;
  const current = line === null ? 0 : line.next;
  svgOf()?.setAttribute('aria-label', say(state.lang, 'diagramName', report.m + 1, report.m, current));
  const circle = diagram.querySelector(`.state[data-state="${current}"]`);
  if (circle !== null) {
    circle.classList.add('current');
    if (line !== null && line.match !== null) circle.classList.add('match');
    const scroll = scrollToState(Number(circle.querySelector('circle').getAttribute('cx')), state.zoom, diagram.scrollLeft, diagram.clientWidth);
    if (scroll !== null) diagram.scrollLeft = scroll;
  }
  if (line === null) return;
  for (const taken of diagram.querySelectorAll(cellSelector(line.state, line.next))) taken.classList.add('taken');
}

// The cell explained lit by its arrow and label, or the legend for a cell of 0.
export function lightExplained(state) {
  const diagram = $('diagram');
  for (const lit of diagram.querySelectorAll('.explained')) lit.classList.remove('explained');
  const d = state.lit;
  if (d === null) return;
  for (const arrow of diagram.querySelectorAll(cellSelector(d.q, d.k))) arrow.classList.add('explained');
}

export const focus = () => $('diagram').focus();

export function clear() {
  $('automaton').hidden = true;
  $('diagram').replaceChildren();
  drawn = null;
}
