// A class's work on the page in headless Chromium: a set of variants opened
// by its link and printed (a sheet per student, then the answer key), and a
// class's reports checked at once.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { closePage, openPage, pageUrl, startBrowser } from './pages.mjs';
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
  const page = await openPage(browser, setLink(pageUrl, settings));
  await page.waitForFunction(() => document.querySelector('#class-status')?.textContent.includes('ключ ответов готов'), null, { timeout: 60_000 });
  const rows = await page.$$eval('#class-variants tr', (trs) => trs.slice(1).map((tr) => [...tr.cells].map((td) => td.querySelector('a')?.href ?? td.textContent)));
  const expected = variants.map((v) => {
    const links = variantLinks(pageUrl, v);
    return [String(v.number), v.text, v.pattern, links.run, links.practice];
  });
  assert.deepEqual(rows, expected, 'a row per variant, with its links');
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
