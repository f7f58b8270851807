// The READMEs' pictures, taken from the built page in headless Chromium:
//   node doc/screenshots.mjs [PAGE [FOLDER]]
// PAGE is the page's index.html (build-web/index.html unless given), FOLDER
// where the pictures go (doc/ unless given). It writes
//   ababaca.png     the page in Russian for the pattern ababaca, stepped to
//                   its match, "Почему так" open for the step;
//   derivation.png  the diagram, the trace and "Почему так" for the cell
//                   f[5, 'b'] of the report's table, chosen as a user does;
//   export-tikz.png the page's TikZ export of that automaton, compiled with
//                   pdflatex and drawn with pdftoppm (left as it is, saying
//                   so, where either is missing).
// The page is driven as a user drives it: a link with the fields and the
// step, the report's cell by its name, the export by its button.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { launchChromium } from '../tests/web/browser.mjs';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const pageFile = path.resolve(process.argv[2] ?? path.join(source, 'build-web', 'index.html'));
const folder = path.resolve(process.argv[3] ?? path.join(source, 'doc'));
if (!fs.existsSync(pageFile)) {
  console.error(`${pageFile}: no page; build it first (cmake --preset web && cmake --build --preset web)`);
  process.exit(1);
}

const text = 'abababacaba';
const pattern = 'ababaca';
const matchStep = 9;
const link = `${pathToFileURL(pageFile).href}?lang=ru&t=${text}&p=${pattern}&step=${matchStep}`;

// The union of the boxes of the given elements in the page's coordinates,
// for a picture of a part of the page.
async function around(page, selectors) {
  const boxes = [];
  for (const selector of selectors) boxes.push(await page.locator(selector).boundingBox());
  const scrolled = await page.evaluate(() => ({ x: window.scrollX, y: window.scrollY }));
  const x = Math.min(...boxes.map((b) => b.x)) + scrolled.x;
  const y = Math.min(...boxes.map((b) => b.y)) + scrolled.y;
  const right = Math.max(...boxes.map((b) => b.x + b.width)) + scrolled.x;
  const bottom = Math.max(...boxes.map((b) => b.y + b.height)) + scrolled.y;
  const margin = 12;
  return { x: Math.max(0, x - margin), y: Math.max(0, y - margin), width: right - x + 2 * margin, height: bottom - y + 2 * margin };
}

function have(command) {
  return spawnSync('sh', ['-c', `command -v ${command}`]).status === 0;
}

// The TikZ file the page saves, a document of its own whose PDF page is the
// picture's size, compiled and drawn as a PNG.
function compileTikz(tikz, png) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fsm-screenshots-'));
  try {
    fs.writeFileSync(path.join(dir, 'automaton.tex'), tikz);
    const latex = spawnSync('pdflatex', ['-interaction=nonstopmode', '-halt-on-error', 'automaton.tex'], { cwd: dir, encoding: 'utf8' });
    if (latex.status !== 0) throw new Error(`pdflatex failed:\n${latex.stdout}`);
    const draw = spawnSync('pdftoppm', ['-png', '-r', '150', '-singlefile', 'automaton.pdf', 'automaton'], { cwd: dir, encoding: 'utf8' });
    if (draw.status !== 0) throw new Error(`pdftoppm failed:\n${draw.stderr}`);
    fs.copyFileSync(path.join(dir, 'automaton.png'), png);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const browser = await launchChromium();
try {
  const context = await browser.newContext({ viewport: { width: 1000, height: 800 }, colorScheme: 'light', acceptDownloads: true });
  const page = await context.newPage();
  await page.goto(link);
  await page.getByText(`Шаг ${matchStep} из ${text.length}`).first().waitFor({ timeout: 60_000 });
  await page.getByRole('heading', { name: 'Почему так' }).waitFor();
  await page.screenshot({ path: path.join(folder, 'ababaca.png'), fullPage: true });

  await page.getByRole('button', { name: "f[5, 'b'] = 4" }).click();
  await page.locator('#why-sentence', { hasText: "поэтому f[5, 'b'] = 4" }).waitFor();
  await page.screenshot({ path: path.join(folder, 'derivation.png'), fullPage: true, clip: await around(page, ['#automaton', '#why']) });

  if (have('pdflatex') && have('pdftoppm')) {
    const saved = page.waitForEvent('download');
    await page.getByRole('button', { name: 'автомат TikZ' }).click();
    const tikz = fs.readFileSync(await (await saved).path(), 'utf8');
    compileTikz(tikz, path.join(folder, 'export-tikz.png'));
  } else {
    console.log('export-tikz.png left as it is: it needs pdflatex (texlive-latex-base, texlive-pictures, texlive-lang-cyrillic, preview-latex-style) and pdftoppm (poppler-utils)');
  }
  await context.close();
} finally {
  await browser.close();
}
console.log(`pictures of ${pageFile} written to ${folder}`);
