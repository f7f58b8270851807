// The page as a user drives it: runs asked for while one goes on, cancel,
// refusals after a success, loaded files, the languages, and the failures
// explained. Each case is an action and what the page must then show, the
// report checked against the console program run on the same input.txt.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { closePage, downloadedOutput, loadFile, longInput, openPage, pageUrl, ranBy, startBrowser } from './pages.mjs';
import { cp1251, exampleInput, latin1, reportLines, runConsole } from './support.mjs';

let browser;
before(async () => {
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
});

const fieldsOf = async (page) => [await page.inputValue('#text'), await page.inputValue('#pattern')];
const firstLine = (page) => page.textContent('#report .line');
const visible = (page, ids) => Promise.all(ids.map((id) => page.isVisible(id)));
const Results = ['#report-section', '#automaton', '#stepping', '#failure'];

test('the latest request wins: the report is of the last input asked for', async () => {
  const rows = [
    {
      name: 'Enter after each letter typed into P',
      act: async (page) => {
        await page.fill('#text', 'abababab');
        await page.click('#pattern');
        for (const letter of 'abab') {
          await page.keyboard.type(letter);
          await page.keyboard.press('Enter');
        }
      },
      input: latin1('abababab\r\nabab\r\n'),
    },
    {
      name: 'an example clicked during the run of a long file',
      act: async (page) => {
        await loadFile(page, longInput(4 << 20));
        await page.waitForSelector('#status.running');
        await page.click('[data-example="ananas"]');
      },
      input: exampleInput('ananas'),
    },
  ];
  for (const row of rows) {
    const page = await openPage(browser);
    await ranBy(page, () => row.act(page));
    await page.waitForTimeout(300);
    assert.match(await page.getAttribute('#status', 'class'), /done/, row.name);
    const expected = runConsole(row.input);
    assert.deepEqual(await downloadedOutput(page), expected.output, `${row.name}: output.txt`);
    assert.equal(await firstLine(page), reportLines(expected.output)[0], `${row.name}: the heading shown`);
    assert.deepEqual(await fieldsOf(page), cp1251.decode(row.input).split('\r\n').slice(0, 2), `${row.name}: fields`);
    assert.equal(await page.isVisible('#results-note'), false, `${row.name}: no note of other input`);
    await closePage(page);
  }
});

test('a long run shows its progress and can be cancelled; nothing of it stays', async () => {
  const page = await openPage(browser);
  await ranBy(page, () => page.click('[data-example="abab"]'));
  await loadFile(page, longInput(24 << 20));
  await page.waitForSelector('#progress:not([hidden])', { timeout: 10_000 });
  await page.waitForFunction(() => /отч[её]т — [1-9]/.test(document.querySelector('#progress-text').textContent), null, {
    timeout: 20_000,
  });
  assert.match(await page.textContent('#progress-text'), /^Идёт уже \d+,\d с; отчёт — /);
  assert.deepEqual(await visible(page, Results), [false, false, false, false], 'the last results are gone meanwhile');
  await page.click('#cancel');
  await page.waitForSelector('#status.failed');
  assert.equal(await page.textContent('#status'), 'Запуск отменён; результатов нет.');
  assert.deepEqual(await visible(page, [...Results, '#progress']), [false, false, false, false, false]);
  assert.notEqual(await page.evaluate(() => document.activeElement.tagName), 'BODY', 'focus stays on a control');
  await page.waitForTimeout(500);
  assert.equal(await page.isVisible('#report-section'), false, 'the cancelled run shows nothing later');
  await closePage(page);
});

test('after a success, a refusal or an edit never leaves the results looking current', async () => {
  const page = await openPage(browser);
  await ranBy(page, () => page.click('[data-example="abab"]'));
  await page.fill('#pattern', 'ba');
  assert.equal(await page.textContent('#results-note'), 'Результаты ниже — для прежнего ввода (T = «abab», P = «ab»), а не для того, что сейчас в полях.');
  await page.fill('#pattern', 'ab');
  assert.equal(await page.isVisible('#results-note'), false, 'the fields are those of the results again');
  await page.fill('#text', 'a😀');
  await page.click('#run');
  await page.waitForSelector('#status.refused');
  assert.deepEqual(await visible(page, Results), [false, false, false, false], 'the results of abab are removed');
  await closePage(page);
});

