// How large a text the page runs and shows, and the memory it takes: for
// each size of T (MiB), a fresh page loads input.txt as a user does (the
// file field), until the report is shown or the page says it cannot; the
// memory is Chromium's, summed over its processes as the proportional set
// size (PSS, so that shared pages count once), sampled every 100 ms.
// Printed per size: the report's bytes, the seconds to the report shown,
// the peak memory, and what the page said.
//
//     taskset -c 12-14 node bench/web_memory.mjs [--sizes 1,8,16,32] [--page build-web/index.html]
//
// Needs the web build and the npm packages of tests/web (npm ci --prefix tests/web).
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { launchChromium } from '../tests/web/browser.mjs';
import { makeInput } from './bench_input.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const options = { sizes: '1,8,16,32', page: path.join(root, 'build-web/index.html') };
for (let i = 2; i + 1 < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];

// The processes below this one (Chromium's), from /proc.
function descendants() {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch {
      // The process ended meanwhile.
    }
  }
  const found = [];
  const queue = [process.pid];
  while (queue.length > 0) {
    for (const child of children.get(queue.shift()) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

function memoryInUse() {
  let total = 0;
  for (const pid of descendants()) {
    try {
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      total += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0) * 1024;
    } catch {
      // The process ended meanwhile.
    }
  }
  return total;
}

let browser = await launchChromium();
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'fsm-web-memory-'));
const GiB = 1024 ** 3;
console.log(`Chromium ${browser.version()}`);
console.log('T (MiB)  report (MiB)  shown (s)  peak memory (GiB)  page says');
try {
  for (const mib of options.sizes.split(',').map(Number)) {
    const file = path.join(dir, 'input.txt');
    fs.writeFileSync(file, makeInput(Math.round(mib * 1024 * 1024)));
    // A browser of its own for each size, so that none holds another's memory.
    await browser.close();
    browser = await launchChromium();
    const page = await browser.newPage();
    page.on('console', (message) => {
      if (message.type() === 'error') console.log(`# the page's console: ${message.text()}`);
    });
    await page.goto(pathToFileURL(path.resolve(options.page)).href);
    const idle = memoryInUse();
    let peak = idle;
    const sampler = setInterval(() => {
      peak = Math.max(peak, memoryInUse());
    }, 100);
    const started = Date.now();
    await page.setInputFiles('#file', file);
    let said;
    try {
      await page.waitForSelector('#status.done, #status.failed, #status.refused', { timeout: 600_000 });
      said = await page.textContent('#status');
    } catch (error) {
      said = `no answer: ${error.message.split('\n')[0]}`;
    }
    const seconds = (Date.now() - started) / 1000;
    clearInterval(sampler);
    const report = await page
      .evaluate(() => document.querySelector('#report-size').textContent)
      .catch(() => '');
    const reportBytes = Number(report.split(/\s[^\d\s]/)[0].replace(/\D/g, '')) || 0;
    console.log(
      `${String(mib).padStart(7)}  ${(reportBytes / 1048576).toFixed(0).padStart(12)}  ${seconds.toFixed(1).padStart(9)}  ` +
        `${(peak / GiB).toFixed(2).padStart(17)}  ${said}`,
    );
    await page.close().catch(() => {});
  }
} finally {
  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
