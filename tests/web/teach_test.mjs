// The page teaches, in headless Chromium: why a cell or a step is what it
// is, the occurrence in the text, links to a step, the exports, printing,
// the check of a student's output.txt and the practice. Each case is the
// user's action and what the page must then show, checked against the
// console program's report and the worked example.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { axeViolations, closePage, openPage, pageUrl, ranBy, startBrowser } from './pages.mjs';
import { cp1251, expectedOutput, latin1, runConsole } from './support.mjs';
import { readReport } from '../../web/report.js';
import { latexDocument, latexTable, tikzAutomaton } from '../../web/export.js';

let browser;
before(async () => {
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
});

const query = (text, pattern, rest = '') => `${pageUrl}?t=${encodeURIComponent(text)}&p=${encodeURIComponent(pattern)}${rest}`;
const sentence = (page) => page.textContent('#why-sentence');
const abab = expectedOutput('abab');

async function openRun(url, options) {
  const page = await openPage(browser, url, options);
  await page.waitForSelector('#status.done, #status.failed', { timeout: 60_000 });
  await page.waitForSelector('#diagram svg', { state: 'attached' });
  return page;
}

test('why: the current step, a clicked cell and a clicked arrow are derived, and lit in the grid and the diagram', async () => {
  const page = await openRun(query('abababacaba', 'ababaca'));
  await page.click('#next');
  assert.equal(
    await sentence(page),
    "Максимальный суффикс строки P[0..0]'a', который является префиксом P, — это P[0..1], поэтому f[0, 'a'] = 1.",
    'step 1: T[1] = a',
  );
  const rows = [
    {
      name: "the grid's cell f[5, 'b']",
      click: '#report .cell[data-q="5"][data-byte="98"]',
      sentence: "Максимальный суффикс строки P[0..5]'b', который является префиксом P, — это P[0..4], поэтому f[5, 'b'] = 4.",
      top: 'ababab',
      under: ['abab', 2],
      arrow: '5 4',
    },
    {
      name: "the label of the diagram's arrow 7 → 2",
      click: '#diagram .transition-label[data-from="7"][data-to="2"] text',
      sentence: "Максимальный суффикс строки P[0..7]'b', который является префиксом P, — это P[0..2], поэтому f[7, 'b'] = 2.",
      top: 'ababacab',
      under: ['ab', 6],
      arrow: '7 2',
    },
    {
      name: "the grid's cell f[6, 'b'] = 0",
      click: '#report .cell[data-q="6"][data-byte="98"]',
      sentence: "Ни один непустой префикс P не является суффиксом строки P[0..6]'b', поэтому f[6, 'b'] = 0.",
      top: 'ababacb',
      under: ['', 7],
      arrow: 'legend',
    },
  ];
  for (const row of rows) {
    await page.click(row.click);
    assert.equal(await sentence(page), row.sentence, row.name);
    const [top, bottom] = await page.$$eval('#why-derivation tr', (trs) => trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => td.textContent)));
    assert.equal(top.join(''), row.top, `${row.name}: P[0..q]c written out`);
    const [prefix, blank] = row.under;
    assert.deepEqual([bottom.slice(blank).join(''), bottom.slice(0, blank).join('')], [prefix, ''], `${row.name}: P[0..k] under its end`);
    const marked = await page.$$eval('#why-derivation tr:last-child td.matched', (tds) => tds.length);
    assert.equal(marked, prefix.length, `${row.name}: the bytes that agree marked`);
    const lit = await page.$$eval('.explained', (nodes) => nodes.map((node) => (node.dataset.from ? `${node.dataset.from} ${node.dataset.to}` : node.dataset.q ? `cell ${node.dataset.q} ${node.dataset.byte}` : 'legend')));
    assert.ok(lit.includes(row.arrow), `${row.name}: the arrow lit (${lit})`);
    assert.equal(lit.filter((x) => x.startsWith('cell')).length, 1, `${row.name}: one cell lit`);
  }
  // By keyboard: the grid's cells take the focus and → moves among them.
  await page.focus('#report .cell[data-q="0"][data-byte="97"]');
  await page.keyboard.press('ArrowRight');
  assert.match(await sentence(page), /f\[1, 'a'\] = 1\.$/);
  await page.click('[data-language="en"]');
  assert.equal(await sentence(page), "The longest suffix of the string P[0..1]'a' that is a prefix of P is P[0..1], so f[1, 'a'] = 1.");
  await closePage(page);
});

