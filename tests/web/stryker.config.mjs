// Mutation testing of the page's pure modules: Stryker changes them one
// mutant at a time and runs their node tests; a mutant the tests let pass is
// a fault they would miss. Run from the source directory, with the console
// build the tests compare with:
//   FSM_LINUX_PROGRAM=$PWD/build/fsm-explain FSM_WEB_BUILD=$PWD/build-web \
//     tests/web/node_modules/.bin/stryker run tests/web/stryker.config.mjs
// (every module against every suite, the texts of messages.js mutated
// too), or as the CTest test web_mutation_test (tests/web/mutation_test.mjs),
// which runs each of the groups below with its own suites and also fails on
// a surviving mutant that is not listed below as equivalent. It tests only
// what changed since tests/web/mutation-results.json was written
// (tests/web/mutation_results.mjs); the CMake target mutation_results runs
// every mutant and writes it anew.
import os from 'node:os';

// The modules with the node suites that import them, directly or through
// another module: only those suites can catch a mutant of the modules, so
// each group runs its own (the state modules' suite is a fifth of a second,
// the diagram's layout test about two).
export const groups = [
  {
    mutate: ['web/encoding.js', 'web/report.js', 'web/diagram.js'],
    tests: [
      'tests/web/modules_test.mjs',
      'tests/web/faults_test.mjs',
      'tests/web/state_test.mjs',
      'tests/web/rules_test.mjs',
      'tests/web/diagram_layout_test.mjs',
      'tests/web/diagram_faults_test.mjs',
      'tests/web/report_faults_test.mjs',
    ],
  },
  // The page's state and the rules of its panels.
  {
    mutate: [
      'web/stepper.js',
      'web/session.js',
      'web/input.js',
      'web/report_window.js',
      'web/links.js',
      'web/trace.js',
      'web/viewport.js',
    ],
    tests: ['tests/web/state_test.mjs', 'tests/web/rules_test.mjs'],
  },
  // The page's words are texts in two tables, one per language: a text
  // changed is a text the page says differently, which only a test that
  // copies the table would catch. Its code (numbers, plural forms, sizes,
  // which words a value picks) is mutated as any module's.
  {
    mutate: ['web/messages.js'],
    tests: ['tests/web/state_test.mjs', 'tests/web/rules_test.mjs', 'tests/web/lesson_test.mjs'],
    excludedMutations: ['StringLiteral'],
  },
  // The teaching: why a cell is what it is, the check of a student's report, the practice.
  {
    mutate: ['web/derivation.js', 'web/why.js', 'web/check.js', 'web/practice.js'],
    tests: ['tests/web/teaching_test.mjs', 'tests/web/rules_test.mjs'],
  },
  // A class's work: the personal variants and a class's reports checked at once.
  {
    mutate: ['web/variants.js', 'web/class_check.js'],
    tests: ['tests/web/class_test.mjs'],
  },
  {
    mutate: ['web/export.js'],
    tests: ['tests/web/export_test.mjs', 'tests/web/rules_test.mjs'],
  },
  // The lessons on the construction: the walk of a cell candidate by
  // candidate, and the automaton from the prefix function.
  {
    mutate: ['web/walk.js', 'web/prefix.js'],
    tests: ['tests/web/lesson_test.mjs'],
  },
  // Running the program: the module in a fresh instance, and the worker's messages.
  {
    mutate: ['web/run.js'],
    tests: ['tests/web/program_test.mjs'],
  },
];

// The layout test draws the patterns over {a, b} up to 7 bytes long, not 10,
// for each mutant: every run of the suites, by either command, inherits it.
process.env.FSM_LAYOUT_LONGEST ??= '7';
const testCommand = (tests) => `node --test --test-reporter=dot ${tests.join(' ')}`;

// The configuration of one group's run.
export function groupConfig(config, { mutate, tests, excludedMutations = [] }) {
  return { ...config, mutate, commandRunner: { command: testCommand(tests) }, mutator: { excludedMutations } };
}

