// What the page's tests share: where the builds are, the console program
// run on an input.txt, whose report every test compares with, the worked
// examples' reports, the bytes of an input.txt, and the table of line rules
// that the program's tests read too.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { readReport } from '../../web/report.js';

const here = path.dirname(fileURLToPath(import.meta.url));

export const sourceDir = path.resolve(here, '../..');
export const webBuild = path.resolve(process.env.FSM_WEB_BUILD ?? path.join(sourceDir, 'build-web'));
export const consoleProgram = path.resolve(process.env.FSM_LINUX_PROGRAM ?? path.join(sourceDir, 'build/fsm-explain'));

export function exampleInput(name) {
  return new Uint8Array(fs.readFileSync(path.join(sourceDir, 'examples', name, 'input.txt')));
}

// The report a run on the example writes, as the example gives it.
export function expectedOutput(name) {
  return new Uint8Array(fs.readFileSync(path.join(sourceDir, 'examples', name, 'expected-output.txt')));
}

// The bytes of a string whose characters each stand for one byte (U+0000 to U+00FF).
export const latin1 = (text) => new Uint8Array(Buffer.from(text, 'latin1'));

// input.txt of a text and a pattern, each bytes or a string of latin1's: T CR LF P CR LF.
export function inputOf(text, pattern) {
  const bytes = (value) => (typeof value === 'string' ? latin1(value) : value);
  return Uint8Array.from([...bytes(text), 13, 10, ...bytes(pattern), 13, 10]);
}

// Every byte a line of input.txt can hold but byte 0: all but LF, CR and Ctrl-Z.
export const LineBytes = Array.from({ length: 255 }, (_, i) => i + 1).filter((b) => ![10, 13, 26].includes(b));

// The console program run on input.txt in a directory of its own:
// { output, stderr, exitCode }, output empty when it wrote no output.txt.
export function runConsole(input) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fsm-web-test-'));
  try {
    fs.writeFileSync(path.join(dir, 'input.txt'), input);
    const run = spawnSync(consoleProgram, [], { cwd: dir, maxBuffer: 1 << 30 });
    if (run.error) throw run.error;
    const outputFile = path.join(dir, 'output.txt');
    const output = fs.existsSync(outputFile) ? new Uint8Array(fs.readFileSync(outputFile)) : new Uint8Array(0);
    return { output, stderr: new Uint8Array(run.stderr), exitCode: run.status };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// A failure report with its code offset, which differs between builds, as XXXXXXXX.
export function withoutOffset(stderr) {
  return Buffer.from(stderr)
    .toString('latin1')
    .replace(/^(Exception \w+ in module [^ ]+ at )[0-9A-F]{8}\./, '$1XXXXXXXX.');
}

export const cp1251 = new TextDecoder('windows-1251');

// The grid of the report the console program writes for input.txt: { m, rows }.
export const tableOf = (input) => readReport(runConsole(input).output).table;

// The report's lines, decoded, without their CR LF.
export function reportLines(output) {
  const text = cp1251.decode(output);
  const lines = text.split('\r\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// The grid of a report whose pattern has ASCII letters only, read the plain
// way: for each data row its byte and its cells.
export function gridOf(output) {
  const lines = reportLines(output);
  const rows = [];
  for (let k = 13; k < lines.length && lines[k - 1].startsWith('--'); k += 2) {
    const [label, ...cells] = lines[k].split('|');
    rows.push({ byte: label.charCodeAt(1), cells: cells.map((cell) => Number(cell.trim())) });
  }
  return rows;
}

// The rows of the table of line rules (tests/line_rules.txt): { name, input,
// T, P }, each value bytes. A field is a run of quoted pieces with the
// escapes \r, \n, \xHH and a backslash before \ or ", each repeated N times
// where *N follows it.
export function lineRuleRows() {
  const escapes = { r: '\r', n: '\n' };
  const field = (text) => {
    let bytes = '';
    for (const [, piece, times] of text.matchAll(/"((?:[^"\\]|\\.)*)"(?:\*(\d+))?/g)) {
      const value = piece.replace(/\\(x[0-9A-Fa-f]{2}|.)/g, (_, e) => (e.length === 3 ? String.fromCharCode(parseInt(e.slice(1), 16)) : (escapes[e] ?? e)));
      bytes += value.repeat(Number(times ?? 1));
    }
    return latin1(bytes);
  };
  return fs
    .readFileSync(path.join(sourceDir, 'tests/line_rules.txt'), 'latin1')
    .split('\n')
    .filter((line) => line !== '' && !line.startsWith('#'))
    .map((line) => {
      const [name, input, T, P, ...rest] = line.split(' | ');
      if (P === undefined || rest.length > 0) throw new Error(`a row of the line rules with other than four fields: ${line}`);
      return { name, input: field(input), T: field(T), P: field(P) };
    });
}
