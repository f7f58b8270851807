// The stored results of the mutation test (tests/web/mutation-results.json)
// and how a run uses them. For each group of stryker.config.mjs the file
// keeps every mutant's status, the sources of the modules mutated, and a
// hash of every file that the group's tests load: the test files, the
// modules and files they import (followed through every module), and the
// examples they read; the group's own modules are left to Stryker's
// incremental mode, which runs again each mutant whose code changed.
//
// A group whose tests, the files they load and the modules mutated are as
// stored is exact: Stryker reuses the stored status of every mutant whose
// code is unchanged and runs the rest. A group whose tests or loaded files
// changed runs in full again when that fits the run's budget; otherwise its
// unchanged mutants are taken from the file, said as a check left out. A
// group the file lacks runs the lines of its modules changed since the
// file's commit. The console program the tests compare with is no input:
// the unmutated suites must agree with it (Stryker's first run of them
// fails otherwise), and the page's suites check it.
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { Stryker } from '@stryker-mutator/core';

// Where the tests' data lives: copied whole into Stryker's sandbox
// (ignorePatterns in stryker.config.mjs), so every file there is loaded.
const dataFolders = ['examples'];

const sorted = (list) => [...list].sort();
const sameList = (a = [], b = []) => JSON.stringify(sorted(a)) === JSON.stringify(sorted(b));
export const groupLabel = (group) => group.mutate.join(', ');

// The relative modules a JavaScript source imports, statically or with a
// literal import().
function importsOf(source) {
  const found = [];
  const patterns = [
    /\b(?:import|export)\s[^'"`;]*?\bfrom\s*['"]([^'"]+)['"]/g,
    /\bimport\s*['"]([^'"]+)['"]/g,
    /\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)/g,
  ];
  for (const pattern of patterns) for (const match of source.matchAll(pattern)) found.push(match[1]);
  return found.filter((specifier) => specifier.startsWith('./') || specifier.startsWith('../'));
}

function filesUnder(sourceDir, folder) {
  const full = path.join(sourceDir, folder);
  if (!fs.existsSync(full)) return [];
  return fs
    .readdirSync(full, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => path.relative(sourceDir, path.join(entry.parentPath ?? entry.path, entry.name)));
}

// Every file the group's tests load but its own modules, each with the
// sha256 of its bytes: { 'tests/web/state_test.mjs': '…', … }. A file that
// is imported but missing counts as loaded, with the hash "missing".
export function loadsOf(sourceDir, group) {
  const seen = new Set();
  const pending = [...group.tests];
  while (pending.length > 0) {
    const file = path.normalize(pending.pop());
    if (seen.has(file)) continue;
    seen.add(file);
    const full = path.join(sourceDir, file);
    if (!fs.existsSync(full)) continue;
    for (const specifier of importsOf(fs.readFileSync(full, 'utf8'))) {
      pending.push(path.relative(sourceDir, path.resolve(path.dirname(full), specifier)));
    }
  }
  for (const folder of dataFolders) for (const file of filesUnder(sourceDir, folder)) seen.add(file);
  for (const file of group.mutate) seen.delete(path.normalize(file));
  const loads = {};
  for (const file of sorted(seen)) {
    const full = path.join(sourceDir, file);
    loads[file] = fs.existsSync(full) ? crypto.createHash('sha256').update(fs.readFileSync(full)).digest('hex') : 'missing';
  }
  return loads;
}

// What the stored results say of a group: 'exact', 'changed' (with the
// files and settings that changed since) or 'missing'.
export function compareGroup(stored, group, loads) {
  const entry = stored?.groups.find((candidate) => sameList(candidate.mutate, group.mutate));
  if (!entry) return { state: 'missing' };
  const changed = [];
  if (!sameList(entry.tests, group.tests)) changed.push('the list of its tests');
  if (!sameList(entry.excludedMutations, group.excludedMutations)) changed.push('the mutations it leaves out');
  for (const file of sorted(new Set([...Object.keys(entry.loads), ...Object.keys(loads)]))) {
    if (entry.loads[file] !== loads[file]) changed.push(file);
  }
  return changed.length === 0 ? { state: 'exact', entry } : { state: 'changed', entry, changed };
}

export function readResults(file) {
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : null;
}

// The part of a group's entry that Stryker reads as its incremental report.
export function incrementalReport(entry) {
  return { schemaVersion: '2', thresholds: { high: 100, low: 100 }, files: entry.files };
}

// A mutant's status as the mutation test counts it: a run that one suite's
// time limit ended (suiteCommand) is a timeout, as Stryker's own is.
export const overTime = 'ran past its time limit';
export function statusOf(mutant) {
  return mutant.status === 'Killed' && mutant.statusReason?.includes(overTime) ? 'Timeout' : mutant.status;
}

