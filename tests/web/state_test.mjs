// The page's state under node: its words in both languages, which run is
// current and what its results belong to, the step, the report's window,
// and the input read before a run.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Messages, chooseLanguage, count, formatNumber, say } from '../../web/messages.js';
import {
  breakRun,
  cancelRun,
  editFields,
  finishRun,
  initialSession,
  progressRun,
  refuseRun,
  showsProgress,
  startRun,
} from '../../web/session.js';
import { linkFor } from '../../web/links.js';
import { controls, goTo, initialStepper, pressKey, tick, toNextMatch, togglePlay, toPreviousMatch } from '../../web/stepper.js';
import { scrollToLine, windowAt } from '../../web/report_window.js';
import {
  convertUtf8,
  failureExplanation,
  fieldTraps,
  fieldsInput,
  fileFields,
  fileRun,
  leastReportSize,
  lineLengths,
} from '../../web/input.js';
import { LargestShownFile, textSummary } from '../../web/input.js';
import { readReport } from '../../web/report.js';
import { encodeText, isUtf8Text } from '../../web/encoding.js';
import { cp1251, latin1, lineRuleRows, runConsole } from './support.mjs';


test('messages: every text exists in both languages, with the same values', () => {
  const [ru, en] = [Messages.ru, Messages.en];
  assert.deepEqual(Object.keys(ru).sort(), Object.keys(en).sort(), 'the same keys');
  for (const key of Object.keys(ru)) {
    assert.equal(typeof ru[key], typeof en[key], `${key}: text or function in both`);
    if (typeof ru[key] === 'function') assert.equal(ru[key].length, en[key].length, `${key}: the same values`);
    else assert.notEqual(ru[key], '', `${key}: not empty`);
  }
});

test('messages: numbers grouped and nouns in their plural form, per language', () => {
  const nbsp = '\u00a0';
  const rows = [
    ['ru', 1, `1${nbsp}строка`],
    ['ru', 2, `2${nbsp}строки`],
    ['ru', 5, `5${nbsp}строк`],
    ['ru', 11, `11${nbsp}строк`],
    ['ru', 21, `21${nbsp}строка`],
    ['ru', 12, `12${nbsp}строк`],
    ['ru', 14, `14${nbsp}строк`],
    ['ru', 22, `22${nbsp}строки`],
    ['ru', 104, `104${nbsp}строки`],
    ['ru', 111, `111${nbsp}строк`],
    ['ru', 112, `112${nbsp}строк`],
    ['ru', 1234567, `1${nbsp}234${nbsp}567${nbsp}строк`],
    ['en', 1, `1${nbsp}line`],
    ['en', 2, `2${nbsp}lines`],
    ['en', 1234567, `1,234,567${nbsp}lines`],
  ];
  const forms = { ru: ['строка', 'строки', 'строк'], en: ['line', 'lines'] };
  for (const [lang, n, expected] of rows) assert.equal(count(lang, n, forms[lang]), expected, `${lang} ${n}`);
  assert.equal(formatNumber('ru', '0.25'), '0,25');
  assert.equal(formatNumber('en', '1234.25'), '1,234.25');
  assert.equal(say('ru', 'reportSize', 1024, 24), `1${nbsp}024${nbsp}байта, 24${nbsp}строки`);
  assert.equal(say('en', 'reportSize', 1024, 1), `1,024${nbsp}bytes, 1${nbsp}line`);
});

test('messages: sizes in the unit a reader takes in, per language', () => {
  const nbsp = '\u00a0';
  const rows = [
    ['ru', 1023, `1${nbsp}023${nbsp}байта`],
    ['ru', 1024, `1,0${nbsp}КиБ`],
    ['ru', 1536, `1,5${nbsp}КиБ`],
    ['ru', 2 ** 20, `1,0${nbsp}МиБ`],
    ['ru', 1.5 * 2 ** 20, `1,5${nbsp}МиБ`],
    ['ru', 2 ** 31, `2,0${nbsp}ГиБ`],
    ['ru', 2 ** 40, `1${nbsp}024,0${nbsp}ГиБ`],
    ['en', 500, `500${nbsp}bytes`],
    ['en', 1024, `1.0${nbsp}KiB`],
    ['en', 2 ** 31, `2.0${nbsp}GiB`],
  ];
  // The size of a report being read is shown in brackets.
  for (const [lang, bytes, expected] of rows) assert.ok(say(lang, 'reading', bytes).includes(`(${expected})`), `${lang} ${bytes}`);
});

