// The page's Content-Security-Policy: strict enough that only the page's own
// inline script and style run, and still everything the page does works
// under it. The hashes are checked against the page's elements here, apart
// from the build that wrote them.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { launchChromium } from './browser.mjs';
import { exampleInput, reportLines, runConsole, webBuild } from './support.mjs';

const pagePath = path.join(webBuild, 'index.html');
const pageUrl = pathToFileURL(pagePath).href;

let browser;

before(async () => {
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
});

// The policy of the page's <meta http-equiv>, as { directive: [sources] }.
function pagePolicy(html) {
  const metas = [...html.matchAll(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/g)];
  assert.equal(metas.length, 1, 'one policy');
  assert.ok(html.indexOf(metas[0][0]) < html.search(/<(script|style)[\s>]/), 'the policy comes before any script or style');
  const policy = {};
  for (const directive of metas[0][1].split(';')) {
    const [name, ...sources] = directive.trim().split(/\s+/);
    policy[name] = sources;
  }
  return policy;
}

// The 'sha256-...' of the text of each inline script the browser runs and of each style.
function inlineHashes(html) {
  const hashes = { script: [], style: [] };
  for (const [, tag, attributes, body] of html.matchAll(/<(script|style)([^>]*)>([\s\S]*?)<\/\1>/g)) {
    if (tag === 'script' && /type="(?!text\/javascript"|module")/.test(attributes)) continue;
    hashes[tag].push(`'sha256-${crypto.createHash('sha256').update(body, 'utf8').digest('base64')}'`);
  }
  return hashes;
}

test('the policy allows the inline script and style by hash, the module from bytes, a blob: worker, blob: images (the PNG export draws one), and nothing else', () => {
  const html = fs.readFileSync(pagePath, 'utf8');
  const hashes = inlineHashes(html);
  assert.ok(hashes.script.length >= 1 && hashes.style.length >= 1, 'the page has an inline script and style');
  assert.deepEqual(pagePolicy(html), {
    'default-src': ["'none'"],
    'script-src': [...hashes.script, "'wasm-unsafe-eval'"],
    'style-src': hashes.style,
    'img-src': ['blob:'],
    'worker-src': ['blob:'],
    'base-uri': ["'none'"],
    'form-action': ["'none'"],
  });
});

// A page in a context of its own that records every violation of the policy
// in the document and in its workers, and every script error.
async function openPage() {
  const context = await browser.newContext({ viewport: { width: 1200, height: 1000 } });
  const page = await context.newPage();
  const seen = { violations: [], errors: [], console: [] };
  await page.exposeFunction('reportViolation', (violation) => seen.violations.push(violation));
  await page.addInitScript(() => {
    document.addEventListener('securitypolicyviolation', (event) =>
      window.reportViolation(`${event.effectiveDirective}: ${event.blockedURI || event.sample}`),
    );
  });
  page.on('pageerror', (error) => seen.errors.push(error.message));
  page.on('console', (message) => {
    if (/Content.Security.Policy|Refused to/i.test(message.text())) seen.console.push(message.text());
  });
  await page.goto(pageUrl);
  page.seen = seen;
  return page;
}

test('under the policy an example runs to its report, and nothing is refused', async () => {
  const page = await openPage();
  await page.click('[data-example="abab"]');
  await page.waitForSelector('#status.done, #status.failed', { timeout: 60_000 });
  assert.equal(await page.getAttribute('#status', 'class'), 'done', await page.textContent('#status'));
  const shown = await page.$$eval('#report .line', (lines) => lines.map((line) => line.textContent));
  assert.deepEqual(shown, reportLines(runConsole(exampleInput('abab')).output));
  await page.click('#next');
  assert.deepEqual(page.seen, { violations: [], errors: [], console: [] });
  await page.context().close();
});

test('script and style put into the page are refused', async () => {
  const rows = [
    {
      name: 'an inline event handler',
      directive: 'script-src-attr',
      inject: () => {
        const button = document.createElement('button');
        button.setAttribute('onclick', 'window.injected = true');
        document.body.append(button);
        button.click();
        return window.injected === true;
      },
    },
    {
      name: 'an inline script element',
      directive: 'script-src-elem',
      inject: () => {
        const script = document.createElement('script');
        script.textContent = 'window.injected = true';
        document.body.append(script);
        return window.injected === true;
      },
    },
    {
      name: 'a javascript: link',
      directive: 'script-src-elem',
      inject: async () => {
        const link = document.createElement('a');
        link.href = 'javascript:window.injected = true';
        document.body.append(link);
        link.click();
        await new Promise((resolve) => setTimeout(resolve, 100));
        return window.injected === true;
      },
    },
    {
      name: 'a style attribute',
      directive: 'style-src-attr',
      inject: () => {
        const box = document.createElement('div');
        box.setAttribute('style', 'width: 123px');
        document.body.append(box);
        return box.getBoundingClientRect().width === 123;
      },
    },
    {
      name: 'a script loaded from elsewhere',
      directive: 'script-src-elem',
      inject: async () => {
        const script = document.createElement('script');
        script.src = 'data:text/javascript,window.injected=true';
        const loaded = new Promise((resolve) => {
          script.onload = () => resolve(true);
          script.onerror = () => resolve(false);
        });
        document.body.append(script);
        return (await loaded) && window.injected === true;
      },
    },
  ];
  for (const row of rows) {
    const page = await openPage();
    assert.equal(await page.evaluate(row.inject), false, `${row.name} did not run`);
    await expectViolation(page, row.directive, row.name);
    await page.context().close();
  }
});

async function expectViolation(page, directive, name) {
  const deadline = Date.now() + 5000;
  while (!page.seen.violations.some((violation) => violation.startsWith(`${directive}:`))) {
    assert.ok(Date.now() < deadline, `${name}: a violation of ${directive}, seen ${JSON.stringify(page.seen.violations)}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