// A group's entry from the incremental report Stryker wrote for it: each
// mutant with what identifies it and its status, in the order of the
// source (Stryker writes them as they end), and the sources.
const place = ({ location: { start, end }, mutatorName, replacement }) => [start.line, start.column, end.line, end.column, mutatorName, replacement];
const inOrder = (a, b) => {
  const [x, y] = [place(a), place(b)];
  const i = x.findIndex((value, k) => value !== y[k]);
  return i === -1 ? 0 : x[i] < y[i] ? -1 : 1;
};
export function entryOf(group, loads, report, { seconds, concurrency }) {
  const files = {};
  for (const file of sorted(Object.keys(report.files))) {
    const { language, source, mutants } = report.files[file];
    files[file] = {
      language,
      source,
      mutants: mutants
        .filter((mutant) => mutant.status !== 'Ignored')
        .map((mutant) => {
          const { id, mutatorName, replacement, location } = mutant;
          return { id, mutatorName, replacement, location, status: statusOf(mutant) };
        })
        .sort(inOrder),
    };
  }
  return {
    mutate: group.mutate,
    tests: group.tests,
    excludedMutations: group.excludedMutations ?? [],
    seconds: Math.ceil(seconds),
    concurrency,
    loads,
    files,
  };
}

// The results file's text: a mutant a line, so that a change reads as one.
export function resultsText(groups) {
  const lines = ['{', '  "groups": ['];
  groups.forEach((entry, g) => {
    const { files, ...rest } = entry;
    lines.push('    {');
    for (const [key, value] of Object.entries(rest)) lines.push(`      ${JSON.stringify(key)}: ${JSON.stringify(value)},`);
    lines.push('      "files": {');
    Object.entries(files).forEach(([file, { mutants, ...about }], f, all) => {
      lines.push(`        ${JSON.stringify(file)}: {`);
      for (const [key, value] of Object.entries(about)) lines.push(`          ${JSON.stringify(key)}: ${JSON.stringify(value)},`);
      lines.push('          "mutants": [');
      mutants.forEach((mutant, m) => lines.push(`            ${JSON.stringify(mutant)}${m + 1 < mutants.length ? ',' : ''}`));
      lines.push('          ]', `        }${f + 1 < all.length ? ',' : ''}`);
    });
    lines.push('      }', `    }${g + 1 < groups.length ? ',' : ''}`);
  });
  lines.push('  ]', '}', '');
  return lines.join('\n');
}

// The command that runs a group's suites one after another, each with a
// time limit of its own, stopping at the first that fails: most mutants are
// killed by the first suites, so the slowest goes last. suites is a list of
// { file, seconds }, seconds being the limit.
export function suiteCommand(suites) {
  const suite = [
    'suite() {',
    'timeout -k 2 "$1" node --test --test-reporter=dot "$2"; status=$?;',
    `case $status in 124|137) echo "$2 ${overTime} of $1 s";; esac;`,
    'return $status; }',
  ].join(' ');
  return `${suite}; ${suites.map(({ file, seconds }) => `suite ${seconds} ${file}`).join(' && ')}`;
}