test('messages: each message says what its values are', () => {
  const nbsp = '\u00a0';
  const rows = [
    ['ru', 'ran', ['полях', 0.5, 0, 3], `3${nbsp}вхождения`],
    ['en', 'ran', ['the fields', 0.5, 0, 1], `1${nbsp}match`],
    ['en', 'ran', ['the fields', 0.5, 0, 2], `2${nbsp}matches`],
    ['ru', 'stepBefore', [5], `5${nbsp}шагов`],
    ['en', 'stepBefore', [1], `1${nbsp}step`],
    ['ru', 'diagramName', [3, 2, 0], `3${nbsp}состояния`],
    ['en', 'diagramName', [3, 2, 0], `3${nbsp}states`],
    ['ru', 'matchesFrom', [5], `5${nbsp}вхождений`],
    ['en', 'reportSize', [1, 2], `1${nbsp}byte, 2${nbsp}lines`],
    ['ru', 'whyByte', [0x1a, 2], '0x1A'],
    ['en', 'whyByte', [0x1a, 2], '0x1A'],
    ['ru', 'explainLongPattern', [500, 400], '401'],
    ['en', 'explainLongPattern', [500, 400], '401'],
    ['ru', 'staleFields', ['ab', 'a'], '«ab»'],
  ];
  for (const [lang, key, values, part] of rows) assert.ok(say(lang, key, ...values).includes(part), `${lang} ${key}: ${part}`);
  // The running status says the size of input.txt once: a file's own name says it.
  const running = [
    ['ru', 'x', 6, 'Программа работает: x, input.txt — 6\u00a0байт…'],
    ['ru', 'x', null, 'Программа работает: x…'],
    ['en', 'x', 6, 'Running on x: 6\u00a0bytes of input.txt…'],
    ['en', 'x', null, 'Running on x…'],
  ];
  for (const [lang, source, bytes, expected] of running) assert.equal(say(lang, 'running', source, bytes), expected, `${lang} running, ${bytes}`);
  // A big file's T: whole when short, else its first and last bytes.
  const summaries = [
    ['ru', 'abcde', '', ': «abcde». '],
    ['ru', 'ab', 'yz', ': от «ab» до «yz». '],
    ['en', 'abcde', '', ': “abcde”. '],
    ['en', 'ab', 'yz', ': from “ab” to “yz”. '],
  ];
  for (const [lang, head, tail, part] of summaries) {
    assert.ok(say(lang, 'bigFile', 'a.txt', 200_000, 5, head, tail).includes(part), `${lang} bigFile ${head} ${tail}`);
  }
  for (const lang of ['ru', 'en']) {
    const ran = say(lang, 'ran', 'x', 0.5, 1, null);
    assert.ok(ran.endsWith(' 1.'), `${lang}: a failed run names no matches: ${ran}`);
  }
  // The messages that name a field name the one they are given.
  const fieldWords = { ru: { text: 'В тексте', pattern: 'В образце' }, en: { text: 'text', pattern: 'pattern' } };
  for (const lang of ['ru', 'en']) {
    for (const [key, values] of [
      ['refusal', ['"😀" (U+1F600)', 2]],
      ['warnSub', []],
      ['warnZero', []],
      ['explainZero', [3]],
    ]) {
      const [text, pattern] = ['text', 'pattern'].map((field) => say(lang, key, field, ...values));
      assert.ok(text.includes(fieldWords[lang].text) && !text.includes(fieldWords[lang].pattern), `${lang} ${key}: the text`);
      assert.ok(pattern.includes(fieldWords[lang].pattern) && !pattern.includes(fieldWords[lang].text), `${lang} ${key}: the pattern`);
    }
  }
  assert.equal(say('en', 'cancelled'), Messages.en.cancelled, 'a text without values as it is');
  assert.throws(() => say('ru', 'noSuchMessage'), /noSuchMessage/, 'a missing message is an error, never "undefined" on the page');
});

test("messages: the link's language, else the remembered one, else Russian", () => {
  const rows = [
    ['link wins', 'en', 'ru', 'en'],
    ['remembered', null, 'en', 'en'],
    ['nothing chosen', null, null, 'ru'],
    ['unknown link language', 'de', null, 'ru'],
  ];
  for (const [name, link, remembered, expected] of rows) assert.equal(chooseLanguage(link, remembered), expected, name);
});

