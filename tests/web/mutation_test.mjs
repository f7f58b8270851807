// Mutation testing of the page's pure modules (stryker.config.mjs), each
// group of modules with its own node suites: every mutant must be killed by
// the node tests, or be one of the config's equivalent mutants; a listed
// mutant that is no longer found or that the tests now kill fails too, so
// that the list stays true. Runs from the source directory with the console
// program the tests use (build/fsm-explain or FSM_LINUX_PROGRAM).
//
// The mutants' results of the last full run are kept in
// tests/web/mutation-results.json, and a run tests only what changed since
// (mutation_results.mjs says how); what it leaves out for its budget
// (FSM_MUTATION_BUDGET seconds of full runs of changed groups, 600 unless
// set) it says as a skipped check. FSM_MUTATION_REFRESH=1 runs every group in
// full and writes the file anew: the CMake target mutation_results.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import config, { equivalentMutants, groupConfig, groups } from './stryker.config.mjs';
import { resultsText, runGroups, statusOf } from './mutation_results.mjs';
import { consoleProgram, sourceDir, webBuild } from './support.mjs';

const resultsFile = path.join(sourceDir, 'tests/web/mutation-results.json');
const refresh = process.env.FSM_MUTATION_REFRESH === '1';
const budget = Number(process.env.FSM_MUTATION_BUDGET || 600);
// The mutation test runs alone (ctest runs the page's tests one at a time),
// so it takes every processor, up to twelve.
const concurrency = Math.max(1, Math.min(12, os.availableParallelism()));

// A mutant as the list names it: its file, the line it starts on, the code
// it changes and what it puts in its place.
function described(mutant, sources) {
  const file = path.relative(sourceDir, path.resolve(sourceDir, mutant.fileName));
  if (!sources.has(file)) sources.set(file, fs.readFileSync(path.join(sourceDir, file), 'utf8'));
  const source = sources.get(file);
  const lines = source.split('\n');
  // Lines and columns count from 1.
  const offset = ({ line, column }) =>
    lines.slice(0, line - 1).reduce((sum, text) => sum + text.length + 1, 0) + column - 1;
  const { start, end } = mutant.location;
  return {
    file,
    line: lines[start.line - 1].trim(),
    original: source.slice(offset(start), offset(end)),
    replacement: mutant.replacement,
  };
}

const spaced = (code) => code.replace(/\s+/g, ' ');
const sameMutant = (a, b) =>
  a.file === b.file &&
  a.line === b.line &&
  spaced(a.original) === spaced(b.original) &&
  spaced(a.replacement) === spaced(b.replacement);

// The config's groups, one entry for each mutant.
const listed = equivalentMutants.flatMap(({ file, line, mutants, reason }) =>
  mutants.map(([original, replacement]) => ({ file, line, original, replacement, reason })),
);

test('every mutant of the pure modules is killed, or listed as equivalent with its reason', async (t) => {
  // The tests run in Stryker's copy of the sources, which has no build.
  process.env.FSM_LINUX_PROGRAM = consoleProgram;
  process.env.FSM_WEB_BUILD = webBuild;
  const { mutants, partly, entries } = await runGroups({
    sourceDir,
    groups,
    optionsOf: (group, command) => ({ ...groupConfig(config, group), commandRunner: { command }, concurrency, logLevel: 'warn' }),
    resultsFile,
    refresh,
    budget,
    refreshCommand: 'cmake --build --preset web --target mutation_results',
    say: (line) => t.diagnostic(line),
    leaveOut: (what, why) => t.test(what, { skip: why }),
  });
  if (refresh) fs.writeFileSync(resultsFile, resultsText(entries));
  assert.ok(mutants.length > 0 || partly.size > 0, 'mutants were made');

  const sources = new Map();
  const all = mutants.map((mutant) => ({ ...described(mutant, sources), status: statusOf(mutant) }));
  for (const entry of listed) assert.ok(entry.reason, `a reason for ${JSON.stringify(entry)}`);
  const survivors = all.filter((mutant) => mutant.status === 'Survived' || mutant.status === 'NoCoverage');
  const unexplained = survivors.filter((mutant) => !listed.some((entry) => sameMutant(entry, mutant)));
  // A listed mutant that the tests now kill is stale, and says how; so is
  // one no longer made. One whose run passed its time is not: a mutant that
  // changes nothing runs as long as the module does, so only load on the
  // machine can have slowed it that much (and Stryker counts it as caught).
  // Where only some lines of a module ran, its listed mutants elsewhere are
  // not looked for.
  const timedOut = all.filter((mutant) => mutant.status === 'Timeout');
  const stale = listed
    .filter((entry) => !partly.has(entry.file) || all.some((mutant) => sameMutant(entry, mutant)))
    .filter((entry) => ![...survivors, ...timedOut].some((mutant) => sameMutant(entry, mutant)))
    .map((entry) => ({ ...entry, status: all.find((mutant) => sameMutant(entry, mutant))?.status ?? 'not made' }));
  const broken = all.filter((mutant) => mutant.status === 'CompileError' || mutant.status === 'RuntimeError');
  assert.deepEqual(
    { unexplained, stale, broken },
    { unexplained: [], stale: [], broken: [] },
    `${all.length} mutants, ${survivors.length} survived`,
  );
});
