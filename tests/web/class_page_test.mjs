// A class's work on the page in headless Chromium: a set of variants opened
// by its link and printed (a sheet per student, then the answer key), and a
// class's reports checked at once.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { axeViolations, closePage, openPage, pageUrl, startBrowser } from './pages.mjs';
import { inputFile } from '../../web/encoding.js';
import { readReport } from '../../web/report.js';
import { DefaultSettings, keyOf, makeVariants, setLink, variantLinks } from '../../web/variants.js';
import { runConsole } from './support.mjs';

let browser;
before(async () => {
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
});

const hasPdftotext = spawnSync('sh', ['-c', 'command -v pdftotext']).status === 0;

test('a class of 25 opened by its link: the table with the links, 25 sheets printed one per page, then the key', { skip: hasPdftotext ? false : 'pdftotext is absent: install poppler-utils' }, async () => {
  const settings = { ...DefaultSettings, seed: 'ИВТ-21', count: 25, alphabet: 'abc', n: 12, m: 3, overlapping: false };
  const { variants } = makeVariants(settings);
  const page = await openPage(browser, setLink(pageUrl, settings), { axe: true });
  await page.waitForFunction(() => document.querySelector('#class-status')?.textContent.includes('ключ ответов готов'), null, { timeout: 60_000 });
  const rows = await page.$$eval('#class-variants tr', (trs) => trs.slice(1).map((tr) => [...tr.cells].map((td) => td.querySelector('a')?.href ?? td.textContent)));
  const expected = variants.map((v) => {
    const links = variantLinks(pageUrl, v);
    return [String(v.number), v.text, v.pattern, links.run, links.practice];
  });
  assert.deepEqual(rows, expected, 'a row per variant, with its links');
  assert.deepEqual(await axeViolations(page), [], 'axe-core, with the set shown');
  assert.deepEqual(
    await page.$eval('#class-seed', (input) => input.value),
    'ИВТ-21',
    'the link fills the settings',
  );
  // The printed sheets and the key, the page's print button pressed.
  await page.evaluate(() => {
    window.print = () => {};
  });
  await page.click('#class-print');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fsm-class-print-'));
  try {
    const pdf = path.join(dir, 'class.pdf');
    await page.pdf({ path: pdf, format: 'A4', printBackground: true });
    const text = spawnSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }).stdout;
    const pages = text.split('\f').filter((p) => p.trim() !== '');
    assert.ok(pages.length > 25, `${pages.length} pages: 25 sheets and the key`);
    for (const [i, v] of variants.entries()) {
      const sheet = pages[i];
      assert.match(sheet, new RegExp(`Вариант ${v.number}\\b`), `sheet ${i + 1}`);
      assert.ok(sheet.includes(`T = ${v.text}`) && sheet.includes(`P = ${v.pattern}`), `sheet ${i + 1}: its T and P`);
      assert.ok(sheet.includes('Постройте таблицу') && sheet.includes('вхождения образца'), `sheet ${i + 1}: the tasks`);
      assert.ok(!sheet.includes('Ключ ответов') && !sheet.includes('|'), `sheet ${i + 1}: no answer`);
    }
    const key = pages.slice(25).join('\n');
    assert.match(key, /Ключ ответов/);
    for (const v of variants) {
      const answer = keyOf(readReport(runConsole(inputFile(v.text, v.pattern).bytes).output));
      assert.ok(key.includes(`Вариант ${v.number}: T = ${v.text}, P = ${v.pattern}`), `the key of variant ${v.number}`);
      assert.ok(key.includes(answer.grid.at(-1)), `the key of variant ${v.number}: its table`);
      const positions = answer.positions.length === 0 ? 'Вхождений нет.' : `Вхождения с позиций: ${answer.positions.join(', ')}.`;
      assert.ok(key.includes(positions), `the key of variant ${v.number}: ${positions}`);
    }
    for (const control of ['Составить варианты', 'Запустить', 'Печатать листы']) assert.ok(!text.includes(control), `no "${control}"`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  await closePage(page);
});