test('an edit or a file loaded while a run goes on: the results that arrive name the input they are of', async () => {
  // Each act starts a run and, in the same turn of the page, edits the
  // fields or loads a file, so that it lands while the run goes on; then,
  // the moment a loaded file's run has begun (its T in the field), the
  // edits that follow it.
  const during = (page, row) =>
    page.evaluate(
      async ({ start, edits, file, then }) => {
        const edit = (list) => {
          for (const [id, value] of list) {
            const field = document.querySelector(id);
            field.value = value;
            field.dispatchEvent(new Event('input'));
          }
        };
        document.querySelector(`[data-example="${start}"]`).click();
        edit(edits);
        if (file === null) return;
        const files = new DataTransfer();
        files.items.add(new File([Uint8Array.from(file)], 'input.txt'));
        document.querySelector('#file').files = files.files;
        document.querySelector('#file').dispatchEvent(new Event('change'));
        while (document.querySelector('#text').value !== 'abba') await new Promise((resolve) => setTimeout(resolve, 1));
        edit(then);
      },
      { start: row.start, edits: row.edits, file: row.file === undefined ? null : [...row.file], then: row.then ?? [] },
    );
  const earlier = (text, pattern) => `Результаты ниже — для прежнего ввода (T = «${text}», P = «${pattern}»), а не для того, что сейчас в полях.`;
  const rows = [
    { name: 'P edited during the run of the fields', start: 'abab', edits: [['#pattern', 'abba']], input: exampleInput('abab'), note: earlier('abab', 'ab') },
    { name: 'T edited during the run of the fields', start: 'abab', edits: [['#text', 'abax']], input: exampleInput('abab'), note: earlier('abab', 'ab') },
    { name: 'P edited and edited back during the run', start: 'abab', edits: [['#pattern', 'abba'], ['#pattern', 'ab']], input: exampleInput('abab'), note: null },
    { name: 'a file loaded during the run of the fields', start: 'abab', edits: [], file: latin1('abba\r\nb\r\n'), input: latin1('abba\r\nb\r\n'), note: null },
    {
      name: 'a file loaded and then P edited while it runs',
      start: 'abab',
      edits: [],
      file: latin1('abba\r\nb\r\n'),
      then: [['#pattern', 'bb']],
      input: latin1('abba\r\nb\r\n'),
      note: earlier('abba', 'b'),
    },
  ];
  for (const row of rows) {
    const page = await openPage(browser);
    await during(page, row);
    await page.waitForSelector('#status.done', { timeout: 20_000 });
    await page.waitForTimeout(100);
    assert.deepEqual(await downloadedOutput(page), runConsole(row.input).output, `${row.name}: the results shown are of this input`);
    if (row.note === null) assert.equal(await page.isVisible('#results-note'), false, `${row.name}: no note`);
    else assert.equal(await page.textContent('#results-note'), row.note, row.name);
    await closePage(page);
  }
});

