// The page by keyboard, to a screen reader and on a phone: the order of the
// controls, where focus goes, the trace's keys, the names a screen reader
// reads, the width at 320 px, and axe-core over every state the page reaches.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { activeId, axeViolations, closePage, loadFile, openPage, pageUrl, ranBy, startBrowser } from './pages.mjs';
import { latin1 } from './support.mjs';

let browser;
before(async () => {
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
});

const stepText = (page) => page.textContent('#step');

test('Tab goes through the controls in the order they stand, the file loader among them', async () => {
  const page = await openPage(browser);
  await ranBy(page, () => page.click('[data-example="abab"]'));
  await page.click('h1');
  const order = [];
  for (let i = 0; i < 45; i += 1) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => {
      const element = document.activeElement;
      return element.id || element.dataset.language || element.dataset.example || element.tagName;
    }));
  }
  assert.deepEqual(order, [
    'ru', 'en', 'text', 'pattern', 'run', 'abab', 'ananas', 'load-file', 'copy-link',
    'zoom-out', 'zoom-reset', 'zoom-in', 'fit-width',
    'export-svg', 'export-png', 'export-latex', 'export-tikz', 'diagram',
    'play', 'next', 'last', 'next-match', 'speed',
    'why-derivation', 'prefix-next', 'prefix-table', 'practice-cells', 'practice-steps',
    'download', 'check-report', 'BUTTON', 'BUTTON', 'report', 'SPAN',
    'class-seed', 'class-count', 'class-alphabet', 'class-n', 'class-m', 'class-occurs', 'class-overlap', 'BUTTON',
    'class-check-files', 'class-check-folder', 'BODY',
  ]);
  await closePage(page);
});

test('a control that can do nothing now keeps the focus, marked so, and is disabled once the focus leaves', async () => {
  const rows = [
    { name: 'Next to the last step', button: '#next', key: 'Enter', presses: 4, step: /^Шаг 4 из 4/ },
    { name: 'End', button: '#last', key: 'Enter', presses: 1, step: /^Шаг 4 из 4/ },
    { name: 'Previous to the first step', button: '#previous', key: 'Enter', presses: 4, from: 'End', step: /^До первого байта/ },
    { name: 'Next match past the last match', button: '#next-match', key: 'Enter', presses: 2, step: /^Шаг 4 из 4/ },
    // Home with the focus on "previous match" at the end: the focus stays where it was.
    { name: 'Home on Previous match', button: '#previous-match', key: 'Home', presses: 1, from: 'End', step: /^До первого байта/ },
  ];
  for (const row of rows) {
    const page = await openPage(browser);
    await ranBy(page, () => page.click('[data-example="abab"]'));
    if (row.from !== undefined) {
      await page.click('h1');
      await page.keyboard.press(row.from);
    }
    await page.focus(row.button);
    for (let i = 0; i < row.presses; i += 1) await page.keyboard.press(row.key);
    assert.equal(await activeId(page), row.button.slice(1), `${row.name}: the focus stays on the control used`);
    assert.equal(await page.getAttribute(row.button, 'aria-disabled'), 'true', `${row.name}: said to do nothing now`);
    await page.keyboard.press('Enter');
    assert.match(await stepText(page), row.step, `${row.name}: pressed again, it does nothing`);
    await page.keyboard.press('Tab');
    assert.equal(await page.$eval(row.button, (button) => [button.disabled, button.getAttribute('aria-disabled')].join()), 'true,', `${row.name}: disabled once left`);
    await closePage(page);
  }
});

test('the trace keys: ← → and Home/End step outside the fields, the report box and the diagram', async () => {
  const page = await openPage(browser);
  await ranBy(page, () => page.click('[data-example="abab"]'));
  await page.click('h1');
  const rows = [
    ['→', 'ArrowRight', /^Шаг 1 из 4:/],
    ['End', 'End', /^Шаг 4 из 4:/],
    ['←', 'ArrowLeft', /^Шаг 3 из 4:/],
    ['Home', 'Home', /^До первого байта/],
  ];
  for (const [name, key, expected] of rows) {
    await page.keyboard.press(key);
    assert.match(await stepText(page), expected, name);
  }
  for (const place of ['#text', '#report', '#diagram']) {
    await page.focus(place);
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('End');
    assert.match(await stepText(page), /^До первого байта/, `keys in ${place} are its own`);
  }
  assert.equal(await page.getAttribute('#step', 'aria-live'), 'polite');
  await closePage(page);
});