const fields = (text, pattern) => ({ kind: 'fields', text, pattern });
const result = { output: new Uint8Array(0), stderr: new Uint8Array(0), exitCode: 0 };

test('session: the latest run wins; the events of an earlier one change nothing', () => {
  let session = startRun(initialSession(), fields('abab', 'a'), 9, 0);
  const first = session.run.id;
  session = startRun(session, fields('abab', 'ab'), 10, 100);
  const second = session.run.id;
  assert.notEqual(first, second);
  const rows = [
    ['progress of the earlier run', (s) => progressRun(s, first, 5000)],
    ['result of the earlier run', (s) => finishRun(s, first, result, 200, fields('abab', 'a'))],
    ['failure of the earlier run', (s) => breakRun(s, first, 'workerFailed')],
  ];
  for (const [name, event] of rows) assert.deepEqual(event(session), session, name);
  session = finishRun(session, second, { ...result, exitCode: 1 }, 350, fields('abab', 'ab'));
  assert.equal(session.run.status, 'done');
  assert.deepEqual(session.shown, fields('abab', 'ab'), 'the results are of the latest fields');
  assert.deepEqual([session.run.seconds, session.run.exitCode], [0.25, 1], 'the time the run took, and its exit code');
  const ended = [
    ['a second result', (s) => finishRun(s, second, result, 400, fields('abab', 'ab'))],
    ['progress after the result', (s) => progressRun(s, second, 5000)],
    ['a failure after the result', (s) => breakRun(s, second, 'workerFailed')],
    ['Cancel after the result', (s) => cancelRun(s)],
  ];
  for (const [name, event] of ended) assert.deepEqual(event(session), session, `${name} changes nothing: a run ends once`);
});

test('session: before any run, the events of none change nothing', () => {
  const none = initialSession();
  const rows = [
    ['progress', (s) => progressRun(s, 1, 5000)],
    ['a result', (s) => finishRun(s, 1, result, 10, fields('ab', 'a'))],
    ['a failure', (s) => breakRun(s, 1, 'workerFailed')],
    ['Cancel', (s) => cancelRun(s)],
    ['editing the fields', (s) => editFields(s, 'ab', 'a')],
  ];
  for (const [name, event] of rows) assert.deepEqual(event(none), none, name);
  assert.equal(showsProgress(none, 10_000), false, 'no progress without a run');
});

test('session: a refusal, a cancel or a broken run leaves no results', () => {
  const done = finishRun(startRun(initialSession(), fields('ab', 'a'), 8, 0), 1, result, 10, fields('ab', 'a'));
  const running = startRun(done, fields('ab', 'b'), 8, 20);
  const refusal = ['refusal', 'text', '"😀" (U+1F600)', 2];
  const rows = [
    ['refused', refuseRun(done, refusal), 'refused'],
    ['cancelled', cancelRun(running), 'cancelled'],
    ['broken', breakRun(running, running.run.id, 'workerFailed'), 'broken'],
  ];
  for (const [name, session, status] of rows) {
    assert.equal(session.shown, null, name);
    assert.equal(session.run.status, status, name);
    assert.equal(showsProgress(session, 10_000), false, `${name}: no progress shown`);
  }
  assert.deepEqual(rows[0][1].run.refusal, refusal, 'the refusal is said as it came');
  assert.equal(rows[2][1].run.detail, 'workerFailed', 'what broke is said');
  assert.equal(running.shown, null, 'a new run hides the results of the last one');
});

test('session: results are marked once the fields differ from their input', () => {
  const done = finishRun(startRun(initialSession(), fields('abab', 'ab'), 10, 0), 1, result, 10, fields('abab', 'ab'));
  const rows = [
    ['fields as they were', 'abab', 'ab', false],
    ['text edited', 'abax', 'ab', true],
    ['pattern edited', 'abab', 'a', true],
  ];
  for (const [name, text, pattern, stale] of rows) assert.equal(editFields(done, text, pattern).stale, stale, name);
  assert.equal(editFields(editFields(done, 'x', 'ab'), 'abab', 'ab').stale, false, 'edited back');
  const fileDone = (fieldsShown) => {
    const file = { kind: 'file', name: 'input.txt', size: 10, fields: fieldsShown, why: { key: 'whyLineEnds' } };
    return finishRun(startRun(initialSession(), file, 10, 0), 1, result, 10, fields('abab', 'ab'));
  };
  const shown = { text: 'abab', pattern: 'ab' };
  const files = [
    ['a file the fields show, fields as they were', fileDone(shown), 'abab', 'ab', false],
    ['a file the fields show, pattern edited', fileDone(shown), 'abab', 'a', true],
    ['a file the fields cannot show: labelled as the file, never stale', fileDone(null), 'abab', 'a', false],
  ];
  for (const [name, session, text, pattern, stale] of files) assert.equal(editFields(session, text, pattern).stale, stale, name);
});

