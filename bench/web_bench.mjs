// Benchmark of the page: runs on texts of 1 MiB (or --sizes, in MiB), their
// lines ended with CR LF (or --ends crlf,lf), in headless Chromium, from the
// disk. Per round, in a fresh page: the run alone through fsmExplain.run (a
// worker with a fresh instance of the module, input.txt in, output.txt out;
// texts of 4 MiB and less); the same input loaded as a file, as a user
// does, from the load to the report, diagram and trace shown or the page's
// refusal; and the longest task of the page's main thread in that time (the
// long tasks that a PerformanceObserver reports, 50 ms and more; 0 when there
// was none). Printed: the median and the fastest of each, and what the
// page's status said.
//
//     node bench/web_bench.mjs [--rounds 5] [--sizes 1,16,60] [--ends crlf,lf] [--page build-web/index.html]
//
// Needs the web build and the npm packages of tests/web (npm ci --prefix tests/web).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { launchChromium } from '../tests/web/browser.mjs';
import { makeInput } from './bench_input.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

const options = { rounds: 5, sizes: '1', ends: 'crlf', page: path.join(root, 'build-web/index.html') };
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
// The texts small enough to hand to fsmExplain.run through the test's channel.
const LargestDirectRun = 4;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fsm-web-bench-'));
let browser = await launchChromium();
const version = browser.version();
console.log(`${options.rounds} rounds, Chromium ${version}`);
try {
  for (const mib of options.sizes.split(',').map(Number)) {
    for (const end of options.ends.split(',')) {
      const input = makeInput(Math.round(mib * 1048576), end === 'lf' ? '\n' : '\r\n');
      const file = path.join(dir, 'input.txt');
      fs.writeFileSync(file, input);
      const figures = { run: [], shown: [], block: [] };
      let said = '';
      for (let round = 0; round < Number(options.rounds); round += 1) {
        // A browser of its own for each round of a large text, so that none holds another's memory.
        if (mib > LargestDirectRun) {
          await browser.close();
          browser = await launchChromium();
        }
        const page = await browser.newPage();
        await page.goto(pathToFileURL(path.resolve(options.page)).href);
        await page.evaluate(() => {
          window.longTasks = [];
          new PerformanceObserver((list) => window.longTasks.push(...list.getEntries())).observe({ type: 'longtask' });
        });
        if (mib <= LargestDirectRun) {
          await page.evaluate((base64) => {
            window.benchInput = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
          }, Buffer.from(input).toString('base64'));
          figures.run.push(
            await page.evaluate(async () => {
              const started = performance.now();
              await window.fsmExplain.run(window.benchInput);
              return performance.now() - started;
            }),
          );
        }
        const started = await page.evaluate(() => performance.now());
        await page.setInputFiles('#file', file);
        await page.waitForSelector('#status.done, #status.failed, #status.refused', { timeout: 600_000 });
        figures.shown.push((await page.evaluate(() => performance.now())) - started);
        said = await page.textContent('#status');
        await page.waitForTimeout(200);
        figures.block.push(
          await page.evaluate(
            (since) => Math.max(0, ...window.longTasks.filter((task) => task.startTime >= since).map((task) => task.duration)),
            started,
          ),
        );
        await page.close();
      }
      console.log(`text of ${mib} MiB, ${end === 'lf' ? 'LF' : 'CR LF'}: ${said}`);
      for (const [name, label] of [
        ['run', 'fsmExplain.run (worker, fresh instance)'],
        ['shown', 'file loaded to report shown'],
        ['block', 'longest main-thread task'],
      ]) {
        const values = figures[name];
        if (values.length === 0) continue;
        console.log(
          `  ${label.padEnd(42)} median ${median(values).toFixed(0).padStart(6)} ms   fastest ${Math.min(...values)
            .toFixed(0)
            .padStart(6)} ms`,
        );
      }
    }
  }
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
