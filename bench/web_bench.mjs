// Benchmark of the page: a run on a text of 1 MiB (or --mib N) in headless
// Chromium, from the disk. Per round, in a fresh page: the run alone through
// fsmExplain.run (a worker with a fresh instance of the module, input.txt in,
// output.txt out); the same input loaded as a file, from the load to the
// report, diagram and trace shown; and the longest task of the page's main
// thread in that time (the long tasks that Chromium reports, 50 ms and more;
// 0 when there was none). Printed: the median and the fastest of each.
//
//     node bench/web_bench.mjs [--rounds 5] [--mib 1] [--page build-web/index.html]
//
// Needs the web build and the npm packages of tests/web (npm ci --prefix tests/web).
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { launchChromium } from '../tests/web/browser.mjs';
import { makeInput } from './bench_input.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

const options = { rounds: 5, mib: 1, page: path.join(root, 'build-web/index.html') };
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const input = makeInput(Number(options.mib) << 20);
const browser = await launchChromium();
const figures = { run: [], shown: [], block: [] };
for (let round = 0; round < Number(options.rounds); round += 1) {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(path.resolve(options.page)).href);
  await page.evaluate((base64) => {
    window.benchInput = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    window.longTasks = [];
    new PerformanceObserver((list) => window.longTasks.push(...list.getEntries())).observe({ type: 'longtask' });
  }, Buffer.from(input).toString('base64'));
  figures.run.push(
    await page.evaluate(async () => {
      const started = performance.now();
      await window.fsmExplain.run(window.benchInput);
      return performance.now() - started;
    }),
  );
  const started = await page.evaluate(() => {
    const files = new DataTransfer();
    files.items.add(new File([window.benchInput], 'input.txt'));
    document.querySelector('#file').files = files.files;
    const now = performance.now();
    document.querySelector('#file').dispatchEvent(new Event('change'));
    return now;
  });
  await page.waitForSelector('#status.done', { timeout: 120_000 });
  figures.shown.push((await page.evaluate(() => performance.now())) - started);
  await page.waitForTimeout(200);
  figures.block.push(
    await page.evaluate(
      (since) =>
        Math.max(0, ...window.longTasks.filter((task) => task.startTime >= since).map((task) => task.duration)),
      started,
    ),
  );
  await page.close();
}
const version = browser.version();
await browser.close();

console.log(`text of ${options.mib} MiB, ${options.rounds} rounds, Chromium ${version}`);
for (const [name, label] of [
  ['run', 'fsmExplain.run (worker, fresh instance)'],
  ['shown', 'file loaded to report shown'],
  ['block', 'longest main-thread task'],
]) {
  const values = figures[name];
  console.log(
    `${label.padEnd(42)} median ${median(values).toFixed(0).padStart(6)} ms   fastest ${Math.min(...values)
      .toFixed(0)
      .padStart(6)} ms`,
  );
}