test('the fields survive a reload and Back; a link opened gives its own', async () => {
  const page = await openPage(browser);
  await page.fill('#text', 'а "б" <&');
  await page.fill('#pattern', 'б');
  await page.reload();
  assert.deepEqual(await fieldsOf(page), ['а "б" <&', 'б'], 'after a reload');
  assert.match(await page.textContent('#pattern-count'), /^1 \//, 'the count follows the fields restored');
  await ranBy(page, () => page.click('[data-example="ananas"]'));
  await page.goto(`${pageUrl}?t=abab&p=ab`);
  await page.waitForSelector('#status.done');
  assert.deepEqual(await fieldsOf(page), ['abab', 'ab'], "a link's own fields");
  await page.goBack();
  await page.waitForFunction(() => document.querySelector('#pattern').value !== '');
  assert.deepEqual(await fieldsOf(page), cp1251.decode(exampleInput('ananas')).split('\r\n').slice(0, 2), 'after Back');
  await closePage(page);
});

test('a loaded file: the fields show it when they can, else the results name the file', async () => {
  const utf8Ananas = new Uint8Array(Buffer.from(cp1251.decode(exampleInput('ananas')), 'utf8'));
  const rows = [
    {
      name: 'a Windows-1251 file of two lines',
      file: exampleInput('ananas'),
      fields: cp1251.decode(exampleInput('ananas')).split('\r\n').slice(0, 2),
      note: null,
      link: true,
    },
    {
      name: 'a file with a byte 0 in P',
      file: latin1('abc\r\na\0b\r\n'),
      fields: ['', ''],
      note: 'Результаты — для файла input.txt (10\u00a0байт). Поля его не показывают: в строке 2 есть байт 0x00. Запущены ровно байты файла.',
      link: false,
    },
    {
      name: 'a file with LF line ends',
      file: latin1('abab\nab\n'),
      fields: ['', ''],
      note: 'Результаты — для файла input.txt (8\u00a0байт). Поля его не показывают: концы строк в нём не CR LF. Запущены ровно байты файла.',
      link: false,
    },
    {
      // The fields show what the program reads of it: Windows-1251 letters.
      name: 'a UTF-8 file, run as its bytes are',
      file: utf8Ananas,
      fields: cp1251.decode(utf8Ananas).split('\r\n').slice(0, 2),
      note: null,
      link: true,
    },
  ];
  for (const row of rows) {
    const page = await openPage(browser);
    await ranBy(page, () => loadFile(page, row.file));
    assert.deepEqual(await downloadedOutput(page), runConsole(row.file).output, `${row.name}: the file's exact bytes ran`);
    assert.deepEqual(await fieldsOf(page), row.fields, `${row.name}: fields`);
    if (row.note === null) assert.equal(await page.isVisible('#results-note'), false, row.name);
    else assert.equal(await page.textContent('#results-note'), row.note, row.name);
    await page.click('#copy-link');
    assert.equal(await page.isVisible('#link'), row.link, `${row.name}: a link or none`);
    if (!row.link) assert.match(await page.textContent('#link-note'), /у запуска файла нет ссылки/, row.name);
    await closePage(page);
  }
});

test('big files of 16, 60 and 100 MiB, CR LF and LF: summed up, never put into a field; too big, refused at once', async () => {
  // The files are made once, in a folder of their own that goes at the end.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fsm-big-files-'));
  const MiB = 1 << 20;
  try {
    const rows = [
      { mib: 16, lineEnd: '\r\n', end: 'done' },
      { mib: 16, lineEnd: '\n', end: 'cancel' },
      { mib: 60, lineEnd: '\r\n', end: 'cancel' },
      { mib: 60, lineEnd: '\n', end: 'cancel' },
      { mib: 100, lineEnd: '\r\n', end: 'refused' },
      { mib: 100, lineEnd: '\n', end: 'refused' },
    ];
    for (const row of rows) {
      const name = `${row.mib}${row.lineEnd === '\n' ? 'lf' : 'crlf'}.txt`;
      const file = path.join(dir, name);
      const tail = `zw${row.lineEnd}abaaba${row.lineEnd}`;
      const n = row.mib * MiB - tail.length + 2;
      const bytes = Buffer.alloc(row.mib * MiB, 'xyabcdabaaba');
      bytes.write(tail, bytes.length - tail.length, 'latin1');
      fs.writeFileSync(file, bytes);
      const label = `${row.mib} MiB, ${JSON.stringify(row.lineEnd)}`;
      // A count of bytes as the Russian page says it: grouped, and "байта" after 2-4 but 12-14.
      const bytesRu = (k) =>
        `${String(k).replace(/\B(?=(\d{3})+$)/g, '\u00a0')}\u00a0${k % 10 >= 2 && k % 10 <= 4 && (k % 100 < 12 || k % 100 > 14) ? 'байта' : 'байт'}`;
      const page = await openPage(browser);
      await page.fill('#text', 'abc');
      await page.fill('#pattern', 'b');
      await page.setInputFiles('#file', file);
      if (row.end === 'refused') {
        await page.waitForSelector('#status.refused', { timeout: 10_000 });
        assert.match(
          await page.textContent('#status'),
          /^Отчёт для этого ввода займёт около 3,\d\u00a0ГиБ, а страница может показать не больше \d,\d\u00a0ГиБ\. Для таких текстов запустите консольную программу fsm-explain/,
          `${label}: refused at once, the console program named`,
        );
        assert.equal(await page.isVisible('#notice'), false, `${label}: no notice of a file that does not run`);
      } else {
        await page.waitForSelector('#status.running');
        const summary =
          `Файл ${name} (${row.mib},0\u00a0МиБ) слишком велик для полей. T в нём — ${bytesRu(n)}: ` +
          `от «xyabcdabaabaxyabcdabaaba» до «${bytes.toString('latin1', n - 24, n)}». Запущены ровно байты файла.`;
        assert.equal(await page.textContent('#notice-text'), summary, `${label}: the file summed up`);
        if (row.end === 'done') {
          await page.waitForSelector('#status.done', { timeout: 60_000 });
          assert.equal(
            await page.textContent('#results-note'),
            `Результаты — для файла ${name} (${bytesRu(bytes.length)}). Поля его не показывают: файл больше 128,0\u00a0КиБ. Запущены ровно байты файла.`,
            `${label}: the results name the file`,
          );
          assert.match(await page.textContent('#report .line'), /^Ищем образец "abaaba" \(P\) в тексте "xyabcdabaaba/, `${label}: its report`);
        } else {
          await page.click('#cancel');
          await page.waitForSelector('#status.failed');
        }
      }
      assert.deepEqual(await fieldsOf(page), ['abc', 'b'], `${label}: the fields keep what they held`);
      await ranBy(page, () => page.click('[data-example="abab"]'));
      assert.match(await page.textContent('#status'), /вхождени/, `${label}: the page goes on working`);
      await closePage(page);
      fs.rmSync(file);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test('a UTF-8 file is offered its Windows-1251 bytes, whose run is said to be of new bytes', async () => {
  const ananas = exampleInput('ananas');
  const page = await openPage(browser);
  await ranBy(page, () => loadFile(page, Buffer.from(cp1251.decode(ananas), 'utf8')));
  assert.match(await page.textContent('#notice-text'), /записан в UTF-8.*читает Windows-1251/);
  await page.click('#convert');
  await page.waitForSelector('#status.done');
  await page.waitForFunction(() => document.querySelector('#notice-text').textContent.startsWith('Запущены новые байты'));
  assert.deepEqual(await downloadedOutput(page), runConsole(ananas).output, 'the run of the converted bytes');
  assert.deepEqual(await fieldsOf(page), cp1251.decode(ananas).split('\r\n').slice(0, 2), 'the fields show them');
  assert.equal(await page.isVisible('#convert'), false, 'no second offer');
  await closePage(page);
});

test('failures and traps explained in plain words beside the failure report', async () => {
  const rows = [
    {
      name: 'a pattern of 401 bytes',
      text: 'aaa',
      pattern: 'a'.repeat(401),
      explanation: /^Образец длиной 401\u00a0байт, а программа принимает не больше 400\u00a0байт/,
    },
    { name: 'a byte 0 in T', file: latin1('abc\0d\r\nab\r\n'), explanation: /^В тексте T на позиции 4 стоит байт 0/ },
    { name: 'a byte 0 in P', file: latin1('abc\r\nab\0\r\n'), explanation: /^В образце P на позиции 3 стоит байт 0/ },
  ];
  for (const row of rows) {
    const page = await openPage(browser);
    if (row.file !== undefined) {
      await ranBy(page, () => loadFile(page, row.file));
    } else {
      await page.fill('#text', row.text);
      await page.fill('#pattern', row.pattern);
      await ranBy(page, () => page.click('#run'));
    }
    assert.equal(await page.isVisible('#stderr'), true, row.name);
    assert.match(await page.textContent('#explanation'), row.explanation, row.name);
    await closePage(page);
  }
  const page = await openPage(browser);
  // A Ctrl-Z in T with a byte 0 in P: the warning says what the program does, and it does so.
  await page.fill('#text', 'ab\u001acd');
  await page.fill('#pattern', 'a\u0000');
  assert.equal(
    await page.textContent('#field-warning'),
    'В тексте есть Ctrl-Z (байт 26): на нём программа заканчивает чтение файла. T для неё кончается перед ним, ' +
      'а вторую строку она не прочтёт вовсе: P будет пустым, что бы ни стояло в поле образца.',
  );
  await ranBy(page, () => page.click('#run'));
  assert.equal(await page.getAttribute('#status', 'class'), 'done', 'no failure: P is empty');
  assert.deepEqual(await downloadedOutput(page), runConsole(latin1('ab\x1acd\r\na\0\r\n')).output, 'as the program reads it');
  await page.fill('#pattern', '');
  await page.fill('#text', 'и\u0306');
  await page.fill('#pattern', 'й');
  await ranBy(page, () => page.click('#run'));
  assert.match(await page.textContent('#status'), /вхождени/, 'a decomposed й runs as й');
  assert.equal(await page.isVisible('#field-warning'), false);
  await closePage(page);
});

test('a file that cannot be read is said so, and nothing of an earlier run stays', async () => {
  const page = await openPage(browser);
  await ranBy(page, () => page.click('[data-example="abab"]'));
  // A file that is gone once chosen: reading it fails as the browser's reading does.
  await page.evaluate(() => {
    const gone = new File(['abab\r\nab\r\n'], 'gone.txt');
    const files = new DataTransfer();
    files.items.add(gone);
    const field = document.querySelector('#file');
    field.files = files.files;
    Object.defineProperty(field.files[0], 'arrayBuffer', {
      value: () => Promise.reject(new DOMException('The file could not be read.', 'NotReadableError')),
    });
    field.dispatchEvent(new Event('change'));
  });
  await page.waitForSelector('#status.refused');
  assert.equal(
    await page.textContent('#status'),
    'Файл gone.txt прочитать не удалось (его нет или к нему нет доступа). Ничего не запущено.',
  );
  assert.deepEqual(await visible(page, Results), [false, false, false, false]);
  await closePage(page);
});

test('Russian first; English by the switch, remembered, and by ?lang= in a link', async () => {
  const words = async (page) => ({
    lang: await page.getAttribute('html', 'lang'),
    run: await page.textContent('#run'),
    title: await page.title(),
  });
  const russian = { lang: 'ru', run: 'Запустить', title: 'fsm-explain: поиск образца конечным автоматом' };
  const english = { lang: 'en', run: 'Run', title: 'fsm-explain: string matching with a finite automaton' };
  const page = await openPage(browser);
  assert.deepEqual(await words(page), russian, 'the first view');
  await ranBy(page, () => page.click('[data-example="abab"]'));
  await page.click('[data-language="en"]');
  assert.deepEqual(await words(page), english, 'after the switch');
  assert.match(await page.textContent('#status'), /^Ran on the fields in [\d.]+ s: exit code 0, 2\u00a0matches\.$/);
  assert.equal(await page.textContent('#step'), 'Before the first byte the automaton is in state 0. 4\u00a0steps in all.');
  assert.deepEqual(
    await page.$$eval('#report, #text-strip', (elements) => elements.map((element) => element.lang)),
    ['ru', 'ru'],
    'the report and the text keep their language',
  );
  await page.reload();
  assert.deepEqual(await words(page), english, 'remembered');
  await page.goto(`${pageUrl}?lang=ru`);
  assert.deepEqual(await words(page), russian, '?lang=ru');
  await page.goto(`${pageUrl}?lang=en&t=abab&p=ab`);
  await page.waitForSelector('#status.done');
  assert.deepEqual(await words(page), english, '?lang=en with a run');
  await closePage(page);
});