test('session: results that arrive after the fields were edited during their run are the earlier input\'s', () => {
  const running = startRun(initialSession(), fields('abab', 'ab'), 10, 0);
  const rows = [
    ['fields as the run took them', fields('abab', 'ab'), false],
    ['pattern edited while it ran', fields('abab', 'abba'), true],
    ['text edited while it ran', fields('abax', 'ab'), true],
  ];
  for (const [name, typed, stale] of rows) {
    const done = finishRun(running, 1, result, 10, typed);
    assert.equal(done.stale, stale, name);
    assert.deepEqual(done.shown, fields('abab', 'ab'), `${name}: the results name the input they are of`);
  }
  const file = (shown) => ({ kind: 'file', name: 'input.txt', size: 10, fields: shown, why: { key: 'whyLineEnds' } });
  const fileDone = (shown, typed) => finishRun(startRun(initialSession(), file(shown), 10, 0), 1, result, 10, typed).stale;
  assert.equal(fileDone({ text: 'abab', pattern: 'ab' }, fields('abab', 'abba')), true, 'a file the fields show, edited while it ran');
  assert.equal(fileDone(null, fields('abab', 'abba')), false, 'a file the fields cannot show: labelled as the file');
});

test('session: what is marked stale is only ever results shown, and new results never are', () => {
  const edited = editFields(finishRun(startRun(initialSession(), fields('abab', 'ab'), 10, 0), 1, result, 10, fields('abab', 'ab')), 'abab', 'a');
  assert.equal(edited.stale, true);
  const running = startRun(edited, fields('abab', 'a'), 9, 20);
  const rows = [
    ['before any run', initialSession()],
    ['a new run', running],
    ['a refusal', refuseRun(edited, ['refusal', 'text', '"😀" (U+1F600)', 2])],
    ['a cancel', cancelRun(running)],
    ['a broken run', breakRun(running, running.run.id, 'workerFailed')],
    ['the new run done', finishRun(running, running.run.id, result, 30, fields('abab', 'a'))],
  ];
  for (const [name, session] of rows) assert.equal(session.stale, false, name);
});

test('session: progress shows after half a second; a file the fields cannot show has no link', () => {
  const session = startRun(initialSession(), fields('a', 'a'), 6, 1000);
  assert.equal(showsProgress(session, 1400), false);
  assert.equal(showsProgress(session, 1500), true);
  assert.equal(progressRun(session, 1, 4096).run.reportBytes, 4096);
  const file = { kind: 'file', name: 'input.txt', size: 9, fields: null, why: { key: 'whyLineEnds' } };
  const fileRun = finishRun(startRun(initialSession(), file, 9, 0), 1, result, 1, fields('a', 'b'));
  assert.equal(linkFor(fileRun, 'page.html', 'a', 'b'), null);
  assert.equal(linkFor(initialSession(), 'page.html', 'a b', 'б'), 'page.html?t=a%20b&p=%D0%B1');
  const shownFile = finishRun(startRun(initialSession(), { ...file, fields: { text: 'a', pattern: 'b' } }, 9, 0), 1, result, 1, fields('a', 'b'));
  assert.equal(linkFor(shownFile, 'page.html', 'a', 'b'), 'page.html?t=a&p=b', 'a file the fields show links to them');
});