export default {
  mutate: groups.flatMap((group) => group.mutate),
  testRunner: 'command',
  commandRunner: { command: testCommand([...new Set(groups.flatMap((group) => group.tests))]) },
  // The sandbox holds the modules, their tests, and what the tests read: the
  // examples, the fuzzer's seeds and the table of line rules.
  ignorePatterns: [
    '/*',
    '!/web',
    '/web/*',
    '!/web/*.js',
    '!/examples',
    '!/fuzz',
    '/fuzz/*',
    '!/fuzz/corpus',
    '!/tests',
    '/tests/*',
    '!/tests/line_rules.txt',
    '!/tests/web',
    '/tests/web/*',
    '!/tests/web/*.mjs',
  ],
  symlinkNodeModules: false,
  disableTypeChecks: false,
  // A run of the tests takes about a third of a second and mostly waits for
  // the console program; all cores but one, up to twelve, leave the machine
  // usable (the mutation test, which runs alone, takes them all).
  concurrency: Math.max(1, Math.min(12, os.availableParallelism() - 1)),
  // A mutant that runs past its time counts as caught; a generous time keeps a
  // listed equivalent mutant on a loaded machine from passing for one.
  timeoutMS: 10000,
  timeoutFactor: 2,
  reporters: ['clear-text', 'progress'],
  clearTextReporter: { allowColor: false, logTests: false },
  thresholds: { high: 100, low: 100, break: null },
};