test('why: the construction walked candidate by candidate, f[5, ‘b’] of ababaca tries 6, 5, then 4; stepped by buttons and keys', async () => {
  const page = await openRun(query('abababacaba', 'ababaca'));
  await page.click('#report .cell[data-q="5"][data-byte="98"]');
  const candidates = () => page.$$eval('#walk-list li', (items) => items.map((li) => [li.dataset.k, li.querySelector('p')?.textContent ?? li.textContent]));
  assert.equal(
    await page.textContent('#why-meaning'),
    'P[0..5] — префикс образца P длины 5, то есть его первые 5\u00a0байт; P[0..5]c — они и за ними байт c. Значение f[q, c] зависит только от образца P, а не от текста T.',
  );
  assert.deepEqual(await candidates(), [
    ['6', "k = 6: 6-й байт префикса P[0..6] — 'c', а над ним в строке — 'b': не подходит."],
    ['5', "k = 5: 5-й байт префикса P[0..5] — 'a', а над ним в строке — 'b': не подходит."],
    ['4', "k = 4: префикс P[0..4] совпадает с концом строки P[0..5]'b' — подходит, поэтому f[5, 'b'] = 4."],
  ]);
  // Each candidate under the end of ababab, its first mismatch marked: the last byte for 6 and 5.
  const marks = await page.$$eval('#walk-list li', (items) =>
    items.map((li) => [...li.querySelectorAll('tr:last-child td')].map((td) => `${td.textContent}${td.classList.contains('mismatch') ? '!' : td.classList.contains('matched') ? '=' : ''}`).join(' ')),
  );
  assert.deepEqual(marks, ['a b a b a c!', ' a b a b a!', '  a= b= a= b=']);
  const ks = async () => (await candidates()).map(([k]) => k);
  await page.click('#walk-step');
  assert.deepEqual(await ks(), ['6'], 'one by one: the first candidate');
  assert.equal(await page.isDisabled('#walk-previous'), true);
  await page.click('#walk-next');
  assert.deepEqual(await ks(), ['6', '5']);
  await page.focus('#walk-list');
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await ks(), ['6', '5', '4'], '→ the next');
  assert.equal(await page.isDisabled('#walk-next'), true, 'the last stop');
  await page.keyboard.press('Home');
  assert.deepEqual(await ks(), ['6']);
  await page.click('#walk-all');
  assert.deepEqual(await ks(), ['6', '5', '4']);
  // A cell of 0: every candidate misses, then k = 0.
  await page.click('#report .cell[data-q="6"][data-byte="98"]');
  assert.deepEqual((await candidates()).at(-1), ['0', "k = 0: ни один префикс не подошёл, поэтому f[6, 'b'] = 0."]);
  assert.deepEqual(await ks(), ['7', '6', '5', '4', '3', '2', '1', '0']);
  // The next lesson: row 5 from the prefix function, π(5) = 3, its cells copied lit.
  const stepBefore = await page.textContent('#step');
  await page.focus('#prefix-table');
  for (let i = 0; i < 5; i += 1) await page.keyboard.press('ArrowDown');
  assert.equal(
    await page.textContent('#prefix-sentence'),
    "Строка 5: f[5, 'c'] = 6, потому что 6-й байт P — это 'c'; остальные ячейки взяты из строки π(5) = 3: f[5, c] = f[3, c].",
  );
  const lit = await page.$$eval('#prefix-table td.source, #prefix-table td.next', (tds) => tds.map((td) => `${td.parentElement.dataset.q}:${td.textContent}:${td.className}`));
  assert.deepEqual(lit, ['3:1:source', '3:4:source', '5:6:next']);
  assert.equal(await page.textContent('#step'), stepBefore, 'the rows’ keys leave the trace where it was');
  await closePage(page);
});

