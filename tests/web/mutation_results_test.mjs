// The mutation test's stored results (mutation_results.mjs): which files a
// group's results depend on, what a change to each of them does, the
// command that runs a group's suites, the lines changed since the results'
// commit, and a whole run of Stryker on a small project of its own: stored,
// taken back as they are, and run again where its tests changed.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { changedSince, compareGroup, loadsOf, overTime, resultsText, runGroups, statusOf, suiteCommand } from './mutation_results.mjs';

// A folder laid out from { 'path': 'text' }, removed after the test.
function project(t, files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fsm-mutation-results-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  write(dir, files);
  return dir;
}
function write(dir, files) {
  for (const [file, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
    fs.writeFileSync(path.join(dir, file), text);
  }
}

const sources = {
  'tests/web/shape_test.mjs':
    "import { area } from '../../web/shape.js';\nimport { sample } from './support.mjs';\nexport * from './more.mjs';\n",
  'tests/web/support.mjs': "export const sample = 1;\nexport const later = () => import('../../web/lazy.js');\n",
  'tests/web/more.mjs': 'export const more = 2;\n',
  'tests/web/unused_test.mjs': "import '../../web/unused.js';\n",
  'web/shape.js': "import { unit } from './unit.js';\nexport const area = (w, h) => w * h * unit;\n",
  'web/unit.js': 'export const unit = 1;\n',
  'web/lazy.js': 'export const lazy = 3;\n',
  'web/unused.js': 'export const unused = 4;\n',
  'examples/one/input.txt': 'abab\nab\n',
};
const group = { mutate: ['web/shape.js'], tests: ['tests/web/shape_test.mjs'] };

test('loads: the tests, every module and file they import, and the examples; not the modules mutated', (t) => {
  const dir = project(t, sources);
  assert.deepEqual(Object.keys(loadsOf(dir, group)), [
    'examples/one/input.txt',
    'tests/web/more.mjs',
    'tests/web/shape_test.mjs',
    'tests/web/support.mjs',
    'web/lazy.js',
    'web/unit.js',
  ]);
});

test('compare: a group is as stored until its tests or a file they load changes; its own modules are left to Stryker', (t) => {
  const rows = [
    { name: 'nothing changed', change: {}, expected: { state: 'exact' } },
    { name: 'a line of the module mutated', change: { files: { 'web/shape.js': sources['web/shape.js'].replace('w * h', 'h * w') } }, expected: { state: 'exact' } },
    { name: 'an import of the module mutated', change: { files: { 'web/shape.js': 'export const area = (w, h) => w * h;\n' } }, expected: { state: 'changed', changed: ['web/unit.js'] } },
    { name: 'a module of another group, not loaded', change: { files: { 'web/unused.js': '' } }, expected: { state: 'exact' } },
    { name: 'the test file', change: { files: { 'tests/web/shape_test.mjs': `${sources['tests/web/shape_test.mjs']}// more\n` } }, expected: { state: 'changed', changed: ['tests/web/shape_test.mjs'] } },
    { name: 'a module that the mutated one imports', change: { files: { 'web/unit.js': 'export const unit = 2;\n' } }, expected: { state: 'changed', changed: ['web/unit.js'] } },
    { name: 'a module imported on demand', change: { files: { 'web/lazy.js': '' } }, expected: { state: 'changed', changed: ['web/lazy.js'] } },
    { name: 'an example', change: { files: { 'examples/one/input.txt': 'ab\nab\n' } }, expected: { state: 'changed', changed: ['examples/one/input.txt'] } },
    { name: 'a new example', change: { files: { 'examples/two/input.txt': 'a\na\n' } }, expected: { state: 'changed', changed: ['examples/two/input.txt'] } },
    { name: 'a support file no longer there', change: { remove: 'tests/web/more.mjs' }, expected: { state: 'changed', changed: ['tests/web/more.mjs'] } },
    { name: 'another test in the list', change: { group: { tests: [...group.tests, 'tests/web/unused_test.mjs'] } }, expected: { state: 'changed', changed: ['the list of its tests', 'tests/web/unused_test.mjs', 'web/unused.js'] } },
    { name: 'a mutation left out', change: { group: { excludedMutations: ['StringLiteral'] } }, expected: { state: 'changed', changed: ['the mutations it leaves out'] } },
    { name: 'another module mutated: a group of its own', change: { group: { mutate: ['web/shape.js', 'web/unit.js'] } }, expected: { state: 'missing' } },
  ];
  for (const row of rows) {
    const dir = project(t, sources);
    const stored = { groups: [{ ...group, excludedMutations: [], loads: loadsOf(dir, group), files: {} }] };
    write(dir, row.change.files ?? {});
    if (row.change.remove) fs.rmSync(path.join(dir, row.change.remove));
    const now = { ...group, ...row.change.group };
    const { state, changed } = compareGroup(stored, now, loadsOf(dir, now));
    assert.deepEqual({ state, ...(changed && { changed }) }, row.expected, row.name);
  }
  assert.equal(compareGroup(null, group, {}).state, 'missing', 'no results file');
});

test("suites: one after another, the first that fails ends the run; a suite past its limit is a timeout", (t) => {
  const dir = project(t, {
    'passes.mjs': "import { test } from 'node:test';\ntest('passes', () => {});\n",
    'fails.mjs': "import { test } from 'node:test';\ntest('fails', () => { throw new Error('no'); });\n",
    'loops.mjs': "import { test } from 'node:test';\ntest('loops', () => { for (;;); });\n",
    'marks.mjs': "import fs from 'node:fs';\nimport { test } from 'node:test';\ntest('marks', () => fs.writeFileSync('ran', ''));\n",
  });
  const rows = [
    { name: 'all pass', suites: ['passes', 'marks'], status: 0, marked: true },
    { name: 'the first fails', suites: ['fails', 'marks'], status: 1, marked: false },
    { name: 'a later one fails', suites: ['passes', 'fails'], status: 1, marked: false },
    { name: 'one runs past its limit', suites: ['loops', 'marks'], status: 124, marked: false, timeout: true },
  ];
  for (const row of rows) {
    fs.rmSync(path.join(dir, 'ran'), { force: true });
    const command = suiteCommand(row.suites.map((name) => ({ file: `${name}.mjs`, seconds: 1 })));
    const run = spawnSync('sh', ['-c', command], { cwd: dir, encoding: 'utf8' });
    assert.equal(run.status, row.status, row.name);
    assert.equal(fs.existsSync(path.join(dir, 'ran')), row.marked, `${row.name}: the last suite ran`);
    const status = statusOf({ status: run.status === 0 ? 'Survived' : 'Killed', statusReason: run.stdout });
    assert.equal(status, row.timeout ? 'Timeout' : run.status === 0 ? 'Survived' : 'Killed', row.name);
  }
  assert.ok(overTime);
});

test('changed since: the lines of each module changed since the results were committed; a new module whole', (t) => {
  const dir = project(t, {
    'tests/web/mutation-results.json': '{}\n',
    'web/a.js': 'one\ntwo\nthree\nfour\nfive\n',
    'web/b.js': 'one\ntwo\nthree\n',
  });
  const resultsFile = path.join(dir, 'tests/web/mutation-results.json');
  assert.equal(changedSince(dir, resultsFile, ['web/a.js']), null, 'no git');
  const git = (...args) => execFileSync('git', ['-C', dir, '-c', 'user.name=t', '-c', 'user.email=t@t', ...args], { stdio: 'pipe' });
  git('init', '-q');
  git('add', 'web');
  git('commit', '-qm', 'modules');
  assert.equal(changedSince(dir, resultsFile, ['web/a.js']), null, 'no commit of the results');
  git('add', '.');
  git('commit', '-qm', 'results');
  const commit = git('rev-parse', 'HEAD').toString().trim();
  write(dir, { 'web/a.js': 'one\nTWO\nthree\nfour\nfive\nsix\n', 'web/b.js': 'one\nthree\n', 'web/c.js': 'new\n' });
  assert.deepEqual(changedSince(dir, resultsFile, ['web/a.js', 'web/b.js', 'web/c.js']), {
    commit,
    ranges: ['web/a.js:2-2', 'web/a.js:6-6', 'web/b.js:1-2', 'web/c.js'],
  });
});

// A module with a mutant that its test lets pass (x > 10 as x >= 10).
const small = {
  'web/size.js': 'export const double = (x) => x * 2;\nexport const isBig = (x) => x > 10;\n',
  'tests/web/size_test.mjs':
    "import assert from 'node:assert/strict';\nimport { test } from 'node:test';\nimport { double, isBig } from '../../web/size.js';\n" +
    "test('size', () => { assert.equal(double(3), 6); assert.equal(isBig(11), true); assert.equal(isBig(5), false); });\n",
};

test('a run of Stryker: stored, taken back without a run, and run again in full or left out, said, when its test changes', async (t) => {
  const dir = project(t, small);
  const resultsFile = path.join(dir, 'tests/web/mutation-results.json');
  const here = process.cwd();
  t.after(() => process.chdir(here));
  const said = [];
  const run = (refresh, budget) =>
    runGroups({
      sourceDir: dir,
      groups: [{ mutate: ['web/size.js'], tests: ['tests/web/size_test.mjs'] }],
      optionsOf: (group, command) => ({
        mutate: group.mutate,
        testRunner: 'command',
        commandRunner: { command },
        concurrency: 2,
        logLevel: 'off',
        reporters: [],
        symlinkNodeModules: false,
      }),
      resultsFile,
      refresh,
      budget,
      refreshCommand: 'the refresh',
      say: () => {},
      leaveOut: (what, why) => said.push(`${what} # SKIP ${why}`),
    });
  const statuses = (mutants) => mutants.map((mutant) => `${mutant.mutatorName} ${mutant.replacement} ${statusOf(mutant)}`).sort();
  const ran = (mutants) => mutants.filter((mutant) => mutant.testsCompleted !== undefined).length;

  const full = await run(true, 0);
  fs.writeFileSync(resultsFile, resultsText(full.entries));
  const expected = statuses(full.mutants);
  assert.ok(expected.includes('EqualityOperator x >= 10 Survived'), expected.join('\n'));
  assert.equal(ran(full.mutants), full.mutants.length, 'a refresh runs every mutant');

  const again = await run(false, 0);
  assert.deepEqual(statuses(again.mutants), expected, 'taken from the stored results');
  assert.equal(ran(again.mutants), 0, 'none run again');

  write(dir, { 'tests/web/size_test.mjs': small['tests/web/size_test.mjs'].replace('isBig(5), false', 'isBig(10), false') });
  const left = await run(false, 0);
  assert.deepEqual(statuses(left.mutants), expected, 'past the budget: taken as stored');
  assert.equal(ran(left.mutants), 0);
  assert.match(said.join('\n'), /web\/size\.js: \d+ mutants taken from the stored results without a run # SKIP its tests or what they load changed since the stored results \(tests\/web\/size_test\.mjs\)/);

  const rerun = await run(false, 600);
  assert.equal(ran(rerun.mutants), rerun.mutants.length, 'within the budget: every mutant runs again');
  assert.ok(statuses(rerun.mutants).includes('EqualityOperator x >= 10 Killed'), 'the changed test kills what it now catches');
});