test('stepper: keys, ends and matches', () => {
  const matches = Uint32Array.from([2, 4]);
  const at = (step) => goTo(initialStepper(4), step);
  const rows = [
    ['→ from the start', pressKey(at(0), 'ArrowRight').step, 1],
    ['← at the start stays', pressKey(at(0), 'ArrowLeft').step, 0],
    ['→ at the end stays', pressKey(at(4), 'ArrowRight').step, 4],
    ['End', pressKey(at(1), 'End').step, 4],
    ['Home', pressKey(at(3), 'Home').step, 0],
    ['next match from 0', toNextMatch(at(0), matches).step, 2],
    ['next match from a match', toNextMatch(at(2), matches).step, 4],
    ['no match after the last', toNextMatch(at(4), matches).step, 4],
    ['previous match from the end', toPreviousMatch(at(4), matches).step, 2],
    ['previous match from between', toPreviousMatch(at(3), matches).step, 2],
    ['no match before the first', toPreviousMatch(at(2), matches).step, 2],
    ['no match before the start', toPreviousMatch(at(0), matches).step, 0],
    ['a step past the end is the last', goTo(at(1), 9).step, 4],
    ['a step before the start is the first', goTo(at(3), -2).step, 0],
  ];
  for (const [name, step, expected] of rows) assert.equal(step, expected, name);
  assert.equal(pressKey(at(1), 'a'), null, 'another key is not the trace’s');
  assert.equal(pressKey({ ...at(1), playing: true }, 'ArrowRight').playing, false, 'a key stops playing');
  assert.deepEqual(controls(at(2), Uint32Array.from([])), {
    first: true,
    previous: true,
    next: true,
    last: true,
    play: true,
    nextMatch: false,
    previousMatch: false,
  });
  assert.equal(controls({ ...at(4), playing: true }, matches).play, true, 'playing can be paused at the end');
  assert.deepEqual(controls(at(0), matches), {
    first: false,
    previous: false,
    next: true,
    last: true,
    play: true,
    nextMatch: true,
    previousMatch: false,
  });
  assert.deepEqual(controls(at(4), matches), {
    first: true,
    previous: true,
    next: false,
    last: false,
    play: false,
    nextMatch: false,
    previousMatch: true,
  });
});

test('stepper: playing runs to the last step and stops; from the end it starts over', () => {
  let stepper = togglePlay(initialStepper(2));
  assert.equal(stepper.playing, true);
  stepper = tick(tick(stepper));
  assert.deepEqual([stepper.step, stepper.playing], [2, false]);
  assert.deepEqual([togglePlay(stepper).step, togglePlay(stepper).playing], [0, true]);
  const paused = goTo(initialStepper(5), 3);
  assert.deepEqual([togglePlay(paused).step, togglePlay(paused).playing], [3, true], 'play from a step goes on from it');
  assert.deepEqual(tick(paused), paused, 'no step on while paused');
  assert.deepEqual(togglePlay(togglePlay(paused)), paused, 'pause stops at the step');
});

test("report view: scrolling to a line shows that line, and the window stays within the report", () => {
  const views = [
    { name: 'a report whose area is as tall as it', count: 100_000, lineHeight: 18, height: 1_800_000, boxHeight: 448 },
    { name: 'a report taller than a browser lets an area be', count: 5_000_000, lineHeight: 18, height: 8_000_000, boxHeight: 448 },
    { name: 'a box taller than its area', count: 10, lineHeight: 18, height: 180, boxHeight: 448 },
  ];
  for (const view of views) {
    for (const k of [0, 1, 777, Math.floor(view.count / 2), view.count - 1]) {
      if (k >= view.count) continue;
      const window = windowAt(view, scrollToLine(view, k));
      assert.ok(window.first <= k && k < window.end, `${view.name}: line ${k} in ${window.first}..${window.end}`);
    }
    for (const scrollTop of [-5, 0, view.height, view.height * 2]) {
      const window = windowAt(view, scrollTop);
      assert.ok(window.first >= 0 && window.end <= view.count && window.first <= window.end, `${view.name} at ${scrollTop}`);
      assert.ok(window.top >= 0 && window.top <= view.height, `${view.name} at ${scrollTop}: top`);
    }
  }
});

test('input: the fields normalised to NFC and refused by character and place', () => {
  const decomposed = fieldsInput('и\u0306', 'й');
  assert.deepEqual([...decomposed.bytes], [0xe9, 13, 10, 0xe9, 13, 10], 'и + breve is й');
  assert.deepEqual(fieldsInput('a😀', 'a').refusal, { field: 'text', character: '"😀" (U+1F600)', position: 2 });
  assert.deepEqual(fieldsInput('a', 'x→').refusal, { field: 'pattern', character: '"→" (U+2192)', position: 2 });
  const traps = [
    ['Ctrl-Z', 'ab\u001acd', ['sub']],
    ['byte 0', 'a\u0000', ['zero']],
    ['plain text', 'abc', []],
  ];
  for (const [name, value, expected] of traps) assert.deepEqual(fieldTraps(value), expected, name);
});