// The lines of each module changed since the commit that last wrote the
// results file, as Stryker's mutate ranges ('web/x.js:3-7'); a module new
// since then whole. null where git knows no such commit.
export function changedSince(sourceDir, resultsFile, modules) {
  // A checkout that another user owns is read all the same.
  const git = (...args) =>
    execFileSync('git', ['-c', 'safe.directory=*', '-C', sourceDir, ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  let commit;
  try {
    commit = git('log', '-1', '--format=%H', '--', path.relative(sourceDir, resultsFile)).trim();
  } catch {
    return null;
  }
  if (!commit) return null;
  const ranges = [];
  for (const file of modules) {
    try {
      git('cat-file', '-e', `${commit}:${file}`);
    } catch {
      ranges.push(file);
      continue;
    }
    for (const [, start, count = '1'] of git('diff', '-U0', commit, '--', file).matchAll(/^@@ -\S+ \+(\d+)(?:,(\d+))? @@/gm)) {
      const first = Number(start);
      // A hunk that only removes lines names the line before the gap.
      const [from, to] = count === '0' ? [Math.max(1, first), first + 1] : [first, first + Number(count) - 1];
      ranges.push(`${file}:${from}-${to}`);
    }
  }
  return { commit, ranges };
}

// A group's suites, each run once as a mutant's run will run it: the
// quickest first, each with a limit of three times its time and 3 s more.
function suitesOf(sourceDir, group) {
  return group.tests
    .map((file) => {
      const start = performance.now();
      execFileSync(process.execPath, ['--test', '--test-reporter=dot', file], { cwd: sourceDir, stdio: 'pipe' });
      return { file, took: (performance.now() - start) / 1000 };
    })
    .sort((a, b) => a.took - b.took)
    .map(({ file, took }) => ({ file, seconds: Math.ceil(3 * took + 3) }));
}

// One Stryker run of a group: from the incremental report given (none: every
// mutant runs), over the mutate patterns given (the group's modules unless
// said). Returns the mutants, the report Stryker wrote and its time.
async function strykerRun(options, folder, { report, mutate } = {}) {
  fs.mkdirSync(folder);
  const incrementalFile = path.join(folder, 'incremental.json');
  if (report) fs.writeFileSync(incrementalFile, JSON.stringify(report));
  const start = performance.now();
  const run = { ...options, tempDirName: path.join(folder, 'sandbox'), incremental: true, incrementalFile };
  if (mutate) run.mutate = mutate;
  const mutants = await new Stryker(run).runMutationTest();
  const seconds = (performance.now() - start) / 1000;
  return { mutants, written: JSON.parse(fs.readFileSync(incrementalFile, 'utf8')), seconds };
}

// How many of a run's mutants were run, not taken from the report: Stryker
// counts the tests a mutant's run completed, and a taken result has none.
const ranCount = (mutants) => mutants.filter((mutant) => mutant.testsCompleted !== undefined).length;

// Runs every group's mutants, or what changed of them (above), from
// sourceDir, which becomes the working directory (Stryker names files from
// it). optionsOf(group, command) gives a group's Stryker options with the
// command that runs its suites; say(line) and leaveOut(what, why) report
// what a run did and what it left out. refresh runs every group in full.
// Returns the mutants, the modules of which only some lines ran, and the
// groups' entries for the results file (refresh only).
export async function runGroups({ sourceDir, groups, optionsOf, resultsFile, refresh, budget, refreshCommand, say, leaveOut }) {
  process.chdir(sourceDir);
  const stored = refresh ? null : readResults(resultsFile);
  const began = performance.now();
  const spent = () => (performance.now() - began) / 1000;
  const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'fsm-stryker-'));
  const mutants = [];
  const entries = [];
  const partly = new Set();
  try {
    // The groups as stored first, then those whose tests changed, cheapest
    // first, so that the budget runs as many of them again as it can.
    const cost = ({ comparison }) => (comparison.state === 'changed' ? comparison.entry.seconds * comparison.entry.concurrency : 0);
    const order = ['refresh', 'exact', 'changed', 'missing'];
    const planned = groups
      .map((group, i) => {
        const loads = loadsOf(sourceDir, group);
        return { group, i, loads, comparison: refresh ? { state: 'refresh' } : compareGroup(stored, group, loads) };
      })
      .sort((a, b) => order.indexOf(a.comparison.state) - order.indexOf(b.comparison.state) || cost(a) - cost(b));
    for (const { group, i, loads, comparison } of planned) {
      const label = groupLabel(group);
      const options = optionsOf(group, suiteCommand(suitesOf(sourceDir, group)));
      const { concurrency } = options;
      const folder = path.join(temp, `group-${i}`);
      let run;
      if (comparison.state === 'exact') {
        run = await strykerRun(options, folder, { report: incrementalReport(comparison.entry) });
        say(`${label}: as stored; ${ranCount(run.mutants)} of ${run.mutants.length} mutants run, their code changed`);
      } else if (comparison.state === 'changed') {
        const estimate = Math.round((comparison.entry.seconds * comparison.entry.concurrency) / concurrency);
        const left = Math.floor(budget - spent());
        const why = `its tests or what they load changed since the stored results (${comparison.changed.join(', ')})`;
        if (estimate <= left) {
          run = await strykerRun(options, folder);
          say(`${label}: ${why}: all ${run.mutants.length} mutants run`);
        } else {
          run = await strykerRun(options, folder, { report: incrementalReport(comparison.entry) });
          await leaveOut(
            `${label}: ${run.mutants.length - ranCount(run.mutants)} mutants taken from the stored results without a run`,
            `${why}, and a run of them all (about ${estimate} s) is past what is left of the budget (${left} s of ${budget} s); ${refreshCommand} runs them`,
          );
        }
      } else if (comparison.state === 'missing') {
        const since = changedSince(sourceDir, resultsFile, group.mutate);
        if (!since) {
          run = await strykerRun(options, folder);
          say(`${label}: no stored results, and no commit of them: all ${run.mutants.length} mutants run`);
        } else {
          group.mutate.forEach((file) => partly.add(file));
          if (since.ranges.length > 0) run = await strykerRun(options, folder, { mutate: since.ranges });
          const commit = since.commit.slice(0, 12);
          await leaveOut(
            run
              ? `${label}: only the ${run.mutants.length} mutants on the lines changed since ${commit} run`
              : `${label}: no mutant run, as no line of its modules changed since ${commit}`,
            `${stored ? 'the stored results have no entry for this group' : `${path.relative(sourceDir, resultsFile)} is missing`}; ${refreshCommand} runs them all`,
          );
        }
      } else {
        run = await strykerRun(options, folder);
        say(`${label}: all ${run.mutants.length} mutants run in ${Math.round(run.seconds)} s`);
        entries.push(entryOf(group, loads, run.written, { seconds: run.seconds, concurrency }));
      }
      if (run) mutants.push(...run.mutants);
    }
  } finally {
    fs.rmSync(temp, { recursive: true, force: true });
  }
  say(`${mutants.length} mutants in ${Math.round(spent())} s`);
  return { mutants, partly, entries };
}