test('30 reports of a class checked at once from a folder: right ones, a wrong cell, LF, UTF-8 and a stranger\'s file; sorted, as CSV, each opened', async () => {
  const { variants } = makeVariants({ ...DefaultSettings, seed: 'check', count: 26 });
  const right = variants.map((v) => runConsole(inputFile(v.text, v.pattern).bytes).output);
  const abab = right[0];
  const lf = Uint8Array.from(abab.filter((b, i) => !(b === 13 && abab[i + 1] === 10)));
  const utf8 = new Uint8Array(Buffer.from(new TextDecoder('windows-1251').decode(right[1]), 'utf8'));
  // The cell f[0, P[0]] of the third report's grid (line 14, its first cell) made 9.
  const wrong = right[2].slice();
  const line14 = Buffer.from(wrong).indexOf(Buffer.from('--\r\n ')) + 4;
  wrong[line14 + 4] = 0x39;
  const files = [
    ...right.map((bytes, i) => [`student${String(i + 1).padStart(2, '0')}.txt`, bytes]),
    ['wrong-cell.txt', wrong],
    ['lf.txt', lf],
    ['utf8.txt', utf8],
    ['stranger.txt', Buffer.from('Лабораторная работа 3\r\n', 'utf8')],
  ];
  assert.equal(files.length, 30);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fsm-class-check-'));
  const folder = path.join(dir, 'group');
  fs.mkdirSync(folder);
  for (const [name, bytes] of files) fs.writeFileSync(path.join(folder, name), bytes);
  const page = await openPage(browser, pageUrl, { axe: true });
  try {
    await page.setInputFiles('#class-check-dir', folder);
    await page.waitForFunction(() => document.querySelector('#class-check-status').textContent.startsWith('Проверено файлов: 30'), null, { timeout: 60_000 });
    assert.match(await page.textContent('#class-check-status'), /совпали с отчётом программы: 26\./);
    const table = () => page.$$eval('#class-check-table tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((td) => td.textContent)));
    const shown = await table();
    assert.equal(shown.length, 30);
    assert.deepEqual(await axeViolations(page), [], 'axe-core, with the table shown');
    const byName = Object.fromEntries(shown.map(([name, ...rest]) => [name, rest]));
    const pp = variants[2].pattern;
    const expected = {
      'group/student01.txt': [variants[0].text, variants[0].pattern, 'совпадает байт в байт'],
      'group/wrong-cell.txt': [variants[2].text, pp, `отличается: ячейка f[0, '${pp[0]}'] (строка 14)`],
      'group/lf.txt': [variants[0].text, variants[0].pattern, 'концы строк LF вместо CR LF; в остальном совпадает'],
      'group/utf8.txt': [variants[1].text, variants[1].pattern, 'записан в UTF-8, а не в Windows-1251; в остальном совпадает'],
      'group/stranger.txt': ['', '', 'не отчёт программы: в начале нет заголовка с P и T'],
    };
    for (const [name, row] of Object.entries(expected)) assert.deepEqual(byName[name], row, name);
    assert.deepEqual(shown.map((row) => row[0]), [...files.map(([name]) => `group/${name}`)].sort(), 'sorted by name');
    // Sorted by the verdict: the right ones first, the stranger's file last; a second click turns it round.
    await page.click('#class-check-table [data-sort="verdict"]');
    let verdicts = (await table()).map((row) => row[3]);
    assert.deepEqual([verdicts[0], verdicts.at(-1)], ['совпадает байт в байт', expected['group/stranger.txt'][2]]);
    assert.equal(await page.getAttribute('#class-check-table th[aria-sort]', 'aria-sort'), 'ascending');
    await page.click('#class-check-table [data-sort="verdict"]');
    verdicts = (await table()).map((row) => row[3]);
    assert.equal(verdicts[0], expected['group/stranger.txt'][2]);
    // The CSV: a line per file, the verdict said.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#class-check-csv')]);
    const csv = fs.readFileSync(await download.path(), 'utf8');
    assert.equal(csv.split('\r\n').length, 32, 'the header, 30 lines and the end');
    assert.ok(csv.includes(`"group/wrong-cell.txt","${variants[2].text}","${pp}","${expected['group/wrong-cell.txt'][2]}"`));
    // A click opens the file's comparison: its T and P run, the line side by side.
    await page.click('#class-check-table tr[data-row] >> text=group/wrong-cell.txt');
    await page.waitForSelector('#check-result table.side-by-side');
    assert.equal(await page.inputValue('#pattern'), pp);
    const sideBySide = await page.$$eval('#check-result pre', (pres) => pres.map((pre) => pre.textContent));
    const cp1251 = new TextDecoder('windows-1251');
    assert.deepEqual(sideBySide, [right[2], wrong].map((bytes) => cp1251.decode(bytes).split('\r\n')[13]));
    // "Проверить мой output.txt…" takes many files too.
    await page.setInputFiles('#check-file', files.slice(26, 28).map(([name, bytes]) => ({ name, mimeType: 'text/plain', buffer: Buffer.from(bytes) })));
    await page.waitForFunction(() => document.querySelector('#class-check-status').textContent.startsWith('Проверено файлов: 2,'));
    assert.deepEqual((await table()).map((row) => row[0]), ['lf.txt', 'wrong-cell.txt']);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  await closePage(page);
});