test('input: a loaded file fills the fields only when they give back its bytes', () => {
  const cp1251 = (text) => encodeText(text).bytes;
  const rows = [
    ['two CR LF lines in Windows-1251', cp1251('ананас\r\nан\r\n'), { text: 'ананас', pattern: 'ан' }],
    ['a byte 0 in line 2', latin1('abc\r\na\0b\r\n'), { why: { key: 'whyByte', code: 0, line: 2 } }],
    ['a Ctrl-Z in line 1', latin1('a\x1ab\r\nab\r\n'), { why: { key: 'whyByte', code: 26, line: 1 } }],
    ['LF line ends', latin1('abab\nab\n'), { why: { key: 'whyLineEnds' } }],
    ['a last line without its end', latin1('abab\r\nab'), { why: { key: 'whyNotTwoLines' } }],
    ['three lines', latin1('a\r\nb\r\nc\r\n'), { why: { key: 'whyNotTwoLines' } }],
    ['one line', latin1('abab\r\n'), { why: { key: 'whyNotTwoLines' } }],
    ['an empty file', latin1(''), { why: { key: 'whyNotTwoLines' } }],
    ['an empty line ended by LF alone', latin1('\nab\r\n'), { why: { key: 'whyLineEnds' } }],
  ];
  for (const [name, bytes, expected] of rows) assert.deepEqual(fileFields(bytes), expected, name);
});

test('input: a file of every byte the fields can hold fills them, and they give back its bytes', () => {
  const shown = [...Array(256).keys()].filter((b) => ![0, 10, 13, 26].includes(b));
  // Each byte in T and, the other way round, in P.
  const bytes = Uint8Array.from([...shown, 13, 10, ...shown.reverse(), 13, 10]);
  const filled = fileFields(bytes);
  assert.equal(filled.why, undefined, 'the fields show the file');
  assert.deepEqual(fieldsInput(filled.text, filled.pattern).bytes, bytes, 'the run of the fields is the run of the file');
});

test('input: a UTF-8 file is recognised and converted to Windows-1251', () => {
  const utf8 = (text) => new Uint8Array(Buffer.from(text, 'utf8'));
  const rows = [
    ['Russian in UTF-8', utf8('ананас\r\nан\r\n'), true],
    ['ASCII alone', utf8('abab\r\nab\r\n'), false],
    ['Windows-1251 bytes', Uint8Array.from([0xe0, 0xed, 13, 10, 0xe0, 13, 10]), false],
  ];
  for (const [name, bytes, expected] of rows) assert.equal(isUtf8Text(bytes), expected, name);
  assert.deepEqual([...convertUtf8(utf8('\uFEFFан\r\nа\r\n')).bytes], [0xe0, 0xed, 13, 10, 0xe0, 13, 10], 'BOM dropped');
  assert.deepEqual(convertUtf8(utf8('a😀\r\na\r\n')), { missing: '"😀" (U+1F600)' });
  assert.deepEqual(convertUtf8(utf8('ан\uFEFF\r\nа\r\n')), { missing: '"\uFEFF" (U+FEFF)' }, 'U+FEFF after the start is a character');
});

test("input: the least report size is never more than the program's report", () => {
  // Without matches the least size is close to the report's; for a pattern
  // the program refuses it is the report, the heading alone.
  const rows = [
    ['no match', 'abcdefghij'.repeat(300), 'xyz', 'close'],
    ['a match at every byte', 'a'.repeat(3000), 'a', null],
    ['empty pattern', 'abc'.repeat(1000), '', null],
    ['two-digit states', 'ab'.repeat(2000), 'abababababab', null],
    ['the longest pattern', 'b', 'a'.repeat(400), 'close'],
    ['a pattern over the limit', 'ab', 'a'.repeat(401), 'exact'],
    ['a long text and a pattern over the limit', 'b'.repeat(3000), 'a'.repeat(401), 'exact'],
  ];
  for (const [name, text, pattern, close] of rows) {
    const input = latin1(`${text}\r\n${pattern}\r\n`);
    const { n, m } = lineLengths(input);
    assert.deepEqual([n, m], [text.length, pattern.length], `${name}: lengths`);
    const least = leastReportSize(n, m);
    const actual = runConsole(input).output.length;
    assert.ok(least <= actual, `${name}: ${least} against ${actual}`);
    if (close === 'close') assert.ok(least > actual * 0.8, `${name}: ${least} close to ${actual}`);
    if (close === 'exact') assert.equal(least, actual, name);
  }
  // With no text and a pattern of one letter the report is the heading, the
  // grid of one row and the explanations, whose length changes only with
  // the digits of the numbers they name: the least counts the rest exactly.
  const missed = [0, 1, 9, 10, 99, 100, 400].map((m) => {
    const input = latin1(`\r\n${'a'.repeat(m)}\r\n`);
    return runConsole(input).output.length - leastReportSize(0, m);
  });
  assert.ok(Math.max(...missed) - Math.min(...missed) <= 16, `the least misses ${missed.join(', ')} bytes`);
});