test('the occurrence: at a match the strip lights T[s..s+m-1] from its start; matches both ways; the link keeps the step', async () => {
  // T = abab, P = ab: matches at steps 2 and 4, from positions 1 and 3.
  const page = await openRun(query('abab', 'ab', '&step=3'));
  const strip = () => page.$$eval('#text-strip .in-match', (spans) => spans.map((s) => [s.dataset.position, s.classList.contains('match-start')]));
  assert.match(await page.textContent('#step'), /^Шаг 3 из 4/, 'the link opened step 3');
  assert.deepEqual(await strip(), [], 'no match at step 3');
  await page.click('#next-match');
  assert.deepEqual(await strip(), [['3', true], ['4', false]]);
  assert.match(await page.textContent('#text-strip .match-span'), /^T\[3\.\.4\] — вхождение образца с позиции 3$/);
  await page.click('#previous-match');
  assert.deepEqual(await strip(), [['1', true], ['2', false]]);
  assert.equal(await page.isDisabled('#previous-match'), true, 'no match before the first');
  await page.click('#matches button:nth-of-type(2)');
  assert.match(await page.textContent('#step'), /^Шаг 4 из 4/, 'the list of matches jumps');
  await page.click('#copy-link');
  assert.match(await page.inputValue('#link'), /\?t=abab&p=ab&step=4$/);
  await closePage(page);
});

test('Play goes at the speed chosen', async () => {
  const page = await openRun(query('a'.repeat(60), 'a'));
  const stepsIn = async (speed, ms) => {
    await page.keyboard.press('Home');
    await page.fill('#speed', String(speed));
    await page.click('#play');
    await page.waitForTimeout(ms);
    await page.click('#play');
    return Number((await page.textContent('#step')).match(/^Шаг (\d+)/)?.[1] ?? 0);
  };
  const slow = await stepsIn(1, 1500);
  const fast = await stepsIn(5, 1500);
  assert.ok(fast > 3 * slow, `fast ${fast} steps, slow ${slow}`);
  await closePage(page);
});

test('exports: SVG, PNG at twice the size, the LaTeX table and the TikZ picture as documents, from the report', async () => {
  const text = 'abababacaba';
  const pattern = 'ababaca';
  const { table } = readReport(runConsole(latin1(`${text}\r\n${pattern}\r\n`)).output);
  const page = await openRun(query(text, pattern));
  const saved = async (id) => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(`#${id}`)]);
    return [download.suggestedFilename(), fs.readFileSync(await download.path())];
  };
  const [svgName, svg] = await saved('export-svg');
  assert.equal(svgName, 'automaton.svg');
  assert.match(svg.toString('utf8'), /^<\?xml version="1.0" encoding="UTF-8"\?>\n<svg xmlns="http:\/\/www.w3.org\/2000\/svg"/);
  const [, width, height] = svg.toString('utf8').match(/ width="(\d+)" height="(\d+)"/).map(Number);
  const [pngName, png] = await saved('export-png');
  assert.equal(pngName, 'automaton.png');
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [2 * width, 2 * height], 'the PNG is the SVG at 2×');
  const [latexName, latex] = await saved('export-latex');
  assert.deepEqual([latexName, latex.toString('utf8')], ['table.tex', latexDocument(latexTable(table))]);
  const [tikzName, tikz] = await saved('export-tikz');
  const legend = 'любой другой байт → 0';
  assert.deepEqual([tikzName, tikz.toString('utf8')], ['automaton.tex', latexDocument(tikzAutomaton(table, { legend }))], 'in the page\'s language');
  await closePage(page);
});

const hasPdftotext = spawnSync('sh', ['-c', 'command -v pdftotext']).status === 0;