test("the diagram: focusable, scrolled by keys, and named with its states and the current step's state", async () => {
  const fibonacci = (length) => {
    let [a, b] = ['a', 'ab'];
    while (b.length < length) [a, b] = [b, b + a];
    return b.slice(0, length);
  };
  const page = await openPage(browser);
  await page.fill('#text', fibonacci(600));
  await page.fill('#pattern', fibonacci(400));
  await ranBy(page, () => page.click('#run'));
  await page.focus('#diagram');
  const before = await page.$eval('#diagram', (box) => box.scrollLeft);
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction((start) => document.querySelector('#diagram').scrollLeft > start, before, { timeout: 5000 });
  const svg = await page.$eval('#diagram svg', (element) => [element.getAttribute('role'), element.getAttribute('aria-label')]);
  assert.deepEqual(svg, [
    'img',
    'Автомат: 401\u00a0состояние, от 0 до 400; допускающее — 400. Сейчас автомат в состоянии 0.',
  ]);
  await closePage(page);
});

const widths = [320, 390];

test('at 320 and 390 px nothing scrolls sideways but the report and the diagram in their boxes', async () => {
  const pattern = 'ab'.repeat(200);
  const states = [
    ['the first view', async () => {}],
    ['an example', (page) => ranBy(page, () => page.click('[data-example="ananas"]'))],
    ['a 400-byte pattern', async (page) => {
      await page.fill('#text', `${pattern}${'x'.repeat(300)}`);
      await page.fill('#pattern', pattern);
      await ranBy(page, () => page.click('#run'));
    }],
    ['a failure', (page) => ranBy(page, () => loadFile(page, latin1(`${'x'.repeat(300)}\r\na\0b\r\n`)))],
  ];
  for (const width of widths) {
    for (const [name, reach] of states) {
      const page = await openPage(browser, pageUrl, { viewport: { width, height: 800 } });
      await reach(page);
      const [document, viewport] = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
      assert.ok(document <= viewport, `${width} px, ${name}: the page is ${document} px wide`);
      await closePage(page);
    }
  }
});

test('axe-core finds no violation in any state the page reaches, light and dark, wide and narrow', async () => {
  const states = [
    ['the first view', async () => {}],
    ['example abab', (page) => ranBy(page, () => page.click('[data-example="abab"]'))],
    ['example ananas', (page) => ranBy(page, () => page.click('[data-example="ananas"]'))],
    ['stepping to a match', async (page) => {
      await ranBy(page, () => page.click('[data-example="ananas"]'));
      await page.click('#next-match');
      await page.click('#next');
    }],
    ['a failure', (page) => ranBy(page, () => loadFile(page, latin1('abc\r\na\0b\r\n')))],
    ['a refusal', async (page) => {
      await page.fill('#text', 'a😀');
      await page.click('#run');
      await page.waitForSelector('#status.refused');
    }],
    ['a 400-byte pattern', async (page) => {
      await page.fill('#text', 'ab'.repeat(300));
      await page.fill('#pattern', 'ab'.repeat(200));
      await ranBy(page, () => page.click('#run'));
    }],
    ['a warning and stale results', async (page) => {
      await ranBy(page, () => page.click('[data-example="abab"]'));
      await page.fill('#text', 'ab\u001a');
    }],
    ['English', async (page) => {
      await page.click('[data-language="en"]');
      await ranBy(page, () => page.click('[data-example="ananas"]'));
      await page.click('#next-match');
    }],
  ];
  const looks = [
    ['light, 1200 px', { viewport: { width: 1200, height: 1000 }, colorScheme: 'light' }],
    ['dark, 1200 px', { viewport: { width: 1200, height: 1000 }, colorScheme: 'dark' }],
    ['light, 320 px', { viewport: { width: 320, height: 800 }, colorScheme: 'light' }],
    ['dark, 390 px', { viewport: { width: 390, height: 800 }, colorScheme: 'dark' }],
  ];
  for (const [look, options] of looks) {
    for (const [name, reach] of states) {
      const page = await openPage(browser, pageUrl, { axe: true, ...options });
      await reach(page);
      assert.deepEqual(await axeViolations(page), [], `${look}, ${name}`);
      await closePage(page);
    }
  }
});
