// The page in headless Chromium, opened from the disk as a double click opens
// it (and once from a server), each case checked against the console program
// run on the same input.txt.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { launchChromium } from './browser.mjs';
import { closePage, downloadedOutput, openPage as openPageIn, pageUrl, ranBy } from './pages.mjs';
import { cp1251, exampleInput, gridOf, latin1, reportLines, runConsole, webBuild, withoutOffset } from './support.mjs';

let browser;

before(async () => {
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
});

// A new page in a context of its own, failing the test on any script error.
const openPage = (url) => openPageIn(browser, url);

const shownLines = (page) => page.$$eval('#report .line', (lines) => lines.map((line) => line.textContent));

test("the examples, one click away: the downloaded bytes and the text shown are the console program's", async () => {
  for (const name of ['abab', 'ananas']) {
    const page = await openPage();
    await ranBy(page, () => page.click(`[data-example="${name}"]`));
    const expected = runConsole(exampleInput(name));
    assert.deepEqual(await downloadedOutput(page), expected.output, `${name}: output.txt`);
    assert.deepEqual(await shownLines(page), reportLines(expected.output), `${name}: the report shown`);
    const [text, pattern] = cp1251.decode(exampleInput(name)).split('\r\n');
    assert.deepEqual([await page.inputValue('#text'), await page.inputValue('#pattern')], [text, pattern], name);
    assert.equal(await page.isVisible('#failure'), false, `${name}: no failure report`);
    await closePage(page);
  }
});

test('a character Windows-1251 lacks is refused before the run, by name and place', async () => {
  const rows = [
    {
      name: 'in the text',
      text: 'naïve',
      pattern: 'a',
      message: 'В тексте на позиции 3 стоит символ "ï" (U+00EF), которого нет в Windows-1251.',
    },
    {
      name: 'in the pattern',
      text: 'ab',
      pattern: 'a→b',
      message: 'В образце на позиции 2 стоит символ "→" (U+2192), которого нет в Windows-1251.',
    },
  ];
  for (const row of rows) {
    const page = await openPage();
    await page.fill('#text', row.text);
    await page.fill('#pattern', row.pattern);
    await page.click('#run');
    await page.waitForSelector('#status.refused');
    assert.ok((await page.textContent('#status')).startsWith(row.message), row.name);
    assert.equal(await page.isVisible('#report-section'), false, `${row.name}: nothing ran`);
    await closePage(page);
  }
});

test('failed runs show the failure report and what output.txt holds', async () => {
  const rows = [
    { name: 'a loaded file with a byte 0 in P', file: latin1('abc\r\na\0b\r\n') },
    { name: 'a pattern of 401 bytes in the field', text: 'aaa', pattern: 'a'.repeat(401), count: '401 / 400\u00a0байт' },
  ];
  for (const row of rows) {
    const page = await openPage();
    let input = row.file;
    if (row.file !== undefined) {
      await ranBy(page, () =>
        page.setInputFiles('#file', { name: 'input.txt', mimeType: 'text/plain', buffer: Buffer.from(row.file) }),
      );
    } else {
      await page.fill('#text', row.text);
      await page.fill('#pattern', row.pattern);
      assert.equal(await page.textContent('#pattern-count'), row.count, `${row.name}: the count`);
      assert.equal(await page.getAttribute('#pattern-count', 'class'), 'over', `${row.name}: over the limit`);
      await ranBy(page, () => page.click('#run'));
      input = latin1(`${row.text}\r\n${row.pattern}\r\n`);
    }
    const expected = runConsole(input);
    assert.equal(expected.exitCode, 1, row.name);
    assert.equal(await page.textContent('#exit-code'), '1', row.name);
    assert.equal(
      withoutOffset(latin1(await page.textContent('#stderr'))),
      withoutOffset(expected.stderr),
      `${row.name}: standard error`,
    );
    assert.deepEqual(await downloadedOutput(page), expected.output, `${row.name}: output.txt`);
    assert.deepEqual(await shownLines(page), reportLines(expected.output), `${row.name}: the heading alone`);
    await closePage(page);
  }
});