test('print: A4 pages in paper colours with the heading, the diagram, the whole table, the trace up to the step with its sentence and why; no controls', { skip: hasPdftotext ? false : 'pdftotext is absent: install poppler-utils' }, async () => {
  const rows = [
    { name: 'a short report, printed whole', text: 'abababacaba', pattern: 'ababaca', step: 4, last: 'T[11]', pages: 2 },
    { name: 'a long report, up to the step', text: 'ab'.repeat(400), pattern: 'abab', step: 30, last: 'T[30]', absent: 'T[31] ', pages: 2 },
    {
      name: 'a short report with the system in dark mode',
      text: 'abababacaba',
      pattern: 'ababaca',
      step: 4,
      last: 'T[11]',
      pages: 2,
      colorScheme: 'dark',
      sentence: "Шаг 4 из 11: T[4] = 'b' переводит автомат из состояния 3 в состояние f[3, 'b'] = 4.",
      why: "Максимальный суффикс строки P[0..3]'b', который является префиксом P, — это P[0..4], поэтому f[3, 'b'] = 4.",
    },
  ];
  for (const row of rows) {
    const page = await openRun(query(row.text, row.pattern, `&step=${row.step}`), { colorScheme: row.colorScheme ?? 'light' });
    await page.evaluate(() => window.dispatchEvent(new Event('beforeprint')));
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fsm-print-test-'));
    try {
      const pdf = path.join(dir, 'page.pdf');
      await page.pdf({ path: pdf, format: 'A4', printBackground: true });
      const text = spawnSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }).stdout;
      const pages = text.split('\f').filter((p) => p.trim() !== '').length;
      assert.ok(pages >= 1 && pages <= row.pages, `${row.name}: ${pages} pages`);
      assert.match(text, /fsm-explain/, `${row.name}: the heading`);
      assert.match(text, /Ищем образец/, `${row.name}: the report's heading`);
      assert.match(text, /\| 0\| 1\|/, `${row.name}: the table`);
      assert.ok(text.includes(`${row.last} = `), `${row.name}: the trace to ${row.last}`);
      if (row.absent) assert.ok(!text.includes(row.absent), `${row.name}: nothing after the step`);
      for (const control of ['Запустить', 'Скачать output.txt', 'Следующее вхождение', 'Сохранить:']) {
        assert.ok(!text.includes(control), `${row.name}: no "${control}"`);
      }
      assert.equal((text.match(/любой другой байт → 0/g) ?? []).length, 1, `${row.name}: the diagram, once`);
      // Under the trace's heading, the step's sentence and its "why" (pdftotext breaks their lines).
      const flat = text.replace(/\s+/g, ' ');
      const trace = flat.indexOf('Трасса, шаг за шагом');
      if (row.sentence) assert.ok(trace !== -1 && flat.indexOf(row.sentence) > trace, `${row.name}: the step's sentence under the trace`);
      if (row.why) assert.ok(flat.indexOf('Почему так') > trace && flat.includes(row.why), `${row.name}: its "why" printed`);
      // No page holds only the footer.
      for (const [i, sheet] of text.split('\f').entries()) {
        const words = sheet.replace(/fsm-explain — свободная программа под лицензией MIT\. © 2026 авторы fsm-\s*explain\./, '').trim();
        if (sheet.trim() !== '') assert.notEqual(words, '', `${row.name}: page ${i + 1} holds more than the footer`);
      }
      // Paper colours: the pages, rasterised in grey, are light but for the lines and letters.
      spawnSync('pdftoppm', ['-r', '20', '-gray', pdf, path.join(dir, 'sheet')]);
      for (const sheet of fs.readdirSync(dir).filter((name) => name.endsWith('.pgm'))) {
        const pgm = fs.readFileSync(path.join(dir, sheet));
        // A binary PGM: "P5", its width, height and maxval, then a byte per pixel.
        const header = pgm.subarray(0, 40).toString('latin1').match(/^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/);
        const pixels = pgm.subarray(header[0].length);
        const dark = pixels.filter((value) => value < 128).length / pixels.length;
        assert.ok(dark < 0.05, `${row.name}: ${sheet} is ${(dark * 100).toFixed(1)}% dark`);
      }
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
    await closePage(page);
  }
});

