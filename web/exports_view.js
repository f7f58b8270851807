// "Сохранить": the diagram as SVG or PNG, the table as LaTeX and the
// automaton as TikZ, saved as files (export.js makes them).

import { download, element } from './dom.js';
import { PngScale, svgSize } from './export.js';

const textBlob = (text, type) => new Blob([text], { type: `${type};charset=utf-8` });

// on: save(kind), kind 'svg', 'png', 'latex' or 'tikz'.
export function bind(on) {
  for (const button of document.querySelectorAll('[data-export]')) {
    button.addEventListener('click', () => on.save(button.dataset.export));
  }
}

// Saves a file { name, type, text }.
export function save(file) {
  download(file.name, textBlob(file.text, file.type));
}

// Saves the drawing of an SVG file as automaton.png, PngScale pixels a unit.
export async function savePng(svg) {
  const { width, height } = svgSize(svg);
  const url = URL.createObjectURL(textBlob(svg, 'image/svg+xml'));
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    const canvas = element('canvas');
    canvas.width = width * PngScale;
    canvas.height = height * PngScale;
    const context = canvas.getContext('2d');
    context.scale(PngScale, PngScale);
    context.drawImage(image, 0, 0, width, height);
    const png = await new Promise((resolve) => canvas.toBlob(resolve, 'image/png'));
    if (png !== null) download('automaton.png', png);
  } finally {
    URL.revokeObjectURL(url);
  }
}