test('input: the lengths of T and P as the line rules read them', () => {
  const rows = [
    ['CR LF ends', 'abc\r\nab\r\n', { n: 3, m: 2 }],
    ['LF ends', 'abc\nab\n', { n: 3, m: 2 }],
    ['Ctrl-Z ends line 1', 'ab\x1acd\r\nxy\nz', { n: 2, m: 0 }],
    ['a last line without its end', 'abab\r\nab', { n: 4, m: 2 }],
    ['one line', 'abab', { n: 4, m: 0 }],
    ['nothing', '', { n: 0, m: 0 }],
    ['a third line', 'ab\r\nb\r\nmore\r\n', { n: 2, m: 1 }],
  ];
  for (const [name, text, expected] of rows) assert.deepEqual(lineLengths(latin1(text)), expected, name);
});

test("input: the lengths of T and P agree with the program's on every row of its table of line rules", () => {
  const rows = lineRuleRows();
  assert.ok(rows.length >= 20, `${rows.length} rows`);
  for (const { name, input, T, P } of rows) assert.deepEqual(lineLengths(input), { n: T.length, m: P.length }, name);
});

test('input: a loaded file runs as it is, its UTF-8 offered converted, the fields filled when they can be', () => {
  const utf8 = new Uint8Array(Buffer.from('ан\r\nа\r\n', 'utf8'));
  const rows = [
    {
      name: 'Windows-1251 the fields show',
      run: fileRun('a.txt', latin1('ab\r\nb\r\n')),
      bytes: latin1('ab\r\nb\r\n'),
      fields: { text: 'ab', pattern: 'b' },
      notice: ['fileFilled', 'a.txt'],
      offer: false,
    },
    {
      name: 'bytes the fields cannot show',
      run: fileRun('a.txt', latin1('ab\nb\n')),
      bytes: latin1('ab\nb\n'),
      fields: null,
      notice: null,
      offer: false,
    },
    {
      name: 'UTF-8, run as it is, with the offer',
      run: fileRun('u.txt', utf8),
      bytes: utf8,
      fields: { text: cp1251.decode(utf8.subarray(0, 4)), pattern: cp1251.decode(utf8.subarray(6, 8)) },
      notice: ['utf8Notice', 'u.txt'],
      offer: true,
    },
    {
      name: 'UTF-8 converted: new bytes, said so',
      run: fileRun('u.txt', utf8, true),
      bytes: Uint8Array.from([0xe0, 0xed, 13, 10, 0xe0, 13, 10]),
      fields: { text: 'ан', pattern: 'а' },
      notice: ['converted', 'u.txt'],
      offer: false,
    },
  ];
  for (const row of rows) {
    assert.deepEqual(row.run.bytes, row.bytes, `${row.name}: bytes`);
    assert.deepEqual(row.run.source.fields, row.fields, `${row.name}: fields`);
    assert.equal(row.run.source.kind, 'file', `${row.name}: a file's run`);
    assert.deepEqual([row.run.notice, row.run.offer], [row.notice, row.offer], `${row.name}: notice`);
    assert.equal(row.run.source.size, row.bytes.length, `${row.name}: size`);
  }
  assert.deepEqual(fileRun('e.txt', new Uint8Array(Buffer.from('😀\r\n', 'utf8')), true), {
    refusal: ['cannotConvert', '"😀" (U+1F600)'],
  });
});