// The prefix of the Fibonacci word, a pattern with arcs back to many states.
function fibonacciWord(length) {
  let [a, b] = ['a', 'ab'];
  while (b.length < length) [a, b] = [b, b + a];
  return b.slice(0, length);
}

test('the automaton drawn has the states and arrows of the grid', async () => {
  const rows = [
    { name: 'ababaca', text: 'abababacaba', pattern: 'ababaca' },
    { name: 'a pattern of 400 bytes', text: fibonacciWord(1000), pattern: fibonacciWord(400) },
  ];
  for (const row of rows) {
    const page = await openPage();
    await page.fill('#text', row.text);
    await page.fill('#pattern', row.pattern);
    await ranBy(page, () => page.click('#run'));
    const m = row.pattern.length;
    // A long pattern is first shown by the arrows of its current state: the whole automaton is a choice away.
    if (m > 30) await page.uncheck('#current-only');
    const { output } = runConsole(latin1(`${row.text}\r\n${row.pattern}\r\n`));
    const expected = [];
    for (const { byte, cells } of gridOf(output)) {
      cells.forEach((to, from) => {
        if (to !== 0) expected.push(`${from}->${to}:${byte}`);
      });
    }
    const drawn = await page.$$eval('#diagram .transition', (arrows) =>
      arrows
        .map((arrow) =>
          arrow.dataset.bytes.split(' ').map((byte) => `${arrow.dataset.from}->${arrow.dataset.to}:${byte}`),
        )
        .flat(),
    );
    assert.deepEqual(drawn.sort(), expected.sort(), `${row.name}: arrows`);
    const states = await page.$$eval('#diagram .state', (circles) =>
      circles.map((circle) => Number(circle.dataset.state)),
    );
    assert.deepEqual(states, [...Array(m + 1).keys()], `${row.name}: states`);
    assert.deepEqual(
      await page.$$eval('#diagram .accepting', (circles) => circles.map((circle) => Number(circle.dataset.state))),
      [m],
    );
    assert.equal(
      await page.$$eval('#diagram .accepting circle', (circles) => circles.length),
      2,
      `${row.name}: double circle`,
    );
    await closePage(page);
  }
});

test('stepping to trace line k lights its state, its arrow, its byte and its line', async () => {
  const text = 'abababacaba';
  const page = await openPage();
  await page.fill('#text', text);
  await page.fill('#pattern', 'ababaca');
  await ranBy(page, () => page.click('#run'));
  const lines = reportLines(runConsole(latin1(`${text}\r\nababaca\r\n`)).output);
  const trace = lines.slice(lines.length - text.length);
  const lit = () =>
    page.evaluate(() => ({
      line: document.querySelector('#report .line.current')?.textContent ?? null,
      state: document.querySelector('#diagram .state.current')?.dataset.state ?? null,
      arrow: document.querySelector('#diagram .transition.taken')?.dataset ?? null,
      byte: document.querySelector('#text-strip .byte.current')?.dataset.position ?? null,
      accepting: document.querySelector('#diagram .accepting.match') !== null,
      step: document.querySelector('#step').textContent,
    }));
  await page.click('h1');
  for (let k = 1; k <= text.length; k += 1) {
    await page.keyboard.press('ArrowRight');
    const shown = await lit();
    const [, from, to] = /f\[(\d+), '.'\] = (\d+)/.exec(trace[k - 1]);
    assert.equal(shown.line, trace[k - 1], `step ${k}: the report's line`);
    assert.equal(shown.state, to, `step ${k}: the state`);
    assert.equal(shown.byte, String(k), `step ${k}: the byte of T`);
    if (to !== '0') assert.deepEqual([shown.arrow?.from, shown.arrow?.to], [from, to], `step ${k}: the arrow`);
    const match = /с позиции (\d+)\.$/.exec(trace[k - 1]);
    assert.equal(shown.accepting, match !== null, `step ${k}: the accepting state lit`);
    if (match !== null) assert.match(shown.step, new RegExp(`с позиции ${match[1]}\\.$`), `step ${k}`);
  }
  await page.keyboard.press('ArrowLeft');
  assert.equal((await lit()).line, trace[text.length - 2], 'a step back');
  await page.click('#first');
  await page.click('#next-match');
  assert.equal((await lit()).line, trace[8], 'to the next match');
  await page.click('#play');
  await page.waitForFunction(() => document.querySelector('#step').textContent.startsWith('Шаг 11 из 11'));
  assert.equal(await page.textContent('#play'), 'Пуск', 'playing stops at the last step');
  await closePage(page);
});

