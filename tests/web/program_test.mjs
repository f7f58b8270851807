// The WebAssembly module against the console program: the same report, the
// same exit code and the same failure report on every input, each run in a
// fresh instance as the page makes them; a failure's code offset names the
// routine whose check failed, as llvm-objdump lists the module's code; and
// the page's side of a run's worker, its messages each way.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

import { runInWorker, runProgram } from '../../web/run.js';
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
  // Grown by a quarter at a time, the storage keeps room for the writes to come.
  const grown = (await runProgram(createFsmExplain, wasm, input)).output;
  assert.ok(grown.length < grown.buffer.byteLength && grown.buffer.byteLength <= grown.length * 1.25, `${grown.buffer.byteLength} bytes for ${grown.length}`);
  const past = await runProgram(createFsmExplain, wasm, input, { largest: output.length - 1 });
  assert.deepEqual([past.output.length, past.tooLarge > output.length - 1], [0, true], 'one byte past the largest');
});

test('the report written so far is told now and then, at most every 100 ms, and no more than it has', async () => {
  const input = latin1(`${'abcabxabcabcababcabz'.repeat(20000)}\r\nabcab\r\n`);
  const told = [];
  const started = Date.now();
  const { output } = await runProgram(createFsmExplain, wasm, input, { onProgress: (bytes) => told.push(bytes) });
  const elapsed = Date.now() - started;
  assert.ok(told.length >= 1, 'told at the first write');
  assert.ok(told.length <= elapsed / 100 + 1, `told ${told.length} times in ${elapsed} ms`);
  assert.ok(told.every((bytes, i) => bytes > 0 && bytes <= output.length && (i === 0 || bytes >= told[i - 1])), `${told}`);
});

// A module of the program's, its file system a map of nodes { name,
// contents, usedBytes } as Emscripten's keeps them in memory, and main the
// given function of the module, of the options it was made with and of its
// arguments. Files it writes through streams it opens are written by the
// runtime's own write, which marks them so.
function fakeModule(main) {
  const files = new Map();
  const factory = async (options) => {
    const runtimeWrite = (stream, buffer, offset, length, position) => {
      const { node } = stream;
      const bytes = [...(node.contents ?? [])];
      bytes.splice(position, length, ...buffer.subarray(offset, offset + length));
      Object.assign(node, { contents: bytes, usedBytes: bytes.length, byRuntime: true });
      return length;
    };
    const FS = {
      writeFile: (name, bytes) => files.set(name, { name, contents: Uint8Array.from(bytes), usedBytes: bytes.length }),
      open: (name) => {
        if (!files.has(name)) files.set(name, { name, contents: null, usedBytes: 0 });
        return { node: files.get(name), stream_ops: { write: runtimeWrite } };
      },
      analyzePath: (name) => ({ exists: files.has(name) }),
      lookupPath: (name) => ({ node: files.get(name) }),
      readFile: (name) => Uint8Array.from((files.get(name).contents ?? []).slice(0, files.get(name).usedBytes)),
    };
    const program = { FS, callMain: (args) => main(program, options, args) };
    return program;
  };
  return { factory, files };
}

const write = (program, name, text, position = 0) => {
  const stream = program.FS.open(name);
  stream.stream_ops.write(stream, latin1(text), 0, text.length, position);
};

test("a run in the module's runtime: the streams of output.txt alone written by the page, standard error's bytes, an abnormal stop", async () => {
  const rows = [
    {
      name: 'a report in two writes, standard error in signed bytes and an end of data',
      main: (program, options, args) => {
        assert.deepEqual(args, [], 'main is called with no arguments');
        write(program, 'output.txt', 'ab');
        write(program, 'output.txt', 'cd', 2);
        for (const byte of [-1, null, 65]) options.stderr(byte);
        return 1;
      },
      result: { output: 'abcd', stderr: [255, 65], exitCode: 1 },
    },
    { name: 'no output.txt', main: () => 0, result: { output: '', stderr: [], exitCode: 0 } },
    {
      name: 'output.txt opened and never written',
      main: (program) => {
        program.FS.open('output.txt');
        return 0;
      },
      result: { output: '', stderr: [], exitCode: 0 },
    },
    {
      name: 'output.txt that the runtime keeps in another form: written and read by the runtime',
      main: (program) => {
        program.FS.writeFile('output.txt', latin1('x'));
        program.FS.lookupPath('output.txt').node.contents = [0x78];
        write(program, 'output.txt', 'yz', 1);
        return 0;
      },
      result: { output: 'xyz', stderr: [], exitCode: 0 },
      byRuntime: ['output.txt'],
    },
    {
      name: 'another file, written by the runtime',
      main: (program) => {
        write(program, 'other.txt', 'ab');
        write(program, 'output.txt', 'ok');
        return 0;
      },
      result: { output: 'ok', stderr: [], exitCode: 0 },
      byRuntime: ['other.txt'],
    },
  ];
  for (const row of rows) {
    const { factory, files } = fakeModule(row.main);
    const run = await runProgram(factory, wasm, latin1('a\r\nb\r\n'));
    assert.deepEqual(
      { output: Buffer.from(run.output).toString('latin1'), stderr: [...run.stderr], exitCode: run.exitCode },
      row.result,
      row.name,
    );
    assert.deepEqual([...files.values()].filter((node) => node.byRuntime).map((node) => node.name), row.byRuntime ?? [], `${row.name}: by the runtime`);
    assert.deepEqual([...files.get('input.txt').contents], [...latin1('a\r\nb\r\n')], `${row.name}: input.txt`);
  }
  const stops = [
    ['an error, with what the runtime said', new Error('unreachable'), 'the program stopped abnormally: Error: unreachable; Aborted(unreachable)'],
    ['nothing thrown but null', null, 'the program stopped abnormally: null; Aborted(unreachable)'],
  ];
  for (const [name, thrown, message] of stops) {
    const { factory } = fakeModule((program, options) => {
      options.printErr('Aborted(unreachable)');
      throw thrown;
    });
    await assert.rejects(runProgram(factory, wasm, latin1('a')), (error) => error.message === message, name);
  }
});