test("check my output.txt: identical, one byte off, LF line ends, UTF-8", async () => {
  const lfOnly = Uint8Array.from(abab.filter((b, i) => !(b === 13 && abab[i + 1] === 10)));
  const utf8 = new Uint8Array(Buffer.from(cp1251.decode(abab), 'utf8'));
  const heading = 'Ищем образец "ab" (P) в тексте "abab" (T).';
  const oneOff = abab.slice();
  oneOff[Buffer.from(abab).indexOf(Buffer.from(' a| 1| 1| 1')) + 7] = 0x32;
  const rows = [
    { name: 'identical', bytes: abab, says: ['Ваш output.txt совпадает с отчётом программы байт в байт.'] },
    {
      name: 'one byte different',
      bytes: oneOff,
      says: ["Первое различие — в строке 14, в позиции 8: в отчёте программы 0x31 '1', у вас 0x32 '2'.", "Это ячейка f[1, 'a'] таблицы переходов."],
      lines: [' a| 1| 1| 1', ' a| 1| 2| 1'],
    },
    {
      name: 'LF line ends',
      bytes: lfOnly,
      says: [
        'Первое различие — в строке 1, в позиции 43: в отчёте программы 0x0D (CR), у вас 0x0A (LF).',
        'Строки вашего файла кончаются одним LF, а в отчёте программы — CR LF.',
        'С концами строк CR LF он совпал бы с отчётом.',
      ],
      lines: [`${heading}CR LF`, `${heading}LF`],
    },
    {
      name: 'a wrong cell and LF line ends: both said, the cell named',
      bytes: lfOnly.map((b, i) => (i === lfOnly.indexOf(0x31, Buffer.from(lfOnly).indexOf(Buffer.from(' a| 1| 1| 1')) + 7) ? 0x32 : b)),
      says: [
        'Первое различие — в строке 1, в позиции 43: в отчёте программы 0x0D (CR), у вас 0x0A (LF).',
        'Строки вашего файла кончаются одним LF, а в отчёте программы — CR LF.',
        'Если поправить концы строк и кодировку, различие всё равно останется.',
        "Первое различие — в строке 14, в позиции 8: в отчёте программы 0x31 '1', у вас 0x32 '2'.",
        "Это ячейка f[1, 'a'] таблицы переходов.",
      ],
      lines: [`${heading}CR LF`, `${heading}LF`, ' a| 1| 1| 1', ' a| 1| 2| 1'],
    },
    {
      name: 'UTF-8',
      bytes: utf8,
      says: [
        "Первое различие — в строке 1, в позиции 1: в отчёте программы 0xC8 'И', у вас 0xD0 'Р'.",
        'Ваш файл записан в UTF-8, а программа пишет отчёт в Windows-1251.',
        'В Windows-1251 он совпал бы с отчётом.',
      ],
    },
  ];
  const page = await openRun(query('abab', 'ab'));
  for (const row of rows) {
    await page.setInputFiles('#check-file', { name: 'output.txt', mimeType: 'text/plain', buffer: Buffer.from(row.bytes) });
    await page.waitForFunction((first) => document.querySelector('#check-result p')?.textContent === first, row.says[0]);
    assert.deepEqual(await page.$$eval('#check-result p', (ps) => ps.map((p) => p.textContent)), row.says, row.name);
    if (row.lines) assert.deepEqual(await page.$$eval('#check-result pre', (pres) => pres.map((pre) => pre.textContent)), row.lines, row.name);
  }
  await closePage(page);
  // After a check of the file chosen from the button the focus is still on
  // the button, so that Enter presses it again (and opens the chooser).
  const keys = await openRun(query('abab', 'ab'));
  await keys.focus('#check-report');
  await keys.setInputFiles('#check-file', { name: 'output.txt', mimeType: 'text/plain', buffer: Buffer.from(oneOff) });
  await keys.waitForFunction((first) => document.querySelector('#check-result p')?.textContent === first, rows[1].says[0]);
  assert.equal(await keys.evaluate(() => document.activeElement.id), 'check-report', 'the focus stays on the button');
  assert.equal(await keys.getAttribute('#check-result', 'aria-live'), 'polite', 'the result is announced');
  await keys.evaluate(() => {
    window.checkPresses = 0;
    document.querySelector('#check-report').addEventListener('click', () => {
      window.checkPresses += 1;
    });
  });
  await keys.keyboard.press('Enter');
  assert.equal(await keys.evaluate(() => window.checkPresses), 1, 'Enter again presses the button');
  await closePage(keys);
});