// What the diagram lights as the step taken: "legend", or each lit
// element's kind and arrow; and whether the lit label's middle shows the
// label itself, over any arc drawn there.
const takenLit = (page) =>
  page.evaluate(() => {
    const lit = [...document.querySelectorAll('#diagram .taken')];
    const label = lit.find((element) => element.classList.contains('transition-label'))?.querySelector('rect');
    let onTop = null;
    if (label) {
      label.scrollIntoView({ block: 'center', inline: 'center' });
      const { x, y, width, height } = label.getBoundingClientRect();
      onTop = document.elementFromPoint(x + width / 2, y + height / 2)?.closest('.transition-label') === label.parentElement;
    }
    return {
      lit: lit.map((element) => (element.classList.contains('legend') ? 'legend' : `${element.classList[0]} ${element.dataset.from} → ${element.dataset.to}`)),
      onTop,
    };
  });

test('over 30 states the view of the current state draws the arrow just taken and lights it, the legend only for a step to 0', async () => {
  const rows = [
    // f[20, 'b'] = 6, then a byte not in P: a step to 0. Every step, one after another.
    { name: '31 states', pattern: 'babbbbabbaaaaaababbbababaaaabab', text: 'babbbbabbaaaaaababbbbac', keys: Array(23).fill('ArrowRight') },
    // f[108, 'a'] = 33, an arc back over 75 states: the first steps, then the last, back.
    { name: '121 states', pattern: fibonacciWord(121), text: `${fibonacciWord(108)}ac`, keys: ['ArrowRight', 'ArrowRight', 'End', 'ArrowLeft', 'ArrowLeft'] },
  ];
  for (const row of rows) {
    const page = await openPage();
    await page.fill('#text', row.text);
    await page.fill('#pattern', row.pattern);
    await ranBy(page, () => page.click('#run'));
    assert.equal(await page.isChecked('#current-only'), true, `${row.name}: the view of the current state first`);
    const lines = reportLines(runConsole(latin1(`${row.text}\r\n${row.pattern}\r\n`)).output);
    const trace = lines.slice(lines.length - row.text.length);
    const expected = (k) => {
      const [, from, to] = /f\[(\d+), '.'\] = (\d+)/.exec(trace[k - 1]);
      return to === '0' ? ['legend'] : [`transition ${from} → ${to}`, `transition-label ${from} → ${to}`];
    };
    await page.click('h1');
    let k = 0;
    for (const key of row.keys) {
      await page.keyboard.press(key);
      k = { ArrowRight: k + 1, ArrowLeft: k - 1, End: row.text.length }[key];
      const shown = await takenLit(page);
      assert.deepEqual(shown.lit, expected(k), `${row.name}, step ${k}: ${trace[k - 1]}`);
      if (shown.lit[0] !== 'legend') assert.equal(shown.onTop, true, `${row.name}, step ${k}: the lit label over every arc`);
    }
    // The arc back and the step to 0 in the view of the whole automaton too.
    await page.uncheck('#current-only');
    await page.click('h1');
    await page.keyboard.press('End');
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual((await takenLit(page)).lit, expected(row.text.length - 1), `${row.name}: the arc back, the whole automaton`);
    await page.keyboard.press('End');
    assert.deepEqual((await takenLit(page)).lit, ['legend'], `${row.name}: the step to 0, the whole automaton`);
    await closePage(page);
  }
});

test('a link fills the fields and runs; "copy link" gives that link', async () => {
  const [text, pattern] = cp1251.decode(exampleInput('ananas')).split('\r\n');
  const link = `${pageUrl}?t=${encodeURIComponent(text)}&p=${encodeURIComponent(pattern)}`;
  const page = await openPage(link);
  await page.waitForSelector('#status.done, #status.failed', { timeout: 60_000 });
  assert.deepEqual([await page.inputValue('#text'), await page.inputValue('#pattern')], [text, pattern]);
  assert.deepEqual(await downloadedOutput(page), runConsole(exampleInput('ananas')).output);
  await page.click('#copy-link');
  assert.equal(await page.inputValue('#link'), link);
  await closePage(page);
});

