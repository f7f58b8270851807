// What the page's tests share: where the builds are, and the console
// program run on an input.txt, whose report every test compares with.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

export const sourceDir = path.resolve(here, '../..');
export const webBuild = path.resolve(process.env.FSM_WEB_BUILD ?? path.join(sourceDir, 'build-web'));
export const consoleProgram = path.resolve(process.env.FSM_LINUX_PROGRAM ?? path.join(sourceDir, 'build/fsm-explain'));

export function exampleInput(name) {
  return new Uint8Array(fs.readFileSync(path.join(sourceDir, 'examples', name, 'input.txt')));
}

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