// Mutants that no test can kill because the module behaves the same with
// them, each group with the reason: the file, the line the mutants start on,
// and for each the code it changes and what Stryker puts in its place
// (compared with runs of white space as one space).
export const equivalentMutants = [
  {
    file: 'web/encoding.js',
    line: '[...decoder.decode(Uint8Array.from({ length: 128 }, (_, i) => 0x80 + i))]',
    mutants: [
      [
        "[...decoder.decode(Uint8Array.from({ length: 128 }, (_, i) => 0x80 + i))] .map((character, i) => [character, 0x80 + i]) .filter(([character]) => character !== '\\uFFFD')",
        '[...decoder.decode(Uint8Array.from({ length: 128 }, (_, i) => 0x80 + i))].map((character, i) => [character, 0x80 + i])',
      ],
    ],
    reason: "the browser's and node's Windows-1251 decoder gives a character for every byte 0x80-0xFF (0x98 is U+0098), so there is no U+FFFD to leave out",
  },
  {
    file: 'web/encoding.js',
    line: ".filter(([character]) => character !== '\\uFFFD'),",
    mutants: [
      ["character !== '\\uFFFD'", 'true'],
      ["'\\uFFFD'", '""'],
    ],
    reason: 'as above: no byte decodes to U+FFFD, so the filter keeps every pair either way',
  },
  {
    file: 'web/diagram.js',
    line: 'if (/^[\\p{L}\\p{N}\\p{P}\\p{S}]$/u.test(character)) return character;',
    mutants: [
      ['/^[\\p{L}\\p{N}\\p{P}\\p{S}]$/u', '/[\\p{L}\\p{N}\\p{P}\\p{S}]$/u'],
      ['/^[\\p{L}\\p{N}\\p{P}\\p{S}]$/u', '/^[\\p{L}\\p{N}\\p{P}\\p{S}]/u'],
    ],
    reason: 'one byte decodes to exactly one character, so the pattern with or without either anchor tests that one character',
  },
  {
    file: 'web/diagram.js',
    line: "return parts.join('\\n');",
    mutants: [["'\\n'", '""']],
    reason: 'the line ends only stand between elements of the SVG, where white space is not drawn',
  },
  {
    file: 'web/diagram.js',
    line: 'if (Math.hypot(middle.x - (a.x + b.x) / 2, middle.y - (a.y + b.y) / 2) <= Straying) return [a];',
    mutants: [
      [
        'Math.hypot(middle.x - (a.x + b.x) / 2, middle.y - (a.y + b.y) / 2) <= Straying',
        'Math.hypot(middle.x - (a.x + b.x) / 2, middle.y - (a.y + b.y) / 2) < Straying',
      ],
    ],
    reason: 'a piece whose middle strays exactly Straying is cut once more, into pieces that stray less: the lines stay within Straying of the curve either way',
  },
  {
    file: 'web/diagram.js',
    line: 'const corner = (k) => ({ x: base.x - k * 5 * u.y, y: base.y + k * 5 * u.x });',
    mutants: [
      ['base.x - k * 5 * u.y', 'base.x + k * 5 * u.y'],
      ['base.y + k * 5 * u.x', 'base.y - k * 5 * u.x'],
    ],
    reason:
      "the head of a line forward is level (u.y = 0) and that of an arc back upright (u.x = 0): there the sign changed is of a term 0, or makes each corner the other, the same head; the one slanted head, a loop's, stands on its state's top, where no label comes (a loop's label is over the loop, the others off the row's top)",
  },
  {
    file: 'web/diagram.js',
    line: 'for (let j = Math.floor(box.y / Cell); j <= Math.floor((box.y + box.height) / Cell); j += 1) keys.push(i * 65536 + j);',
    mutants: [
      ['i * 65536 + j', 'i * 65536 - j'],
      ['i * 65536', 'i / 65536'],
    ],
    reason:
      'each cell still has a key that the same box always finds; where keys of other cells fall together, a box is tried against the lines of more cells, which only adds lines that do not meet it',
  },
  {
    file: 'web/diagram.js',
    line: 'return Math.min(...corners) < 0 && Math.max(...corners) > 0;',
    mutants: [
      ['Math.min(...corners) < 0', 'Math.min(...corners) <= 0'],
      ['Math.max(...corners) > 0', 'Math.max(...corners) >= 0'],
    ],
    reason:
      "a segment whose line runs through a corner of the room or along its edge only touches the room, which is the label's box grown by Clearance: counted as meeting or not, the label itself stays Clearance clear of it",
  },
  {
    file: 'web/diagram.js',
    line: 'if (box.x < 2 || box.y < 2) return false;',
    mutants: [['box.y < 2', 'box.y <= 2']],
    reason:
      'no place puts the top of a box at 2: the tops of labels over lines forward are at 79 - 17k, over loops at 32.5 - 17k, and every other label is under the row',
  },
  {
    file: 'web/diagram.js',
    line: 'return [0, -reach, reach].map((dx) => ({ text, x: p.x + dx, y: p.y }));',
    mutants: [['p.x + dx', 'p.x - dx']],
    reason:
      'the same three places at each point of the arc, the point in the middle of the box, at its right end or at its left, the last two tried in the other order: the label lies on its arc, free, at one of two places as good',
  },
  {
    file: 'web/diagram.js',
    line: 'return short ? places : places.filter((p) => Math.abs(p.x - a.x) < Spacing / 2);',
    mutants: [['Math.abs(p.x - a.x) < Spacing / 2', 'Math.abs(p.x - a.x) <= Spacing / 2']],
    reason:
      'a place exactly half way between two states is kept too: it is no nearer to the next state than to its source, and no point of an arc, at a fraction of a pixel, falls there',
  },
  {
    file: 'web/report.js',
    line: 'if (end - start > index.widest) index.widest = end - start;',
    mutants: [['end - start > index.widest', 'end - start >= index.widest']],
    reason: 'for a line as wide as the widest so far it sets the width it already has',
  },
  {
    file: 'web/report.js',
    line: 'if (end > start && bytes[end - 1] === Dot) index.dotted.push(index.count - 1);',
    mutants: [['end > start', 'end >= start']],
    reason: 'an empty line (end = start) is preceded by the LF of the line before or by nothing, never by a point',
  },
  {
    file: 'web/report.js',
    line: 'if (at + piece.length > bytes.length) return false;',
    mutants: [
      ['at + piece.length > bytes.length', 'false'],
      ['at + piece.length', 'at - piece.length'],
      ['false', 'true'],
    ],
    reason:
      'a piece that does not fit also fails the byte by byte comparison; and every piece looked for is followed by a number that is read past it, which fails where the piece does not fit',
  },
  {
    file: 'web/report.js',
    line: 'while (end < bytes.length && bytes[end] >= 0x30 && bytes[end] <= 0x39) {',
    mutants: [
      ['end < bytes.length', 'true'],
      ['end < bytes.length', 'end <= bytes.length'],
    ],
    reason: 'past the end bytes[end] is undefined, which is no digit, so the loop ends there either way',
  },
  {
    file: 'web/report.js',
    line: 'while (start < at + width && bytes[start] === 0x20) start += 1;',
    mutants: [
      ['start < at + width', 'true'],
      ['start < at + width', 'start <= at + width'],
    ],
    reason: 'spaces skipped past the field leave a number that cannot end at the field end, so the field is refused either way',
  },
  {
    file: 'web/report.js',
    line: 'if (report.lines.count <= LengthLine) return null;',
    mutants: [
      ['report.lines.count <= LengthLine', 'report.lines.count < LengthLine'],
      ['report.lines.count <= LengthLine', 'false'],
    ],
    reason:
      'a line past the last one reads as the report from its start, the heading, which is no length line; and where it were one, no heading is found',
  },
  {
    file: 'web/report.js',
    line: 'if (report.lines.count <= HeaderRow || lineBytes(report, HeaderRow).length !== length) return null;',
    mutants: [
      ['report.lines.count <= HeaderRow', 'false'],
      ['report.lines.count <= HeaderRow', 'report.lines.count < HeaderRow'],
    ],
    reason: 'a line past the last one reads as the report from its start, longer than a grid row, and the grid is refused',
  },
  {
    file: 'web/report.js',
    line: 'for (; k < report.lines.count && lineBytes(report, k).length !== 0; k += 2) {',
    mutants: [
      ['k < report.lines.count', 'true'],
      ['k < report.lines.count', 'k <= report.lines.count'],
    ],
    reason: 'a line past the last one reads as the report from its start, which is no separator, and the grid is refused as when the loop ends there',
  },
  {
    file: 'web/report.js',
    line: 'if (k + 1 >= report.lines.count || separator.length !== length || separator[0] !== 0x2d) return null;',
    mutants: [
      ['k + 1 >= report.lines.count', 'false'],
      ['k + 1 >= report.lines.count', 'k + 1 > report.lines.count'],
      ['k + 1', 'k - 1'],
    ],
    reason: 'a data row past the last line reads as the report from its start, longer than a grid row, and the grid is refused',
  },
  {
    file: 'web/report.js',
    line: 'if (report.traceStart === null || k < 1 || k > report.steps) return null;',
    mutants: [['report.traceStart === null', 'false']],
    reason: 'without a trace there are no steps, so k > steps refuses every k',
  },
  {
    file: 'web/report.js',
    line: 'if (report.traceStart === null) return 0;',
    mutants: [['report.traceStart === null', 'false']],
    reason: 'without a trace there are no steps, so no line is a step from 1 to steps either way',
  },
  {
    file: 'web/report.js',
    line: 'if (report.lines.count === 0) return null;',
    mutants: [['report.lines.count === 0', 'false']],
    reason: 'an empty report\'s first line reads as no bytes, which is no heading, and no place is named either way',
  },
  {
    file: 'web/report.js',
    line: 'const at = report.text === null ? -1 : report.text.indexOf(0);',
    mutants: [
      ['report.text === null', 'false'],
      ['-1', '+1'],
    ],
    reason: 'the report has T whenever it has m, since both are read from the heading together, so T is never absent here',
  },
  {
    file: 'web/session.js',
    line: 'return { ...session, next: session.next + 1, run, shown: null, stale: false };',
    mutants: [['session.next + 1', 'session.next - 1']],
    reason:
      "runs counted down (1, 0, -1, ...) still each have an id of their own; the one they share with the refusal's 0 is never running, so no run's event is taken for it",
  },
  {
    file: 'web/encoding.js',
    line: 'if (!bytes.some((b) => b >= 0x80)) return false;',
    mutants: [['b >= 0x80', 'b > 0x80']],
    reason: 'in valid UTF-8 a byte 0x80 continues a character whose first byte is above 0x80, so a file with one has another',
  },
  {
    file: 'web/why.js',
    line: 'export const initialWhy = () => ({ derivation: null, chosen: false, step: null });',
    mutants: [['false', 'true']],
    reason: 'a chosen cell is kept only while the step stays the one it was chosen at, and the first why stands at no step (null), which no step is',
  },
  {
    file: 'web/run.js',
    line: 'if (end > capacity) {',
    mutants: [['end > capacity', 'end >= capacity']],
    reason: 'a write that ends just where the storage does then grows it a write early: the same bytes, copied once sooner',
  },
  {
    file: 'web/run.js',
    line: 'if (onProgress === null || now - told < ProgressInterval) return;',
    mutants: [['now - told < ProgressInterval', 'now - told <= ProgressInterval']],
    reason:
      'they part only for a write exactly 100 ms after the last telling, told at once or with the next write: when the page hears of the progress is the clock\'s matter, what it is told is the same',
  },
  // A class's work.
  {
    file: 'web/class_check.js',
    line: 'return (x < y) === ascending ? -1 : 1;',
    mutants: [['x < y', 'x <= y']],
    reason: 'two equal keys have returned 0 on the line before, so here x and y differ and x <= y is x < y',
  },
  {
    file: 'web/variants.js',
    line: 'for (let tries = 0; variants.length < settings.count && tries < settings.count * Attempts; tries += 1) {',
    mutants: [['tries < settings.count * Attempts', 'tries <= settings.count * Attempts']],
    reason:
      'one try more or fewer of the cap on tries: only settings whose last distinct variant comes on exactly the last try tell them apart, and the generator gives no way to make such settings on purpose; either cap ends a search that finds too few',
  },
];