test("fsmExplain.run takes the bytes of input.txt and gives the run's bytes and exit code", async () => {
  const page = await openPage();
  const rows = [
    ['example abab', exampleInput('abab')],
    ['byte 0 in T', latin1('a\0b\r\nab\r\n')],
  ];
  for (const [name, input] of rows) {
    const run = await page.evaluate(
      async (bytes) => {
        const result = await window.fsmExplain.run(Uint8Array.from(bytes));
        return {
          types: [result.output, result.stderr].map((bytesOut) => bytesOut.constructor.name),
          output: [...result.output],
          stderr: [...result.stderr],
          exitCode: result.exitCode,
        };
      },
      [...input],
    );
    const expected = runConsole(input);
    assert.deepEqual(run.types, ['Uint8Array', 'Uint8Array'], name);
    assert.deepEqual(Uint8Array.from(run.output), expected.output, `${name}: output`);
    assert.equal(withoutOffset(Uint8Array.from(run.stderr)), withoutOffset(expected.stderr), `${name}: standard error`);
    assert.equal(run.exitCode, expected.exitCode, `${name}: exit code`);
  }
  await closePage(page);
});

test('a text of 1 MiB runs in a worker: the page shows it running and answers throughout', async () => {
  // A text made of pieces of the pattern, so that it has many matches.
  const pieces = ['ab', 'aba', 'ababaca', 'c', 'abababaca'];
  let seed = 7;
  let text = '';
  while (text.length < 1 << 20) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    text += pieces[seed % pieces.length];
  }
  const input = latin1(`${text.slice(0, 1 << 20)}\r\nababaca\r\n`);
  const page = await openPage();
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => window.longTasks.push(...list.getEntries())).observe({ type: 'longtask' });
  });
  await page.evaluate((base64) => {
    window.testInput = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  }, Buffer.from(input).toString('base64'));
  const started = await page.evaluate(() => {
    const files = new DataTransfer();
    files.items.add(new File([window.testInput], 'input.txt'));
    const field = document.querySelector('#file');
    field.files = files.files;
    const now = performance.now();
    field.dispatchEvent(new Event('change'));
    return now;
  });
  await page.waitForSelector('#status.running');
  await page.waitForSelector('#status.done, #status.failed', { timeout: 60_000 });
  await page.waitForTimeout(200);
  const longest = await page.evaluate(
    (since) => Math.max(0, ...window.longTasks.filter((task) => task.startTime >= since).map((task) => task.duration)),
    started,
  );
  console.log(`# longest block of the main thread during the 1 MiB run: ${Math.round(longest)} ms`);
  assert.ok(longest < 250, `the main thread was blocked for ${longest} ms`);
  const expected = runConsole(input);
  const shown = await shownLines(page);
  const lines = reportLines(expected.output);
  assert.ok(shown[0].startsWith(lines[0].slice(0, 1000)), 'the heading, cut');
  assert.deepEqual(shown.slice(1, 20), lines.slice(1, 20), 'the beginning of the report');
  const matches = lines.filter((line) => line.startsWith('T[') && line.endsWith('.')).length;
  assert.match((await page.textContent('#matches')).replace(/\s/g, ''), new RegExp(`^${matches}вхождени`));
  assert.deepEqual(await downloadedOutput(page), expected.output, 'output.txt');
  await closePage(page);
});

test('served by a static server, the page runs as it does from the disk', async () => {
  const server = http.createServer((request, response) => {
    const file = path.join(webBuild, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(webBuild) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': file.endsWith('.html') ? 'text/html' : 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const page = await openPage(`http://127.0.0.1:${server.address().port}/index.html`);
    await ranBy(page, () => page.click('[data-example="abab"]'));
    assert.deepEqual(await downloadedOutput(page), runConsole(exampleInput('abab')).output);
    await closePage(page);
  } finally {
    server.close();
  }
});