test('practice: a link opens it; each answer is checked, a wrong one derived', async () => {
  const page = await openRun(query('abab', 'ab', '&practice=cells'));
  assert.equal(await page.isVisible('#automaton'), false, 'the diagram, which holds the answers, is hidden');
  assert.equal(await page.isVisible('#report-section'), false, 'so is the report');
  const answer = async (value) => {
    await page.fill('#practice-answer', value);
    await page.press('#practice-answer', 'Enter');
    return page.textContent('#practice-verdict');
  };
  // The cells in order: f[0, a] = 1, f[0, b] = 0, f[1, a] = 1, ...
  assert.equal(await page.textContent('#practice-label'), "f[0, 'a'] =");
  assert.equal(await answer('1'), 'Верно.');
  assert.equal(await page.textContent('#practice-label'), "f[0, 'b'] =");
  assert.equal(await answer('2'), 'Неверно: не 2, а 0.');
  assert.equal(await sentence(page), "Ни один непустой префикс P не является суффиксом строки P[0..0]'b', поэтому f[0, 'b'] = 0.");
  assert.deepEqual(await page.$$eval('#walk-list li', (items) => items.map((li) => li.dataset.k)), ['1', '0'], 'the walk of the cell asked');
  assert.equal(await answer('x'), 'Введите номер состояния от 0 до 2.');
  assert.equal(await page.textContent('#practice-progress'), 'Отвечено 2 из 6, верно 1.');
  await page.click('#practice-link');
  assert.match(await page.inputValue('#link'), /\?t=abab&p=ab&practice=cells$/);
  await page.click('#practice-off');
  assert.equal(await page.isVisible('#automaton'), true);
  await closePage(page);
});

test('practice of steps: the text strip at the step asked, without the states; at the end a summary of the wrong answers, each walked', async () => {
  // T = abab, P = ab: the steps go to 1, 2, 1, 2.
  const page = await openRun(query('abab', 'ab', '&practice=steps'));
  const answer = async (value) => {
    await page.fill('#practice-answer', value);
    await page.press('#practice-answer', 'Enter');
  };
  const current = () => page.$eval('#text-strip .byte.current', (span) => span.dataset.position);
  assert.equal(await page.isVisible('#text-strip'), true, 'the strip stays in view');
  assert.deepEqual([await page.isVisible('#automaton'), await page.isVisible('#step'), await page.isVisible('#step-controls')], [false, false, false], 'what says the states does not');
  assert.equal(await current(), '1');
  await answer('1');
  assert.equal(await current(), '2', 'the strip follows the question');
  await answer('0');
  await page.waitForSelector('#text-strip .byte.current[data-position="3"]');
  await answer('1');
  assert.equal(await page.isVisible('#text-strip .match-span'), false, 'the occurrence at step 4 is not said');
  assert.equal(await page.isVisible('#practice-summary'), false);
  await answer('2');
  assert.equal(await page.isVisible('#practice-summary'), true);
  assert.deepEqual(await page.$$eval('#practice-summary > p', (ps) => ps.map((p) => p.textContent)), ['Практика окончена: верно 3 из 4.', 'Ответы с ошибкой и как получается верный:']);
  const mistakes = await page.$$eval('#practice-summary li[data-key]', (items) => items.map((li) => [li.querySelector('p').textContent, [...li.querySelectorAll('ol.walk > li')].map((x) => x.dataset.k)]));
  assert.deepEqual(mistakes, [["Шаг 2: T[2] = 'b', f[1, 'b'] = 2, а не 0.", ['2']]]);
  assert.deepEqual([await page.isVisible('#automaton'), await page.isVisible('#step')], [true, true], 'at the end the diagram and the trace are back');
  await closePage(page);
});

test('axe-core finds no violation with the teaching panels open, and nothing scrolls sideways at 320 px', async () => {
  for (const width of [1200, 320]) {
    const page = await openPage(browser, query('abababacaba', 'ababaca', '&step=9'), { axe: true, viewport: { width, height: 800 } });
    await page.waitForSelector('#diagram svg');
    await page.click('#report .cell[data-q="5"][data-byte="98"]');
    await page.setInputFiles('#check-file', { name: 'output.txt', mimeType: 'text/plain', buffer: Buffer.from(abab) });
    await page.waitForSelector('#check-result p');
    assert.deepEqual(await axeViolations(page), [], `${width} px, why and check`);
    const [documentWidth, viewport] = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    assert.ok(documentWidth <= viewport, `${width} px: the page is ${documentWidth} px wide`);
    await page.click('#practice-steps');
    assert.deepEqual(await axeViolations(page), [], `${width} px, practice`);
    await closePage(page);
  }
});