test('input: a file too big for the fields is summed up, never decoded whole; one whose report is too big is refused first', () => {
  // Two CR LF lines of exactly size bytes, T of 'a's and a few other letters.
  const twoLines = (size, lineEnd = '\r\n') => latin1(`xy${'a'.repeat(size - 6 - 2 * lineEnd.length)}zw${lineEnd}ab${lineEnd}`);
  const shown = fileRun('a.txt', twoLines(LargestShownFile));
  assert.equal(shown.source.fields.pattern, 'ab', 'a file of the largest size the fields show fills them');
  for (const lineEnd of ['\r\n', '\n']) {
    const bytes = twoLines(LargestShownFile + 1, lineEnd);
    const big = fileRun('big.txt', bytes);
    const n = LargestShownFile + 1 - 2 * lineEnd.length - 2;
    const head = `xy${'a'.repeat(22)}`;
    const tail = `${'a'.repeat(22)}zw`;
    assert.deepEqual(big, {
      bytes,
      source: { kind: 'file', name: 'big.txt', size: bytes.length, converted: false, fields: null, why: { key: 'whyBig', limit: LargestShownFile } },
      notice: ['bigFile', 'big.txt', bytes.length, n, head, tail],
      offer: false,
      plan: { expected: leastReportSize(n, 2), m: 2 },
    }, `a byte more, ${JSON.stringify(lineEnd)}: summed up, its bytes run`);
  }
  const utf8Big = new Uint8Array(Buffer.from(`${'а'.repeat(70_000)}\r\nа\r\n`, 'utf8'));
  assert.deepEqual([fileRun('u.txt', utf8Big).offer, fileRun('u.txt', utf8Big).notice[0]], [false, 'bigFile'], 'a big UTF-8 file is not decoded to be offered');
  assert.equal(fileRun('u.txt', utf8Big, true).bytes.length, 70_005, 'converted when asked, though');
  // The report's size refuses a file before anything else looks at it.
  const least = leastReportSize(2, 1);
  assert.deepEqual(fileRun('a.txt', latin1('ab\r\nb\r\n'), false, least - 1), { refusal: ['tooBig', least, least - 1] });
  assert.equal(fileRun('a.txt', latin1('ab\r\nb\r\n'), false, least).source.fields.text, 'ab', 'a report of the largest size runs');
  const utf8 = new Uint8Array(Buffer.from('ан\r\nа\r\n', 'utf8'));
  assert.deepEqual(fileRun('u.txt', utf8, false, least).refusal, ['tooBig', leastReportSize(4, 2), least], 'the bytes as they are');
  assert.equal(fileRun('u.txt', utf8, true, least).source.fields.text, 'ан', 'converted: the new bytes are planned when they run');
  const summaries = [
    ['a short T, whole', 'ab\r\nb\r\n', { n: 2, head: 'ab', tail: '' }],
    ['48 bytes, whole', `${'a'.repeat(48)}\nb`, { n: 48, head: 'a'.repeat(48), tail: '' }],
    ['49 bytes, its ends', `x${'a'.repeat(47)}y\nb`, { n: 49, head: `x${'a'.repeat(23)}`, tail: `${'a'.repeat(23)}y` }],
    ['T ended by a Ctrl-Z', `${'a'.repeat(60)}\x1a${'b'.repeat(60)}\r\nb`, { n: 60, head: 'a'.repeat(24), tail: 'a'.repeat(24) }],
    ['no line end, Russian letters', '\xe0\xed', { n: 2, head: 'ан', tail: '' }],
  ];
  for (const [name, text, expected] of summaries) assert.deepEqual(textSummary(latin1(text)), expected, name);
});

test('input: a failed run explained from the length of P and the report', () => {
  const rows = [
    ['a pattern over 400 bytes', `ab\r\n${'a'.repeat(401)}\r\n`, ['explainLongPattern', 401, 400]],
    ['a byte 0 in T', 'ab\0c\r\nb\r\n', ['explainZero', 'text', 3]],
    ['a byte 0 in P', 'abc\r\na\0\r\n', ['explainZero', 'pattern', 2]],
    ['a byte 0 in T with the longest pattern', `ab\0\r\n${'a'.repeat(400)}\r\n`, ['explainZero', 'text', 3]],
    ['a complete run', 'ab\r\nb\r\n', null],
  ];
  for (const [name, text, expected] of rows) {
    const input = latin1(text);
    const run = runConsole(input);
    assert.deepEqual(failureExplanation(run.exitCode, readReport(run.output), lineLengths(input).m), expected, name);
  }
  // A failure the report does not place (output.txt could not be written, say).
  assert.deepEqual(failureExplanation(1, readReport(new Uint8Array(0)), 1), ['explainFailure'], 'any other failure');
});
