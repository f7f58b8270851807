// The WebAssembly module against the console program: the same report, the
// same exit code and the same failure report on every input, each run in a
// fresh instance as the page makes them; and a failure's code offset names
// the routine whose check failed, as llvm-objdump lists the module's code.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

import { runProgram } from '../../web/run.js';
import { exampleInput, latin1, runConsole, sourceDir, webBuild, withoutOffset } from './support.mjs';

const createFsmExplain = createRequire(import.meta.url)(path.join(webBuild, 'fsm-explain.js'));
const wasm = new Uint8Array(fs.readFileSync(path.join(webBuild, 'fsm-explain.wasm')));

const corpus = path.join(sourceDir, 'fuzz/corpus');
const inputs = [
  ['example abab', exampleInput('abab')],
  ['example ananas', exampleInput('ananas')],
  ...fs
    .readdirSync(corpus)
    .sort()
    .map((name) => [`seed ${name}`, new Uint8Array(fs.readFileSync(path.join(corpus, name)))]),
  ['last line without a line end', latin1('abcabc\r\nbc')],
  [
    'every byte but LF, CR and 26 in T',
    Uint8Array.from([...Array(256).keys()].filter((b) => ![0, 10, 13, 26].includes(b)).concat([13, 10, 0x61])),
  ],
  ['a byte 26 in line 1', latin1('ab\x1acd\r\nxy\r\n')],
  // Reports of many of the stream's buffers, which the module writes in its one thread.
  ['a report of many buffers', latin1(`${'abcabxabcabcababcabz'.repeat(10000)}\r\nabcab\r\n`)],
  ['a byte 0 in T after many buffers', latin1(`${'abcabxabcabcababcabz'.repeat(5000)}\0abc\r\nabcab\r\n`)],
];

test('the module writes what the console program writes, run after run', async () => {
  for (const [name, input] of inputs) {
    const web = await runProgram(createFsmExplain, wasm, input);
    const native = runConsole(input);
    assert.deepEqual(web.output, native.output, `${name}: output.txt`);
    assert.equal(web.exitCode, native.exitCode, `${name}: exit code`);
    assert.equal(withoutOffset(web.stderr), withoutOffset(native.stderr), `${name}: standard error`);
    if (web.exitCode !== 0)
      assert.match(withoutOffset(web.stderr), /^Exception \w+ in module fsm-explain at XXXXXXXX\.\r\n/, name);
  }
});

test("the report's storage, sized ahead or not, holds the console's bytes; a report past the largest ends the run", async () => {
  const input = latin1(`${'abcabxabcabcababcabz'.repeat(2000)}\r\nabcab\r\n`);
  const { output } = runConsole(input);
  const rows = [
    { name: 'grown from nothing', options: {} },
    { name: 'sized below the report', options: { expected: 1000 } },
    { name: 'sized above the report', options: { expected: output.length * 2 } },
    { name: 'exactly as large as the largest', options: { largest: output.length } },
  ];
  for (const row of rows) {
    const web = await runProgram(createFsmExplain, wasm, input, row.options);
    assert.deepEqual(web.output, output, row.name);
    assert.equal(web.tooLarge, undefined, row.name);
  }
  const past = await runProgram(createFsmExplain, wasm, input, { largest: output.length - 1 });
  assert.deepEqual([past.output.length, past.tooLarge > output.length - 1], [0, true], 'one byte past the largest');
});

// The module's routines from the disassembly, each with the offset it starts at.
function routines() {
  for (const tool of ['llvm-objdump-14', 'llvm-objdump']) {
    const run = spawnSync(tool, ['-d', path.join(webBuild, 'fsm-explain.wasm')], {
      encoding: 'utf8',
      maxBuffer: 1 << 28,
    });
    if (run.status === 0) {
      return [...run.stdout.matchAll(/^([0-9a-f]+) <(.*)>:$/gm)].map(([, start, name]) => ({
        start: parseInt(start, 16),
        name,
      }));
    }
  }
  return null;
}

test('a failure report gives the offset of the check in the routine that made it', async (t) => {
  const listed = routines();
  if (listed === null) {
    t.skip('llvm-objdump is not installed');
    return;
  }
  const rows = [
    { name: 'byte 0 in P', input: latin1('abc\r\na\0b\r\n'), routine: 'fsm::MarkAlphabet(' },
    { name: 'byte 0 in T', input: latin1('a\0b\r\nab\r\n'), routine: 'fsm::ScanText(' },
    {
      name: 'pattern of 401 bytes',
      input: latin1(`abc\r\n${'a'.repeat(401)}\r\n`),
      routine: 'fsm::BuildTransitionTable(',
    },
  ];
  for (const row of rows) {
    const { stderr } = await runProgram(createFsmExplain, wasm, row.input);
    const offset = parseInt(/ at ([0-9A-F]{8})\./.exec(Buffer.from(stderr).toString('latin1'))[1], 16);
    const holder = listed.filter((routine) => routine.start <= offset).at(-1);
    assert.ok(
      holder?.name.startsWith(row.routine),
      `${row.name}: offset ${offset.toString(16)} lies in ${holder?.name}`,
    );
  }
});
