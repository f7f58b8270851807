// The page opened in headless Chromium for the tests that drive it: a page
// per case, failing the case on any script error, and the waits and reads
// the cases share.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchChromium } from './browser.mjs';
import { latin1, webBuild } from './support.mjs';

export const pageUrl = pathToFileURL(path.join(webBuild, 'index.html')).href;

export const startBrowser = launchChromium;

// A new page in a context of its own; options go to the context
// (viewport, colorScheme), and axe: true puts axe-core into the page.
export async function openPage(browser, url = pageUrl, { axe = false, ...options } = {}) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 1000 }, acceptDownloads: true, ...options });
  if (axe) await context.addInitScript({ path: path.join(import.meta.dirname, 'node_modules/axe-core/axe.min.js') });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(url);
  return page;
}

export async function closePage(page) {
  assert.deepEqual(page.errors, [], 'no script errors on the page');
  await page.context().close();
}

// Waits for the run that start begins to end; the status says how it went.
export async function ranBy(page, start) {
  await start();
  await page.waitForSelector('#status.done, #status.failed', { timeout: 60_000 });
}

// The bytes "Download output.txt" saves, under that name.
export async function downloadedOutput(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  assert.equal(download.suggestedFilename(), 'output.txt');
  return new Uint8Array(fs.readFileSync(await download.path()));
}

// Loads bytes as the file name through the page's file field.
export async function loadFile(page, bytes, name = 'input.txt') {
  await page.setInputFiles('#file', { name, mimeType: 'text/plain', buffer: Buffer.from(bytes) });
}

// A text of about size bytes whose run takes a while: a report some 35
// times as long.
export function longInput(size, pattern = 'abaaba') {
  const pieces = ['abcd', 'abaaba', 'dcba', 'ab'];
  let text = '';
  let seed = 3;
  while (text.length < size) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    text += pieces[seed % pieces.length];
  }
  return latin1(`${text}\r\n${pattern}\r\n`);
}

// axe-core's violations on the page as it stands, as "rule: targets".
export async function axeViolations(page) {
  const violations = await page.evaluate(async () => (await window.axe.run(document)).violations);
  return violations.map((v) => `${v.id}: ${v.nodes.map((node) => node.target.join(' ')).join(', ')}`);
}

export const activeId = (page) => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