// A worker of the page's, with what it was sent and whether it was ended;
// the test answers for it through its handlers.
class FakeWorker {
  static made = [];

  constructor(url) {
    Object.assign(this, { url, sent: [], terminated: 0 });
    FakeWorker.made.push(this);
  }

  postMessage(message, transfer) {
    this.sent.push({ message, transfer });
  }

  terminate() {
    this.terminated += 1;
  }
}

test("the page's run: the worker's answers settle it, Cancel ends it, and the input's storage goes to the worker", async () => {
  globalThis.Worker = FakeWorker;
  const result = { output: Uint8Array.of(1), stderr: new Uint8Array(0), exitCode: 0 };
  const failed = (name, message) => (error) => error.name === name && (message === undefined || error.message === message);
  const rows = [
    { name: 'a result', answer: (w) => w.onmessage({ data: { result } }), settles: (run) => run.then((r) => assert.equal(r, result)) },
    {
      name: 'a report too large',
      answer: (w) => w.onmessage({ data: { tooLarge: 5000 } }),
      settles: (run) => assert.rejects(run, (error) => error.name === 'TooLarge' && error.bytes === 5000 && error.message === 'too large'),
    },
    { name: 'an error in the worker', answer: (w) => w.onmessage({ data: { error: 'stopped' } }), settles: (run) => assert.rejects(run, failed('Error', 'stopped')) },
    {
      name: 'a worker that broke, saying why',
      answer: (w) => w.onerror({ message: 'no memory', preventDefault: () => (w.prevented = true) }),
      settles: (run) => assert.rejects(run, failed('Error', 'no memory')),
    },
    { name: 'a worker that broke without a word', answer: (w) => w.onerror({}), settles: (run) => assert.rejects(run, failed('Error', 'the worker failed')) },
    {
      name: 'a report that could not be handed over',
      answer: (w) => w.onmessageerror(),
      settles: (run) => assert.rejects(run, failed('Error', 'the report could not be handed to the page')),
    },
  ];
  for (const row of rows) {
    const input = Uint8Array.of(97, 13, 10, 97, 13, 10);
    const told = [];
    const signal = new AbortController().signal;
    const run = runInWorker('worker.js', wasm, input, { onProgress: (bytes) => told.push(bytes), signal, expected: 77, largest: 9999 });
    const worker = FakeWorker.made.at(-1);
    assert.equal(worker.url, 'worker.js', row.name);
    assert.deepEqual(worker.sent, [{ message: { wasm, input, expected: 77, largest: 9999 }, transfer: [input.buffer] }], `${row.name}: the input's storage handed over`);
    worker.onmessage({ data: { progress: 10 } });
    worker.onmessage({ data: { progress: 20 } });
    assert.deepEqual([told, worker.terminated], [[10, 20], 0], `${row.name}: progress told, the worker going on`);
    row.answer(worker);
    await row.settles(run);
    assert.equal(worker.terminated, 1, `${row.name}: the worker ended`);
  }
  assert.equal(FakeWorker.made[3].prevented, true, "a worker's error is the page's to say, not the browser's console's");

  for (const part of [Uint8Array.of(0, 97, 13, 10).subarray(1), Uint8Array.of(97, 13, 10, 0).subarray(0, 3)]) {
    const alone = runInWorker('worker.js', wasm, part);
    const worker = FakeWorker.made.at(-1);
    const defaults = { wasm, input: part, expected: 0, largest: 2 ** 31 - 2 ** 25 };
    assert.deepEqual(worker.sent, [{ message: defaults, transfer: [] }], `a part of a storage at ${part.byteOffset} is copied, and the defaults`);
    worker.onmessage({ data: { progress: 10 } });
    worker.onmessage({ data: { result } });
    assert.equal(await alone, result, 'without Cancel or progress to tell, a run still ends');
  }

  const cancel = new AbortController();
  const cancelled = runInWorker('worker.js', wasm, Uint8Array.of(97), { signal: cancel.signal });
  const worker = FakeWorker.made.at(-1);
  cancel.abort();
  await assert.rejects(cancelled, failed('AbortError', 'cancelled'));
  assert.equal(worker.terminated, 1, 'Cancel ends the worker');

  const after = new AbortController();
  const done = runInWorker('worker.js', wasm, Uint8Array.of(97), { signal: after.signal });
  FakeWorker.made.at(-1).onmessage({ data: { result } });
  await done;
  after.abort();
  assert.equal(FakeWorker.made.at(-1).terminated, 1, 'a Cancel after the result ends nothing more');

  const early = new AbortController();
  early.abort();
  await assert.rejects(runInWorker('worker.js', wasm, Uint8Array.of(97), { signal: early.signal }), failed('AbortError'));
  assert.deepEqual([FakeWorker.made.at(-1).sent, FakeWorker.made.at(-1).terminated], [[], 1], 'cancelled before it started: nothing sent');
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
